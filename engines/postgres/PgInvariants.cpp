/*
 * Checks the library's stored flags and counters against the ledger and reservation rows they
 * summarize. A table of SQL queries holds the rules, and one loop runs them in order and turns
 * each returned row into a line of text. An empty list therefore means that no rule was broken.
 * Nothing is changed or repaired.
 */
#include "engines/postgres/PgInvariants.h"

#include "engines/postgres/PgConnection.h"

namespace engines::postgres {

namespace {

// A query must return no rows while its rule holds, and its columns become the report's details.
// For a book with kashidashiF 1 and no open ledger row, (1<>0) <> (0>0) is true, so it is listed;
// a NULL flag counts as 0. In the reservation rule a 13-character ISBN is cut to 12 unless N3 of
// Reg row 2 is 13; IS DISTINCT FROM makes a NULL or absent setting cut it too.
struct Rule {
    const char* name;
    const char* sql;
};

// Each query returns the rows that break its rule; the names are the
// stress tool's, so a report reads alike on both engines.
const Rule Rules[] = {
    {"Book.kashidashiF true exactly while an open ledger row exists",
     "SELECT b.BOOK_ID, b.kashidashiF, (SELECT COUNT(*) FROM kashibo k WHERE k.BOOK_ID=b.BOOK_ID AND k.kashiFlg='1') AS open_rows"
     " FROM Book b WHERE (COALESCE(b.kashidashiF,0)<>0) <> ((SELECT COUNT(*) FROM kashibo k WHERE k.BOOK_ID=b.BOOK_ID AND k.kashiFlg='1')>0)"
     " ORDER BY b.BOOK_ID"},
    {"at most one open ledger row per book",
     "SELECT BOOK_ID, COUNT(*) AS open_rows, string_agg(AutoID::text, ',' ORDER BY AutoID) AS rows FROM kashibo"
     " WHERE kashiFlg='1' GROUP BY BOOK_ID HAVING COUNT(*)>1 ORDER BY BOOK_ID"},
    {"kashiFlg is the text '1' or the empty text",
     "SELECT AutoID, BOOK_ID, COALESCE(quote_literal(kashiFlg), 'NULL') AS kashiFlg FROM kashibo"
     " WHERE kashiFlg IS NULL OR kashiFlg NOT IN ('1','') ORDER BY AutoID"},
    {"an open ledger row has no return date, a returned one has",
     "SELECT AutoID, BOOK_ID, kashiFlg, henkyakubi FROM kashibo"
     " WHERE (kashiFlg='1' AND henkyakubi IS NOT NULL) OR (kashiFlg='' AND henkyakubi IS NULL) ORDER BY AutoID"},
    {"Name.mihenkyakuSU equals the user's open loans",
     "SELECT n.NAME_ID, n.mihenkyakuSU, (SELECT COUNT(*) FROM kashibo k WHERE k.NAME_ID=n.NAME_ID AND k.kashiFlg='1') AS open_rows"
     " FROM Name n WHERE COALESCE(n.mihenkyakuSU,0) <> (SELECT COUNT(*) FROM kashibo k WHERE k.NAME_ID=n.NAME_ID AND k.kashiFlg='1')"
     " ORDER BY n.NAME_ID"},
    {"Book.yoyakuF true exactly while a reservation names the copy or its ISBN key",
     "WITH keyed AS (SELECT b.BOOK_ID, b.yoyakuF,"
     "   CASE WHEN length(b.ISBN)=13 AND (SELECT N3 FROM Reg WHERE ID=2) IS DISTINCT FROM 13 THEN substr(b.ISBN,1,12)"
     "        ELSE COALESCE(b.ISBN,'') END AS k FROM Book b)"
     " SELECT BOOK_ID, yoyakuF, k AS isbn_key FROM keyed"
     " WHERE (COALESCE(yoyakuF,0)<>0) <> EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=keyed.BOOK_ID"
     "   OR (k<>'' AND y.ISBN_ID=k)) ORDER BY BOOK_ID"},
};


}  // namespace

QStringList checkInvariants(Connection& c) {
    QStringList lines;
    auto run = [&] {
        for (const Rule& rule : Rules)
            for (const store::Row& row : c.query(QString::fromUtf8(rule.sql)))
                lines << QString::fromUtf8(rule.name) + QStringLiteral(": ") + row.describe();
    };
    // Inside the caller's transaction the queries also see its own uncommitted writes, and ending
    // it stays with the caller.
    if (c.inTransaction()) {
        run();
    } else {
        // Repeatable read gives all the queries one snapshot; otherwise a loan committed between
        // two rules could appear to one and not the other. If a query throws, the destructor rolls
        // back.
        Transaction t(c, Connection::Isolation::RepeatableRead);
        run();
        t.commit();
    }
    return lines;
}

}  // namespace engines::postgres
