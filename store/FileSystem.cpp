/*
 * Names the network or user-space file system under a folder from the type number statfs reports,
 * and supplies the note for such a place; on systems other than Linux the kind is always empty.
 */
#include "store/FileSystem.h"

#include <QDir>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace store::filesystem {

QString networkKind(const QString& folder) {
#ifdef Q_OS_LINUX
    struct statfs st {};
    if (::statfs(QDir::cleanPath(folder).toLocal8Bit().constData(), &st) != 0) return QString();
    // Unsigned, so that where f_type is a signed 32-bit word a value such as 0xFF534D42 still
    // matches.
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969UL: return QStringLiteral("NFS");                                      // NFS_SUPER_MAGIC
    case 0xFF534D42UL: case 0xFE534D42UL: case 0x517BUL: return QStringLiteral("CIFS/SMB");  // CIFS, SMB2, SMB
    case 0x65735546UL: return QStringLiteral("FUSE");                                 // FUSE_SUPER_MAGIC
    case 0x01021997UL: return QStringLiteral("9P");                                   // V9FS_MAGIC
    default: break;
    }
#else
    Q_UNUSED(folder);
#endif
    return QString();
}

QString networkNote() {
    return QStringLiteral("図書データはネットワーク上にあります。複数の端末で使うときはサーバー（PostgreSQL）をおすすめします。");
}

}  // namespace store::filesystem
