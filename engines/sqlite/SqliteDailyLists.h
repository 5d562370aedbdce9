// The daily lending and return lists.
#pragma once

#include "core/DailyLists.h"

class TDM;

namespace engines::sqlite {

class SqliteDailyLists : public core::DailyLists {
public:
    explicit SqliteDailyLists(TDM& dm) : dm_(dm) {}

    core::DailyList read(core::DailyKind kind, const QDate& from, const QDate& to) override;

    // The list statement and the people count statement (PM1 the first
    // day, PM2 the last, both inclusive).
    static QString listSql(core::DailyKind kind);
    static QString peopleCountSql(core::DailyKind kind);

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
