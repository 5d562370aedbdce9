// Bad files at start: a library file of random bytes, one
// that may not be written, in a folder that may not be written, or locked by
// another process for longer than the busy timeout; a damaged or read-only
// HM.db3; an NDC.CSV that is no text. Each start ends with the data path
// dialog or a message that says what is wrong, and the file's bytes are the
// same afterwards: the desk never mends a file by making it anew.
//
// File permissions do not bind root; when the suite runs as root the cases
// that need them run again in a child process as the user nobody.
#include <QtTest>

#include <QApplication>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/U_Main2.h"
#include "support/TestDesk.h"

namespace {

const char* const Unprivileged = "KIVO_TEST_UNPRIVILEGED";

enum class Bad {
    LibraryRandom,
    LibraryReadOnly,
    FolderReadOnly,
    LibraryLocked,
    SettingsRandom,
    SettingsReadOnly,
    NdcNotText,
};

struct StartDesk : TestDesk {
    StartDesk() : TestDesk(true) {
        // The access code window: OK with what it offers.
        script.onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) {
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
        // The data path dialog: cancelled, which ends the run.
        script.onWindowNamed[QStringLiteral("SetPathName")] = [](QDialog* w) {
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
    }
    void setHead(const QString& path) {
        hm().execute(QStringLiteral("INSERT INTO Head (ID, meisyou, PathName1, PM5) VALUES (1, 'テスト', :p, NULL)"),
                     {{QStringLiteral("p"), path}});
    }
    TMain2& main() { return *desk->main; }
    // The program started again over the same folders.
    void restart() {
        desk.reset();
        desk = std::make_unique<Desk>(workFolder());
        desk->modal.setScript(&script);
        desk->clock.set(QDateTime(QDate(2025, 6, 10), QTime(12, 0)));
        desk->create();
    }
};

QByteArray checksum(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("unreadable");
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray randomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator rng(42);
    for (char& c : b) c = char(rng.bounded(256));
    return b;
}

// Another process holding the library's exclusive lock until it is told to
// let go.
class LockHolder {
public:
    explicit LockHolder(const QString& file) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            char ok = 0;
            if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
                ok = 1;
            if (::write(ready[1], &ok, 1) != 1) _exit(1);
            char c;
            while (::read(release[0], &c, 1) < 0) {
            }
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 0;
        locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

bool needsPermissions(Bad bad) {
    return bad == Bad::LibraryReadOnly || bad == Bad::FolderReadOnly || bad == Bad::SettingsReadOnly;
}

}  // namespace

Q_DECLARE_METATYPE(Bad)

class tst_badFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Desk::applyFont(); }
    void badFileAtStart_data();
    void badFileAtStart();
};

void tst_badFiles::badFileAtStart_data() {
    QTest::addColumn<Bad>("bad");
    QTest::addColumn<QStringList>("windows");   // the modal windows shown, in order
    QTest::addColumn<QString>("message");        // the one message, %1 the data folder
    QTest::addColumn<bool>("starts");

    const QString cannotPrepare = QStringLiteral("データファイル %1KivoData.db3 を準備できませんでしたので、終了します。\n");
    QTest::newRow("library of random bytes")
        << Bad::LibraryRandom << QStringList{"SetPathName"}
        << QStringLiteral("データファイル %1KivoData.db3 が壊れているか、読み込めません。\nfile is not a database") << false;
    QTest::newRow("library read-only") << Bad::LibraryReadOnly << QStringList{"PW"}
                                       << cannotPrepare + QStringLiteral("attempt to write a readonly database") << false;
    // A complete library is only read at start: the desk starts, and its
    // writes fail later with the messages of the operations.
    QTest::newRow("data folder not writable") << Bad::FolderReadOnly << QStringList{"PW"} << QString() << true;
    QTest::newRow("library locked past the busy timeout")
        << Bad::LibraryLocked << QStringList{}
        << QStringLiteral("他の端末がデータを更新しています。しばらく待ってから、もう一度起動してください。\ndatabase is locked")
        << false;
    QTest::newRow("HM.db3 of random bytes")
        << Bad::SettingsRandom << QStringList{}
        << QStringLiteral("file is not a database\n設定ファイル HM.db3 を読み込めませんでしたので、終了します。\nfile is not a database")
        << false;
    QTest::newRow("HM.db3 read-only") << Bad::SettingsReadOnly << QStringList{"PW"} << QString() << true;
    QTest::newRow("NDC.CSV not text")
        << Bad::NdcNotText << QStringList{"PW"}
        << cannotPrepare + QStringLiteral("NDC.CSV: the text is neither UTF-8 nor Shift_JIS") << false;
}

