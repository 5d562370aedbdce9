// The library when its file misbehaves: a share that goes away and comes
// back (a moved folder always; a FUSE mount stopped and restarted where
// one can be made), a damaged file found by quick_check, the day's backup
// and its keeping, the permissions of what the desk creates, and the log.
#include <QtTest>

#include <QProcess>
#include <sys/stat.h>

#include "store/Backup.h"
#include "store/Log.h"
#include "support/TestDesk.h"

namespace {

const QString Unreachable = QStringLiteral("を読み書きできません。");
const QString Damaged = QStringLiteral("は壊れています。これ以上書き込みません。");

QString firstLine(const QString& s) { return s.section(QLatin1Char('\n'), 0, 0); }

QByteArray contentOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString logText() { return QString::fromUtf8(contentOf(store::log::filePath())); }

// A library with a few books, opened by the desk as at start-up.
struct SafeDesk : TestDesk {
    SafeDesk() {
        store::log::setFolder(workFolder());
        openLibrary();
        lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (1, 'いち'), (2, 'に'), (3, 'さん')"));
    }
    // One action of the desk: the error text it shows, or empty.
    QString act(const QString& sql) {
        try {
            lib().execute(sql);
        } catch (const store::DbError& e) {
            return e.message();
        }
        return QString();
    }
    qint64 books() { return lib().scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toLongLong(); }
};

// Writes garbage over the pages after the first, as a share without
// working locks leaves a file two desks wrote at once.
void damage(const QString& file) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(size > 8192);
    // The pages of the rows written last, at the end of the file; the
    // schema's pages at its start stay whole, so the file opens and only a
    // check of its pages finds the damage.
    for (qint64 at = size / 2 / 4096 * 4096; at + 512 < size; at += 4096) {
        f.seek(at + 100);
        f.write(QByteArray(300, '\xA5'));
    }
}

}  // namespace

class tst_librarySafety : public QObject {
    Q_OBJECT
private slots:
    void movedShareRecoversAtTheNextAction();
    void fuseShareStoppedAndRestarted();
    void damagedLibraryIsNotWrittenTo();
    void errorOnTheShareChecksTheFileAtReopen();
    void dailyBackupOncePerDayKeepsSeven();
    void backupRestoresTheSameRows();
    void createdFilesAreForOwnerAndGroup();
};

