// The daily lending and return lists: the ledger rows of a range of days
// with their users and books, and how many users they concern.
#pragma once

#include <QDate>
#include <QString>

#include "store/Sql.h"

namespace core {

enum class DailyKind { Lending, Returns };

struct DailyList {
    store::Rows rows;  // ordered by the user's operating number, then return date
    QString people;    // the count of distinct users, as the database gives it
};

// The list statement and the people count statement, as the desk runs them
// (PM1 the first day, PM2 the last, both inclusive).
QString dailyListSql(DailyKind kind);
QString peopleCountSql(DailyKind kind);

// Runs the people count, then the list, for the days from..to. A start
// after the end gives no rows and a count of 0.
DailyList readDailyList(store::Connection& library, DailyKind kind, const QDate& from, const QDate& to);

// The name of the school or library (Head.meisyou) that heads the lists.
QString libraryName(store::Connection& workstation);

}  // namespace core
