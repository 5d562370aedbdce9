#include "store/LedgerDates.h"

#include <sqlite3.h>

#include "store/Sql.h"

namespace store {

const char* const LedgerDates::Statements =
    "update kashibo Set kashidashibi=date(kashidashibi)   where time(kashidashibi);\n"
    "update kashibo Set henkyakuyotei=date(henkyakuyotei) where time(henkyakuyotei);\n"
    "update kashibo Set henkyakubi=date(henkyakubi)       where time(henkyakubi);";

namespace {

// A value whose time() is certainly not true: NULL, or text of exactly
// ten characters DDDD-DD-DD. SQLite reads such a text as a date without a
// time (00:00:00) when month and day are in range, and as no date at all
// (NULL) otherwise; it cannot be a time of day, a number or "now".
QString plain(const char* column) {
    return QStringLiteral("(%1 IS NULL OR (typeof(%1)='text' AND %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'))")
        .arg(QLatin1String(column));
}

}  // namespace

QString LedgerDates::mayHoldTime() {
    return QStringLiteral("NOT (%1 AND %2 AND %3)").arg(plain("kashidashibi"), plain("henkyakuyotei"), plain("henkyakubi"));
}

QString LedgerDates::indexSql() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS kashibo_dates_with_time ON kashibo (kashidashibi, henkyakuyotei, "
                          "henkyakubi) WHERE ") +
           mayHoldTime();
}

QString LedgerDates::checkSql() {
    return QStringLiteral("SELECT EXISTS (SELECT 1 FROM kashibo WHERE ") + mayHoldTime() +
           QStringLiteral(" AND (time(kashidashibi) OR time(henkyakuyotei) OR time(henkyakubi)))");
}

QString LedgerDates::indexedStatements() {
    // A value that time() reads as true is never plain, so each statement
    // changes exactly the rows it always changed; the condition in front
    // lets it find them through the index.
    const QString rows = mayHoldTime();
    return QStringLiteral("update kashibo Set kashidashibi=date(kashidashibi)   where %1 AND time(kashidashibi);\n"
                          "update kashibo Set henkyakuyotei=date(henkyakuyotei) where %1 AND time(henkyakuyotei);\n"
                          "update kashibo Set henkyakubi=date(henkyakubi)       where %1 AND time(henkyakubi);")
        .arg(rows);
}

qint64 LedgerDates::changeCounter(Connection& library) {
    sqlite3* db = library.handle();
    if (!db) return -1;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return -1;
    // Read through SQLite's own handle: a second handle on the file would
    // drop this process's locks on it when closed (POSIX).
    unsigned char header[28];
    if (file->pMethods->xRead(file, header, int(sizeof header), 0) != SQLITE_OK) return -1;
    // Bytes 18 and 19 are 1 in rollback-journal files; a write-ahead log
    // (2) does not keep the counter.
    if (header[18] != 1 || header[19] != 1) return -1;
    return (qint64(header[24]) << 24) | (qint64(header[25]) << 16) | (qint64(header[26]) << 8) | qint64(header[27]);
}

bool LedgerDates::normalise(Connection& library) {
    qint64 counter = -1;
    bool needed = true;
    bool indexed = false;
    try {
        library.open();
        counter = changeCounter(library);
        if (counter >= 0 && counter == counter_ && file_ == library.database()) return false;
        // The index holds only the rows that may hold a date-time, normally
        // none; making it reads the ledger once, on the first start with it.
        try {
            library.execute(indexSql());
            indexed = true;
            counter = changeCounter(library);
        } catch (const DbError&) {
        }
        needed = library.scalar(checkSql()).toLongLong() != 0;
    } catch (const DbError&) {
        // A ledger the read cannot handle (an older layout without one of
        // the columns, say): the statements run as they always did and do
        // what they can.
        needed = true;
    }
    if (needed) {
        try {
            library.execute(indexed ? indexedStatements() : QString::fromLatin1(Statements));
        } catch (const DbError&) {
        }
    }
    // After the statements the counter has moved: the next pass reads the
    // index again and finds nothing to do.
    file_ = library.database();
    counter_ = needed ? -1 : counter;
    return needed;
}

}  // namespace store
