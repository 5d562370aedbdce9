// The ledger date normalisation that every library schema pass runs:
// kashibo dates written with a time of day whose hour is not 00 keep the
// date only. Other programs writing to the shared file may store such
// date-times; the desk itself writes dates.
#pragma once

#include <QString>
#include <QtGlobal>

namespace store {

class Connection;

class LedgerDates {
public:
    // The three statements of the normalisation, as they have always run.
    static const char* const Statements;

    // Brings the ledger to the state the three statements leave, at a
    // cost that does not grow with the ledger:
    //  - a partial index, kashibo_dates_with_time, holds only the rows whose
    //    dates are not all plain (NULL, or text of the exact form
    //    YYYY-MM-DD, whose time() is 00:00:00, or NULL when it is no date);
    //    the desk writes plain dates, so it is normally empty;
    //  - a read of that index finds whether any row has a value that
    //    SQLite's time() reads as true; only then do the statements run,
    //    each narrowed to the indexed rows, which holds every row it can
    //    change;
    //  - when the file has not been written since the last pass over it by
    //    this desk (its change counter, kept in rollback-journal files),
    //    the read is skipped too.
    // Without the index (it cannot be made) the read and the statements
    // scan the ledger, with the same result. Errors are ignored, as they
    // always were. Returns true when the statements ran.
    bool normalise(Connection& library);

    static QString mayHoldTime();        // the condition of the index's rows
    static QString indexSql();           // CREATE INDEX IF NOT EXISTS kashibo_dates_with_time ...
    static QString checkSql();           // SELECT EXISTS (...): a row needs the statements
    static QString indexedStatements();  // the statements, narrowed to the indexed rows

    // The file change counter of the open database, -1 when it is not
    // kept (a write-ahead-log file, an empty file) or cannot be read.
    static qint64 changeCounter(Connection& library);

private:
    QString file_;        // the file of the last complete pass
    qint64 counter_ = -1; // its change counter at that pass
};

}  // namespace store
