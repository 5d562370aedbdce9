// kivo-library check FILE|CONNINFO: the invariants of the stress tool on a
// library file (with SQLite's integrity_check) or on a server database;
// exit 0 when every rule holds, 3 on a break, 1 when it cannot read.
#include "Commands.h"
#include "Common.h"

#include "../stress/Invariants.h"
#include "engines/postgres/PgInvariants.h"
#include "engines/postgres/PgSchema.h"

namespace kivolibrary {

namespace pg = engines::postgres;

int check(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: kivo-library check FILE|CONNINFO\n";
        return Usage;
    }
    const QString target = args.first();
    QStringList breaks;
    if (QFileInfo(target).isFile()) {
        out << QStringLiteral("検査: %1\n").arg(target);
        breaks = stress::checkLibrary(target).lines;
    } else {
        try {
            auto server = openServer(target);
            out << QStringLiteral("検査: %1\n").arg(server->address().describe());
            const QStringList missing = pg::schema::missingTables(*server);
            if (!missing.isEmpty()) {
                err << QStringLiteral("図書館の表がありません: %1\n").arg(missing.join(QStringLiteral(", ")));
                return Failed;
            }
            breaks = pg::checkInvariants(*server);
        } catch (const core::LibraryError& e) {
            err << QStringLiteral("検査できませんでした:\n%1\n").arg(e.message());
            return Failed;
        }
    }
    for (const QString& line : breaks) out << "  " << line << '\n';
    out << "invariant breaks: " << breaks.size() << '\n';
    return breaks.isEmpty() ? Ok : Breaks;
}

}  // namespace kivolibrary
