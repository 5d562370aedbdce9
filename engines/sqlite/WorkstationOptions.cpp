/*
 * Reads and writes the desk's options in row 50 of Regist and hands the address and folder
 * settings on to DeskAddresses. All of it goes through the workstation connection and inside
 * translated().
 */
#include "engines/sqlite/WorkstationOptions.h"

#include "engines/sqlite/SqliteLibrary.h"
#include "store/DeskAddresses.h"
#include "store/U_DM.h"

namespace engines::sqlite {

namespace {

const QString DeskOptionsSql = QStringLiteral("SELECT P2, P3 FROM Regist WHERE ID=50");
// Row 50 is written at closing when it does not exist yet.
const QString StoreDeskOptionsSql = QStringLiteral(
    "INSERT OR IGNORE INTO Regist (ID) VALUES (50);"
    "UPDATE Regist SET P1=1, P2=:P2, P3=:P3 WHERE ID=50");

}  // namespace

core::DeskOptions WorkstationOptions::desk() {
    return translated([&] {
        const store::Rows regist = dm_.FDConnectionHM.query(DeskOptionsSql);
        core::DeskOptions out;
        // Without row 50 the options keep the defaults of DeskOptions, so a new workstation file
        // needs no preparation.
        if (!regist.isEmpty()) {
            out.confirmLending = int(regist.first().integer(QStringLiteral("P2")));
            out.confirmReturn = int(regist.first().integer(QStringLiteral("P3")));
        }
        return out;
    });
}

void WorkstationOptions::storeDesk(const core::DeskOptions& options) {
    translated([&] {
        // The INSERT creates row 50 if it is missing and leaves an existing one alone, so the
        // UPDATE after it always finds its row. In the other order the first save would be lost.
        dm_.FDConnectionHM.execute(StoreDeskOptionsSql, {{QStringLiteral("P2"), qint64(options.confirmLending)},
                                                         {QStringLiteral("P3"), qint64(options.confirmReturn)}});
    });
}

QString WorkstationOptions::guideAddress() {
    // The workstation's addresses are the access codes' neighbours in
    // HM.db3 (store/DeskAddresses), which the update program reads too.
    return translated([&] { return DeskAddresses::guideAddress(dm_.FDConnectionHM); });
}

QString WorkstationOptions::exportFolder() {
    return translated([&] { return DeskAddresses::exportFolder(dm_.FDConnectionHM); });
}

void WorkstationOptions::storeExportFolder(const QString& folder) {
    translated([&] { DeskAddresses::setExportFolder(dm_.FDConnectionHM, folder); });
}

}  // namespace engines::sqlite
