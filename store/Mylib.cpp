#include "store/Mylib.h"

#include "store/Files.h"

#include <QDir>
#include <QFileInfo>

void SplitCsvLine(const QString& line, QStringList& pieces) {
    int slot = 0;
    auto current = [&]() -> QString& {
        while (pieces.size() <= slot) pieces.append(QString());
        return pieces[slot];
    };
    current();
    for (QChar c : line) {
        if (c == QLatin1Char('"')) continue;
        if (c.unicode() == 0) break;
        if (c == QLatin1Char(',')) {
            ++slot;
            current();
        } else {
            current().append(c);
        }
    }
}

namespace {
bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QDir::separator();
}
}  // namespace

bool CreateFolderLevels(const QString& path) {
    bool created = false;
    for (int i = 0; i < path.size(); ++i) {
        if (!isSeparator(path.at(i))) continue;
        QString level = path.left(i + 1);
#ifndef Q_OS_WIN
        // A Windows-style path names the same levels with '/'.
        level.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
        if (QFileInfo::exists(level)) continue;
        // Readable by the owner and the group only: the desks of one
        // school share the group, nobody else reads the library.
        if (QDir().mkdir(level, store::files::folderPermissions)) created = true;
    }
    return created;
}
