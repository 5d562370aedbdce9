// "エクセル出力" on the tab "予約状況": the reservation list goes into a
// workbook exactly as the grid shows it, after its search, its title sort
// and its filter boxes. The workbook is read back from the written file.
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ReservationFixture.h"
#include "core/ListSort.h"
#include "reservations/ReservationStatusTab.h"
#include "support/Xlsx.h"
#include "ui/ResultGrid.h"

namespace {

// Titles expected in row 0 of the sheet, and the width at which its rows are read back. The grid
// also has a hidden column 予約番号 in front of メモ, which is not exported, so メモ is column 7 here.
const QStringList Titles{"図書番号", "書名", "貸出中", "返却予定日", "利用者番号", "予約者", "予約日時", "メモ"};
enum { TitleCol = 1 };  // 書名 in the grid

// Fixture for one case. The order of the members matters: the tab is built from the library's desk
// and from the sort, so both must stand before it and outlive it.
struct Tab {
    ReservationLibrary library;
    core::ListSort sort;
    ReservationStatusTab tab;
    QStringList opened;

    Tab() : tab(library.desk(), sort) {
        tab.applyScheme(4);
        tab.resize(1000, 500);
        tab.show();
        // The path handed over is only recorded, so no spreadsheet program starts and the test can
        // read the file itself.
        tab.openSpreadsheet = [this](const QString& file) {
            opened << file;
            return true;
        };
        library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
        library.user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上"));
        library.book(123, QStringLiteral("こころ"));
        library.book(124, QStringLiteral("坊っちゃん"));
        library.book(125, QStringLiteral("三四郎"));
        library.book(126, QStringLiteral("吾輩は猫である"));
    }

    // Finds a control by object name and type at any depth below the tab. A renamed control stops
    // a debug build at the assertion.
    template <class W>
    W* child(const char* name) {
        W* w = tab.findChild<W*>(QLatin1String(name));
        Q_ASSERT(w);
        return w;
    }
    ui::ResultGrid* grid() { return child<ui::ResultGrid>("XDBGrid1"); }

    // Focus, typed text, then Return, as a user or a scanner would do it; the Return starts the
    // search.
    void enter(QLineEdit* box, const QString& text) {
        box->setFocus();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Clicks the header's viewport five pixels inside the left edge of the section. The position
    // allows for scrolling, but the column has to be in view for the click to reach it.
    void clickTitle(int column) {
        QHeaderView* h = grid()->view()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
    }
    // Presses エクセル出力 and reads back the workbook handed over.
    XlsxSheet exportList() {
        // The count before the click tells a new hand-over from an old one. Unless exactly one
        // path was added, an empty sheet goes back, so the workbook of an earlier export is not
        // read by mistake.
        const int before = opened.size();
        QTest::mouseClick(child<QPushButton>("Button10"), Qt::LeftButton);
        if (opened.size() != before + 1) return XlsxSheet();
        return XlsxSheet::read(opened.last());
    }
    // Sheet rows below the titles, each as "book number/title/reserver".
    static QStringList listed(const XlsxSheet& s) {
        QStringList out;
        // Starts at 1 because row 0 holds the titles. Column 5 is 予約者, which gives entries such as
        // "0000125/三四郎/青木".
        for (int r = 1; r < s.rows.size(); ++r) {
            const QStringList row = s.row(r, Titles.size());
            out << row.at(0) + QLatin1Char('/') + row.at(1) + QLatin1Char('/') + row.at(5);
        }
        return out;
    }
};

}  // namespace

class tst_ReservationExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Both values are taken before init() changes HOME for the first time.
        systemTemp_ = QDir::tempPath();
        home_ = qgetenv("HOME");
    }
    // Exports go to the documents folder, else the home folder: each case
    // has a home folder of its own.
    void init() {
        // The new folder is made before the assignment destroys the previous one, which removes
        // that folder with its files.
        temp_ = std::make_unique<QTemporaryDir>(systemTemp_ + QStringLiteral("/exportXXXXXX"));
        qputenv("HOME", temp_->path().toLocal8Bit());
    }
    // Runs after a failed case too, so the changed HOME does not outlast the case.
    void cleanup() { qputenv("HOME", home_); }

    void exportsTheWholeList();
    void exportsOneUserInTitleOrderAndFiltered();
    void declinedWritesNothing();

private:
    QString systemTemp_;
    QByteArray home_;
    std::unique_ptr<QTemporaryDir> temp_;
};

