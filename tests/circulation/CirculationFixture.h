// A desk with its windows over a small library, and the circulation window
// opened and active, driven the way a barcode reader drives it.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "circulation/LendingTab.h"
#include "circulation/ReturnsTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "support/TestDesk.h"

struct CirculationFixture {
    TestDesk t{true};
    QList<QUrl> openedUrls;

    explicit CirculationFixture(int scheme = 4) {
        t.openLibrary(scheme);
        // Users: 山田 holds books, 佐藤 none; 01234 is a seito_No with a
        // leading zero.
        t.lib().execute(QStringLiteral(
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, Tel) VALUES "
            "('000123', '01234', '山田太郎', 3, '03-1111-2222'),"
            "('004567', '12345', '佐藤花子', 0, '03-3333-4444'),"
            "('004568', '12346', '鈴木一郎', NULL, '');"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF) VALUES "
            "(42, 'はらぺこあおむし', '9784033280103', 1),"
            "(43, 'ぐりとぐら', '9784834000825', 1),"
            "(44, 'スイミー', '9784769020196', 1),"
            "(45, '返された本', '', 0);"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg) VALUES "
            "(43, '000123', '01234', '2025-06-10', '2025-06-05', '1'),"
            "(42, '000123', '01234', '2025-06-09', '2025-06-04', '1'),"
            "(44, '000123', '01234', '2025-06-11', '2025-06-06', '1'),"
            "(45, '000123', '01234', '2025-06-01', '2025-05-20', '')"));
        w().openUrl = [this](const QUrl& u) {
            openedUrls << u;
            return true;
        };
    }

    TFgyoumu1& w() { return *t.desk->fgyoumu1; }
    LendingTab& lending() { return *w().lendingTab(); }
    ReturnsTab& returns() { return *w().returnsTab(); }

    // Shows the window as the main window does and makes it the active one.
    bool open() {
        w().show();
        QApplication::setActiveWindow(&w());
        w().activateWindow();
        return QTest::qWaitForWindowActive(&w());
    }

    // What a barcode reader does: the text, then Enter, into the box.
    static void scan(QLineEdit* box, const QString& text) {
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    int workRows() { return t.hm().scalar(QStringLiteral("SELECT COUNT(*) FROM WK01")).toInt(); }
    void pick(qint64 bookId, const QString& title) {
        t.hm().execute(QStringLiteral("INSERT INTO WK01 (BOOK_ID, syomei) VALUES (:id, :t)"),
                       {{QStringLiteral("id"), bookId}, {QStringLiteral("t"), title}});
        lending().reloadWorkList();
    }
    QStringList messages() const { return t.script.texts(); }
};
