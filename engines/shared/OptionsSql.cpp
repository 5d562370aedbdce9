/*
 * Reads and writes the library-wide settings, which live as single rows of the Reg table told
 * apart by their ID, with the value in N1 for most of them. Reads turn an absent row into an empty
 * optional or leave the default to core. The embargo and overdue-renewal writes first make sure
 * that the row exists and then update it.
 */
#include "engines/shared/OptionsSql.h"

#include "engines/shared/Db.h"
#include "core/Renewal.h"
#include "engines/shared/LibrarySql.h"

namespace engines::shared {

using namespace engines::sql;

std::optional<core::SharedOptions> OptionsSql::shared() {
    const store::Rows reg = db_.query(SharedOptionsSql);
    if (reg.isEmpty()) return std::nullopt;
    const store::Row& r = reg.first();
    return core::SharedOptions{int(r.integer(QStringLiteral("N1"))), int(r.integer(QStringLiteral("N2"))), r.date(QStringLiteral("D2"))};
}

void OptionsSql::storeFixedDue(int flag, const QDate& date) {
    db_.execute(StoreFixedDueSql, {{QStringLiteral("N2"), qint64(flag)}, {QStringLiteral("D2"), date}});
}

std::optional<qint64> OptionsSql::embargoDays() {
    const store::Rows reg = db_.query(RegN1Sql, {{QStringLiteral("ID"), qint64(2)}});
    // A missing row and a NULL N1 both mean that no embargo is set, whereas a stored 0 is returned
    // as 0.
    if (reg.isEmpty() || reg.first().isNull(QStringLiteral("N1"))) return std::nullopt;
    return reg.first().integer(0);
}

void OptionsSql::storeEmbargoDays(std::optional<qint64> days) {
    // The library-wide embargo; the row is made when it does not exist yet.
    db_.execute(db_.insertOrIgnore() + QStringLiteral(" Reg (ID) VALUES (:ID)") + db_.onConflictNothing() +
                    QStringLiteral(";UPDATE Reg SET N1=:N1 WHERE ID=:ID"),
                {{QStringLiteral("ID"), qint64(2)}, {QStringLiteral("N1"), days ? QVariant(*days) : QVariant()}});
}

std::optional<int> OptionsSql::userScheme() {
    const store::Rows reg = db_.query(RegN1Sql, {{QStringLiteral("ID"), qint64(10)}});
    if (reg.isEmpty()) return std::nullopt;
    return int(reg.first().integer(0));
}

bool OptionsSql::overdueRenewal() {
    const store::Rows reg = db_.query(RegN1Sql, {{QStringLiteral("ID"), OverdueRenewalRow}});
    // An unset value is passed on as nullopt rather than 0, so that core's rule alone decides the
    // default.
    return core::overdueRenewalFrom(reg.isEmpty() || reg.first().isNull(QStringLiteral("N1"))
                                        ? std::nullopt
                                        : std::optional<qint64>(reg.first().integer(0)));
}

void OptionsSql::storeOverdueRenewal(bool allowed) {
    // The row is made when it does not exist yet, as for the embargo.
    db_.execute(db_.insertOrIgnore() + QStringLiteral(" Reg (ID) VALUES (:ID)") + db_.onConflictNothing() +
                    QStringLiteral(";UPDATE Reg SET N1=:N1 WHERE ID=:ID"),
                {{QStringLiteral("ID"), OverdueRenewalRow}, {QStringLiteral("N1"), qint64(allowed ? 1 : 0)}});
}

QString OptionsSql::libraryCodeHash() {
    // The library's master code, as its slow hash (moved over by
    // `kivo-library move` on the server).
    if (!db_.hasTable(QStringLiteral("AccessCode"))) return QString();
    // Reached only when the table exists, since selecting from a missing table would be an error;
    // without it the hash is an empty string.
    return store::Row::asText(db_.scalar(QStringLiteral("SELECT Hash FROM AccessCode WHERE ID=1")));
}

}  // namespace engines::shared
