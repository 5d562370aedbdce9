// The database choice of 初期設定 against a real server: the connection
// test's answers, the record it stores, and no password in HM.db3.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "admin/DatabaseChoice.h"
#include "admin/U_Head1.h"
#include "engines/postgres/PgSchema.h"
#include "support/Layout.h"
#include "support/PgTestServer.h"
#include "support/TestDesk.h"

// Drives the settings window as a user would, then reads the Head row back to see what was stored.
// Each test builds its own TestDesk, puts a handler under the window's name and calls modal.exec;
// the handler must be set first, because it fills the TDatabaseChoice fields and presses the
// buttons while exec holds the window open. Button2 saves and closes, and the checks on the record
// follow. The shared cluster serves the plain connection test; the encryption test starts its own
// with TLS, and the field checks start none.
class tst_databaseChoice : public QObject {
    Q_OBJECT
    std::unique_ptr<testpg::Cluster> cluster;

private slots:
    // QtTest runs this once before the tests; a failed check here keeps all of them from running,
    // so none meets a cluster that did not start.
    void initTestCase() {
        cluster = std::make_unique<testpg::Cluster>();
        QVERIFY2(cluster->ok(), qPrintable(cluster->error()));
    }

    void serverChosenAndTested() {
        testpg::Database db(*cluster);
        TestDesk t(true);
        t.openLibrary();
        // UserPW starts with a value so that finding it empty at the end shows that saving wiped
        // it, not merely that nothing was ever written.
        t.hm().execute(QStringLiteral("UPDATE Head SET meisyou='テスト', UserPW='oldsecret'"));
        // The password libpq would read; the desk never stores it.
        QFile pass(t.workFolder() + QStringLiteral("pgpass"));
        QVERIFY(pass.open(QIODevice::WriteOnly));
        // The fields are host, port, database and user, then the password. The three wildcards let
        // the one line serve both the missing database and the real one.
        pass.write("*:*:*:postgres:TopSecret42\n");
        pass.close();
        // On Unix libpq ignores a password file that group or others may read, so without this the
        // connection would have no password from it.
        QFile::setPermissions(pass.fileName(), QFile::ReadOwner | QFile::WriteOwner);

        QStringList answers;
        t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
            auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
            QVERIFY(choice);
            // isVisibleTo(w) asks whether the panel is shown as far as w is concerned, so the
            // answer does not depend on w itself being on the screen.
            QVERIFY(!choice->PanelServer->isVisibleTo(w));
            choice->KindServer->click();
            QVERIFY(choice->PanelServer->isVisibleTo(w));
            QVERIFY(!static_cast<THead1*>(w)->Panel3->isVisibleTo(w));
            // libpq takes a host that starts with a slash as the folder of a Unix socket; the port
            // is then part of the socket file's name, so it is still needed.
            choice->EditHost->setText(cluster->folder());
            choice->EditPort->setText(QStringLiteral("5432"));
            choice->EditUser->setText(QStringLiteral("postgres"));
            // A database that is not there.
            choice->EditDatabase->setText(QStringLiteral("kivo_nothing_here"));
            // click() runs the connected slots before it returns, so LabelTest can be read on the
            // next line.
            choice->ButtonTest->click();
            answers << choice->LabelTest->text();
            // The database, without the library's tables.
            choice->EditDatabase->setText(db.name());
            choice->ButtonTest->click();
            answers << choice->LabelTest->text();
            // With them.
            engines::postgres::Connection c(db.address());
            // The tables are made over a second connection while the window stays open. The fields
            // do not change between the two presses, so only the server's state can change the
            // answer.
            engines::postgres::schema::prepare(c, QString());
            choice->ButtonTest->click();
            answers << choice->LabelTest->text();
            static_cast<THead1*>(w)->Button2->click();
        };
        t.desk->modal.exec(t.desk->head1.get());
        // A QVERIFY that fails inside the handler leaves only the handler, not the test. The count
        // shows that all three presses were reached before at() is used.
        QCOMPARE(answers.size(), 3);
        QVERIFY2(answers.at(0).startsWith(QStringLiteral("サーバーに接続できませんでした。\n")), qPrintable(answers.at(0)));
        QVERIFY(answers.at(0).contains(QStringLiteral("kivo_nothing_here")));
        QVERIFY2(answers.at(1).startsWith(QStringLiteral("サーバーに接続できました。図書館の表はまだありません")), qPrintable(answers.at(1)));
        QCOMPARE(answers.at(2), QStringLiteral("サーバーに接続できました。図書館の表がそろっています。"));
        // The answer is shown in the label and also as a message, with the same text.
        QCOMPARE(t.script.lastText(), answers.at(2));

