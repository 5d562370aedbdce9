/*
 * Supplies the database side of a renewal: the open loan is read, its state can be checked again
 * as it was read, and the new due date is recorded with the old one. The limit on renewals is kept
 * in a row of Reg, and core's renewalLimitFrom is applied both when reading and when storing it.
 */
#include "engines/shared/RenewalsSql.h"

#include "engines/shared/Db.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"

namespace engines::shared {

using namespace engines::sql;

std::optional<core::RenewalLoan> RenewalsSql::openLoan(qint64 bookId) {
    const store::Rows open = db_.query(RenewalOpenLoanSql, {{QStringLiteral("book"), bookId}});
    if (open.isEmpty()) return std::nullopt;
    core::RenewalLoan loan = renewalLoanOf(open.first());
    // The count comes from a column of this statement alone; stillAsRead later compares against
    // it.
    loan.renewals = int(open.first().integer(QStringLiteral("renewals")));
    return loan;
}

bool RenewalsSql::stillAsRead(const core::RenewalLoan& loan) {
    // Matches only while the same loan is open with the same count: if it was read with 1 renewal
    // and another desk has since added a second, no row is found. The sql:: prefix is needed
    // because the plain name means this class here.
    return db_.expect(QStringLiteral("SELECT AutoID FROM kashibo WHERE AutoID=:id AND kashiFlg='1' AND (%1)=:n").arg(sql::RenewalsSql),
                      {{QStringLiteral("id"), loan.autoId}, {QStringLiteral("n"), qint64(loan.renewals)}});
}

// An invalid old due date is bound as NULL.
void RenewalsSql::record(const core::RenewalLoan& loan, const QDate& newDue, const QDate& today) {
    db_.executeLater(RenewSql, {{QStringLiteral("id"), loan.autoId},
                           {QStringLiteral("due"), newDue},
                           {QStringLiteral("today"), today},
                           {QStringLiteral("old"), loan.dueDate.isValid() ? QVariant(loan.dueDate) : QVariant()}});
}

int RenewalsSql::limit() {
    const store::Rows r = db_.query(RegN1Sql, {{QStringLiteral("ID"), LimitRow}});
    // A missing row and a NULL both take core's default limit.
    if (r.isEmpty() || r.first().isNull(QStringLiteral("N1"))) return core::renewalLimitFrom(std::nullopt);
    return core::renewalLimitFrom(r.first().integer(QStringLiteral("N1")));
}

void RenewalsSql::setLimit(int times) {
    db_.executeLater(db_.insertOrIgnore() + QStringLiteral(" Reg (ID) VALUES (:ID)") + db_.onConflictNothing() +
                    QStringLiteral(";UPDATE Reg SET N1=:N1 WHERE ID=:ID"),
                {{QStringLiteral("ID"), LimitRow}, {QStringLiteral("N1"), qint64(core::renewalLimitFrom(times))}});
}

}  // namespace engines::shared
