#include "store/Mylib.h"

void SplitCsvLine(const QString&, QStringList&) {}
bool CreateFolderLevels(const QString&) { return false; }