// Two reservations, one of a book on loan, exported without search, sort or filter.
void tst_ReservationExport::exportsTheWholeList() {
    Tab t;
    // The memo looks like a formula and has to reach the sheet as plain text.
    t.library.reservation(123, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"), QString(),
                          QStringLiteral("=1+1"));
    t.library.reservation(124, 1, QStringLiteral("000002"), QStringLiteral("2025-06-02 10:30:00"), QString(),
                          QStringLiteral("担任経由で連絡"));
    // 井上 has the book that 青木 reserved, so the row must show the loan's due date beside the
    // reserver's name, not the borrower's.
    t.library.lib().execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, henkyakuyotei, kashiFlg) "
                                           "VALUES (123, '000002', '2025-06-20', '1')"));
    t.tab.openList();
    // The second row is made current so that the last check can see the export leave the grid on
    // the first.
    t.grid()->setCurrentRow(1);
    QVERIFY(t.child<QPushButton>("Button10")->isEnabled());

    const XlsxSheet sheet = t.exportList();
    QVERIFY(sheet.ok);
    // The name carries date and time down to the second, so this holds only while the fixture's
    // clock stands at 2025-06-10 12:00:00.
    QCOMPARE(QFileInfo(t.opened.last()).fileName(), QStringLiteral("予約状況_20250610_120000.xlsx"));
    QCOMPARE(QFileInfo(t.opened.last()).absolutePath(), QDir(temp_->path()).absolutePath());
    // No answer was queued, and the export went ahead. The question is also the only message:
    // success is not announced.
    QCOMPARE(t.library.t.script.texts(), QStringList{QStringLiteral("Excelに出力しますか？")});
    QCOMPARE(sheet.rows.size(), 3);
    QCOMPARE(sheet.row(0, 8), Titles);
    QCOMPARE(sheet.row(1, 8),
             (QStringList{"0000123", "こころ", "1", "2025/06/20", "10101", "青木", "2025-06-01 09:00:00", "=1+1"}));
    QCOMPARE(sheet.row(2, 8),
             (QStringList{"0000124", "坊っちゃん", "", "", "10102", "井上", "2025-06-02 10:30:00", "担任経由で連絡"}));
    // "s" marks a shared string. As a number, "0000123" would lose its leading zeros.
    for (const QString& type : sheet.cellTypes) QCOMPARE(type, QStringLiteral("s"));
    QCOMPARE(sheet.formulas, 0);
    QCOMPARE(t.grid()->currentRow(), 0);
}

// Search, sort and filter are laid over each other. 124 belongs to 井上 and must drop out through
// the search alone.
void tst_ReservationExport::exportsOneUserInTitleOrderAndFiltered() {
    Tab t;
    t.library.reservation(123, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"), QString());
    t.library.reservation(124, 1, QStringLiteral("000002"), QStringLiteral("2025-06-02 09:00:00"), QString());
    t.library.reservation(125, 1, QStringLiteral("000001"), QStringLiteral("2025-06-03 09:00:00"), QString());
    t.library.reservation(126, 1, QStringLiteral("000001"), QStringLiteral("2025-06-04 09:00:00"), QString());
    t.tab.openList();

    // 利用者で検索 for 青木, then 書名 clicked twice: descending.
    for (QRadioButton* b : t.tab.findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("利用者で検索")) b->click();
    t.enter(t.child<QLineEdit>("Edit12"), QStringLiteral("10101"));
    t.clickTitle(TitleCol);
    t.clickTitle(TitleCol);
    // The first click sorts ascending, the second descending.
    QCOMPARE(t.sort.setting(), QStringLiteral("syomei2 DESC"));

    XlsxSheet sheet = t.exportList();
    QVERIFY(sheet.ok);
    // Descending by character code: 吾 (U+543E), 三 (U+4E09), こ (U+3053). The rows were stored as
    // 123, 125, 126, so the storage order would not pass.
    QCOMPARE(Tab::listed(sheet), (QStringList{"0000126/吾輩は猫である/青木", "0000125/三四郎/青木", "0000123/こころ/青木"}));

    // A filter box narrows the export as it narrows the grid.
    t.grid()->filterBox(TitleCol)->setText(QStringLiteral("郎"));
    // 郎 stands at the end of 三四郎, so the filter matches inside the text and not only at its start.
    sheet = t.exportList();
    QVERIFY(sheet.ok);
    QCOMPARE(Tab::listed(sheet), QStringList{"0000125/三四郎/青木"});
    QCOMPARE(t.opened.size(), 2);
}

// Clicks the button directly, since exportList() is made for an export that hands over a file.
void tst_ReservationExport::declinedWritesNothing() {
    Tab t;
    t.library.reservation(123, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 09:00:00"), QString());
    t.tab.openList();
    // Queued before the click, because the question is asked and answered while the click is
    // handled.
    t.library.t.script.answers << ui::Answer::No;
    QTest::mouseClick(t.child<QPushButton>("Button10"), Qt::LeftButton);
    QCOMPARE(t.library.t.script.texts(), QStringList{QStringLiteral("Excelに出力しますか？")});
    QCOMPARE(t.opened, QStringList());
    // The folder is new for this case, so an empty listing shows that no file was written, not
    // merely that none was opened.
    QCOMPARE(QDir(temp_->path()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(tst_ReservationExport)
#include "tst_ReservationExport.moc"
