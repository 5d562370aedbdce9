// Where the library lives: the kind of file system of a folder, read with
// statfs. SQLite's locks are only as good as the file system's; on a
// network file system two desks may not see each other's locks.
#pragma once

#include <QString>

namespace store::filesystem {

// "NFS", "CIFS/SMB", "FUSE" or "9P" when the folder lies on a network (or
// user-space) file system; empty for a local disk or when it cannot be read.
QString networkKind(const QString& folder);

// The main window's note for a library on such a file system.
QString networkNote();

}  // namespace store::filesystem
