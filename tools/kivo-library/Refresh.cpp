// kivo-library refresh-catalogue FILE CONNINFO: the catalogue's books,
// users, code tables and NDC names from a library file (the catalogue
// tools keep writing SQLite files) into the server. New rows are added and
// changed columns updated; nothing is deleted, and the circulation state
// stays the server's: the ledger, the reservations, Book.kashidashiF,
// Book.yoyakuF and Name.mihenkyakuSU are never copied from the file.
#include "Commands.h"
#include "Common.h"
#include "engines/postgres/PgValues.h"

#include <QHash>
#include <QSet>

#include "engines/postgres/PgInvariants.h"
#include "engines/postgres/PgSchema.h"

namespace kivolibrary {

namespace pg = engines::postgres;
using pg::BadValue;
using pg::canonical;
using pg::shown;
using pg::toServer;

namespace {

// refreshCatalogue walks this list in order, which is also the order of the printed changes and
// the summary. Rows are matched by the schema's key alone: a table added here without a key would
// give every row the same key, and only its first row would be taken.
const char* const CatalogueTables[] = {"Book", "Name", "HKN", "SYOZOKU", "UKEIRE", "ZAIGEN", "NDC"};

// Tells whether a column belongs to the server and must not be taken from the file. The lookup is
// in lower case, so Book and kashidashiF become "book.kashidashif"; a new entry in the set has to
// be written in lower case to be found. Both the INSERT and the UPDATE branch of refreshTable ask
// it.
bool kept(const QString& table, const QString& column) {
    static const QSet<QString> circulation{QStringLiteral("book.kashidashif"), QStringLiteral("book.yoyakuf"),
                                           QStringLiteral("name.mihenkyakusu")};
    return circulation.contains(table.toLower() + QLatin1Char('.') + column.toLower());
}

// A book's flags from the server's own ledger and reservations, by the
// rules the desk keeps them (a title's reservation flags every copy with
// its ISBN key).
const char* const BookFlagsSql =
    "UPDATE Book SET kashidashiF = CASE WHEN EXISTS (SELECT 1 FROM kashibo k WHERE k.BOOK_ID=Book.BOOK_ID AND k.kashiFlg='1')"
    " THEN 1 ELSE 0 END WHERE BOOK_ID=:id";
// A reservation counts when it names this copy or carries its ISBN key. Unless N3 in Reg row 2 is
// 13, a 13-character ISBN is compared by its first 12 characters, so 9784003101018 matches the key
// 978400310101. IS DISTINCT FROM makes a null or absent setting count as "not 13", where <> would
// give null. COALESCE keeps a null ISBN out of the key comparison.
const char* const BookReservedSql =
    "UPDATE Book SET yoyakuF = CASE WHEN EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=Book.BOOK_ID OR"
    " (COALESCE(Book.ISBN,'')<>'' AND y.ISBN_ID = CASE WHEN length(Book.ISBN)=13 AND"
    " (SELECT N3 FROM Reg WHERE ID=2) IS DISTINCT FROM 13 THEN substr(Book.ISBN,1,12) ELSE Book.ISBN END))"
    " THEN 1 ELSE 0 END WHERE BOOK_ID=:id";
// Recounts the open loans instead of adding to a counter, so it gives the right number whether the
// ledger holds none or several for this user, and can be run again without harm.
const char* const UserLoansSql =
    "UPDATE Name SET mihenkyakuSU = (SELECT COUNT(*) FROM kashibo k WHERE k.NAME_ID=Name.NAME_ID AND k.kashiFlg='1')"
    " WHERE NAME_ID=:id";

// Tallies for one table. File rows that equal the server's, and repeated keys in the file, appear
// in none of the three.
struct Counts {
    int added = 0;
    int changed = 0;
    int onlyOnServer = 0;
};

// Brings one table up to date. The server's rows are loaded into a hash by key, then each file row
// is converted to the server's types and either inserted, updated in the columns that differ, or
// passed over. It runs inside the caller's transaction and commits nothing itself; an exception
// from here ends the whole refresh.
Counts refreshTable(store::Connection& file, pg::Connection& server, const pg::PgTable& table, QTextStream& out) {
    Counts n;
    const QStringList present = fileColumns(file, table.name);
    QVector<const pg::PgColumn*> columns;  // the server's columns the file has
    QStringList fileNames;
    // Column names are matched without regard to case, and both lists grow together. Index i
    // therefore means the same column in columns, fileNames, the selected file row and converted,
    // and also in the parameter name :ci further down.
    for (const pg::PgColumn& c : table.columns)
        for (const QString& f : present)
            if (f.compare(c.name, Qt::CaseInsensitive) == 0) {
                columns << &c;
                fileNames << f;
            }
    // Without every key column a file row cannot be matched, so the table is left alone. The
    // counts returned are all zero, including the one for rows only on the server.
    for (const QString& k : table.key)
        if (!table.column(k) || !fileNames.contains(k, Qt::CaseInsensitive)) {
            out << QStringLiteral("  %1: ファイルの表にキー列 %2 がないので飛ばします\n").arg(table.name, k);
            return n;
        }
    // The key parts are joined with the control character U+001F, so that the parts "1" and "23"
    // do not give the same key as "12" and "3".
    auto keyOf = [&](const store::Row& r) {
        QStringList parts;
        for (const QString& k : table.key) parts << canonical(*table.column(k), r.value(k));
        return parts.join(QChar(0x1f));
    };
    auto keyText = [&](const store::Row& r) {
        QStringList parts;
        for (const QString& k : table.key) parts << k + QLatin1Char('=') + r.text(k);
        return parts.join(QLatin1Char(' '));
    };

    // Read once, before the first write. Rows inserted below are not added to this hash; the seen
    // set is what stops a second row with the same key.
    QHash<QString, store::Row> onServer;
    for (const store::Row& r : server.query(QStringLiteral("SELECT * FROM %1").arg(table.name))) onServer.insert(keyOf(r), r);

    // The columns are named in the order of fileNames, which is what lets fileRow.value(i) be read
    // by position.
    QStringList selected;
    for (const QString& f : fileNames) selected << QLatin1Char('"') + f + QLatin1Char('"');
    const store::Rows rows = file.query(QStringLiteral("SELECT %1 FROM \"%2\"").arg(selected.join(QLatin1Char(',')), table.name));
    QSet<QString> seen;
    for (const store::Row& fileRow : rows) {
        // The file's row as the server would hold it.
        store::Params values;
        QVector<QVariant> converted;
        for (int i = 0; i < columns.size(); ++i) {
            try {
                converted << toServer(*columns.at(i), fileRow.value(i));
            } catch (const BadValue& e) {
                // The converter knows only the value, so the table, the row's key and the column
                // are added here. The exception then leaves the transaction, and one value that
                // cannot be converted stops every table's changes.
                throw BadValue(QStringLiteral("%1 (%2) の %3 = %4: %5")
                                   .arg(table.name, keyText(fileRow), columns.at(i)->name, shown(fileRow.value(i)), e.text));
            }
        }
        QStringList keyParts;
        store::Params keyParams;
        for (const QString& k : table.key) {
            // The search needs no end check: the loop at the top has already returned if a key
            // column is missing from fileNames.
            int i = 0;
            while (fileNames.at(i).compare(k, Qt::CaseInsensitive) != 0) ++i;
            // The key is built from the converted value, not the raw one, so that it can be
            // compared with the keys keyOf made from the server's rows.
            keyParts << canonical(*columns.at(i), converted.at(i));
            keyParams.insert(QStringLiteral("k_") + k, converted.at(i));
        }
        const QString key = keyParts.join(QChar(0x1f));
        // When two file rows convert to the same key, the first one wins and the later ones are
        // passed over silently.
        if (seen.contains(key)) continue;
        seen.insert(key);
        QStringList where;
        for (const QString& k : table.key) where << QStringLiteral("%1=:k_%1").arg(k);

        auto it = onServer.constFind(key);
        if (it == onServer.constEnd()) {
            QStringList names, params;
            store::Params p;
            for (int i = 0; i < columns.size(); ++i) {
                // Columns kept by the server are left out of the INSERT. The parameters carry the
                // column index, so a gap does no harm: if column 3 is kept, :c2 is followed by
                // :c4.
                if (kept(table.name, columns.at(i)->name)) continue;
                names << columns.at(i)->name;
                params << QStringLiteral(":c%1").arg(i);
                p.insert(QStringLiteral("c%1").arg(i), converted.at(i));
            }
            server.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table.name, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
                           p);
            // The ledger or the reservations may already name this number, so the columns left out
            // above are worked out from them now that the row exists. The parameter names
            // k_BOOK_ID and k_NAME_ID follow the spelling of the keys in the schema.
            if (table.name == QLatin1String("Book")) {
                const store::Params id{{QStringLiteral("id"), keyParams.value(QStringLiteral("k_BOOK_ID"))}};
                server.execute(QString::fromUtf8(BookFlagsSql), id);
                server.execute(QString::fromUtf8(BookReservedSql), id);
            } else if (table.name == QLatin1String("Name")) {
                server.execute(QString::fromUtf8(UserLoansSql), {{QStringLiteral("id"), keyParams.value(QStringLiteral("k_NAME_ID"))}});
            }
            out << QStringLiteral("  追加 %1 %2\n").arg(table.name, keyText(fileRow));
            ++n.added;
            continue;
        }
        const store::Row& serverRow = it.value();
        QStringList sets, notes;
        // Starts from the key's parameters because the WHERE clause uses them beside the changed
        // columns.
        store::Params p = keyParams;
        for (int i = 0; i < columns.size(); ++i) {
            const pg::PgColumn& c = *columns.at(i);
            if (kept(table.name, c.name) || table.key.contains(c.name)) continue;
            // Both sides go through canonical, so a value that is merely held differently by the
            // two databases is not taken for a change.
            if (canonical(c, converted.at(i)) == canonical(c, serverRow.value(c.name))) continue;
            sets << QStringLiteral("%1=:c%2").arg(c.name).arg(i);
            p.insert(QStringLiteral("c%1").arg(i), converted.at(i));
            notes << QStringLiteral("%1 %2→%3").arg(c.name, shown(serverRow.value(c.name)), shown(converted.at(i)));
        }
        // A row without differences causes no write, no printed line and no count.
        if (sets.isEmpty()) continue;
        server.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table.name, sets.join(QLatin1Char(',')), where.join(QStringLiteral(" AND "))), p);
        // A copy whose ISBN changed may now share a reserved title's key,
        // or no longer: its reserved flag follows the server's reservations.
        bool isbnChanged = false;
        // The entries look like "ISBN=:c5". The equals sign is part of the test, so a column whose
        // name merely begins with ISBN does not match.
        for (const QString& s : sets) isbnChanged = isbnChanged || s.startsWith(QStringLiteral("ISBN="));
        if (table.name == QLatin1String("Book") && isbnChanged) {
            server.execute(QString::fromUtf8(BookReservedSql), {{QStringLiteral("id"), keyParams.value(QStringLiteral("k_BOOK_ID"))}});
            notes << QStringLiteral("(yoyakuF は予約から計算し直しました)");
        }
        out << QStringLiteral("  変更 %1 %2: %3\n").arg(table.name, keyText(fileRow), notes.join(QStringLiteral(", ")));
        ++n.changed;
    }
    // Rows whose key never turned up in the file are counted for the summary and left as they are.
    for (auto it = onServer.constBegin(); it != onServer.constEnd(); ++it)
        if (!seen.contains(it.key())) ++n.onlyOnServer;
    return n;
}

}  // namespace

