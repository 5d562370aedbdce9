// A library for the reservation tests: a desk over temporary folders with
// the schema made, and small helpers to put books, users and reservations
// into it by SQL.
#pragma once

#include <QVariant>

#include "support/TestDesk.h"

struct ReservationLibrary {
    TestDesk t;

    // The defaults, scheme 4 and 13-character keys, are what tests get unless they ask for others.
    explicit ReservationLibrary(int userScheme = 4, int isbnKeyLength = 13) {
        t.openLibrary(userScheme);
        t.desk->settings.isbnKeyLength = isbnKeyLength;
    }

    Desk& desk() { return *t.desk; }
    store::Connection& lib() { return t.lib(); }

    // A book is out (kashidashiF 1), as the books pupils reserve usually
    // are, unless onShelf: a copy on the shelf makes the desk ask first.
    void book(qint64 id, const QString& title, const QString& isbn = QString(),
              const QString& registered = QStringLiteral("2024-04-01"), bool barred = false, bool discarded = false,
              bool onShelf = false) {
        lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2, ISBN, tourokubi, kintaiF, haikiF, yoyakuF, kashidashiF) "
                                     "VALUES (:id, :t, :isbn, :reg, :k, :h, 0, :out)"),
                      {{QStringLiteral("id"), id},
                       {QStringLiteral("t"), title},
                       {QStringLiteral("isbn"), isbn},
                       {QStringLiteral("reg"), registered},
                       {QStringLiteral("k"), barred ? 1 : 0},
                       {QStringLiteral("h"), discarded ? 1 : 0},
                       {QStringLiteral("out"), onShelf ? 0 : 1}});
    }

    // nameId is the fixed six-digit number that reservations point to; seitoNo is the five-digit
    // operational one.
    void user(const QString& nameId, const QString& seitoNo, const QString& name) {
        lib().execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES (:n, :s, :name, 0)"),
                      {{QStringLiteral("n"), nameId}, {QStringLiteral("s"), seitoNo}, {QStringLiteral("name"), name}});
    }

    // Leaves Seito_No, Name and yoyakubi unset and does not touch Book.yoyakuF. A list that shows
    // a name for such a row has to find it through Name_ID.
    void reservation(qint64 bookId, int no, const QString& nameId, const QString& when, const QString& key,
                     const QString& memo = QString()) {
        lib().execute(QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime, ISBN_ID, Memo) "
                                     "VALUES (:b, :no, :n, :w, :k, :m)"),
                      {{QStringLiteral("b"), bookId},
                       {QStringLiteral("no"), no},
                       {QStringLiteral("n"), nameId},
                       {QStringLiteral("w"), when},
                       {QStringLiteral("k"), key},
                       {QStringLiteral("m"), memo}});
    }

    // A null flag converts to 0 and so counts as not reserved.
    bool reserved(qint64 bookId) {
        return lib().scalar(QStringLiteral("SELECT yoyakuF FROM Book WHERE BOOK_ID=:b"), {{QStringLiteral("b"), bookId}})
                   .toLongLong() == 1;
    }
};
