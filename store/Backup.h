// Copies of the library that restore: SQLite's backup API copies a
// consistent picture of the file while desks work on it, into a temporary
// name that is renamed only once complete, so a half-written copy never
// carries a backup's name.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace store {
class Connection;
}

namespace backup {

// <data path>backup/ and the name of one day's copy (KivoData-YYYYMMDD.db3).
QString folderOf(const QString& dataPath);
QString fileNameFor(const QDate& day);
// The copies in a folder, newest first; the newest one (empty: none).
QStringList copiesIn(const QString& folder);
QString latest(const QString& dataPath);

// The number of daily copies kept.
constexpr int kept = 7;

// Copies the open library into `target` (written to target.part, then
// renamed over target). Throws store::DbError; nothing is left under
// either name after a failure.
void copy(store::Connection& library, const QString& target);
// The same from a file that is not open (a backup, a damaged library's
// replacement).
void copyFile(const QString& source, const QString& target);

// The day's copy by the first desk started that day: skipped when the
// copy of `day` is there; the oldest beyond `kept` are removed. Returns the
// file written, or an empty text when skipped.
QString daily(store::Connection& library, const QString& dataPath, const QDate& day);

// Checks that `file` is a library that can be put back: it opens
// read-only, PRAGMA quick_check answers "ok" and it holds the library's
// tables. Returns what is wrong, in Japanese; empty when it is sound.
QString check(const QString& file);

// Puts `backupFile` back as `libraryFile` after checking it: the pages are
// copied through the backup API under the library's own lock, so desks
// that hold the file open see the restored data at their next statement.
// Throws store::DbError; the library is unchanged after a failure.
void restore(const QString& backupFile, const QString& libraryFile);

}  // namespace backup
