// The daily lending and return lists, written once for both engines over
// engines::Db: the file selects the days by DATE(...) (its indexes are on
// exactly those expressions), the server compares its dates directly, and
// orders as the file does (NULLs first, texts in byte order, rows equal in
// the list's order in the ledger's order).
#pragma once

#include "core/DailyLists.h"

namespace engines {

class Db;

namespace shared {

class DailyListsSql : public core::DailyLists {
public:
    explicit DailyListsSql(Db& db) : db_(db) {}

    core::DailyList read(core::DailyKind kind, const QDate& from, const QDate& to) override;

    // The list statement and the people count statement in the dialect of
    // db (PM1 the first day, PM2 the last, both inclusive).
    static QString listSql(const Db& db, core::DailyKind kind);
    static QString peopleCountSql(const Db& db, core::DailyKind kind);

private:
    Db& db_;
};

}  // namespace shared
}  // namespace engines
