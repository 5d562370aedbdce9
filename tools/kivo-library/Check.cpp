// kivo-library check FILE|CONNINFO: the invariants of the stress tool on a
// library file (with SQLite's integrity_check) or on a server database;
// exit 0 when every rule holds, 3 on a break, 1 when it cannot read.
#include "Commands.h"
#include "Common.h"

#include "../stress/Invariants.h"
#include "engines/postgres/PgInvariants.h"
#include "engines/postgres/PgDb.h"
#include "engines/postgres/PgSchema.h"
#include "engines/shared/Schema.h"
#include "engines/sqlite/SqliteDb.h"

namespace kivolibrary {

namespace pg = engines::postgres;

namespace {

// What a desk of this version would fail on: a schema older than its own,
// a missing table or column (each named). Empty when the layout is whole.
QStringList schemaFindings(engines::Db& db) {
    QStringList found;
    const int stored = engines::schema::storedVersion(db);
    if (stored < engines::schema::deskVersion())
        found << QStringLiteral("図書館の表の版 %1 はこの机の版 %2 より古い（kivo-library upgrade で更新できます）")
                     .arg(stored)
                     .arg(engines::schema::deskVersion());
    return found + pg::schema::missingParts(db);
}

}  // namespace

int check(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: kivo-library check FILE|CONNINFO\n";
        return Usage;
    }
    const QString target = args.first();
    QStringList breaks;
    if (QFileInfo(target).isFile()) {
        out << QStringLiteral("検査: %1\n").arg(target);
        try {
            auto file = openFile(target);
            engines::sqlite::SqliteDb db(*file);
            breaks = schemaFindings(db);
        } catch (const core::LibraryError& e) {
            err << QStringLiteral("検査できませんでした:\n%1\n").arg(e.message());
            return Failed;
        } catch (const store::DbError& e) {
            err << QStringLiteral("検査できませんでした:\n%1\n").arg(e.message());
            return Failed;
        }
        breaks += stress::checkLibrary(target).lines;
    } else {
        try {
            auto server = openServer(target);
            out << QStringLiteral("検査: %1\n").arg(server->address().describe());
            if (!pg::schema::holdsLibrary(*server)) {
                err << QStringLiteral("このデータベースには図書館の表がありません。\n");
                return Failed;
            }
            pg::PgDb db(*server);
            breaks = schemaFindings(db);
            // The invariants read the columns a desk reads: a missing one
            // is reported above instead of as the server's own error.
            if (pg::schema::missingParts(db).isEmpty()) breaks += pg::checkInvariants(*server);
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
