// The desk's log: kivodesk.log in the working folder, so that an
// administrator can read what went wrong (a database error and its
// statement, an update step and why it failed, a share that went away, a
// print or an export that failed). Three files of at most 1 MB each:
// kivodesk.log, then kivodesk.log.1 and kivodesk.log.2, the oldest dropped.
// Nothing is written until the first entry, so a run that logs nothing
// creates no file. Never write an access code or a password here.
#pragma once

#include <QString>

namespace store::log {

// The folder of kivodesk.log (ending in the separator or not); the
// process's current directory until set.
void setFolder(const QString& folder);
QString filePath();

// Lines to standard error instead of a file: a tool run without a
// library folder of its own writes nothing into whatever folder it runs
// from.
void setStandardError(bool on);

// The largest size of one file before it is rotated (tests make it small).
void setMaxBytes(qint64 bytes);

// One line: time, host, category and text. category names the part of the
// desk ("起動", "DB", "更新", "印刷", "出力", "共有", …).
void write(const QString& category, const QString& text);

}  // namespace store::log
