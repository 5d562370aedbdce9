// The library's safety commands of kivo-library: back-up, restore and
// reset-code. Each takes the command's own arguments (after its name),
// prints what it did or why it failed in Japanese, and returns the exit
// status: 0 done, 1 failed, 2 wrong arguments.
#pragma once

#include <QStringList>

int backUp(const QStringList& args);     // back-up FILE|CONNINFO FOLDER
int restore(const QStringList& args);    // restore BACKUP FILE
int resetCode(const QStringList& args);  // reset-code FILE|CONNINFO (the new code read from standard input)
