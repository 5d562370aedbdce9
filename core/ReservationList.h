// The reservation list query shared by the tabs "予約" and "予約状況" and
// by the reservation list print: every reservation with the current data
// of its user, its book and the open loan of that book. Each use appends
// its own WHERE and ORDER BY to the base text.
#pragma once

#include <QString>

#include "core/ListSort.h"
#include "store/Sql.h"

class TDM;

namespace core {

struct ReservationList {
    // The base text, ending in one space.
    static const QString BaseSql;
    // The reservation lookup by book: a copy's own reservations and those
    // of every copy with the same non-empty ISBN key, oldest first.
    static const QString ByBookWhere;
    static const QString ByBookOrder;

    QString sql;           // the full text of the last use
    store::Params params;  // its parameter values

    // Runs the current text; the rows come in the order of the column-title
    // sort when one is set.
    store::Rows open(store::Connection& library, const ListSort& sort, int userScheme) const;

    // The reservation lookup by book n: reads the book's ISBN key (empty
    // when the book does not exist) and sets the text and parameters.
    static ReservationList byBook(TDM& dm, qint64 n);

    // Writes a memo edited in a list row back to its reservation.
    static void storeMemo(store::Connection& library, const store::Row& row, const QString& memo);

    // The ISBN key of book n by the key-length rule; empty when there is no
    // such book or it has no ISBN.
    static QString isbnKeyOfBook(TDM& dm, qint64 n);
};

}  // namespace core