void tst_librarySafety::movedShareRecoversAtTheNextAction() {
    SafeDesk t;
    const QString data = QDir::cleanPath(t.dataFolder());
    const QString away = data + QStringLiteral("-away");
    // The share goes: the folder is no longer where the desk looks.
    QVERIFY(QDir().rename(data, away));
    const QString first = t.act(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (4, 'し')"));
    QVERIFY2(firstLine(first).endsWith(Unreachable), qPrintable(first));
    QVERIFY(!t.lib().isOpen());  // nothing more goes to the old handle
    // Still away: the next action says so again, and creates nothing.
    const QString second = t.act(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (4, 'し')"));
    QVERIFY2(firstLine(second).endsWith(Unreachable), qPrintable(second));
    QVERIFY(!QFileInfo::exists(data));
    // Back: the next action works on the library as it was.
    QVERIFY(QDir().rename(away, data));
    QCOMPARE(t.act(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (4, 'し')")), QString());
    QCOMPARE(t.books(), qint64(4));
    // The log names the file and SQLite's extended code.
    QVERIFY2(logText().contains(t.dataFolder() + QStringLiteral("KivoData.db3: SQLite ")), qPrintable(logText()));
}

void tst_librarySafety::fuseShareStoppedAndRestarted() {
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
    if (bindfs.isEmpty() || fusermount.isEmpty()) QSKIP("bindfs and fusermount3 are not installed");
    if (!QFileInfo(QStringLiteral("/dev/fuse")).isReadable()) QSKIP("no access to /dev/fuse: no FUSE mount here");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("server"));
    const QString mount = dir.filePath(QStringLiteral("share"));
    QDir().mkpath(source);
    QDir().mkpath(mount);
    QProcess share;
    const auto start = [&] {
        share.start(bindfs, {QStringLiteral("-f"), source, mount});
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(50);
            QFile mounts(QStringLiteral("/proc/mounts"));
            if (mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(mount.toUtf8())) return true;
        }
        return false;
    };
    if (!start()) QSKIP("bindfs could not mount here (no FUSE permission in this sandbox)");

    TestDesk t;
    store::log::setFolder(t.workFolder());
    t.desk->dm.FDConnectionHM.execute(QStringLiteral("SELECT 1"));
    Desk& d = *t.desk;
    d.makeTable.MakeHead();
    d.settings.dataPath = mount + QLatin1Char('/');
    d.dm.permitNewLibrary(d.settings.dataPath);
    d.dm.FDConnectionMain.setDatabase(d.dm.libraryFile());
    d.makeTable.MakeTBL();
    t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (1, 'いち')"));

    // The server stops: every access to the mount fails.
    share.kill();
    share.waitForFinished();
    QString shown;
    int messages = 0;
    for (int action = 0; action < 3; ++action) {
        try {
            t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (2, 'に')"));
        } catch (const store::DbError& e) {
            ++messages;
            shown = e.message();
        }
    }
    QCOMPARE(messages, 3);  // one message per action, never a flood
    QVERIFY2(firstLine(shown).endsWith(Unreachable), qPrintable(shown));
    QVERIFY(!t.lib().isOpen());

    // The server is back: the next action works.
    QProcess::execute(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), mount});
    QVERIFY(start());
    t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (2, 'に')"));
    QCOMPARE(t.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toInt(), 2);
    QVERIFY(!d.dm.libraryDamaged());
    t.lib().close();
    share.terminate();
    share.waitForFinished();
    QProcess::execute(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), mount});
}

void tst_librarySafety::damagedLibraryIsNotWrittenTo() {
    SafeDesk t;
    // A backup from an earlier day, which the message names.
    t.desk->clock.set(QDate(2025, 6, 9));
    QCOMPARE(t.desk->dm.dailyCare(), QString());
    const QString yesterday = backup::folderOf(t.dataFolder()) + QStringLiteral("KivoData-20250609.db3");
    QVERIFY(QFileInfo::exists(yesterday));
    for (int i = 10; i < 400; ++i)
        t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (:i, :t)"),
                        {{QStringLiteral("i"), i}, {QStringLiteral("t"), QString(40, QChar(0x3042))}});
    t.lib().close();
    damage(t.desk->dm.libraryFile());
    const QByteArray damaged = contentOf(t.desk->dm.libraryFile());

    // The first start of the next day finds it.
    t.desk->clock.set(QDate(2025, 6, 10));
    const QString care = t.desk->dm.dailyCare();
    QVERIFY2(firstLine(care).endsWith(Damaged), qPrintable(care));
    QVERIFY2(care.contains(yesterday), qPrintable(care));
    QVERIFY(t.desk->dm.libraryDamaged());
    // No backup of a damaged file.
    QVERIFY(!QFileInfo::exists(backup::folderOf(t.dataFolder()) + QStringLiteral("KivoData-20250610.db3")));
    // Every write is refused with the same message; the file stays as found,
    // also after the connection is opened again.
    for (int round = 0; round < 2; ++round) {
        const QString refused = t.act(QStringLiteral("UPDATE Book SET syomei2='x' WHERE BOOK_ID=1"));
        QVERIFY2(firstLine(refused).endsWith(Damaged), qPrintable(refused));
        t.lib().close();
    }
    QCOMPARE(contentOf(t.desk->dm.libraryFile()), damaged);
    QVERIFY2(logText().contains(QStringLiteral("quick_check")), qPrintable(logText()));
}

