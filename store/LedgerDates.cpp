#include "store/LedgerDates.h"

#include <sqlite3.h>

#include "store/Sql.h"

namespace store {

const char* const LedgerDates::Statements =
    "update kashibo Set kashidashibi=date(kashidashibi)   where time(kashidashibi);\n"
    "update kashibo Set henkyakuyotei=date(henkyakuyotei) where time(henkyakuyotei);\n"
    "update kashibo Set henkyakubi=date(henkyakubi)       where time(henkyakubi);";

namespace {

// True for a value whose time() is certainly not true: NULL, or text of
// exactly ten characters DDDD-DD-DD. SQLite reads such a text as a date
// without a time (00:00:00) when month and day are in range, and as no
// date at all (NULL) otherwise; it cannot be a time of day, a number or
// "now". Everything else is left to time().
bool plainDate(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return true;
    case SQLITE_TEXT: {
        const unsigned char* t = sqlite3_value_text(v);
        if (!t || sqlite3_value_bytes(v) != 10) return false;
        for (int i = 0; i < 10; ++i) {
            const bool dash = i == 4 || i == 7;
            if (dash ? t[i] != '-' : (t[i] < '0' || t[i] > '9')) return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// ledger_plain_dates(a, b, c): 1 when every argument is a plain date.
void plainDates(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (!plainDate(argv[i])) {
            sqlite3_result_int(ctx, 0);
            return;
        }
    }
    sqlite3_result_int(ctx, 1);
}

const char* const NeedsNormalisingSql =
    "SELECT EXISTS (SELECT 1 FROM kashibo"
    " WHERE NOT ledger_plain_dates(kashidashibi, henkyakuyotei, henkyakubi)"
    " AND (time(kashidashibi) OR time(henkyakuyotei) OR time(henkyakubi)))";

}  // namespace

void LedgerDates::registerFunction(sqlite3* db) {
    sqlite3_create_function_v2(db, "ledger_plain_dates", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, plainDates, nullptr, nullptr, nullptr);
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
    try {
        library.open();
        counter = changeCounter(library);
        if (counter >= 0 && counter == counter_ && file_ == library.database()) return false;
        registerFunction(library.handle());
        needed = library.scalar(QString::fromLatin1(NeedsNormalisingSql)).toLongLong() != 0;
    } catch (const DbError&) {
        // A ledger the read cannot handle (an older layout without one of
        // the columns, say): the statements run as they always did and do
        // what they can.
        needed = true;
    }
    if (needed) {
        try {
            library.execute(QString::fromLatin1(Statements));
        } catch (const DbError&) {
        }
    }
    // After the statements the counter has moved: the next pass reads the
    // ledger again and finds nothing to do.
    file_ = library.database();
    counter_ = needed ? -1 : counter;
    return needed;
}

}  // namespace store
