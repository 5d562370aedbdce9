// バージョンアップ and the download under it, against a web server inside
// the test: the update program is fetched into the program folder,
// checked against its published checksum and its Ed25519 signature (a key
// pair made by the test; the desk gets the public key) and started with the
// installer address; every failure leaves the desk running, no file behind
// and its cause in the desk's log.
#include <QtTest>

#include <QCryptographicHash>
#include <QPushButton>
#include <sodium.h>
#include <unistd.h>

#include "app/Download.h"
#include "app/U_Main2.h"
#include "app/VersionUpdate.h"
#include "store/DeskAddresses.h"
#include "store/Log.h"
#include "support/LocalHttpServer.h"
#include "support/TestDesk.h"

namespace {

// The stand-in update program: writes its argument count and arguments,
// one a line, beside itself.
const QByteArray kScript = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";

QByteArray sha256Line(const QByteArray& body, const QByteArray& name) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "  " + name + "\n";
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray contentOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A key pair made for this run: the private key never leaves the test.
struct KeyPair {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};
    KeyPair() {
        if (sodium_init() < 0) qFatal("libsodium");
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& body) const {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(body.constData()),
                             static_cast<unsigned long long>(body.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }
};

struct UpdateDesk {
    TestDesk t{true};
    LocalHttpServer server;
    QTemporaryDir programDir;
    QString name = VersionUpdate::updateProgramName();
    KeyPair keys;

    UpdateDesk() {
        t.desk->makeTable.MakeHead();
        store::log::setFolder(t.workFolder());
        main().programPlace = {programDir.path(), QStringLiteral("kivodesk")};
        main().updateTrust = {keys.publicKey, true};
        // The start-up sequence is not what these tests are about.
        t.desk->settings.startupMarker = 1;
        publish(kScript);
    }
    TMain2& main() { return *t.desk->main; }
    QString folder() const { return programDir.path(); }
    QString program() const { return QDir(programDir.path()).filePath(name); }

    // The program, its checksum and its signature (hex), each of `body`
    // unless another text is given.
    void publish(const QByteArray& body, const QByteArray& checksumOf = {}, const QByteArray& signedBody = {}) {
        server.routes['/' + name] = LocalHttpServer::file(body);
        server.routes['/' + name + ".sha256"] =
            LocalHttpServer::file(sha256Line(checksumOf.isNull() ? body : checksumOf, name.toLatin1()));
        server.routes['/' + name + ".sig"] =
            LocalHttpServer::file(keys.sign(signedBody.isNull() ? body : signedBody).toHex() + "\n");
    }
    QString log() const { return QString::fromUtf8(contentOf(store::log::filePath())); }
    void click() {
        main().show();
        QTest::mouseClick(main().BtnUP, Qt::LeftButton);
    }
};

}  // namespace

class tst_versionupdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Desk::applyFont(); }
    void buttonIsReady();
    void yesStartsUpdateProgramAndCloses();
    void noDownloadsNothing();
    void failureKeepsDeskRunning_data();
    void failureKeepsDeskRunning();
    void programThatCannotStartStays();
    void trustedServers_data();
    void trustedServers();
    void downloadToFile_data();
    void downloadToFile();
    void downloadIntoMissingFolderFails();
};

void tst_versionupdate::buttonIsReady() {
    UpdateDesk d;
    QCOMPARE(d.main().BtnUP->text(), QStringLiteral("バージョンアップ"));
    QVERIFY(d.main().BtnUP->isEnabled());
    // Delivered without an update server; the address sits beside the codes.
    QCOMPARE(DeskAddresses::updateServer(d.t.hm()), QString());
    DeskAddresses::setUpdateServer(d.t.hm(), QStringLiteral(" https://update.example/kivo/ "));
    QCOMPARE(DeskAddresses::updateServer(d.t.hm()), QStringLiteral("https://update.example/kivo/"));
    QCOMPARE(d.t.hm().scalar("SELECT S3 FROM Regist WHERE ID=51").toString(), QStringLiteral("https://update.example/kivo/"));
    QVERIFY(!d.t.hm().scalar("SELECT S1 FROM Regist WHERE ID=51").toString().isEmpty());
}