void tst_librarySafety::errorOnTheShareChecksTheFileAtReopen() {
    // Damage met after an I/O error is caught by the check at the reopen,
    // before anything more is written.
    SafeDesk t;
    for (int i = 10; i < 400; ++i)
        t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (:i, 'x')"),
                        {{QStringLiteral("i"), i}});
    const QString data = QDir::cleanPath(t.dataFolder());
    QVERIFY(QDir().rename(data, data + QStringLiteral("-away")));
    QVERIFY(!t.act(QStringLiteral("DELETE FROM Book WHERE BOOK_ID=1")).isEmpty());
    QVERIFY(QDir().rename(data + QStringLiteral("-away"), data));
    damage(t.desk->dm.libraryFile());
    const QByteArray damaged = contentOf(t.desk->dm.libraryFile());
    const QString refused = t.act(QStringLiteral("DELETE FROM Book WHERE BOOK_ID=1"));
    QVERIFY2(firstLine(refused).endsWith(Damaged), qPrintable(refused));
    QCOMPARE(contentOf(t.desk->dm.libraryFile()), damaged);
}

void tst_librarySafety::dailyBackupOncePerDayKeepsSeven() {
    SafeDesk t;
    const QString folder = backup::folderOf(t.dataFolder());
    for (int day = 1; day <= 9; ++day) {
        t.desk->clock.set(QDate(2025, 6, day));
        QCOMPARE(t.desk->dm.dailyCare(), QString());
        if (day == 3) {
            // A second start that day copies nothing.
            const QDateTime written = QFileInfo(folder + QStringLiteral("KivoData-20250603.db3")).lastModified();
            QTest::qWait(1100);
            QCOMPARE(t.desk->dm.dailyCare(), QString());
            QCOMPARE(QFileInfo(folder + QStringLiteral("KivoData-20250603.db3")).lastModified(), written);
        }
    }
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), backup::kept);
    QCOMPARE(names.first(), QStringLiteral("KivoData-20250603.db3"));
    QCOMPARE(names.last(), QStringLiteral("KivoData-20250609.db3"));
    QCOMPARE(backup::latest(t.dataFolder()), folder + QStringLiteral("KivoData-20250609.db3"));
    QCOMPARE(backup::check(backup::latest(t.dataFolder())), QString());
}

void tst_librarySafety::backupRestoresTheSameRows() {
    SafeDesk t;
    const QString copy = t.dir.filePath(QStringLiteral("copy.db3"));
    backup::copy(t.lib(), copy);
    t.lib().execute(QStringLiteral("DELETE FROM Book WHERE BOOK_ID>1; UPDATE Book SET syomei2='変わった'"));
    backup::restore(copy, t.desk->dm.libraryFile());
    // The desk's open connection reads the restored rows.
    QCOMPARE(t.books(), qint64(3));
    QCOMPARE(t.lib().scalar(QStringLiteral("SELECT syomei2 FROM Book WHERE BOOK_ID=1")).toString(), QStringLiteral("いち"));
    // A damaged or foreign file is never put back.
    QFile junk(t.dir.filePath(QStringLiteral("junk.db3")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QVERIFY_THROWS_EXCEPTION(store::DbError, backup::restore(junk.fileName(), t.desk->dm.libraryFile()));
    QCOMPARE(t.books(), qint64(3));
}

void tst_librarySafety::createdFilesAreForOwnerAndGroup() {
    SafeDesk t;
    t.desk->dm.dailyCare();
    const QString backupFolder = backup::folderOf(t.dataFolder());
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    QCOMPARE(mode(t.desk->dm.libraryFile()) & 0007, 0);
    QCOMPARE(mode(t.workFolder() + QStringLiteral("HM.db3")) & 0007, 0);
    QCOMPARE(mode(backupFolder) & 0007, 0);
    QCOMPARE(mode(backup::latest(t.dataFolder())) & 0007, 0);
}

QTEST_MAIN(tst_librarySafety)
#include "tst_librarySafety.moc"
