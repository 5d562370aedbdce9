// The permissions of what the desk creates: files and folders readable and
// writable by their owner and group only (the desks of one school share a
// group; other local accounts read nothing).
#pragma once

#include <QFile>

namespace store::files {

inline constexpr QFile::Permissions filePermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
inline constexpr QFile::Permissions folderPermissions =
    filePermissions | QFile::ExeOwner | QFile::ExeGroup;

// Gives a file the desk has just created its permissions; false when the
// file system keeps its own (a share mounted with fixed modes).
inline bool restrict(const QString& file) { return QFile::setPermissions(file, filePermissions); }

}  // namespace store::files
