// The lending tab over a small library: the circulation fixture's users
// (山田 000123/01234 holding 3 books, 佐藤 004567/12345 holding none,
// 鈴木 004568/12346 with no count at all) and helpers that put books and
// reservations in by SQL and read the ledger back.
#pragma once

#include <QPushButton>
#include <QRadioButton>

#include "support/Find.h"
#include "CirculationFixture.h"
#include "ui/Controls.h"
#include "ui/ResultGrid.h"

// Flags of a book: 貸出禁止 (kintaiF), 廃棄 (haikiF), on loan
// (kashidashiF), reserved (yoyakuF).
struct BookFlags {
    bool barred = false;
    bool discarded = false;
    bool onLoan = false;
    bool reserved = false;
};

struct LendingFixture : CirculationFixture {
    // The desk's settings as the window reads them at opening: loan limit
    // (Head.kashisuu), loan period (Head.PM1, days) and the new-book
    // embargo (Reg row 2, N1). The clock stands at 2025-06-10 12:00.
    explicit LendingFixture(int loanLimit = 5, int embargoDays = 0, int loanPeriod = 14) {
        t.hm().execute(QStringLiteral("UPDATE Head SET kashisuu=:k, PM1=:p"),
                       {{QStringLiteral("k"), qint64(loanLimit)}, {QStringLiteral("p"), qint64(loanPeriod)}});
        t.lib().execute(QStringLiteral("UPDATE Reg SET N1=:n, N2=0 WHERE ID=2"),
                        {{QStringLiteral("n"), qint64(embargoDays)}});
        t.desk->settings.isbnKeyLength = 13;
    }

    void book(qint64 id, const QString& title, const QString& isbn = QString(),
              const QString& registered = QStringLiteral("2024-04-01"), BookFlags flags = BookFlags()) {
        t.lib().execute(
            QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2, ISBN, tourokubi, kintaiF, haikiF, kashidashiF, yoyakuF) "
                           "VALUES (:id, :t, :isbn, NULLIF(:reg, ''), :k, :h, :l, :y)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("t"), title},
             {QStringLiteral("isbn"), isbn},
             {QStringLiteral("reg"), registered},
             {QStringLiteral("k"), flags.barred ? 1 : 0},
             {QStringLiteral("h"), flags.discarded ? 1 : 0},
             {QStringLiteral("l"), flags.onLoan ? 1 : 0},
             {QStringLiteral("y"), flags.reserved ? 1 : 0}});
    }

    void reservation(qint64 bookId, int no, const QString& nameId, const QString& when, const QString& key) {
        t.lib().execute(QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime, ISBN_ID) "
                                       "VALUES (:b, :no, :n, :w, :k)"),
                        {{QStringLiteral("b"), bookId},
                         {QStringLiteral("no"), no},
                         {QStringLiteral("n"), nameId},
                         {QStringLiteral("w"), when},
                         {QStringLiteral("k"), key}});
    }

    // Opens the window and scans a user's card.
    bool openFor(const QString& card) {
        if (!open()) return false;
        scan(child(lending(), "Edit3"), card);
        return !child(lending(), "Edit6")->text().isEmpty();
    }
    void scanBook(const QString& text) { scan(child(lending(), "Edit4"), text); }

    // The notice window's answer: "貸出する" or "閉じる(&C)". Records that
    // it was shown with "貸出する".
    int noticeShown = 0;
    bool noticeOfferedLending = false;
    void answerNotice(bool lend) {
        t.script.onWindowNamed[QStringLiteral("Fgyoumu1_W2")] = [this, lend](QDialog* w) {
            ++noticeShown;
            noticeOfferedLending = w->findChild<QPushButton*>(QStringLiteral("Button1"))->isVisible();
            w->findChild<QPushButton*>(QLatin1String(lend ? "Button1" : "BitBtn2"))->click();
        };
    }

    // The confirmation as shown: its text and background.
    QStringList confirmations;
    QColor confirmationColour;
    void recordConfirmation() {
        t.script.onWindowNamed[QStringLiteral("kakunin")] = [this](QDialog* w) {
            confirmations << w->findChild<QLabel*>(QStringLiteral("Label1"))->text();
            confirmationColour = w->palette().color(QPalette::Window);
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
    }

    qint64 number(const QString& sql, const store::Params& p = {}) { return t.lib().scalar(sql, p).toLongLong(); }
    qint64 openLoansOf(const QString& nameId) {
        return number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND NAME_ID=:n"),
                      {{QStringLiteral("n"), nameId}});
    }
    qint64 notReturned(const QString& nameId) {
        return number(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID=:n"), {{QStringLiteral("n"), nameId}});
    }
    qint64 bookFlag(qint64 bookId, const char* column) {
        return number(QStringLiteral("SELECT %1 FROM Book WHERE BOOK_ID=:b").arg(QLatin1String(column)),
                      {{QStringLiteral("b"), bookId}});
    }
    QList<qint64> workList() {
        QList<qint64> ids;
        for (const store::Row& r : t.hm().query(QStringLiteral("SELECT BOOK_ID FROM WK01 ORDER BY BOOK_ID")))
            ids << r.integer(0);
        return ids;
    }
};
