/*
 * Copies a library file into memory and runs a table of SQL rules over the copy, turning the rows
 * they return into readable lines. snapshot() makes the copy, checkSnapshot() reads it, and
 * checkLibrary() does the two in turn. Database errors do not reach the caller as exceptions: they
 * travel as text in Snapshot::error or straight into Breaks, so a file that cannot be read counts
 * as a broken check. A rule holds when its query returns no rows.
 */
#include "Invariants.h"

#include <sqlite3.h>

#include <QElapsedTimer>

#include "store/Sql.h"

namespace stress {

namespace {

// name is the text put before each offending row; sql must return nothing while the rule holds.
// The last rule works out the reservation key itself: a 13-character ISBN such as 9784000007919
// becomes 978400000791 unless Reg row 2 has N3 = 13, and an empty key matches no reservation by
// ISBN.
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


}  // namespace

// These are defined here because the header only forward-declares store::Connection, and
// unique_ptr needs the full type to destroy it.
Snapshot::Snapshot() = default;
Snapshot::Snapshot(Snapshot&&) noexcept = default;
Snapshot::~Snapshot() = default;

Snapshot snapshot(const QString& libraryFile) {
    Snapshot out;
    store::Connection source;
    source.setDatabase(libraryFile);
    source.setBusyTimeout(20000);
    auto copy = std::make_unique<store::Connection>();
    copy->setDatabase(QStringLiteral(":memory:"));
    try {
        source.open();
        copy->open();
        sqlite3_backup* b = sqlite3_backup_init(copy->handle(), "main", source.handle(), "main");
        if (!b) throw store::DbError(QString::fromUtf8(sqlite3_errmsg(copy->handle())));
        // All pages in one step: one read transaction, as short as a copy
        // of the pages. A desk holding its write lock makes the step busy;
        // it is tried again after a pause that takes no lock.
        int rc = SQLITE_BUSY;
        // With 25 ms before each try but the first, the pauses add up to at most 399 × 25 ms,
        // about ten seconds. lockMicroseconds keeps the time of the last try, not the sum.
        for (int attempt = 0; attempt < 400 && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED); ++attempt) {
            if (attempt > 0) sqlite3_sleep(25);
            QElapsedTimer held;
            held.start();
            rc = sqlite3_backup_step(b, -1);
            out.lockMicroseconds = held.nsecsElapsed() / 1000;
        }
        // Finished before the result is judged, so the backup handle is released on failure too.
        // The copy is handed over only after SQLITE_DONE, so a non-null copy is a complete one.
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) throw store::DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
        out.copy = std::move(copy);
    } catch (const store::DbError& e) {
        out.error = e.message();
    }
    return out;
}

Breaks checkSnapshot(Snapshot& s) {
    Breaks out;
    if (!s.copy) {
        out.lines << QStringLiteral("the check could not read the file: ") + s.error;
        return out;
    }
    store::Connection& c = *s.copy;
    try {
        const QString integrity = c.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok")) out.lines << QStringLiteral("PRAGMA integrity_check: ") + integrity;
        for (const Rule& rule : Rules) {
            const store::Rows rows = c.query(QString::fromUtf8(rule.sql));
            for (const store::Row& row : rows)
                out.lines << QString::fromUtf8(rule.name) + QStringLiteral(": ") + row.describe();
        }
    } catch (const store::DbError& e) {
        out.lines << QStringLiteral("the check could not read the copy: ") + e.message();
    }
    return out;
}

Breaks checkLibrary(const QString& libraryFile) {
    Snapshot s = snapshot(libraryFile);
    return checkSnapshot(s);
}

}  // namespace stress
