// Small text and file routines shared by several units.
#pragma once

#include <QString>
#include <QStringList>

// Splits one line at every comma after removing all double quotes; pieces
// are appended to the caller's slots (grown as needed), not cleared.
void SplitCsvLine(const QString& line, QStringList& slots);

// Creates every folder level of a path, one level per separator ('\\' and
// the platform's own); the part after the last separator is not created.
// True when at least one folder was created.
bool CreateFolderLevels(const QString& path);
