/*
 * Reads and writes options in two places: those shared by the desks in Reg on the library
 * connection, and the desk's own on the workstation connection. The object keeps no copy, so each
 * call goes to the database again. Several shared options are each N1 of their own Reg row, which
 * is why one read statement and one store statement serve them with only the ID changing. Both
 * connections run inside translated, so callers see core::LibraryError whichever file failed.
 */
#include "engines/sqlite/SqliteOptions.h"

#include "core/Renewal.h"

#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "store/AccessCodes.h"
#include "store/DeskAddresses.h"
#include "store/U_DM.h"

namespace engines::sqlite {

using namespace engines::sql;

namespace {

// The library-wide embargo; the row is made when it does not exist yet.
const QString StoreEmbargoSql = QStringLiteral(
    "INSERT OR IGNORE INTO Reg (ID) VALUES (:ID);"
    "UPDATE Reg SET N1=:N1 WHERE ID=:ID");

// Regist is in the workstation file, so this must run on FDConnectionHM, not on the library
// connection.
const QString DeskOptionsSql = QStringLiteral("SELECT P2, P3 FROM Regist WHERE ID=50");
// Row 50 is written at closing when it does not exist yet.
const QString StoreDeskOptionsSql = QStringLiteral(
    "INSERT OR IGNORE INTO Regist (ID) VALUES (50);"
    "UPDATE Regist SET P1=1, P2=:P2, P3=:P3 WHERE ID=50");

}  // namespace

std::optional<core::SharedOptions> SqliteOptions::shared() {
    return translated([&]() -> std::optional<core::SharedOptions> {
        const store::Rows reg = dm_.FDConnectionMain.query(SharedOptionsSql);
        // No row at all is reported as nullopt, which leaves the choice of defaults to the caller.
        if (reg.isEmpty()) return std::nullopt;
        const store::Row& r = reg.first();
        return core::SharedOptions{int(r.integer(QStringLiteral("N1"))), int(r.integer(QStringLiteral("N2"))),
                                   r.date(QStringLiteral("D2"))};
    });
}

void SqliteOptions::storeFixedDue(int flag, const QDate& date) {
    translated([&] {
        dm_.FDConnectionMain.execute(StoreFixedDueSql, {{QStringLiteral("N2"), qint64(flag)}, {QStringLiteral("D2"), date}});
    });
}

core::DeskOptions SqliteOptions::desk() {
    return translated([&] {
        const store::Rows regist = dm_.FDConnectionHM.query(DeskOptionsSql);
        core::DeskOptions out;
        // On a desk that has not stored its options yet there is no row 50, and the defaults of
        // core::DeskOptions stand.
        if (!regist.isEmpty()) {
            out.confirmLending = int(regist.first().integer(QStringLiteral("P2")));
            out.confirmReturn = int(regist.first().integer(QStringLiteral("P3")));
        }
        return out;
    });
}

// The insert does nothing when row 50 exists, so the update keeps that row's other columns. Both
// values are written together; a caller changing one must pass the other as it was.
void SqliteOptions::storeDesk(const core::DeskOptions& options) {
    translated([&] {
        dm_.FDConnectionHM.execute(StoreDeskOptionsSql, {{QStringLiteral("P2"), qint64(options.confirmLending)},
                                                         {QStringLiteral("P3"), qint64(options.confirmReturn)}});
    });
}

std::optional<qint64> SqliteOptions::embargoDays() {
    return translated([&]() -> std::optional<qint64> {
        const store::Rows reg = dm_.FDConnectionMain.query(RegN1Sql, {{QStringLiteral("ID"), qint64(2)}});
        // A missing row and a NULL both mean that no embargo is set. A stored 0 still comes back
        // as 0, so the two cases stay apart.
        if (reg.isEmpty() || reg.first().isNull(QStringLiteral("N1"))) return std::nullopt;
        return reg.first().integer(0);
    });
}

void SqliteOptions::storeEmbargoDays(std::optional<qint64> days) {
    translated([&] {
        // nullopt is stored as NULL and the row stays, and embargoDays reads that back as nullopt.
        // With 7, N1 becomes 7 and is read back as 7.
        dm_.FDConnectionMain.execute(StoreEmbargoSql, {{QStringLiteral("ID"), qint64(2)},
                                                       {QStringLiteral("N1"), days ? QVariant(*days) : QVariant()}});
    });
}

std::optional<int> SqliteOptions::userScheme() {
    return translated([&]() -> std::optional<int> {
        const store::Rows reg = dm_.FDConnectionMain.query(RegN1Sql, {{QStringLiteral("ID"), qint64(10)}});
        // Only a missing row 10 gives nullopt here; an existing row always yields a number.
        if (reg.isEmpty()) return std::nullopt;
        return int(reg.first().integer(0));
    });
}

bool SqliteOptions::overdueRenewal() {
    return translated([&] {
        const store::Rows reg = dm_.FDConnectionMain.query(RegN1Sql, {{QStringLiteral("ID"), OverdueRenewalRow}});
        // Missing row and NULL are both passed on as nullopt, so the answer for a library that
        // never chose is decided in core::overdueRenewalFrom alone.
        return core::overdueRenewalFrom(reg.isEmpty() || reg.first().isNull(QStringLiteral("N1"))
                                            ? std::nullopt
                                            : std::optional<qint64>(reg.first().integer(0)));
    });
}

void SqliteOptions::storeOverdueRenewal(bool allowed) {
    translated([&] {
        // The embargo's statement is reused because it sets N1 of whichever row ID names. A
        // refusal is stored as 0, not as NULL, since NULL would read back as never chosen.
        dm_.FDConnectionMain.execute(StoreEmbargoSql,
                                     {{QStringLiteral("ID"), OverdueRenewalRow}, {QStringLiteral("N1"), qint64(allowed ? 1 : 0)}});
    });
}

QString SqliteOptions::libraryCodeHash() {
    return translated([&] { return AccessCodes::libraryCodeHash(dm_.FDConnectionMain); });
}

QString SqliteOptions::guideAddress() {
    // The workstation's addresses are the access codes' neighbours in
    // HM.db3 (store/DeskAddresses), which the update program reads too.
    return translated([&] { return DeskAddresses::guideAddress(dm_.FDConnectionHM); });
}

QString SqliteOptions::exportFolder() {
    return translated([&] { return DeskAddresses::exportFolder(dm_.FDConnectionHM); });
}

void SqliteOptions::storeExportFolder(const QString& folder) {
    translated([&] { DeskAddresses::setExportFolder(dm_.FDConnectionHM, folder); });
}

}  // namespace engines::sqlite