void tst_badFiles::badFileAtStart() {
    QFETCH(Bad, bad);
    QFETCH(QStringList, windows);
    QFETCH(QString, message);
    QFETCH(bool, starts);

    if (needsPermissions(bad) && geteuid() == 0) {
        // Root writes any file: the case runs again as nobody.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(Unprivileged), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("badFileAtStart:") + QString::fromUtf8(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
        return;
    }

    StartDesk t;
    const QString library = t.dataFolder() + QStringLiteral("KivoData.db3");
    const QString settings = t.workFolder() + QStringLiteral("HM.db3");
    const QString ndc = t.workFolder() + QStringLiteral("NDC.CSV");
    t.setHead(t.dataFolder());
    if (bad != Bad::NdcNotText) {
        // A library made by a complete start (asked for, as the data path
        // dialog asks).
        t.desk->dm.permitNewLibrary(t.dataFolder());
        t.main().FormActivate();
        QVERIFY(t.main().started());
        t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2) VALUES (1, 'こころ')"));
        t.lib().close();
    }
    t.script.clear();

    QString watched = library;
    std::unique_ptr<LockHolder> lock;
    switch (bad) {
    case Bad::LibraryRandom: writeFile(library, randomBytes(65536)); break;
    case Bad::LibraryReadOnly: QVERIFY(::chmod(library.toLocal8Bit().constData(), 0444) == 0); break;
    case Bad::FolderReadOnly: QVERIFY(::chmod(t.dataFolder().toLocal8Bit().constData(), 0555) == 0); break;
    case Bad::LibraryLocked: break;
    case Bad::SettingsRandom:
        watched = settings;
        t.desk.reset();
        writeFile(settings, randomBytes(8192));
        break;
    case Bad::SettingsReadOnly:
        watched = settings;
        t.desk.reset();
        QVERIFY(::chmod(settings.toLocal8Bit().constData(), 0444) == 0);
        break;
    case Bad::NdcNotText:
        watched = ndc;
        // Neither UTF-8 nor Shift_JIS, and no byte-order mark.
        writeFile(ndc, QByteArray("NDC,\x96\xbc\x8f\xcc\n0,\x81\x20\xa0\xfd\xfe\n", 21));
        break;
    }
    const QByteArray before = checksum(watched);

    t.restart();
    // A new library, asked for as the data path dialog asks: the catalogue
    // file is read while it is made.
    if (bad == Bad::NdcNotText) t.desk->dm.permitNewLibrary(t.dataFolder());
    if (bad == Bad::LibraryLocked) {
        t.lib().setBusyTimeout(200);
        lock = std::make_unique<LockHolder>(library);
        QVERIFY(lock->locked());
    }
    t.main().FormActivate();
    lock.reset();

    QCOMPARE(t.main().started(), starts);
    QCOMPARE(t.main().programEnded(), !starts);
    QCOMPARE(t.script.windows, windows);
    QCOMPARE(t.script.texts().join(QLatin1Char('\n')), message.contains(QLatin1String("%1")) ? message.arg(t.dataFolder()) : message);
    // The bad file as it was.
    t.desk.reset();
    QCOMPARE(checksum(watched), before);
    if (bad == Bad::FolderReadOnly) ::chmod(t.dataFolder().toLocal8Bit().constData(), 0755);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(Unprivileged) && geteuid() == 0) {
        // nobody:nogroup, so that file permissions bind.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 99;
    }
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_badFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_badFiles.moc"
