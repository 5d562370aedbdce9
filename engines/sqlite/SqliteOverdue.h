// Overdue loans, reminders and the counter's count in the SQLite file: the
// ledger kashibo with Name, SYOZOKU and Book, and the desk's own table
// tokusoku (one row per reminder: AutoID of the ledger row, tokusokubi the
// base date of the slip). Returned loans keep their reminder rows.
#pragma once

#include "core/Overdue.h"

namespace store {
class Connection;
}

namespace engines::sqlite {

class SqliteOverdue : public core::Overdue {
public:
    explicit SqliteOverdue(store::Connection& library);

    QVector<core::ClassEntry> classes() override;
    core::OverdueList list(const core::OverdueQuery& query) override;
    void recordReminders(const QVector<qint64>& loanIds, const QDate& day) override;
    int overdueCount(const QString& nameId, const QDate& today) override;

private:
    store::Connection& lib_;
};

}  // namespace engines::sqlite