void tst_versionupdate::yesStartsUpdateProgramAndCloses() {
    UpdateDesk d;
    // An older copy is replaced; a trailing slash in the setting is fine.
    QFile old(d.program());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old update program");
    old.close();
    DeskAddresses::setUpdateServer(d.t.hm(), d.server.base() + QStringLiteral("/"));

    d.click();

    QCOMPARE(d.t.script.texts(), QStringList{VersionUpdate::questionText()});
    QCOMPARE(d.t.script.messages.first().buttons, ui::Buttons::YesNo);
    QCOMPARE(contentOf(d.program()), kScript);
    QVERIFY(QFileInfo(d.program()).isExecutable());
    // Started with the installer address in quotes and an empty argument.
    const QString args = QDir(d.folder()).filePath(QStringLiteral("args.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(contentOf(args), "2\n" + (d.server.base() + QStringLiteral("/kivodesk")).toUtf8() + "\n\n",
                              10000);
    QVERIFY(d.main().programEnded());
    QVERIFY(!d.main().isVisible());
    QCOMPARE(filesIn(d.folder()), (QStringList{QStringLiteral("args.txt"), d.name}));
}

void tst_versionupdate::noDownloadsNothing() {
    UpdateDesk d;
    DeskAddresses::setUpdateServer(d.t.hm(), d.server.base());
    d.t.script.answers.enqueue(ui::Answer::No);
    d.click();
    QCOMPARE(d.t.script.texts(), QStringList{VersionUpdate::questionText()});
    QCOMPARE(d.server.requested, QStringList());
    QCOMPARE(filesIn(d.folder()), QStringList());
    QVERIFY(!d.main().programEnded());
    QVERIFY(d.main().isVisible());
}

void tst_versionupdate::failureKeepsDeskRunning_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");  // the cause the desk's log names
    const QString fail = VersionUpdate::failureText();
    QTest::newRow("no update server set") << "unset" << VersionUpdate::noServerText() << "アドレスが設定されていません";
    QTest::newRow("server down") << "down" << fail << "チェックサム";
    QTest::newRow("update program not found") << "404" << fail << "失敗: ";
    QTest::newRow("no checksum published") << "no checksum" << fail << "チェックサム";
    QTest::newRow("checksum does not match") << "mismatch" << fail << "チェックサムが一致しません";
    QTest::newRow("update program cut short") << "truncated" << fail << "失敗: ";
    QTest::newRow("program folder not writable") << "read-only" << fail << "失敗: ";
    QTest::newRow("plain http to another machine") << "remote http" << fail << "https ではありません";
    QTest::newRow("unsigned update program") << "unsigned" << fail << "署名（.sig）がない";
    QTest::newRow("signature of another key") << "other key" << fail << "署名が一致しません";
    QTest::newRow("changed program with a matching checksum") << "changed" << fail << "署名が一致しません";
    QTest::newRow("desk built without a public key") << "no key" << fail << "公開鍵が組み込まれていない";
    QTest::newRow("http to this machine outside a test") << "loopback http" << fail << "https ではありません";
}

