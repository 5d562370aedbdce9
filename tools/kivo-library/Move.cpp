// kivo-library move FILE CONNINFO: the whole library file into an empty
// database on the server, in one transaction, then the row counts and the
// invariants.
#include "Commands.h"
#include "Common.h"
#include "Values.h"

#include "engines/postgres/PgInvariants.h"
#include "engines/postgres/PgSchema.h"

#include <limits>

namespace kivolibrary {

namespace pg = engines::postgres;

namespace {

// Rows go in as multi-row INSERTs of bound values, well under the server's
// limit of 65535 parameters a statement.
constexpr int ValuesPerInsert = 20000;

// Copies one table; returns the rows copied.
qint64 copyTable(store::Connection& file, pg::Connection& server, const pg::PgTable& table, QTextStream& out) {
    const QStringList present = fileColumns(file, table.name);
    QStringList columns;  // as the file spells them, in the server's order
    QVector<const pg::PgColumn*> types;
    for (const pg::PgColumn& c : table.columns)
        for (const QString& f : present)
            if (f.compare(c.name, Qt::CaseInsensitive) == 0) {
                columns << f;
                types << &c;
            }
    for (const QString& f : present)
        if (!table.column(f)) out << QStringLiteral("  注意: %1.%2 はサーバーの表にない列なので移しません\n").arg(table.name, f);
    if (columns.isEmpty()) return 0;

    const int perInsert = qMax(1, ValuesPerInsert / int(columns.size()));
    QStringList quotedColumns;
    for (const pg::PgColumn* c : types) quotedColumns << c->name;
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table.name, quotedColumns.join(QLatin1Char(',')));

    QStringList selected;
    for (const QString& c : columns) selected << QLatin1Char('"') + c + QLatin1Char('"');
    const QString select = QStringLiteral("SELECT rowid AS kivo_rowid, %1 FROM \"%2\" WHERE rowid > :last ORDER BY rowid LIMIT %3")
                               .arg(selected.join(QLatin1Char(',')), table.name)
                               .arg(perInsert);
    qint64 last = std::numeric_limits<qint64>::min();
    qint64 copied = 0;
    for (;;) {
        const store::Rows rows = file.query(select, {{QStringLiteral("last"), last}});
        if (rows.isEmpty()) break;
        QStringList tuples;
        store::Params params;
        int n = 0;
        for (const store::Row& r : rows) {
            QStringList names;
            for (int i = 0; i < types.size(); ++i) {
                const QString name = QStringLiteral("v%1").arg(n++);
                try {
                    params.insert(name, toServer(*types.at(i), r.value(i + 1)));
                } catch (const BadValue& e) {
                    QStringList key;
                    for (const QString& k : table.key) key << k + QLatin1Char('=') + r.text(k);
                    throw BadValue(QStringLiteral("%1 (%2) の %3 = %4: %5")
                                       .arg(table.name, key.join(QLatin1Char(' ')), types.at(i)->name, shown(r.value(i + 1)), e.text));
                }
                names << QLatin1Char(':') + name;
            }
            tuples << QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
            last = r.integer(0);
        }
        server.execute(head + tuples.join(QLatin1Char(',')), params);
        copied += rows.size();
    }
    return copied;
}

}  // namespace

int move(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        err << "usage: kivo-library move FILE CONNINFO\n";
        return Usage;
    }
    try {
        auto file = openFile(args.at(0));
        auto server = openServer(args.at(1));
        out << QStringLiteral("移動: %1 → %2\n").arg(args.at(0), server->address().describe());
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
            server->execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kivodesk schema'))"));
            if (pg::schema::holdsLibrary(*server)) {
                err << QStringLiteral("このデータベースにはすでに図書館の表があります。移動は空のデータベースにだけ行います。\n");
                return Failed;
            }
            server->execute(pg::schema::creationScript());
            for (const pg::PgTable& table : pg::schema::tables()) {
                if (!file->hasTable(table.name)) {
                    out << QStringLiteral("  %1: ファイルにない表です（空の表を作りました）\n").arg(table.name);
                    continue;
                }
                copyTable(*file, *server, table, out);
            }
            pg::schema::syncIdentity(*server);
            out << QStringLiteral("行数（ファイル / サーバー）:\n");
            for (const pg::PgTable& table : pg::schema::tables()) {
                const qint64 inFile = file->hasTable(table.name)
                                          ? file->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table.name)).toLongLong()
                                          : 0;
                const qint64 onServer = server->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name)).toLongLong();
                out << QStringLiteral("  %1: %2 / %3%4\n")
                           .arg(table.name)
                           .arg(inFile)
                           .arg(onServer)
                           .arg(inFile == onServer ? QString() : QStringLiteral("  ← 一致しません"));
                countsAgree = countsAgree && inFile == onServer;
            }
            if (!countsAgree) {
                err << QStringLiteral("行数が一致しないので、何も移しませんでした。\n");
                return Failed;
            }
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
    } catch (const BadValue& e) {
        err << QStringLiteral("移せない値があるので、何も移しませんでした: %1\n").arg(e.text);
    } catch (const core::LibraryError& e) {
        err << QStringLiteral("移動できませんでした（何も移していません）:\n%1\n").arg(e.message());
    } catch (const store::DbError& e) {
        err << QStringLiteral("ファイルを読めません（何も移していません）:\n%1\n").arg(e.message());
    }
    return Failed;
}

}  // namespace kivolibrary
