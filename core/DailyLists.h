// The daily lending and return lists: the ledger rows of a range of days
// with their users and books, and how many users they concern.
#pragma once

#include <QDate>
#include <QString>

#include "core/Records.h"

namespace core {

enum class DailyKind { Lending, Returns };

struct DailyList {
    Rows rows;       // ordered by the user's operating number, then return date
    QString people;  // the count of distinct users, as the database gives it
};

class DailyLists {
public:
    virtual ~DailyLists() = default;
    // The people count and the list for the days from..to, both inclusive.
    // A start after the end gives no rows and a count of 0.
    virtual DailyList read(DailyKind kind, const QDate& from, const QDate& to) = 0;
};

}  // namespace core
