// The ledger date normalisation that every library schema pass runs:
// kashibo dates written with a time of day whose hour is not 00 keep the
// date only. Other programs writing to the shared file may store such
// date-times; the desk itself writes dates.
#pragma once

#include <QString>
#include <QtGlobal>

struct sqlite3;

namespace store {

class Connection;

class LedgerDates {
public:
    // The three statements of the normalisation, as they have always run.
    static const char* const Statements;

    // Brings the ledger to the state the three statements leave, at the
    // cost of one read of kashibo instead of three writes:
    //  - a read finds whether any row has a value that SQLite's time()
    //    reads as true; only then do the statements run, unchanged;
    //  - the read skips the values whose time() is certainly not true
    //    (NULL, and text of the exact form YYYY-MM-DD, whose time is
    //    00:00:00, or NULL when it is no date), leaving every other value
    //    to time() itself;
    //  - when the file has not been written since the last pass over it by
    //    this desk (its change counter, kept in rollback-journal files),
    //    the ledger cannot have changed and the read is skipped too.
    // Errors are ignored, as they always were. Returns true when the
    // statements ran.
    bool normalise(Connection& library);

    // The file change counter of the open database, -1 when it is not
    // kept (a write-ahead-log file, an empty file) or cannot be read.
    static qint64 changeCounter(Connection& library);

    // Registers ledger_plain_dates(a, b, c), the function of the read, on
    // a connection: 1 when every argument is NULL or text of the exact
    // form DDDD-DD-DD.
    static void registerFunction(sqlite3* db);

private:
    QString file_;        // the file of the last complete pass
    qint64 counter_ = -1; // its change counter at that pass
};

}  // namespace store
