// Small text and file routines shared by several units of the files.
#pragma once

#include <QString>
#include <QStringList>

// Splits one line at every comma after removing all double quotes; pieces
// are appended to the caller's slots (grown as needed), not cleared. The
// scan stops at a character with code 0.
void SplitCsvLine(const QString& line, QStringList& pieces);

// Creates every folder level of a path, one level per separator ('\\' and
// '/'; on Linux a '\\' names the same level as '/'); the part after the
// last separator is not created. A level that exists or cannot be made is
// passed over. True when at least one folder was created.
bool CreateFolderLevels(const QString& path);

