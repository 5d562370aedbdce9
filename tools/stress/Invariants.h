// The schema's invariants, checked on a library file that other desks may
// be writing. The file is copied whole into memory in one short read
// transaction (SQLite's backup API in a single step), and every rule runs
// on that copy afterwards: the checker holds its read lock only while the
// pages are copied, so it never stands in the desks' way while it compares.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace store { class Connection; }

namespace stress {

struct Breaks {
    QStringList lines;  // one line per broken rule and row involved
    bool ok() const { return lines.isEmpty(); }
};

// One commit's picture of the library, held in memory.
struct Snapshot {
    std::unique_ptr<store::Connection> copy;  // null when the file could not be read
    QString error;                            // why not
    qint64 lockMicroseconds = 0;              // how long the read lock was held
    Snapshot();
    Snapshot(Snapshot&&) noexcept;
    ~Snapshot();
};

// Opens the file on a connection of its own (a hot journal left by a
// killed desk is rolled back by SQLite before the first read) and copies it.
Snapshot snapshot(const QString& libraryFile);

// The rules (and PRAGMA integrity_check) on a snapshot.
Breaks checkSnapshot(Snapshot& s);
Breaks checkLibrary(const QString& libraryFile);

}  // namespace stress