        const store::Row head =
            t.hm().query(QStringLiteral("SELECT PM2, HostName, portNo, DataBaseName, UserName, UserPW FROM Head")).first();
        QCOMPARE(head.integer("PM2"), 3);
        QCOMPARE(head.text("HostName"), cluster->folder());
        QCOMPARE(head.integer("portNo"), 5432);
        QCOMPARE(head.text("DataBaseName"), db.name());
        QCOMPARE(head.text("UserName"), QStringLiteral("postgres"));
        QCOMPARE(head.text("UserPW"), QString());
        // The connection is closed before the file is read as raw bytes.
        t.desk->dm.FDConnectionHM.close();
        QFile hm(t.workFolder() + QStringLiteral("HM.db3"));
        QVERIFY(hm.open(QIODevice::ReadOnly));
        const QByteArray bytes = hm.readAll();
        // The search covers the whole file, so the password in plain text would be found in any
        // column, not only in UserPW.
        QVERIFY(!bytes.contains("TopSecret42"));
    }

    // Missing fields are named before anything is stored; 1 and 2 stay
    // stored while the choice is left as it was.
    void fieldsChecked() {
        TestDesk t(true);
        t.openLibrary();
        t.hm().execute(QStringLiteral("UPDATE Head SET meisyou='テスト', PM2=2"));
        t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
            auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
            QVERIFY(choice->KindFile->isChecked());
            static_cast<THead1*>(w)->Button2->click();
        };
        t.desk->modal.exec(t.desk->head1.get());
        // The record began with 2 and was saved with KindFile checked. toLongLong gives 0 for NULL
        // as well, so this does not tell a stored 0 from NULL.
        QCOMPARE(t.hm().scalar(QStringLiteral("SELECT PM2 FROM Head")).toLongLong(), 0);

        // Dropped so that the exact list compared below holds only what the second window says.
        t.script.messages.clear();
        t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
            auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
            choice->KindServer->click();
            choice->EditHost->setText(QStringLiteral("db.example"));
            choice->EditUser->setText(QStringLiteral("desk"));
            // The database name is still blank, so this press is refused and the window stays
            // open. The next is refused for port 99999, above 65535; the third, with the port
            // blank, goes through.
            static_cast<THead1*>(w)->Button2->click();
            QVERIFY(w->isVisible());
            choice->EditDatabase->setText(QStringLiteral("library"));
            choice->EditPort->setText(QStringLiteral("99999"));
            static_cast<THead1*>(w)->Button2->click();
            QVERIFY(w->isVisible());
            choice->EditPort->clear();
            static_cast<THead1*>(w)->Button2->click();
        };
        t.desk->modal.exec(t.desk->head1.get());
        // Two messages for three presses, in this order: one problem is named at a time, and the
        // last save says nothing. ButtonTest is never pressed, so saving does not depend on a
        // connection test.
        QCOMPARE(t.script.texts(), (QStringList{QStringLiteral("データベース名を入力してください。"),
                                               QStringLiteral("ポートは1から65535までの数値にしてください（空白なら5432）。")}));
        const store::Row head = t.hm().query(QStringLiteral("SELECT PM2, HostName, portNo, DataBaseName FROM Head")).first();
        QCOMPARE(head.integer("PM2"), 3);
        QCOMPARE(head.text("DataBaseName"), QStringLiteral("library"));
        // A blank port is stored as NULL, not as the 5432 it stands for.
        QVERIFY(head.isNull("portNo"));
    }

    // "暗号化": 検証する by default (verify-full against the CA file), しない
    // stored as PM8 1; the CA file's place in PathName2; a CA file that is
    // not there is named before anything is stored; the connection test
    // and the desk's start use the choice.
    void encryptionChoiceStored() {
        testpg::Cluster own(true);
        QVERIFY2(own.ok(), qPrintable(own.error()));
        // hostssl lines match only TCP connections that use TLS. Both loopback addresses are
        // listed because localhost may resolve to either one.
        QVERIFY2(own.serveTls(QStringLiteral("hostssl all all 127.0.0.1/32 scram-sha-256\n"
                                             "hostssl all all ::1/128 scram-sha-256\n")),
                 qPrintable(own.error()));
        {
            engines::postgres::Connection admin(own.address(QStringLiteral("postgres")));
            // A superuser passes the permission checks, so the role can use the tables that
            // another role creates on the next line without any grants.
            admin.execute(QStringLiteral("CREATE ROLE librarian LOGIN SUPERUSER PASSWORD 'Shelf-Key-3'"));
            engines::postgres::schema::prepare(admin, QString());
        }
        TestDesk t(true);
        t.openLibrary();
        t.hm().execute(QStringLiteral("UPDATE Head SET meisyou='テスト'"));
        QFile pass(t.workFolder() + QStringLiteral("pgpass"));
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write("*:*:*:librarian:Shelf-Key-3\n");
        pass.close();
        QFile::setPermissions(pass.fileName(), QFile::ReadOwner | QFile::WriteOwner);
        // This changes the environment of the whole process and is not undone, so a test added
        // after this one would see the same HOME.
        qputenv("HOME", t.workFolder().toUtf8());  // no ~/.postgresql/root.crt

        QStringList answers;
        t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
            auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
            choice->KindServer->click();
            QVERIFY(choice->TlsVerify->isChecked());  // verified unless told otherwise
            // The window with the server's block still fits the screen.
            QApplication::processEvents();
            // Measured after processEvents, so that the layout has taken in the panel that
            // KindServer has just shown.
            QVERIFY2(w->frameGeometry().width() <= 1024 && w->frameGeometry().height() <= 768,
                     qPrintable(QStringLiteral("%1x%2").arg(w->frameGeometry().width()).arg(w->frameGeometry().height())));
            QCOMPARE(clippedControls(w).join(QStringLiteral("; ")), QString());
            // A name, not a socket folder as in the first test: libpq uses TLS over TCP only, and
            // verify-full compares this name with the server's certificate.
            choice->EditHost->setText(QStringLiteral("localhost"));
            choice->EditPort->setText(QString::number(own.port()));
            choice->EditDatabase->setText(QStringLiteral("postgres"));
            choice->EditUser->setText(QStringLiteral("librarian"));
            // No CA given: the server cannot be verified and is refused.
            choice->ButtonTest->click();
            answers << choice->LabelTest->text();
            // A long answer does not push the window off the screen.
            QApplication::processEvents();
            QVERIFY2(w->frameGeometry().height() <= 768, qPrintable(QString::number(w->frameGeometry().height())));
            choice->EditCaFile->setText(own.caFile());
            choice->ButtonTest->click();
            answers << choice->LabelTest->text();
            // A CA file that is not there is named.
            choice->EditCaFile->setText(QStringLiteral("/nonexistent/ca.crt"));
            // Refused, so the window stays open and the path can be put right before the second
            // press.
            static_cast<THead1*>(w)->Button2->click();
            QVERIFY(w->isVisible());
            choice->EditCaFile->setText(own.caFile());
            static_cast<THead1*>(w)->Button2->click();
        };
        t.desk->modal.exec(t.desk->head1.get());
        QCOMPARE(answers.size(), 2);
        QVERIFY2(answers.at(0).startsWith(QStringLiteral("サーバーに接続できませんでした。")), qPrintable(answers.at(0)));
        QVERIFY2(answers.at(1).startsWith(QStringLiteral("サーバーに接続できました。")), qPrintable(answers.at(1)));
        // contains, not an exact list, because the connection test's answers are recorded as
        // messages too.
        QVERIFY(t.script.texts().contains(QStringLiteral("CA証明書のファイルが見つかりません。\n/nonexistent/ca.crt")));
        store::Row head = t.hm().query(QStringLiteral("SELECT PM8, PathName2, UserPW FROM Head")).first();
        // Verifying is stored as NULL in PM8, so a record that never had the choice made reads as
        // verified; only turning it off writes 1.
        QVERIFY(head.isNull("PM8"));
        QCOMPARE(head.text("PathName2"), own.caFile());
        QCOMPARE(head.text("UserPW"), QString());
        // The desk's start reads the same choice: on the server, verified
        // against that CA; another CA in the record and it is refused.
        t.desk->chooseLibrary();
        QVERIFY(t.desk->settings.onServer());
        // Looking up a book sends a real query to the new, empty tables, which shows that the
        // library is usable and not just chosen.
        QVERIFY(!t.desk->library->books().find(42).has_value());
        t.hm().execute(QStringLiteral("UPDATE Head SET PathName2=:ca"), {{QStringLiteral("ca"), own.otherCaFile()}});
        QVERIFY_THROWS_EXCEPTION(core::LibraryError, t.desk->chooseLibrary());
        // Put back because the next window is expected to open with this path in EditCaFile.
        t.hm().execute(QStringLiteral("UPDATE Head SET PathName2=:ca"), {{QStringLiteral("ca"), own.caFile()}});

        // しない: stored, the CA file kept for later, and the connection
        // test goes through without one.
        t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
            auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
            QVERIFY(choice->TlsVerify->isChecked());
            QCOMPARE(choice->EditCaFile->text(), own.caFile());
            choice->TlsNone->click();
            QVERIFY(!choice->EditCaFile->isEnabled());
            // clear() works from code although the field is disabled. With it empty, the press
            // below shows that the connection needs no CA file once TlsNone is chosen.
            choice->EditCaFile->clear();
            choice->ButtonTest->click();
            answers << choice->LabelTest->text();
            static_cast<THead1*>(w)->Button2->click();
        };
        t.desk->modal.exec(t.desk->head1.get());
        QVERIFY2(answers.last().startsWith(QStringLiteral("サーバーに接続できました。")), qPrintable(answers.last()));
        head = t.hm().query(QStringLiteral("SELECT PM8, PathName2 FROM Head")).first();
        QCOMPARE(head.integer("PM8"), 1);
        // The field was emptied before saving, and an empty path is stored as NULL, like the blank
        // port.
        QVERIFY(head.isNull("PathName2"));
        // Opened once more to see that the stored 1 is read back into the buttons, which the
        // record alone does not show.
        t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
            auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
            QVERIFY(choice->TlsNone->isChecked());
            static_cast<THead1*>(w)->Button2->click();
        };
        t.desk->modal.exec(t.desk->head1.get());
    }
};

// Makes the application object and runs the private slots in the order they are declared. The moc
// file is included after it because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(tst_databaseChoice)
#include "tst_databaseChoice.moc"