void tst_versionupdate::failureKeepsDeskRunning() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    UpdateDesk d;
    QString server = d.server.base();
    if (fault == "unset") server.clear();
    if (fault == "down") d.server.close();  // nobody listens on the port any more
    if (fault == "404") d.server.routes.remove('/' + d.name);
    if (fault == "no checksum") d.server.routes.remove('/' + d.name + ".sha256");
    if (fault == "mismatch") d.publish(kScript, "#!/bin/sh\necho another program\n");
    if (fault == "truncated") d.server.routes['/' + d.name] = LocalHttpServer::cut(kScript.left(20), kScript.size());
    if (fault == "remote http") server = QStringLiteral("http://update.example");
    if (fault == "unsigned") d.server.routes.remove('/' + d.name + ".sig");
    if (fault == "other key") d.server.routes['/' + d.name + ".sig"] = LocalHttpServer::file(KeyPair().sign(kScript).toHex());
    // Whoever answers at the address publishes a checksum of its own program;
    // the signature stays ours, of our program.
    const QByteArray changed = kScript + "rm -rf \"$HOME\"\n";
    if (fault == "changed") d.publish(changed, changed, kScript);
    if (fault == "no key") d.main().updateTrust.publicKey.clear();
    if (fault == "loopback http") d.main().updateTrust.loopbackHttp = false;
    if (fault == "read-only") {
        QFile::setPermissions(d.folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Root writes anywhere; a folder of the proc file system takes no
        // file from anybody.
        if (::geteuid() == 0) d.main().programPlace.folder = QStringLiteral("/proc/self");
    }
    if (!server.isEmpty()) DeskAddresses::setUpdateServer(d.t.hm(), server);

    d.click();

    QFile::setPermissions(d.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(d.t.script.texts(), (QStringList{VersionUpdate::questionText(), message}));
    QCOMPARE(filesIn(d.folder()), QStringList());
    QVERIFY(!QFile::exists(QStringLiteral("/proc/self/") + d.name));
    QVERIFY(!d.main().programEnded());
    QVERIFY(d.main().isVisible());
    if (fault == "unset" || fault == "remote http" || fault == "loopback http")
        QCOMPARE(d.server.requested, QStringList());
    // The log says that the update started and why it failed.
    const QString log = d.log();
    QVERIFY2(log.contains(QStringLiteral("[更新] バージョンアップを始めます")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("[更新] 失敗: ")) && log.contains(logged), qPrintable(log));
}

void tst_versionupdate::programThatCannotStartStays() {
    // A file that is no program: it passes its checksum but cannot be run.
    UpdateDesk d;
    const QByteArray notAProgram("\x7f" "ELF but not really", 19);
    d.publish(notAProgram);
    DeskAddresses::setUpdateServer(d.t.hm(), d.server.base());
    d.click();
    QCOMPARE(d.t.script.texts(), (QStringList{VersionUpdate::questionText(), VersionUpdate::failureText()}));
    QCOMPARE(contentOf(d.program()), notAProgram);
    QVERIFY(!d.main().programEnded());
}

void tst_versionupdate::trustedServers_data() {
    // Plain http to this machine only where a test allows it; the desk's
    // own trust is https only.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("trustedInTest");
    QTest::newRow("https") << "https://update.example/kivo" << true << true;
    QTest::newRow("http elsewhere") << "http://update.example" << false << false;
    QTest::newRow("http localhost") << "http://localhost:8080" << false << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/" << false << true;
    QTest::newRow("http loopback v6") << "http://[::1]:8080/" << false << true;
    QTest::newRow("ftp") << "ftp://update.example" << false << false;
    QTest::newRow("file") << "file:///tmp" << false << false;
    QTest::newRow("no scheme") << "update.example" << false << false;
}

void tst_versionupdate::trustedServers() {
    QFETCH(QString, address);
    QFETCH(bool, trusted);
    QFETCH(bool, trustedInTest);
    QCOMPARE(VersionUpdate::isTrustedServer(address), trusted);
    QCOMPARE(VersionUpdate::isTrustedServer(address, true), trustedInTest);
    QVERIFY(!VersionUpdate::Trust::builtIn().loopbackHttp);
}

void tst_versionupdate::downloadToFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stored");
    // The target holds "old" before each download.
    QTest::newRow("whole file") << "/file" << true;
    QTest::newRow("redirect followed") << "/moved" << true;
    QTest::newRow("404") << "/nothing" << false;
    QTest::newRow("half served") << "/half" << false;
    QTest::newRow("no answer") << "/silent" << false;
}

void tst_versionupdate::downloadToFile() {
    QFETCH(QString, path);
    QFETCH(bool, stored);
    LocalHttpServer server;
    const QByteArray body = QByteArray(5000, 'x') + "end";
    server.routes["/file"] = LocalHttpServer::file(body);
    server.routes["/moved"] = LocalHttpServer::redirect("/file");
    server.routes["/half"] = LocalHttpServer::cut(body.left(2000), body.size());
    server.routes["/silent"] = LocalHttpServer::silence();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();

    download::Options options;
    options.timeoutMs = 1000;  // the no-answer case waits this long
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(download::toFile(QUrl(server.base() + path), target, options), stored);
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(contentOf(target), stored ? body : QByteArray("old"));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("target.bin")});
    if (path == "/file") QCOMPARE(DownloadToFile(server.base() + path, target), true);
}

void tst_versionupdate::downloadIntoMissingFolderFails() {
    LocalHttpServer server;
    server.routes["/file"] = LocalHttpServer::file("data");
    QTemporaryDir dir;
    QVERIFY(!DownloadToFile(server.base() + "/file", dir.filePath(QStringLiteral("no/such/folder/f"))));
    QVERIFY(!DownloadToFile(QStringLiteral("ftp://127.0.0.1/file"), dir.filePath(QStringLiteral("f"))));
    QVERIFY(!DownloadToFile(QStringLiteral("not a web address"), dir.filePath(QStringLiteral("f"))));
    QCOMPARE(filesIn(dir.path()), QStringList());
}

QTEST_MAIN(tst_versionupdate)
#include "tst_versionupdate.moc"
