#include "Invariants.h"

#include "store/Sql.h"

namespace stress {

namespace {

struct Rule {
    const char* name;
    const char* sql;
};

// Each query returns the rows that break its rule.
const Rule Rules[] = {
    {"Book.kashidashiF true exactly while an open ledger row exists",
     "SELECT b.BOOK_ID, b.kashidashiF, (SELECT COUNT(*) FROM kashibo k WHERE k.BOOK_ID=b.BOOK_ID AND k.kashiFlg='1') AS open_rows"
     " FROM Book b WHERE (IFNULL(b.kashidashiF,0)<>0) <> ((SELECT COUNT(*) FROM kashibo k WHERE k.BOOK_ID=b.BOOK_ID AND k.kashiFlg='1')>0)"},
    {"at most one open ledger row per book",
     "SELECT BOOK_ID, COUNT(*) AS open_rows, GROUP_CONCAT(AutoID) AS rows FROM kashibo WHERE kashiFlg='1'"
     " GROUP BY BOOK_ID HAVING COUNT(*)>1"},
    {"kashiFlg is the text '1' or the empty text",
     "SELECT AutoID, BOOK_ID, quote(kashiFlg) AS kashiFlg FROM kashibo"
     " WHERE typeof(kashiFlg)<>'text' OR kashiFlg NOT IN ('1','')"},
    {"an open ledger row has no return date, a returned one has",
     "SELECT AutoID, BOOK_ID, kashiFlg, henkyakubi FROM kashibo"
     " WHERE (kashiFlg='1' AND henkyakubi IS NOT NULL) OR (kashiFlg='' AND henkyakubi IS NULL)"},
    {"Name.mihenkyakuSU equals the user's open loans",
     "SELECT n.NAME_ID, n.mihenkyakuSU, (SELECT COUNT(*) FROM kashibo k WHERE k.NAME_ID=n.NAME_ID AND k.kashiFlg='1') AS open_rows"
     " FROM Name n WHERE IFNULL(n.mihenkyakuSU,0) <> (SELECT COUNT(*) FROM kashibo k WHERE k.NAME_ID=n.NAME_ID AND k.kashiFlg='1')"},
    {"Book.yoyakuF true exactly while a reservation names the copy or its ISBN key",
     "WITH keyed AS (SELECT b.BOOK_ID, b.yoyakuF,"
     "   CASE WHEN length(b.ISBN)=13 AND (SELECT N3 FROM Reg WHERE ID=2) IS NOT 13 THEN substr(b.ISBN,1,12)"
     "        ELSE IFNULL(b.ISBN,'') END AS k FROM Book b)"
     " SELECT BOOK_ID, yoyakuF, k AS isbn_key FROM keyed"
     " WHERE (IFNULL(yoyakuF,0)<>0) <> EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=keyed.BOOK_ID"
     "   OR (k<>'' AND y.ISBN_ID=k))"},
};

QString describe(const store::Row& row) {
    QStringList parts;
    const QStringList names = row.names();
    for (int i = 0; i < names.size(); ++i) parts << names.at(i) + QLatin1Char('=') + row.text(i);
    return parts.join(QLatin1Char(' '));
}

}  // namespace

Breaks checkLibrary(const QString& libraryFile) {
    Breaks out;
    store::Connection c;
    c.setDatabase(libraryFile);
    c.setBusyTimeout(20000);
    try {
        // A deferred read transaction: one snapshot for every rule.
        c.execute(QStringLiteral("BEGIN DEFERRED"));
        const QString integrity = c.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok")) out.lines << QStringLiteral("PRAGMA integrity_check: ") + integrity;
        for (const Rule& rule : Rules) {
            const store::Rows rows = c.query(QString::fromUtf8(rule.sql));
            for (const store::Row& row : rows)
                out.lines << QString::fromUtf8(rule.name) + QStringLiteral(": ") + describe(row);
        }
        c.execute(QStringLiteral("COMMIT"));
    } catch (const store::DbError& e) {
        out.lines << QStringLiteral("the check could not read the file: ") + e.message();
    }
    return out;
}

}  // namespace stress