// Needs the tables to exist already, the opposite of move. All seven tables are refreshed in one
// server transaction, and an invariant break is reported with status 3 without undoing the
// changes.
int refreshCatalogue(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        err << "usage: kivo-library refresh-catalogue FILE CONNINFO\n";
        return Usage;
    }
    try {
        auto file = openFile(args.at(0));
        auto server = openServer(args.at(1));
        const QStringList missing = pg::schema::missingTables(*server);
        if (!missing.isEmpty()) {
            err << QStringLiteral("サーバーに図書館の表がありません（%1）。先に kivo-library move で移してください。\n")
                       .arg(missing.join(QStringLiteral(", ")));
            return Failed;
        }
        out << QStringLiteral("目録の更新: %1 → %2\n").arg(args.at(0), server->address().describe());
        QStringList breaks;
        QStringList summary;
        // One read transaction spans every attempt, so the tables, read one after another and
        // again on a retry, come from the same state of the file.
        file->execute(QStringLiteral("BEGIN DEFERRED"));
        QString lines;
        pg::inTransaction(*server, pg::Connection::Isolation::ReadCommitted, [&] {
            // What a retried attempt printed is printed again: only the
            // attempt that commits is shown.
            summary.clear();
            lines.clear();
            QTextStream detail(&lines);
            // Two refreshes run one after the other instead of comparing against rows the other is
            // changing. The lock ends with the transaction, so a retried attempt takes it again.
            server->execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kivo-library refresh-catalogue'))"));
            for (const char* name : CatalogueTables) {
                const pg::PgTable& table = pg::schema::table(QString::fromLatin1(name));
                if (!file->hasTable(table.name)) {
                    summary << QStringLiteral("  %1: ファイルにない表です（そのまま）").arg(table.name);
                    continue;
                }
                const Counts n = refreshTable(*file, *server, table, detail);
                summary << QStringLiteral("  %1: 追加 %2, 変更 %3, サーバーだけにある行 %4（そのまま）")
                               .arg(table.name)
                               .arg(n.added)
                               .arg(n.changed)
                               .arg(n.onlyOnServer);
            }
            // Read inside the transaction, so the result covers the changes just made. The
            // assignment replaces what an earlier attempt found.
            breaks = pg::checkInvariants(*server);
        });
        file->execute(QStringLiteral("COMMIT"));
        // Printed only after the transaction has committed; if it fails, the collected changes are
        // never shown.
        out << lines << QStringLiteral("まとめ:\n") << summary.join(QLatin1Char('\n')) << '\n';
        for (const QString& line : breaks) out << "  " << line << '\n';
        out << "invariant breaks: " << breaks.size() << '\n';
        return breaks.isEmpty() ? Ok : Breaks;
    } catch (const BadValue& e) {
        err << QStringLiteral("取り込めない値があるので、何も変えませんでした: %1\n").arg(e.text);
    } catch (const core::LibraryError& e) {
        err << QStringLiteral("目録を更新できませんでした（何も変えていません）:\n%1\n").arg(e.message());
    } catch (const store::DbError& e) {
        err << QStringLiteral("ファイルを読めません（何も変えていません）:\n%1\n").arg(e.message());
    }
    return Failed;
}

}  // namespace kivolibrary
