// The 日書連MARC password of the settings window: kept in the system's
// keyring where one runs, nowhere otherwise, and never in HM.db3. The
// keyring is a private one of the test's own (its own session D-Bus and a
// gnome-keyring-daemon unlocked with a throwaway password); without one
// that test is skipped, saying why.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "admin/MarcPassword.h"
#include "admin/U_Head1.h"
#include "support/TestDesk.h"

namespace {

struct SettingsDesk : TestDesk {
    SettingsDesk() : TestDesk(true) {
        openLibrary();
        // An older version kept the password in the clear.
        hm().execute(QStringLiteral("UPDATE Head SET meisyou='テスト', PathName3='user', PathName4='older-clear-pw'"));
    }
    // Opens the settings window, types the password, closes with 閉じる.
    QString typeAndClose(const QString& password) {
        QString note;
        script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
            note = w->findChild<QLabel*>(QStringLiteral("MarcNote"))->text();
            QLineEdit* box = w->findChild<QLineEdit*>(QStringLiteral("DBEdit2"));
            QCOMPARE(box->text(), QString());  // never shown
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            box->setText(password);
            w->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        };
        desk->modal.exec(desk->head1.get());
        return note;
    }
    // The bytes of the workstation file, closed first.
    QByteArray hmBytes() {
        const QString file = workFolder() + QStringLiteral("HM.db3");
        hm().close();
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QByteArray firstLine(QProcess& p, int ms) {
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && t.elapsed() < ms) p.waitForReadyRead(100);
    return p.readLine().trimmed();
}

}  // namespace

class tst_marcPassword : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QProcess bus, keyring;

private slots:
    void initTestCase() {
        Desk::applyFont();
        // No keyring unless a test starts its own.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + QFile::encodeName(home.filePath("no-bus")));
    }
    void cleanupTestCase() {
        for (QProcess* p : {&keyring, &bus}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(2000);
        }
    }

    void notKeptWithoutKeyring() {
        SettingsDesk t;
        QVERIFY(!marc::keyringRuns());
        const QString note = t.typeAndClose(QStringLiteral("marc-pw-4711"));
        QCOMPARE(t.script.texts(), QStringList());
        // The window says it is not kept, and it is not: not in the record,
        // not anywhere in the file, and the clear one of before is gone.
        QCOMPARE(note, QStringLiteral("この端末にはキーリングがないため、パスワードは保存しません（貸出・返却では使いません）。"));
        QVERIFY(t.hm().scalar("SELECT PathName4 FROM Head").isNull());
        QCOMPARE(t.hm().scalar("SELECT PathName3 FROM Head").toString(), QStringLiteral("user"));
        QVERIFY(!t.hmBytes().contains("marc-pw-4711"));
        QVERIFY(!marc::kept().has_value());
    }

    void keptInTheKeyring() {
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (dbus.isEmpty() || daemon.isEmpty())
            QSKIP("no keyring to try: dbus-daemon or gnome-keyring-daemon is not installed (Debian: dbus, gnome-keyring)");
        // A session bus of the test's own.
        bus.start(dbus, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        const QByteArray address = firstLine(bus, 10000);
        if (address.isEmpty()) QSKIP(qPrintable("the private session bus did not start: " + bus.readAllStandardError()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // Its keyring, in a home of its own, unlocked with a throwaway password.
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath("run"));
        keyring.setProcessEnvironment(env);
        keyring.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!keyring.waitForStarted(5000)) QSKIP(qPrintable("gnome-keyring-daemon did not start: " + keyring.errorString()));
        keyring.write("throwaway-test-password");
        keyring.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (!marc::keyringRuns() && waited.elapsed() < 15000 && keyring.state() == QProcess::Running) QTest::qWait(100);
        if (!marc::keyringRuns())
            QSKIP(qPrintable("the private keyring did not answer: " + keyring.readAllStandardError()));

        SettingsDesk t;
        const QString note = t.typeAndClose(QStringLiteral("marc-pw-4711"));
        QCOMPARE(t.script.texts(), QStringList());
        QCOMPARE(note, QStringLiteral("パスワードはこの端末のキーリングに保存します（貸出・返却では使いません）。"));
        QString why;
        QCOMPARE(marc::kept(&why).value_or(QStringLiteral("(none: %1)").arg(why)), QStringLiteral("marc-pw-4711"));
        QVERIFY(t.hm().scalar("SELECT PathName4 FROM Head").isNull());
        QVERIFY(!t.hmBytes().contains("marc-pw-4711"));

        // A clear password of an older version moves into the keyring when
        // nothing is typed; the box shows nothing of it.
        t.hm().execute(QStringLiteral("UPDATE Head SET PathName4='older-clear-pw'"));
        t.typeAndClose(QString());
        QCOMPARE(marc::kept().value_or(QString()), QStringLiteral("older-clear-pw"));
        QVERIFY(t.hm().scalar("SELECT PathName4 FROM Head").isNull());
    }
};

QTEST_MAIN(tst_marcPassword)
#include "tst_marcPassword.moc"
