/*
 * Appends one line per entry to a size-limited set of files, or sends it to standard error. One
 * mutex guards the settings and the whole of a write, rotation included, so threads cannot mix
 * their lines or rotate twice.
 */
#include "store/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>
#include <cstdio>

namespace store::log {
namespace {

QMutex mutex;
QString folder;  // empty: the current directory
bool toStandardError = false;
qint64 maxBytes = 1024 * 1024;
constexpr int kept = 3;  // kivodesk.log and two older files

// Takes no lock: callers already hold the mutex, which is not recursive.
QString pathOf(int generation) {
    const QString base = QDir(folder.isEmpty() ? QDir::currentPath() : folder)
                             .filePath(QStringLiteral("kivodesk.log"));
    return generation == 0 ? base : base + QLatin1Char('.') + QString::number(generation);
}

void rotate() {
    QFile::remove(pathOf(kept - 1));
    // Oldest first, because QFile::rename does not overwrite: with 3 kept, .2 is removed, .1
    // becomes .2, then the current file becomes .1.
    for (int g = kept - 2; g >= 0; --g) QFile::rename(pathOf(g), pathOf(g + 1));
}

}  // namespace

void setFolder(const QString& f) {
    QMutexLocker lock(&mutex);
    folder = f;
}

QString filePath() {
    QMutexLocker lock(&mutex);
    return pathOf(0);
}

void setStandardError(bool on) {
    QMutexLocker lock(&mutex);
    toStandardError = on;
}

void setMaxBytes(qint64 bytes) {
    QMutexLocker lock(&mutex);
    maxBytes = bytes;
}

void write(const QString& category, const QString& text) {
    QMutexLocker lock(&mutex);
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Line feeds become " / " so that an entry stays on one line.
    line += QLatin1Char(' ') + QSysInfo::machineHostName() + QStringLiteral(" [") + category +
            QStringLiteral("] ") + QString(text).replace(QLatin1Char('\n'), QLatin1String(" / ")) +
            QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    if (toStandardError) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        return;
    }
    // A missing file counts as size 0. An entry larger than the limit is still written whole.
    if (QFileInfo(pathOf(0)).size() + bytes.size() > maxBytes) rotate();
    QFile file(pathOf(0));
    // Asked before opening, since Append creates the file.
    const bool created = !file.exists();
    // A log that cannot be written must never stop the counter.
    if (!file.open(QIODevice::Append)) return;
    if (created)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    file.write(bytes);
}

}  // namespace store::log
