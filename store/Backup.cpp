/*
 * Copies the library with SQLite's backup API, keeps dated copies in a backup folder, and checks
 * and restores them. daily() goes through copy(), which fills a .part file and renames it once
 * complete. restore() runs check() first and then normally pages the backup into the library file.
 * pages() does the copying in both directions and throws store::DbError on failure, while check()
 * returns its finding as text, empty when it found no problem.
 */
#include "store/Backup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "store/Files.h"
#include "store/Mylib.h"
#include "store/Sql.h"

namespace backup {
namespace {

// check() looks for these tables to tell a library from some other intact SQLite database.
const QStringList LibraryTables{QStringLiteral("Book"), QStringLiteral("Name"), QStringLiteral("kashibo"),
                                QStringLiteral("Reg")};

// Copies every page of `from` into `to` with the backup API; a busy step
// waits and tries again, as the busy timeout does for statements.
void pages(sqlite3* to, sqlite3* from, const QString& what) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) throw store::DbError(QString::fromUtf8(sqlite3_errmsg(to)), sqlite3_errcode(to), what,
                                 sqlite3_extended_errcode(to));
    int rc;
    int waits = 0;
    do {
        // Copying 256 pages at a time lets other connections write between steps. SQLite starts
        // the copy over when they change the source, so the result is still one consistent state.
        rc = sqlite3_backup_step(b, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // The count covers the whole copy: 200 waits of 50 ms make about 10 seconds of sleep.
            // The next busy answer leaves the loop with rc still busy, which raises the error
            // below.
            if (++waits > 200) break;
            sqlite3_sleep(50);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Needed after a failure too: it frees the backup object and rolls back an unfinished write to
    // the target.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(to) != SQLITE_OK ? sqlite3_errcode(to) : rc;
        throw store::DbError(QString::fromUtf8(sqlite3_errstr(rc)), code, what, rc);
    }
}

}  // namespace

QString folderOf(const QString& dataPath) {
    return QDir(dataPath).filePath(QStringLiteral("backup")) + QLatin1Char('/');
}

QString fileNameFor(const QDate& day) {
    return QStringLiteral("KivoData-%1.db3").arg(day.toString(QStringLiteral("yyyyMMdd")));
}

QStringList copiesIn(const QString& folder) {
    // The date in the name runs from year to day, so reversed name order puts the newest copy
    // first. latest() and the pruning in daily() rely on this.
    QStringList names = QDir(folder).entryList({QStringLiteral("KivoData-\?\?\?\?\?\?\?\?.db3")}, QDir::Files,
                                               QDir::Name | QDir::Reversed);
    for (QString& n : names) n = QDir(folder).filePath(n);
    return names;
}

QString latest(const QString& dataPath) {
    const QStringList all = copiesIn(folderOf(dataPath));
    return all.isEmpty() ? QString() : all.first();
}

void copyFile(const QString& source, const QString& target) {
    store::Connection from;
    from.setReadOnly(true);
    from.setDatabase(source);
    copy(from, target);
}

void copy(store::Connection& library, const QString& target) {
    // The added ending keeps the file out of the pattern in copiesIn(), so an unfinished copy is
    // not taken for a backup.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    {
        // The block ends the life of this connection before the rename, since Windows does not
        // normally rename a file that SQLite holds open.
        store::Connection out;
        out.setDatabase(part);
        try {
            out.open();
            store::files::restrict(part);
            library.scalar(QStringLiteral("PRAGMA schema_version"));  // opens the library when closed
            pages(out.handle(), library.handle(), target);
        } catch (...) {
            out.close();
            QFile::remove(part);
            throw;
        }
    }
    // The complete copy takes the name; an older copy of the name goes.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw store::DbError(QStringLiteral("cannot rename %1").arg(part), SQLITE_CANTOPEN, target);
    }
}

QString daily(store::Connection& library, const QString& dataPath, const QDate& day) {
    const QString folder = folderOf(dataPath);
    const QString target = folder + fileNameFor(day);
    // The day's copy exists already; the empty result tells the caller that none was made.
    if (QFileInfo::exists(target)) return QString();
    CreateFolderLevels(folder);
    copy(library, target);
    const QStringList all = copiesIn(folder);
    // Pruning waits until the new copy is complete, so a copy that throws costs no older one. If
    // kept were 3 and five files were there, indexes 3 and 4, the oldest, would go.
    for (int i = kept; i < all.size(); ++i) QFile::remove(all.at(i));
    return target;
}

QString check(const QString& file) {
    if (!QFileInfo(file).isFile()) return QStringLiteral("バックアップ %1 が見つかりません。").arg(file);
    try {
        store::Connection c;
        c.setReadOnly(true);
        c.setDatabase(file);
        const QString answer = store::Row::asText(c.scalar(QStringLiteral("PRAGMA quick_check")));
        if (answer != QLatin1String("ok"))
            return QStringLiteral("バックアップ %1 は壊れています。\n%2").arg(file, answer);
        for (const QString& t : LibraryTables)
            if (!c.hasTable(t)) return QStringLiteral("%1 は図書データではありません（%2 がありません）。").arg(file, t);
    } catch (const store::DbError& e) {
        return QStringLiteral("バックアップ %1 を読めません。\n%2").arg(file, e.message());
    }
    return QString();
}

void restore(const QString& backupFile, const QString& libraryFile) {
    const QString problem = check(backupFile);
    // Thrown before the library file is opened, so a rejected backup leaves it untouched.
    if (!problem.isEmpty()) throw store::DbError(problem, SQLITE_CORRUPT, backupFile);
    store::Connection from;
    from.setReadOnly(true);
    from.setDatabase(backupFile);
    from.open();
    store::Connection to;
    to.setDatabase(libraryFile);
    try {
        to.open();
    } catch (const store::DbError& e) {
        // The low byte of an extended SQLite code is the primary code: 267 & 0xff gives 11,
        // SQLITE_CORRUPT.
        const int code = e.code() & 0xff;
        if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) throw;
        // A damaged file cannot take pages through its own lock: the
        // restored copy is written beside it and takes its name.
        to.close();
        from.close();
        copyFile(backupFile, libraryFile);
        return;
    }
    // The pages are written in one transaction, so other connections see either the old library or
    // the restored one.
    pages(to.handle(), from.handle(), libraryFile);
}

}  // namespace backup
