// kivo-library move FILE CONNINFO: the whole library file into an empty
// database on the server, in one transaction, then the row counts and the
// invariants.
#include "Commands.h"
#include "Common.h"
#include "engines/postgres/PgCopy.h"
#include "engines/postgres/PgInvariants.h"
#include "engines/postgres/PgSchema.h"
#include "engines/postgres/PgValues.h"

namespace kivolibrary {

namespace pg = engines::postgres;

// The server is written inside one transaction, so a return or exception before t.commit() leaves
// without committing the copy. The status is 2 for wrong arguments, 1 for a refusal or an error, 3
// when the copy was committed but an invariant is broken, and 0 otherwise.
int move(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        err << "usage: kivo-library move FILE CONNINFO\n";
        return Usage;
    }
    try {
        auto file = openFile(args.at(0));
        auto server = openServer(args.at(1));
        out << QStringLiteral("移動: %1 → %2\n").arg(args.at(0), server->address().describe());
        // A first look without the lock, so that a database already in use is refused before the
        // file's read transaction begins.
        if (pg::schema::holdsLibrary(*server)) {
            err << QStringLiteral("このデータベースにはすでに図書館の表があります。移動は空のデータベースにだけ行います。\n");
            return Failed;
        }
        QStringList breaks;
        bool countsAgree = true;
        {
            // The file stays as it is while it is read: one read
            // transaction, so a desk writing into it cannot split the copy.
            file->execute(QStringLiteral("BEGIN DEFERRED"));
            pg::Transaction t(*server);
            // PostgreSQL holds this lock until the transaction ends, by commit or rollback. A
            // second run waits here, and because the first look was made without the lock, the
            // question has to be asked again once it is held.
            server->execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kivodesk schema'))"));
            if (pg::schema::holdsLibrary(*server)) {
                err << QStringLiteral("このデータベースにはすでに図書館の表があります。移動は空のデータベースにだけ行います。\n");
                return Failed;
            }
            pg::copyLibrary(*file, *server, out);
            out << QStringLiteral("行数（ファイル / サーバー）:\n");
            for (const pg::PgTable& table : pg::schema::tables()) {
                // A table the file lacks counts as 0 rows, so it agrees only when the server's
                // table is empty too.
                const qint64 inFile = file->hasTable(table.name)
                                          ? file->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table.name)).toLongLong()
                                          : 0;
                const qint64 onServer = server->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name)).toLongLong();
                out << QStringLiteral("  %1: %2 / %3%4\n")
                           .arg(table.name)
                           .arg(inFile)
                           .arg(onServer)
                           .arg(inFile == onServer ? QString() : QStringLiteral("  ← 一致しません"));
                // The result is gathered instead of returning at the first difference, so that the
                // printed list covers every table before the move is refused.
                countsAgree = countsAgree && inFile == onServer;
            }
            if (!countsAgree) {
                err << QStringLiteral("行数が一致しないので、何も移しませんでした。\n");
                return Failed;
            }
            // Read before the commit, but a break does not stop it: the same break may already be
            // in the file, so the copy is kept and reported with status 3.
            breaks = pg::checkInvariants(*server);
            t.commit();
            file->execute(QStringLiteral("COMMIT"));
        }
        for (const QString& line : breaks) out << "  " << line << '\n';
        out << "invariant breaks: " << breaks.size() << '\n';
        if (!breaks.isEmpty()) {
            out << QStringLiteral("移しましたが、不変条件の破れがあります（元のファイルも kivo-library check FILE で確かめてください）。\n");
            return Breaks;
        }
        out << QStringLiteral("移動しました。\n");
        return Ok;
    } catch (const pg::BadValue& e) {
        err << QStringLiteral("移せない値があるので、何も移しませんでした: %1\n").arg(e.text);
    } catch (const core::LibraryError& e) {
        err << QStringLiteral("移動できませんでした（何も移していません）:\n%1\n").arg(e.message());
    } catch (const store::DbError& e) {
        err << QStringLiteral("ファイルを読めません（何も移していません）:\n%1\n").arg(e.message());
    }
    return Failed;
}

}  // namespace kivolibrary
