// The desk with its library on a PostgreSQL server: the start-up that
// opens the kind the settings record names (no library file made or
// opened, a server that does not answer named while 初期設定 stays open),
// 初期設定 turning a desk over to the server with nothing secret in HM.db3,
// two desks racing for one book and for one borrower's last loan, and a
// server stopped in the middle of a lending commit.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <atomic>
#include <thread>

#include "admin/DatabaseChoice.h"
#include "admin/U_Head1.h"
#include "app/U_Main2.h"
#include "engines/shared/Schema.h"
#include "engines/postgres/PgInvariants.h"
#include "engines/postgres/PgSchema.h"
#include "support/Engines.h"
#include "support/PgTestServer.h"

namespace {

const QDate Lent(2025, 6, 10);
const QDate Due(2025, 6, 24);
const QByteArray Secret("TopSecret42");

const char* const Seeds =
    "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES "
    "('000123', '01234', '山田太郎', 0), ('004567', '12345', '佐藤花子', 0);"
    "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF) VALUES "
    "(42, 'はらぺこあおむし', '9784033280103', 0), (43, 'ぐりとぐら', '9784834000825', 0),"
    "(44, 'スイミー', '9784769020196', 0)";

// A desk with its windows whose access code window is answered at once.
struct WindowDesk : TestDesk {
    WindowDesk() : TestDesk(true) {
        script.onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) {
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
        // The libpq password file of the working folder, owner only.
        QFile pass(workFolder() + QStringLiteral("pgpass"));
        pass.open(QIODevice::WriteOnly);
        pass.write("*:*:*:postgres:" + Secret + "\n");
        pass.close();
        QFile::setPermissions(pass.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    }
    TMain2& main() { return *desk->main; }
    void setHead(const QVariant& pm2, const QString& host, const QString& database) {
        hm().execute(QStringLiteral("INSERT INTO Head (ID, meisyou, PathName1, PM5, PM2, HostName, portNo, DataBaseName, UserName)"
                                    " VALUES (1, 'テスト', :p, 1234, :pm2, :host, 5432, :db, 'postgres')"),
                     {{QStringLiteral("p"), dataFolder()},
                      {QStringLiteral("pm2"), pm2},
                      {QStringLiteral("host"), host},
                      {QStringLiteral("db"), database}});
    }
    bool libraryFileExists() { return QFile::exists(dataFolder() + QStringLiteral("KivoData.db3")); }
    QByteArray workstationFile() {
        desk->dm.FDConnectionHM.close();
        QFile f(workFolder() + QStringLiteral("HM.db3"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

// Two desks on one library on the server, each with its own connection.
struct TwoServerDesks {
    TestDesk a;
    TestDesk b;
    std::shared_ptr<testpg::Database> db;
    std::unique_ptr<engines::postgres::PgLibrary> libA, libB;
    std::unique_ptr<core::Circulation> deskA, deskB;

    explicit TwoServerDesks(const engines::postgres::ServerAddress* address = nullptr) {
        a.openLibrary(4);
        a.desk->settings.isbnKeyLength = 13;
        b.desk->settings = a.desk->settings;
        b.desk->settings.workFolder = b.workFolder();
        a.lib().execute(QString::fromUtf8(Seeds));
        engines::postgres::ServerAddress where;
        if (address) {
            where = *address;
        } else {
            db = testengines::databaseFor(a.desk->dm.libraryFile());
            where = db->address();
        }
        libA = std::make_unique<engines::postgres::PgLibrary>(a.desk->dm, where);
        libB = std::make_unique<engines::postgres::PgLibrary>(b.desk->dm, where);
        deskA = std::make_unique<core::Circulation>(*libA, a.desk->settings, a.desk->clock);
        deskB = std::make_unique<core::Circulation>(*libB, b.desk->settings, b.desk->clock);
        deskA->createWorkList();
        deskB->createWorkList();
    }
    qint64 number(const QString& sql) { return libA->connection().scalar(sql).toLongLong(); }
    qint64 openLoans(qint64 book) {
        return number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=%1").arg(book));
    }
    qint64 held(const char* nameId) {
        return number(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='%1'").arg(QLatin1String(nameId)));
    }
};

// Runs both at the same moment on two threads.
void together(const std::function<void()>& first, const std::function<void()>& second) {
    std::atomic<int> ready{0};
    auto start = [&ready] {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
    };
    std::thread one([&] {
        start();
        first();
    });
    std::thread two([&] {
        start();
        second();
    });
    one.join();
    two.join();
}

}  // namespace

Q_DECLARE_METATYPE(core::LendResult)

class tst_serverDesk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("HOME", home_->path().toUtf8());
    }
    void startsOnTheServerWithoutTheFile();
    void serverThatDoesNotAnswerKeepsSettingsOpen();
    void olderLibraryOpensNothingForADesksUser();
    void settingsTurnTheDeskToTheServer();
    void settingsTurnTheDeskBackToTheFile();
    void twoDesksLendOneBook();
    void twoDesksLendToOneBorrower();
    void serverStoppedInTheMiddleOfACommit();

private:
    std::unique_ptr<QTemporaryDir> home_;
};

void tst_serverDesk::startsOnTheServerWithoutTheFile() {
    testpg::Database db(testengines::cluster());
    WindowDesk t;
    t.setHead(3, testengines::cluster().folder(), db.name());
    t.main().FormActivate();

    QVERIFY(!t.main().programEnded());
    QCOMPARE(t.script.texts(), QStringList());
    QVERIFY(t.desk->settings.onServer());
    QVERIFY(t.main().Button2->isEnabled());
    QVERIFY(t.main().Edit1->text().contains(db.name()));
    // No file in the data folder nor in the default one, and none open.
    QVERIFY(!t.libraryFileExists());
    QVERIFY(!QFile::exists(home_->path() + QStringLiteral("/KivoBook/KivoData.db3")));
    QVERIFY(!t.lib().isOpen());
    // The server's schema step made the library: the option rows, the
    // user-number scheme, full ISBN keys for a library without books.
    engines::postgres::Connection c(db.address());
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Reg")).toInt(), 10);
    QCOMPARE(t.desk->settings.userScheme, 4);
    QCOMPARE(t.desk->settings.isbnKeyLength, 13);

    // The desk's work goes to the server.
    c.execute(QString::fromUtf8(Seeds));
    core::Circulation desk(*t.desk->library, t.desk->settings, t.desk->clock);
    desk.createWorkList();
    desk.pick(43, QStringLiteral("ぐりとぐら"));
    QCOMPARE(desk.lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Lent);
    QCOMPARE(c.scalar(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=43")).toInt(), 1);
    QVERIFY(!t.libraryFileExists());
    QVERIFY(!t.workstationFile().contains(Secret));
}

void tst_serverDesk::serverThatDoesNotAnswerKeepsSettingsOpen() {
    QTemporaryDir nowhere;
    WindowDesk t;
    t.setHead(3, nowhere.path(), QStringLiteral("kivo"));
    t.main().FormActivate();

    QVERIFY(!t.main().programEnded());
    QCOMPARE(t.script.texts().size(), 1);
    QVERIFY2(t.script.texts().first().startsWith(engines::postgres::cannotConnectLine() + QLatin1Char('\n')),
             qPrintable(t.script.texts().first()));
    // 初期設定 stays open to mend the address; nothing else runs.
    QVERIFY(t.main().Button1->isEnabled());
    QVERIFY(!t.main().Button2->isEnabled());
    QVERIFY(!t.main().BtnOverdue->isEnabled());
    QVERIFY(!t.libraryFileExists());
}

void tst_serverDesk::olderLibraryOpensNothingForADesksUser() {
    // A library at an older version of the schema, and a desk whose user
    // may read and write the rows but not change the tables.
    testpg::Database db(testengines::cluster());
    const QString role = QStringLiteral("desk_") + db.name();
    engines::postgres::Connection owner(db.address());
    engines::postgres::schema::prepare(owner, QString());
    owner.execute(QStringLiteral("DELETE FROM SchemaVersion WHERE version > 1; DROP TABLE AccessCode"));
    owner.execute(QStringLiteral("CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA public TO %1;"
                                 "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                      .arg(role));
    {
        WindowDesk t;
        t.setHead(3, testengines::cluster().folder(), db.name());
        t.hm().execute(QStringLiteral("UPDATE Head SET UserName=:u"), {{QStringLiteral("u"), role}});
        t.main().FormActivate();

        // The desk says which version it needs and the administrator's
        // command, and opens nothing: 初期設定 only.
        QCOMPARE(t.script.texts().size(), 1);
        const QString text = t.script.texts().first();
        QVERIFY2(text.contains(QStringLiteral("版が 1 で、この机には版 %1 が必要").arg(engines::schema::deskVersion())), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("kivo-library upgrade")), qPrintable(text));
        QVERIFY(t.main().Button1->isEnabled());
        QVERIFY(!t.main().Button2->isEnabled());
        QVERIFY(!t.main().BtnOverdue->isEnabled());
    }
    QCOMPARE(owner.scalar(QStringLiteral("SELECT MAX(version) FROM SchemaVersion")).toInt(), 1);
    QVERIFY(!owner.hasTable(QStringLiteral("AccessCode")));
    owner.execute(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
}

void tst_serverDesk::settingsTurnTheDeskToTheServer() {
    // A desk on its file; 初期設定 names a server with the library moved
    // there; the desk works on the server at once and at the next start,
    // and HM.db3 never holds the password libpq read.
    testpg::Database db(testengines::cluster());
    WindowDesk t;
    t.hm().execute(QStringLiteral("INSERT INTO Head (ID, meisyou, PathName1, PM5) VALUES (1, 'テスト', :p, 1234)"),
                   {{QStringLiteral("p"), t.dataFolder()}});
    t.desk->dm.permitNewLibrary(t.dataFolder());
    t.main().FormActivate();
    QVERIFY(t.libraryFileExists());
    QVERIFY(!t.desk->settings.onServer());
    {
        engines::postgres::Connection c(db.address());
        engines::postgres::schema::prepare(c, QString());
        c.execute(QString::fromUtf8(Seeds));
    }
    t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
        auto* choice = w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"));
        choice->KindServer->click();
        choice->EditHost->setText(testengines::cluster().folder());
        choice->EditPort->setText(QStringLiteral("5432"));
        choice->EditDatabase->setText(db.name());
        choice->EditUser->setText(QStringLiteral("postgres"));
        static_cast<THead1*>(w)->Button2->click();
    };
    t.main().Button1Click();
    QVERIFY(t.desk->settings.onServer());
    QVERIFY(t.main().Button2->isEnabled());
    QVERIFY(t.main().Edit1->text().contains(db.name()));
    QCOMPARE(t.desk->library->books().find(44)->title, QStringLiteral("スイミー"));

    core::Circulation desk(*t.desk->library, t.desk->settings, t.desk->clock);
    desk.createWorkList();
    desk.pick(44, QStringLiteral("スイミー"));
    QCOMPARE(desk.lend(QStringLiteral("000123"), Lent, Due), core::LendResult::Lent);
    QCOMPARE(t.lib().isOpen(), false);

    const store::Row head = t.hm().query(QStringLiteral("SELECT PM2, UserPW FROM Head")).first();
    QCOMPARE(head.integer("PM2"), 3);
    QCOMPARE(head.text("UserPW"), QString());
    QVERIFY(!t.workstationFile().contains(Secret));

    // The next start opens the server, not the file.
    QFile::remove(t.dataFolder() + QStringLiteral("KivoData.db3"));
    t.desk.reset();
    t.desk = std::make_unique<Desk>(t.workFolder());
    t.desk->modal.setScript(&t.script);
    t.desk->clock.set(QDateTime(Lent, QTime(12, 0)));
    t.desk->create();
    t.script.clear();
    t.script.onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) {
        w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    };
    t.main().FormActivate();
    QCOMPARE(t.script.texts(), QStringList());
    QVERIFY(t.desk->settings.onServer());
    QVERIFY(!t.libraryFileExists());
    QCOMPARE(t.desk->library->loans().openLoan(44)->nameId, QStringLiteral("000123"));
    QVERIFY(!t.workstationFile().contains(Secret));
}

void tst_serverDesk::settingsTurnTheDeskBackToTheFile() {
    // A desk on the server whose data folder still holds the file: 初期設定
    // chooses the file again, and the desk works on it at once.
    testpg::Database db(testengines::cluster());
    WindowDesk t;
    t.openLibrary();
    t.lib().execute(QString::fromUtf8(Seeds));
    t.hm().execute(QStringLiteral("UPDATE Head SET meisyou='テスト', PM5=1234, PM2=3, HostName=:h, portNo=5432,"
                                  " DataBaseName=:d, UserName='postgres'"),
                   {{QStringLiteral("h"), testengines::cluster().folder()}, {QStringLiteral("d"), db.name()}});
    t.lib().close();
    t.main().FormActivate();
    QVERIFY(t.desk->settings.onServer());
    QVERIFY(!t.desk->library->books().find(44));  // the server's library is empty

    t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* w) {
        w->findChild<TDatabaseChoice*>(QStringLiteral("DatabaseChoice"))->KindFile->click();
        static_cast<THead1*>(w)->Button2->click();
    };
    t.main().Button1Click();
    QVERIFY(!t.desk->settings.onServer());
    QCOMPARE(t.hm().scalar(QStringLiteral("SELECT PM2 FROM Head")).toInt(), 0);
    QCOMPARE(t.desk->library->books().find(44)->title, QStringLiteral("スイミー"));
    QCOMPARE(t.lib().database(), t.dataFolder() + QStringLiteral("KivoData.db3"));
    QVERIFY(t.main().Button2->isEnabled());
}

void tst_serverDesk::twoDesksLendOneBook() {
    // Both desks picked book 43 for different users and commit at the same
    // moment, many times over: one loan, the flag set, one count raised.
    TwoServerDesks d;
    int wonA = 0;
    for (int round = 0; round < 15; ++round) {
        d.libA->connection().execute(QStringLiteral(
            "DELETE FROM kashibo; UPDATE Book SET kashidashiF=0; UPDATE Name SET mihenkyakuSU=0"));
        d.deskA->emptyWorkList();
        d.deskB->emptyWorkList();
        d.deskA->pick(43, QStringLiteral("ぐりとぐら"));
        d.deskB->pick(43, QStringLiteral("ぐりとぐら"));
        core::LendResult a = core::LendResult::Failed, b = core::LendResult::Failed;
        together([&] { a = d.deskA->lend(QStringLiteral("000123"), Lent, Due); },
                 [&] { b = d.deskB->lend(QStringLiteral("004567"), Lent, Due); });
        QVERIFY2((a == core::LendResult::Lent) != (b == core::LendResult::Lent),
                 qPrintable(QStringLiteral("%1 %2").arg(int(a)).arg(int(b))));
        QCOMPARE(a == core::LendResult::Lent ? b : a, core::LendResult::Failed);
        wonA += a == core::LendResult::Lent;
        QCOMPARE(d.openLoans(43), qint64(1));
        QCOMPARE(d.number(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=43")), qint64(1));
        QCOMPARE(d.held("000123"), qint64(a == core::LendResult::Lent ? 1 : 0));
        QCOMPARE(d.held("004567"), qint64(b == core::LendResult::Lent ? 1 : 0));
    }
    QVERIFY(engines::postgres::checkInvariants(d.libA->connection()).isEmpty());
    qInfo("desk A won %d of 15", wonA);
}

void tst_serverDesk::twoDesksLendToOneBorrower() {
    // A limit of one book: two desks lend a different book to the same
    // borrower at the same moment. Only one loan stands; the count is 1.
    TwoServerDesks d;
    for (int round = 0; round < 15; ++round) {
        d.libA->connection().execute(QStringLiteral(
            "DELETE FROM kashibo; UPDATE Book SET kashidashiF=0; UPDATE Name SET mihenkyakuSU=0"));
        d.deskA->emptyWorkList();
        d.deskB->emptyWorkList();
        d.deskA->pick(43, QStringLiteral("ぐりとぐら"));
        d.deskB->pick(44, QStringLiteral("スイミー"));
        core::LendResult a = core::LendResult::Failed, b = core::LendResult::Failed;
        together([&] { a = d.deskA->lend(QStringLiteral("004567"), Lent, Due, 1); },
                 [&] { b = d.deskB->lend(QStringLiteral("004567"), Lent, Due, 1); });
        QVERIFY2((a == core::LendResult::Lent) != (b == core::LendResult::Lent),
                 qPrintable(QStringLiteral("%1 %2").arg(int(a)).arg(int(b))));
        QCOMPARE(d.held("004567"), qint64(1));
        QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'")), qint64(1));
        QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM Book WHERE kashidashiF=1")), qint64(1));
    }
    QVERIFY(engines::postgres::checkInvariants(d.libA->connection()).isEmpty());
}

void tst_serverDesk::serverStoppedInTheMiddleOfACommit() {
    // Desk A's lending commit has written its ledger row and waits for the
    // borrower's row, which another connection holds; the server stops
    // hard. Nothing of the commit stays; once the server is back, the
    // desk's next action connects again and lends.
    testpg::Cluster own(true);
    QVERIFY2(own.ok(), qPrintable(own.error()));
    testpg::Database db(own);
    engines::postgres::ServerAddress address = db.address();
    {
        engines::postgres::Connection c(address);
        engines::postgres::schema::prepare(c, QString());
        c.execute(QString::fromUtf8(Seeds));
    }
    TwoServerDesks d(&address);
    engines::postgres::Connection holder(address);
    holder.begin();
    holder.query(QStringLiteral("SELECT * FROM Name WHERE NAME_ID='004567' FOR UPDATE"));

    d.deskA->pick(43, QStringLiteral("ぐりとぐら"));
    core::LendResult result = core::LendResult::Lent;
    std::thread lending([&] { result = d.deskA->lend(QStringLiteral("004567"), Lent, Due); });
    // Wait until the commit is stuck on the borrower's row, its ledger row written.
    bool waiting = false;
    engines::postgres::Connection watch(address);
    for (int i = 0; i < 100 && !waiting; ++i) {
        waiting = watch.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity"
                                              " WHERE application_name='kivodesk' AND wait_event_type='Lock'"))
                      .toInt() > 0;
        if (!waiting) QThread::msleep(50);
    }
    watch.close();
    QVERIFY(waiting);
    QVERIFY2(own.control(QStringLiteral("halt")), qPrintable(own.error()));
    lending.join();
    holder.rollback();
    QCOMPARE(result, core::LendResult::Failed);

    QVERIFY2(own.control(QStringLiteral("resume")), qPrintable(own.error()));
    engines::postgres::Connection c(address);
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo")).toInt(), 0);
    QCOMPARE(c.scalar(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=43")).toInt(), 0);
    QCOMPARE(c.scalar(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='004567'")).toInt(), 0);
    // The work list kept the book; the same commit again goes through.
    QCOMPARE(d.deskA->lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Lent);
    QVERIFY(d.libA->connection().reconnects() >= 1);
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=43")).toInt(), 1);
    QVERIFY(engines::postgres::checkInvariants(c).isEmpty());
}

QTEST_MAIN(tst_serverDesk)
#include "tst_serverDesk.moc"
