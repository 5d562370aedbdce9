// The schema's invariants, checked on a library file that other desks may
// be writing: one read transaction, so every check sees the same commit.
#pragma once

#include <QString>
#include <QStringList>

namespace stress {

struct Breaks {
    QStringList lines;  // one line per broken rule and row involved
    bool ok() const { return lines.isEmpty(); }
};

// Opens the file read-only on a connection of its own; a hot journal left
// by a killed desk is rolled back by SQLite before the first read.
Breaks checkLibrary(const QString& libraryFile);

}  // namespace stress
