/*
 * Moves a whole library from the file store to a PostgreSQL server. Control starts in copyLibrary,
 * which creates the base tables and fills them, then runs the versioned upgrade and fills the
 * tables that exist only after it. Both passes go through the same table copier, which reads the
 * file in pages by rowid and writes each page as one INSERT. The passes differ in where the column
 * types come from: the built-in schema for the first, the server's catalogue for the second.
 */
#include "engines/postgres/PgCopy.h"

#include <limits>

#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgDb.h"
#include "engines/shared/Schema.h"
#include "engines/postgres/PgSchema.h"
#include "engines/postgres/PgValues.h"

namespace engines::postgres {

namespace {

// Rows go in as multi-row INSERTs of bound values, well under the server's
// limit of 65535 parameters a statement.
constexpr int ValuesPerInsert = 20000;

// Copies one table; returns the rows copied.
qint64 copyTable(store::Connection& file, Connection& server, const PgTable& table, QTextStream& out) {
    const QStringList present = fileColumns(file, table.name);
    // columns and types stay parallel: index i names the same column in the file's spelling and in
    // the server's description. A server column the file lacks enters neither, so the INSERT omits
    // it and the server fills in its default.
    QStringList columns;  // as the file spells them, in the server's order
    QVector<const PgColumn*> types;
    for (const PgColumn& c : table.columns)
        for (const QString& f : present)
            if (f.compare(c.name, Qt::CaseInsensitive) == 0) {
                columns << f;
                types << &c;
            }
    for (const QString& f : present)
        if (!table.column(f)) out << QStringLiteral("  注意: %1.%2 はサーバーの表にない列なので移しません\n").arg(table.name, f);
    // Must come before the division below, which would otherwise divide by zero.
    if (columns.isEmpty()) return 0;

    // Rows per page: 12 columns give 20000 / 12 = 1666 rows, or 19992 parameters. The lower bound
    // of 1 keeps LIMIT from becoming 0, which would end the copy at once.
    const int perInsert = qMax(1, ValuesPerInsert / int(columns.size()));
    QStringList quotedColumns;
    for (const PgColumn* c : types) quotedColumns << c->name;
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table.name, quotedColumns.join(QLatin1Char(',')));

    QStringList selected;
    for (const QString& c : columns) selected << QLatin1Char('"') + c + QLatin1Char('"');
    // Pages continue from the last rowid seen instead of using OFFSET, so later pages need not
    // step over earlier rows. The rowid takes position 0, which is why the values are read at i +
    // 1.
    const QString select = QStringLiteral("SELECT rowid AS kivo_rowid, %1 FROM \"%2\" WHERE rowid > :last ORDER BY rowid LIMIT %3")
                               .arg(selected.join(QLatin1Char(',')), table.name)
                               .arg(perInsert);
    // Starting this low lets zero and negative rowids through as well.
    qint64 last = std::numeric_limits<qint64>::min();
    qint64 copied = 0;
    for (;;) {
        const store::Rows rows = file.query(select, {{QStringLiteral("last"), last}});
        if (rows.isEmpty()) break;
        QStringList tuples;
        store::Params params;
        // Counts across the whole page, not per row: with 3 columns the second row binds v3 to v5.
        // A repeated name would share one parameter and so one value.
        int n = 0;
        for (const store::Row& r : rows) {
            QStringList names;
            for (int i = 0; i < types.size(); ++i) {
                const QString name = QStringLiteral("v%1").arg(n++);
                try {
                    params.insert(name, toServer(*types.at(i), r.value(i + 1)));
                } catch (const BadValue& e) {
                    // Adds the row's key, the column and the value to the converter's message so
                    // the row can be found in the file; the rethrow ends the copy.
                    QStringList key;
                    for (const QString& k : table.key) key << k + QLatin1Char('=') + r.text(k);
                    throw BadValue(QStringLiteral("%1 (%2) の %3 = %4: %5")
                                       .arg(table.name, key.join(QLatin1Char(' ')), types.at(i)->name, shown(r.value(i + 1)), e.text));
                }
                names << QLatin1Char(':') + name;
            }
            tuples << QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
            // Rows arrive in rowid order, so after the loop this holds the page's highest one,
            // where the next page begins.
            last = r.integer(0);
        }
        server.execute(head + tuples.join(QLatin1Char(',')), params);
        copied += rows.size();
    }
    return copied;
}

}  // namespace

