// The failures of a data file that the desk recognises and explains in
// Japanese: the file out of reach (a share that went away, a folder moved),
// a damaged file, a full disk, and another desk's lock.
#pragma once

#include <QString>

namespace store {
class DbError;
}

namespace store::faults {

enum class Kind {
    None,         // anything else: SQLite's own text stands
    Busy,         // another desk held the lock past the busy timeout
    Unreachable,  // I/O error, the file cannot be opened
    Damaged,      // the file is corrupt or no database
    Full,         // the disk (or the file system's quota) is full
};

Kind kindOf(const DbError& e);

// The message for a fault of `file`, saying what happened and what to do.
// `latestBackup` is named for a damaged file (empty: none exists yet).
QString text(Kind kind, const QString& file, const QString& latestBackup = QString());

// The message at start-up when the library file is not where the settings
// say, and the question of the data path dialog that alone creates one.
QString missingLibraryText(const QString& file);
QString createHereQuestion();

// The log line of a failure: the file, SQLite's extended code, its text
// and the statement.
QString logLine(const DbError& e, const QString& file);

}  // namespace store::faults
