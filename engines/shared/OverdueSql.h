// The overdue list (延滞図書) and the reminders sent (督促), written once for
// both engines over engines::Db; only the list's order is each dialect's
// (the file's CAST and NULL order, and the same order spelt for the
// server).
#pragma once

#include "core/Overdue.h"

namespace engines {

class Db;

namespace shared {

class OverdueSql : public core::Overdue {
public:
    explicit OverdueSql(Db& db) : db_(db) {}

    QVector<core::ClassEntry> classes() override;
    core::OverdueList list(const core::OverdueQuery& query) override;
    // Joins the write session core opened (core::recordReminders), or is a
    // transaction of its own: every reminder of the slips or none.
    void recordReminders(const QVector<qint64>& loanIds, const QDate& day) override;
    int overdueCount(const QString& nameId, const QDate& today) override;
    int overdueCountBySeitoNumber(qint64 number, const QDate& today) override;

private:
    Db& db_;
};

}  // namespace shared
}  // namespace engines