// Names come in declaration order. An unknown table gives an empty list, which makes copyTable
// return 0.
QStringList fileColumns(store::Connection& file, const QString& table) {
    QStringList names;
    for (const store::Row& r : file.query(QStringLiteral("SELECT name FROM pragma_table_info(:t) ORDER BY cid"),
                                          {{QStringLiteral("t"), table}}))
        names << r.text(0);
    return names;
}

namespace {

// A table the versioned schema made on the server, described from the
// server's own catalogue, so that its rows travel as its columns take them.
PgTable describedByServer(Connection& server, const QString& name) {
    // The name is lowered in the query because PostgreSQL folds unquoted names to lower case. A
    // type not matched below travels as Text.
    PgTable t;
    t.name = name;
    const store::Rows columns = server.query(
        QStringLiteral("SELECT column_name, data_type, is_identity FROM information_schema.columns"
                       " WHERE table_schema = current_schema() AND table_name = lower(:t) ORDER BY ordinal_position"),
        {{QStringLiteral("t"), name}});
    for (const store::Row& c : columns) {
        const QString type = c.text(1);
        PgColumn::Type kind = PgColumn::Text;
        if (type == QLatin1String("bigint") || type == QLatin1String("integer")) kind = PgColumn::Integer;
        else if (type == QLatin1String("smallint")) kind = PgColumn::SmallInt;
        else if (type == QLatin1String("double precision") || type == QLatin1String("real") || type == QLatin1String("numeric")) kind = PgColumn::Real;
        else if (type == QLatin1String("date")) kind = PgColumn::Day;
        else if (type.startsWith(QLatin1String("timestamp"))) kind = PgColumn::Stamp;
        t.columns.push_back({c.text(0), kind});
        if (c.text(2) == QLatin1String("YES")) t.identity = c.text(0);
    }
    return t;
}

}  // namespace

void copyLibrary(store::Connection& file, Connection& server, QTextStream& out) {
    server.execute(schema::creationScript());
    PgDb db(server);
    // The look-up indexes before the rows, so the server's plans over the
    // moved rows are the ones a desk's own rows get.
    engines::schema::makeLookupIndexes(db);
    for (const PgTable& table : schema::tables()) {
        if (!file.hasTable(table.name)) {
            out << QStringLiteral("  %1: ファイルにない表です（空の表を作りました）\n").arg(table.name);
            continue;
        }
        copyTable(file, server, table, out);
    }
    // Runs after the rows are in, since inserting explicit ids does not advance a sequence.
    schema::syncIdentity(server);

    // The tables of the later versions: made by the same steps as on the
    // file, then filled from the file's rows when it has them.
    engines::schema::upgrade(db);
    const store::Rows made = server.query(QStringLiteral(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() ORDER BY table_name"));
    for (const store::Row& r : made) {
        const QString name = r.text(0);
        // Tables of the first pass are skipped because copying them again would insert their rows
        // twice; SchemaVersion rows are never taken from the file.
        bool known = name.compare(QLatin1String("SchemaVersion"), Qt::CaseInsensitive) == 0;
        for (const PgTable& t : schema::tables()) known = known || t.name.compare(name, Qt::CaseInsensitive) == 0;
        if (known || !file.hasTable(name)) continue;
        const PgTable table = describedByServer(server, name);
        copyTable(file, server, table, out);
        // The false makes setval's number the next one handed out: a highest id of 41 gives 42.
        // GREATEST ignores the NULL that MAX returns for an empty table, so numbering there starts
        // at 1.
        if (!table.identity.isEmpty())
            server.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'),"
                                          " GREATEST((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                               .arg(name, table.identity.toLower()));
    }
}

}  // namespace engines::postgres
