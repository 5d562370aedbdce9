// The district server made safe, against real throwaway clusters: a
// COMMIT whose answer is lost (a proxy drops the connection right after
// or right before passing it on) reported as the server decided, for
// lending, return, cancellation, renewal and reservation; a desk frozen
// inside a write gives the library's write lock back within 15 s; every
// call keeps to the desk's deadline; TLS verified by default on TCP
// (a wrong CA, a wrong host name and a stripping proxy refused); the
// pgpass reason in the box; and the desk role (kivo-library
// grant-desk-role, certificate login): every desk operation works, every
// forbidden act fails.
#include <QApplication>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <libpq-fe.h>
#include <unistd.h>

#include "engines/postgres/PgCopy.h"
#include "engines/postgres/PgInvariants.h"
#include "engines/postgres/PgLibrary.h"
#include "engines/postgres/PgSchema.h"
#include "support/PgProxy.h"
#include "support/PgTestServer.h"
#include "support/TestDesk.h"
#include "core/Circulation.h"
#include "core/Overdue.h"
#include "core/Renewal.h"
#include "core/Reservations.h"
#include "core/Stocktaking.h"
#include "store/Log.h"

namespace pg = engines::postgres;
using core::LibraryError;

namespace {

const QDate Lent(2025, 6, 10);
const QDate Due(2025, 6, 24);

const char* const Seeds =
    "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES "
    "('000123', '01234', '山田太郎', 0), ('004567', '12345', '佐藤花子', 0);"
    "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF) VALUES "
    "(42, 'はらぺこあおむし', '9784033280103', 0), (43, 'ぐりとぐら', '9784834000825', 0),"
    "(44, 'スイミー', '9784769020196', 0)";

QString tool(const QString& name) { return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/") + name; }

// A desk process that takes the library's write lock, writes a row and
// waits: the test stops it there (SIGSTOP) as a hung PC would stop.
int frozenDesk(const QString& conninfo) {
    try {
        pg::Connection c(pg::ServerAddress::fromConninfo(conninfo));
        c.begin();
        c.execute(QString::fromLatin1(pg::WriteLockSql));
        c.execute(QStringLiteral("INSERT INTO frozen_probe VALUES (1)"));
        std::printf("locked\n");
        std::fflush(stdout);
        ::sleep(120);
    } catch (const LibraryError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}

// A library with the three books and two users, on the server.
void seedLibrary(TestDesk& t, pg::Connection& server) {
    t.openLibrary(4);
    t.desk->settings.isbnKeyLength = 13;
    t.lib().execute(QString::fromUtf8(Seeds));
    store::Connection file;
    file.setReadOnly(true);
    file.setDatabase(t.desk->dm.libraryFile());
    file.open();
    QString notes;
    QTextStream out(&notes);
    pg::Transaction tx(server);
    pg::copyLibrary(file, server, out);
    tx.commit();
}

// core's services of one desk on one server address.
struct ServerDesk {
    ServerDesk(TestDesk& t, const pg::ServerAddress& where)
        : library(t.desk->dm, where),
          circulation(library, t.desk->settings, t.desk->clock),
          reservations(library, t.desk->settings, t.desk->clock) {
        circulation.createWorkList();
    }
    pg::PgLibrary library;
    core::Circulation circulation;
    core::Reservations reservations;
};

QString onlyFirstLine(const QString& s) { return s.section(QLatin1Char('\n'), 0, 0); }

}  // namespace

class tst_serverSafety : public QObject {
    Q_OBJECT
    std::unique_ptr<testpg::Cluster> shared;
    std::unique_ptr<testpg::Cluster> tls;  // TCP with TLS, of this suite's own
    QTemporaryDir home;
    QTemporaryDir passFolder;
    QString passFile;

private slots:
    void initTestCase() {
        // No ~/.postgresql/root.crt nor ~/.pgpass of the machine's user.
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("PGSSLMODE");
        qunsetenv("PGPASSFILE");
        // The desk's log in the test's output.
        store::log::setStandardError(true);
        shared = std::make_unique<testpg::Cluster>();
        QVERIFY2(shared->ok(), qPrintable(shared->error()));
        tls = std::make_unique<testpg::Cluster>(true);
        QVERIFY2(tls->ok(), qPrintable(tls->error()));
        QVERIFY2(tls->serveTls(QStringLiteral("hostssl all kivo_desk 127.0.0.1/32 cert\n"
                                               "hostssl all kivo_desk ::1/128 cert\n"
                                               "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                                               "hostssl all all ::1/128 scram-sha-256\n")),
                 qPrintable(tls->error()));
        pg::Connection admin(tls->address(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE ROLE kivo_admin LOGIN SUPERUSER PASSWORD 'Admin-Secret-7'"));
        passFile = passFolder.filePath(QStringLiteral("pgpass"));
        QFile f(passFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("*:*:*:kivo_admin:Admin-Secret-7\n");
        f.close();
        QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner);
    }
    void cleanupTestCase() {
        tls.reset();
        shared.reset();
    }

    void commitAnswerLost_data();
    void commitAnswerLost();
    void roundTripsPerAction_data();
    void roundTripsPerAction();
    void outcomeUnknownWithoutWriteMark();
    void serverFaultsInTheFailureBox_data();
    void serverFaultsInTheFailureBox();
    void frozenDeskGivesTheLockBack();
    void everyCallKeepsToTheDeadline();
    void connectingKeepsToTheDeadline();
    void sessionSettings();
    void tlsByDefault_data();
    void tlsByDefault();
    void pgpassReasonInTheBox();
    void deskRoleCanOnlyCirculate();
};

// ---------------------------------------------------------------- round trips

// What a desk 10-30 ms from its server waits for: the round trips of each
// counter action, at most as many as the connection needs today, so that
// a statement that starts travelling alone again (BEGIN, the write lock, a
// write nobody reads the answer of) fails here.
void tst_serverSafety::roundTripsPerAction_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("most");
    // Every scan at the counter: its reads keyed by what was scanned, so
    // that they travel together (the reads of a 5-digit number find the
    // borrower's NAME_ID, the title's reservations the copy's ISBN key, the
    // loan check the borrower of the loan, by themselves).
    QTest::newRow("user scan, fixed number") << QStringLiteral("user scan") << 1;
    QTest::newRow("user scan, 5-digit number") << QStringLiteral("user scan 5") << 1;
    QTest::newRow("book scan, picked") << QStringLiteral("book scan") << 1;
    QTest::newRow("book scan, refused (on loan)") << QStringLiteral("book scan, on loan") << 1;
    QTest::newRow("loan check, on loan") << QStringLiteral("loan check") << 1;
    QTest::newRow("loan check, not on loan") << QStringLiteral("loan check, not on loan") << 1;
    QTest::newRow("reservation tab, book scan") << QStringLiteral("reservation book scan") << 1;
    // A label read and recorded in one statement.
    QTest::newRow("stocktaking scan, new") << QStringLiteral("stocktaking") << 1;
    QTest::newRow("stocktaking scan, seen already") << QStringLiteral("stocktaking, again") << 1;
    QTest::newRow("stocktaking scan, unknown label") << QStringLiteral("stocktaking, unknown") << 1;
    // Every write at the counter: what it decides on read before the
    // session (or, for the lending, with its BEGIN and the write lock),
    // then the conditions, the writes, the commit and its mark, and the
    // reads of what the window shows next, together.
    QTest::newRow("lending commit, one book") << QStringLiteral("lending") << 2;
    QTest::newRow("return") << QStringLiteral("return") << 2;
    QTest::newRow("cancellation") << QStringLiteral("cancellation") << 2;
    QTest::newRow("renewal") << QStringLiteral("renewal") << 2;
    QTest::newRow("reservation") << QStringLiteral("reservation") << 2;
}

void tst_serverSafety::roundTripsPerAction() {
    QFETCH(QString, operation);
    QFETCH(int, most);
    testpg::Database db(*shared);
    TestDesk t;
    {
        pg::Connection admin(db.address());
        seedLibrary(t, admin);
    }
    ServerDesk d(t, db.address());
    pg::Connection check(db.address());
    auto number = [&](const QString& sql) { return check.scalar(sql).toLongLong(); };
    // The loan a return, cancellation or renewal needs, made plainly.
    d.circulation.pick(42, QStringLiteral("はらぺこあおむし"));
    QCOMPARE(d.circulation.lend(QStringLiteral("000123"), Lent, Due), core::LendResult::Lent);
    // A stocktaking open, one book seen in it already.
    core::Stocktaking stocktaking(d.library, t.desk->clock);
    std::optional<core::StocktakingRecord> open;
    if (operation.startsWith(QLatin1String("stocktaking"))) {
        QCOMPARE(stocktaking.start(Lent, {}), core::Stocktaking::Start::Started);
        open = stocktaking.openOne();
        QVERIFY(open);
        QCOMPARE(stocktaking.scan(*open, QStringLiteral("0000043")).result, core::StocktakingScan::Checked);
    }
    d.library.connection().open();
    // Only the desk's own round trips: the checks below run after the count.
    int trips = -1;
    const quint64 before = pg::Connection::roundTrips();
    auto counted = [&] { trips = int(pg::Connection::roundTrips() - before); };
    if (operation.startsWith(QLatin1String("user scan"))) {
        // What the lending tab asks for at a user scan.
        const bool fixed = operation == QLatin1String("user scan");
        const core::BorrowerLookup user = d.circulation.findBorrower(fixed ? QStringLiteral("000123") : QStringLiteral("12345"));
        counted();
        QCOMPARE(user.result, core::BorrowerLookup::Found);
        QCOMPARE(user.borrower.nameId, fixed ? QStringLiteral("000123") : QStringLiteral("004567"));
        QCOMPARE(user.loans.size(), fixed ? 1 : 0);
        QCOMPARE(user.overdue, 0);
    } else if (operation.startsWith(QLatin1String("book scan"))) {
        const bool onLoan = operation.endsWith(QLatin1String("on loan"));
        core::BookCheckInput in;
        in.hasUser = true;
        in.nameId = QStringLiteral("004567");
        in.loanLimit = 10;
        in.book = d.circulation.findBook(onLoan ? QStringLiteral("42") : QStringLiteral("44"));
        const core::BookCheck verdict = d.circulation.checkBook(in);
        counted();
        QCOMPARE(verdict.verdict, onLoan ? core::Verdict::Refused : core::Verdict::MayPick);
        QCOMPARE(verdict.refusal, onLoan ? core::Refusal::OnLoan : core::Refusal::None);
    } else if (operation.startsWith(QLatin1String("loan check"))) {
        const bool out = operation == QLatin1String("loan check");
        const core::LoanCheck check = d.circulation.checkLoan(out ? 42 : 43);
        counted();
        QCOMPARE(check.result, out ? core::LoanCheck::OnLoan : core::LoanCheck::NotOnLoan);
        QCOMPARE(check.title, out ? QStringLiteral("はらぺこあおむし") : QStringLiteral("ぐりとぐら"));
        QCOMPARE(check.name, out ? QStringLiteral("山田太郎") : QString());
    } else if (operation == QLatin1String("reservation book scan")) {
        // What the tab "予約" asks for when a book is scanned into it.
        const core::ReservationList list = d.reservations.byBook(44);
        d.reservations.readBookScan(44, list);
        const core::Rows rows = list.open(d.library.reservations(), core::ListSort(), 4);
        const core::BookForReservation book = d.reservations.confirmBook(44, 0);
        const std::optional<qint64> shelf = d.reservations.copyOnShelf(44);
        counted();
        QCOMPARE(rows.size(), 0);
        QCOMPARE(book.result, core::BookForReservation::Ok);
        QCOMPARE(book.title, QStringLiteral("スイミー"));
        QCOMPARE(shelf.value_or(0), qint64(44));
    } else if (operation.startsWith(QLatin1String("stocktaking"))) {
        const bool again = operation.endsWith(QLatin1String("again"));
        const bool unknown = operation.endsWith(QLatin1String("unknown"));
        const core::StocktakingScan scan =
            stocktaking.scan(*open, unknown ? QStringLiteral("0000099") : again ? QStringLiteral("0000043") : QStringLiteral("0000044"));
        counted();
        QCOMPARE(scan.result, unknown ? core::StocktakingScan::Unknown
                              : again ? core::StocktakingScan::Again
                                      : core::StocktakingScan::Checked);
        QCOMPARE(scan.repeated, again);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM TenkenSeen")), again || unknown ? 1 : 2);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM TenkenUnknown")), unknown ? 1 : 0);
    } else if (operation == QLatin1String("lending")) {
        d.circulation.emptyWorkList();
        d.circulation.pick(43, QStringLiteral("ぐりとぐら"));
        const core::LendResult lent = d.circulation.lend(QStringLiteral("004567"), Lent, Due);
        counted();
        QCOMPARE(lent, core::LendResult::Lent);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=43")), 1);
    } else if (operation == QLatin1String("return") || operation == QLatin1String("cancellation")) {
        const bool cancel = operation == QLatin1String("cancellation");
        const core::TakeBack back = d.circulation.takeBack(42, cancel);
        counted();
        QCOMPARE(back.result, core::TakeBack::Done);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=42")), 0);
    } else if (operation == QLatin1String("renewal")) {
        core::RenewalRequest r;
        r.bookId = 42;
        r.today = Lent.addDays(3);
        r.loanPeriod = 14;
        const core::RenewalOutcome out = d.circulation.renew(r);
        counted();
        QCOMPARE(out.result, core::RenewalOutcome::Renewed);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM enchou")), 1);
    } else {
        core::NewReservation r{44, QStringLiteral("9784769020196"), QStringLiteral("004567"), QStringLiteral("12345"),
                               QStringLiteral("佐藤花子")};
        const bool reserved = d.reservations.reserve(r, QDateTime(Lent, QTime(9, 0)));
        counted();
        QVERIFY(reserved);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Book_ID=44")), 1);
    }
    qInfo("%s: %d round trips", qPrintable(operation), trips);
    QVERIFY2(trips <= most, qPrintable(QStringLiteral("%1 round trips, at most %2").arg(trips).arg(most)));
}

// ---------------------------------------------------------------- lost commit answers

void tst_serverSafety::commitAnswerLost_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("round");
    const char* const operations[] = {"lending", "return", "cancellation", "renewal", "reservation"};
    for (int round = 1; round <= 2; ++round)
        for (const char* op : operations) {
            QTest::addRow("%s, answer lost, %d", op, round) << QString::fromLatin1(op) << int(testpg::Proxy::DropAfterCommit) << round;
            QTest::addRow("%s, COMMIT lost, %d", op, round) << QString::fromLatin1(op) << int(testpg::Proxy::DropBeforeCommit) << round;
        }
}

void tst_serverSafety::commitAnswerLost() {
    QFETCH(QString, operation);
    QFETCH(int, mode);
    testpg::Database db(*shared);
    TestDesk t;
    {
        pg::Connection admin(db.address());
        seedLibrary(t, admin);
    }
    testpg::Proxy proxy(shared->folder() + QStringLiteral("/.s.PGSQL.%1").arg(shared->port()));
    pg::ServerAddress through;
    through.host = QStringLiteral("127.0.0.1");
    through.port = proxy.port();
    through.database = db.name();
    through.user = QStringLiteral("postgres");
    through.verifyServer = false;  // the proxy's far side is the local socket
    ServerDesk d(t, through);
    pg::Connection check(db.address());
    auto number = [&](const QString& sql) { return check.scalar(sql).toLongLong(); };
    const bool done = mode == testpg::Proxy::DropAfterCommit;

    // The loan a return, cancellation or renewal needs, made plainly.
    if (operation != QLatin1String("lending") && operation != QLatin1String("reservation")) {
        d.circulation.pick(42, QStringLiteral("はらぺこあおむし"));
        QCOMPARE(d.circulation.lend(QStringLiteral("000123"), Lent, Due), core::LendResult::Lent);
    }
    d.library.connection().open();
    QVERIFY(d.library.connection().marksCommits());
    proxy.arm(testpg::Proxy::Mode(mode));
    bool reportedDone = false;
    if (operation == QLatin1String("lending")) {
        d.circulation.pick(43, QStringLiteral("ぐりとぐら"));
        reportedDone = d.circulation.lend(QStringLiteral("004567"), Lent, Due) == core::LendResult::Lent;
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=43")), done ? 1 : 0);
        QCOMPARE(number(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='004567'")), done ? 1 : 0);
    } else if (operation == QLatin1String("return") || operation == QLatin1String("cancellation")) {
        const bool cancel = operation == QLatin1String("cancellation");
        reportedDone = d.circulation.takeBack(42, cancel).result == core::TakeBack::Done;
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=42")), done ? 0 : 1);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=42")), done && cancel ? 0 : 1);
    } else if (operation == QLatin1String("renewal")) {
        core::RenewalRequest r;
        r.bookId = 42;
        r.today = Lent.addDays(3);
        r.loanPeriod = 14;
        reportedDone = d.circulation.renew(r).result == core::RenewalOutcome::Renewed;
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM enchou")), done ? 1 : 0);
    } else {
        core::NewReservation r{44, QStringLiteral("9784769020196"), QStringLiteral("004567"), QStringLiteral("12345"),
                               QStringLiteral("佐藤花子")};
        reportedDone = d.reservations.reserve(r, QDateTime(Lent, QTime(9, 0)));
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Book_ID=44")), done ? 1 : 0);
    }
    QCOMPARE(proxy.drops(), 1);
    // What the desk says is what the server did.
    QCOMPARE(reportedDone, done);
    QCOMPARE(d.library.connection().resolvedCommits(), 1);
    // The failure box says the connection was lost (the operation is not
    // recorded), not the general "try again".
    QCOMPARE(d.library.takeFaultMessage(), done ? QString() : pg::connectionLostLine());
    QVERIFY(pg::checkInvariants(check).isEmpty());
    // The desk goes on at its next action.
    QVERIFY(d.library.borrowers().byNameId(QStringLiteral("000123")).has_value());
}

// A library without WriteMark (moved in before it existed, the desk not
// allowed to make it): a lost answer is reported as unknown, not as "not
// recorded".
void tst_serverSafety::outcomeUnknownWithoutWriteMark() {
    testpg::Database db(*shared);
    {
        pg::Connection admin(db.address());
        admin.execute(QStringLiteral("CREATE TABLE t (id int)"));
    }
    testpg::Proxy proxy(shared->folder() + QStringLiteral("/.s.PGSQL.%1").arg(shared->port()));
    pg::ServerAddress through;
    through.host = QStringLiteral("127.0.0.1");
    through.port = proxy.port();
    through.database = db.name();
    through.user = QStringLiteral("postgres");
    through.verifyServer = false;
    pg::Connection c(through);
    c.open();
    QVERIFY(!c.marksCommits());
    proxy.arm(testpg::Proxy::DropAfterCommit);
    QString message;
    try {
        pg::Transaction tx(c);
        c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        tx.commit();
    } catch (const LibraryError& e) {
        message = e.message();
    }
    QCOMPARE(proxy.drops(), 1);
    QCOMPARE(onlyFirstLine(message), pg::outcomeUnknownLine());
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 1);  // it was done, and the desk did not claim otherwise
}

// A lending the server refuses for a full disk or a missing right: the
// failure box of the counter says so, in Japanese, instead of the general
// "try again".
void tst_serverSafety::serverFaultsInTheFailureBox_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("said");
    QTest::newRow("disk full") << QStringLiteral("53100") << QStringLiteral("ディスクがいっぱいです");
    QTest::newRow("no right") << QStringLiteral("42501") << QStringLiteral("この操作の権限がありません");
    QTest::newRow("read-only") << QStringLiteral("25006") << QStringLiteral("読み取り専用です");
}

void tst_serverSafety::serverFaultsInTheFailureBox() {
    QFETCH(QString, state);
    QFETCH(QString, said);
    testpg::Database db(*shared);
    TestDesk t;
    {
        pg::Connection admin(db.address());
        seedLibrary(t, admin);
        // The server's refusal, where the real one would come from.
        admin.execute(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                                     " $$ BEGIN RAISE EXCEPTION 'could not extend file' USING ERRCODE = '%1'; END $$;"
                                     "CREATE TRIGGER refuse BEFORE INSERT ON kashibo FOR EACH ROW EXECUTE FUNCTION refuse()")
                          .arg(state));
    }
    ServerDesk d(t, db.address());
    d.circulation.pick(43, QStringLiteral("ぐりとぐら"));
    QCOMPARE(d.circulation.lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Failed);
    const QString fault = d.library.takeFaultMessage();
    QVERIFY2(fault.contains(said), qPrintable(fault));
    QCOMPARE(d.library.takeFaultMessage(), QString());  // once
    // A busy library is the window's own message.
    pg::Connection holder(db.address());
    holder.begin();
    holder.execute(QString::fromLatin1(pg::WriteLockSql));
    pg::Timeouts quick;
    quick.busyMs = 300;
    d.library.connection().setTimeouts(quick);
    QCOMPARE(d.circulation.lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Failed);
    QCOMPARE(d.library.takeFaultMessage(), QString());
    holder.rollback();
}

// ---------------------------------------------------------------- a frozen desk

void tst_serverSafety::frozenDeskGivesTheLockBack() {
    testpg::Database db(*shared);
    pg::Connection other(db.address());
    other.execute(QStringLiteral("CREATE TABLE frozen_probe (id int)"));
    QProcess desk;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIVO_FROZEN_DESK"), db.conninfo());
    desk.setProcessEnvironment(env);
    desk.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(desk.waitForStarted());
    QByteArray said;
    for (int i = 0; i < 200 && !said.contains("locked"); ++i) {
        desk.waitForReadyRead(100);
        said += desk.readAllStandardOutput();
    }
    QVERIFY2(said.contains("locked"), desk.readAllStandardError().constData());
    ::kill(pid_t(desk.processId()), SIGSTOP);
    QElapsedTimer since;
    since.start();

    // The other desk writes as the desk does: each attempt waits for the
    // lock as long as the busy timeout and reports busy, never longer.
    int busy = 0;
    qint64 longestAttempt = 0;
    for (;;) {
        QElapsedTimer attempt;
        attempt.start();
        try {
            pg::Transaction tx(other);
            other.execute(QString::fromLatin1(pg::WriteLockSql));
            other.execute(QStringLiteral("INSERT INTO frozen_probe VALUES (2)"));
            tx.commit();
            break;
        } catch (const LibraryError& e) {
            QVERIFY2(e.isBusy(), qPrintable(e.message()));
            ++busy;
        }
        longestAttempt = qMax(longestAttempt, attempt.elapsed());
        if (since.elapsed() > 30000) break;
    }
    const qint64 freed = since.elapsed();
    ::kill(pid_t(desk.processId()), SIGKILL);
    desk.waitForFinished();
    qInfo("the frozen desk's lock was given back after %lld ms (%d busy answers, the longest %lld ms)", freed, busy,
          longestAttempt);
    QVERIFY2(freed <= 15000, qPrintable(QString::number(freed)));
    QVERIFY(busy >= 1);  // it was held while the desk was frozen
    QVERIFY(longestAttempt < other.timeouts().busyMs + 2000);
    // The frozen desk's half-done write is gone; the other's is there.
    QCOMPARE(other.scalar(QStringLiteral("SELECT string_agg(id::text, ',') FROM frozen_probe")).toString(), QStringLiteral("2"));
}

// ---------------------------------------------------------------- deadlines

void tst_serverSafety::everyCallKeepsToTheDeadline() {
    QCOMPARE(pg::Timeouts().clientMs, 10000);
    testpg::Database db(*shared);
    pg::Timeouts t;
    t.clientMs = 2000;
    pg::Connection c(db.address(), t);
    const qint64 backend = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    // The server's session stops answering, as a stopped server or a cut
    // cable does: the statement_timeout of the server cannot help.
    ::kill(pid_t(backend), SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        c.query(QStringLiteral("SELECT 1"));
    } catch (const LibraryError& e) {
        message = e.message();
    }
    const qint64 waited = timer.elapsed();
    ::kill(pid_t(backend), SIGCONT);
    QCOMPARE(onlyFirstLine(message), pg::connectionLostLine());
    QVERIFY2(waited >= 1900 && waited < 3500, qPrintable(QString::number(waited)));
    // The next action connects again.
    QCOMPARE(c.scalar(QStringLiteral("SELECT 2")).toInt(), 2);
    QCOMPARE(c.reconnects(), 1);
}

void tst_serverSafety::connectingKeepsToTheDeadline() {
    testpg::Cluster own(true);
    QVERIFY2(own.ok(), qPrintable(own.error()));
    QFile pidFile(own.folder() + QStringLiteral("/data/postmaster.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    QVERIFY(postmaster > 0);
    ::kill(pid_t(postmaster), SIGSTOP);
    pg::Timeouts t;
    t.connectSeconds = 2;
    pg::Connection c(own.address(QStringLiteral("postgres")), t);
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        c.open();
    } catch (const LibraryError& e) {
        message = e.message();
    }
    const qint64 waited = timer.elapsed();
    ::kill(pid_t(postmaster), SIGCONT);
    QCOMPARE(onlyFirstLine(message), pg::cannotConnectLine());
    QVERIFY2(waited < 3500, qPrintable(QString::number(waited)));
    c.open();
    QVERIFY(c.isOpen());
}

// The settings every desk session has, on both ends of a TCP connection.
void tst_serverSafety::sessionSettings() {
    pg::ServerAddress a = tls->tlsAddress(QStringLiteral("postgres"), QStringLiteral("kivo_admin"));
    a.passFile = passFile;
    pg::Connection c(a);
    auto show = [&](const char* name) { return c.scalar(QStringLiteral("SELECT current_setting('%1')").arg(QLatin1String(name))).toString(); };
    QCOMPARE(show("idle_in_transaction_session_timeout"), QStringLiteral("8s"));
    QCOMPARE(show("tcp_keepalives_idle"), QStringLiteral("5"));
    QCOMPARE(show("tcp_keepalives_interval"), QStringLiteral("2"));
    QCOMPARE(show("tcp_keepalives_count"), QStringLiteral("3"));
    QCOMPARE(show("tcp_user_timeout"), QStringLiteral("10000"));
    QCOMPARE(show("lock_timeout"), QStringLiteral("5s"));
    QHash<QByteArray, QByteArray> used;
    PQconninfoOption* opts = PQconninfo(c.handle());
    for (PQconninfoOption* o = opts; o && o->keyword; ++o)
        if (o->val) used.insert(o->keyword, o->val);
    PQconninfoFree(opts);
    QCOMPARE(used.value("keepalives"), QByteArray("1"));
    QCOMPARE(used.value("keepalives_idle"), QByteArray("5"));
    QCOMPARE(used.value("tcp_user_timeout"), QByteArray("10000"));
    QCOMPARE(used.value("sslmode"), QByteArray("verify-full"));
}

// ---------------------------------------------------------------- TLS

void tst_serverSafety::tlsByDefault_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("ca");  // 0 the server's CA, 1 another CA, 2 none given
    QTest::addColumn<bool>("stripping");
    QTest::addColumn<bool>("connects");
    const QString localhost = QStringLiteral("localhost");
    QTest::newRow("verified") << localhost << true << 0 << false << true;
    QTest::newRow("wrong CA") << localhost << true << 1 << false << false;
    QTest::newRow("unknown CA") << localhost << true << 2 << false << false;
    QTest::newRow("wrong host") << QStringLiteral("127.0.0.1") << true << 0 << false << false;
    QTest::newRow("stripping proxy") << localhost << true << 0 << true << false;
    QTest::newRow("しない: encrypted, not verified") << localhost << false << 2 << false << true;
}

void tst_serverSafety::tlsByDefault() {
    QFETCH(QString, host);
    QFETCH(bool, verify);
    QFETCH(int, ca);
    QFETCH(bool, stripping);
    QFETCH(bool, connects);
    std::unique_ptr<testpg::Proxy> proxy;
    pg::ServerAddress a = tls->tlsAddress(QStringLiteral("postgres"), QStringLiteral("kivo_admin"));
    a.host = host;
    a.verifyServer = verify;
    a.caFile = ca == 0 ? tls->caFile() : ca == 1 ? tls->otherCaFile() : QString();
    a.passFile = passFile;
    if (stripping) {
        proxy = std::make_unique<testpg::Proxy>(QString(), tls->port());
        proxy->setMode(testpg::Proxy::StripTls);
        a.port = proxy->port();
    }
    pg::Connection c(a);
    QString message;
    try {
        c.open();
    } catch (const LibraryError& e) {
        message = e.message();
    }
    QCOMPARE(c.isOpen(), connects);
    if (connects) {
        QCOMPARE(c.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toLongLong(), 1);
    } else {
        QCOMPARE(onlyFirstLine(message), pg::cannotConnectLine());
        QVERIFY(!message.contains(QStringLiteral("Admin-Secret-7")));
    }
}

// A pgpass in the working folder that others may read is not used, and
// the box says why, not only that no password was given.
void tst_serverSafety::pgpassReasonInTheBox() {
    QTemporaryDir work;
    QFile f(work.filePath(QStringLiteral("pgpass")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("*:*:*:kivo_admin:Admin-Secret-7\n");
    f.close();
    QFile::setPermissions(f.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    pg::ServerAddress a = tls->tlsAddress(QStringLiteral("postgres"), QStringLiteral("kivo_admin"));
    QCOMPARE(pg::applyWorkFolderPassFile(a, work.path()), QString());
    pg::Connection c(a);
    QString message;
    try {
        c.open();
    } catch (const LibraryError& e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("所有者以外も読めるので使っていません")) && message.contains(QStringLiteral("chmod 600")),
             qPrintable(message));
    // At 0600 it is the password file.
    QFile::setPermissions(f.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    pg::ServerAddress b = tls->tlsAddress(QStringLiteral("postgres"), QStringLiteral("kivo_admin"));
    QVERIFY(!pg::applyWorkFolderPassFile(b, work.path()).isEmpty());
    pg::Connection ok(b);
    ok.open();
    QVERIFY(ok.isOpen());
}

// ---------------------------------------------------------------- the desk role

void tst_serverSafety::deskRoleCanOnlyCirculate() {
    testpg::Database db(*tls);
    TestDesk t;
    {
        pg::Connection admin(db.address());
        seedLibrary(t, admin);
        admin.execute(QStringLiteral("INSERT INTO AccessCode (ID, Hash) VALUES (1, 'the-master-hash')"));
    }
    auto kivoLibrary = [](const QStringList& args, QString* said) {
        QProcess p;
        p.start(tool(QStringLiteral("kivo-library")), args);
        if (!p.waitForFinished(60000)) return -1;
        *said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    // A name that is no plain role name, and a role with administrative
    // rights, are refused.
    QString refused;
    QCOMPARE(kivoLibrary({QStringLiteral("grant-desk-role"), db.conninfo(), QStringLiteral("kivo_desk; DROP TABLE kashibo")},
                         &refused),
             2);
    QCOMPARE(kivoLibrary({QStringLiteral("grant-desk-role"), db.conninfo(), QStringLiteral("kivo_admin")}, &refused), 1);
    QVERIFY2(refused.contains(QStringLiteral("管理者の権限")), qPrintable(refused));
    QProcess grant;
    grant.start(tool(QStringLiteral("kivo-library")), {QStringLiteral("grant-desk-role"), db.conninfo(), QStringLiteral("kivo_desk")});
    QVERIFY(grant.waitForFinished(60000));
    const QString said = QString::fromUtf8(grant.readAllStandardOutput() + grant.readAllStandardError());
    QVERIFY2(grant.exitCode() == 0, qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("hostssl")));

    QString cert, key;
    QVERIFY2(tls->makeClientCertificate(QStringLiteral("kivo_desk"), &cert, &key), qPrintable(tls->error()));
    pg::ServerAddress desk = tls->tlsAddress(db.name(), QStringLiteral("kivo_desk"));
    desk.certFile = cert;
    desk.keyFile = key;

    // Every desk operation, as the role.
    {
        ServerDesk d(t, desk);
        QCOMPARE(pg::schema::openLibrary(d.library.connection(), QString()), 13);
        QVERIFY(d.library.connection().marksCommits());
        d.circulation.pick(42, QStringLiteral("はらぺこあおむし"));
        QCOMPARE(d.circulation.lend(QStringLiteral("000123"), Lent, Due), core::LendResult::Lent);
        core::RenewalRequest r;
        r.bookId = 42;
        r.today = Lent.addDays(3);
        r.loanPeriod = 14;
        QCOMPARE(d.circulation.renew(r).result, core::RenewalOutcome::Renewed);
        const qint64 loanId = d.library.connection().scalar(QStringLiteral("SELECT AutoID FROM kashibo WHERE BOOK_ID=42")).toLongLong();
        d.library.overdue().recordReminders({loanId}, Due.addDays(7));
        QCOMPARE(d.circulation.takeBack(42, false).result, core::TakeBack::Done);
        d.circulation.pick(43, QStringLiteral("ぐりとぐら"));
        QCOMPARE(d.circulation.lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Lent);
        QCOMPARE(d.circulation.takeBack(43, true).result, core::TakeBack::Done);
        core::NewReservation n{44, QStringLiteral("9784769020196"), QStringLiteral("004567"), QStringLiteral("12345"),
                               QStringLiteral("佐藤花子")};
        QVERIFY(d.reservations.reserve(n, QDateTime(Lent, QTime(9, 0))));
        d.reservations.remove(44, QStringLiteral("004567"), QString());
        d.library.options().storeFixedDue(1, Due);
        d.library.options().storeEmbargoDays(3);
        QCOMPARE(d.library.options().libraryCodeHash(), QStringLiteral("the-master-hash"));
        core::OverdueQuery q;
        q.baseDate = Due.addDays(10);
        d.library.overdue().list(q);
        d.library.dailyLists().read(core::DailyKind::Lending, Lent, Lent);
        pg::Connection check(db.address());
        QVERIFY(pg::checkInvariants(check).isEmpty());
        QCOMPARE(check.scalar(QStringLiteral("SELECT COUNT(*) FROM enchou")).toLongLong(), 1);
        QCOMPARE(check.scalar(QStringLiteral("SELECT COUNT(*) FROM tokusoku")).toLongLong(), 1);
    }

    // Every forbidden act fails.
    pg::Connection c(desk);
    const QString forbidden[] = {
        QStringLiteral("INSERT INTO AccessCode (ID, Hash) VALUES (3, 'planted')"),
        QStringLiteral("UPDATE AccessCode SET Hash='planted'"),
        QStringLiteral("DELETE FROM AccessCode"),
        QStringLiteral("TRUNCATE AccessCode"),
        QStringLiteral("UPDATE Book SET syomei2='書き換え'"),
        QStringLiteral("DELETE FROM Book"),
        QStringLiteral("INSERT INTO Name (NAME_ID) VALUES ('999999')"),
        QStringLiteral("DELETE FROM Name"),
        QStringLiteral("UPDATE Name SET NAME='書き換え'"),
        QStringLiteral("DELETE FROM enchou"),
        QStringLiteral("CREATE TABLE planted (id int)"),
        QStringLiteral("DROP TABLE kashibo"),
        QStringLiteral("ALTER TABLE kashibo ADD COLUMN x int"),
        QStringLiteral("CREATE ROLE planted LOGIN"),
        QStringLiteral("CREATE DATABASE planted"),
    };
    for (const QString& sql : forbidden) {
        try {
            c.execute(sql);
            QFAIL(qPrintable(QStringLiteral("the desk role could: ") + sql));
        } catch (const LibraryError& e) {
            QCOMPARE(QString::fromLatin1(pg::unpackSqlState(e.code())), QStringLiteral("42501"));
            QVERIFY2(onlyFirstLine(e.message()).contains(QStringLiteral("権限がありません")), qPrintable(e.message()));
        }
    }
    pg::Connection admin(db.address());
    QCOMPARE(admin.scalar(QStringLiteral("SELECT string_agg(Hash, ',') FROM AccessCode")).toString(), QStringLiteral("the-master-hash"));
    // A table the library's owner adds later can be read at once, and not written.
    admin.execute(QStringLiteral("CREATE TABLE later_table (id int); INSERT INTO later_table VALUES (1)"));
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM later_table")).toLongLong(), 1);
    QVERIFY_THROWS_EXCEPTION(LibraryError, c.execute(QStringLiteral("DELETE FROM later_table")));
    QCOMPARE(admin.scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toLongLong(), 3);

    // No other database takes its connection.
    for (const char* other : {"postgres", "template1"}) {
        pg::ServerAddress elsewhere = desk;
        elsewhere.database = QString::fromLatin1(other);
        pg::Connection o(elsewhere);
        try {
            o.open();
            QFAIL(other);
        } catch (const LibraryError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("permission denied for database")), qPrintable(e.message()));
        }
    }

    // The role can set itself a password (PostgreSQL lets every role do
    // that), but no desk logs in by password: the certificate still
    // opens, the password opens nothing, and no desk is locked out.
    c.execute(QStringLiteral("ALTER ROLE kivo_desk PASSWORD 'Locked-Out-1'"));
    {
        pg::Connection again(desk);
        again.open();
        QVERIFY(again.isOpen());
    }
    QTemporaryDir byPassword;
    QFile pass(byPassword.filePath(QStringLiteral("pgpass")));
    QVERIFY(pass.open(QIODevice::WriteOnly));
    pass.write("*:*:*:kivo_desk:Locked-Out-1\n");
    pass.close();
    QFile::setPermissions(pass.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    pg::ServerAddress withPassword = tls->tlsAddress(db.name(), QStringLiteral("kivo_desk"));
    withPassword.passFile = pass.fileName();
    withPassword.certFile = QStringLiteral("/nonexistent/no.crt");
    withPassword.keyFile = QStringLiteral("/nonexistent/no.key");
    pg::Connection p(withPassword);
    try {
        p.open();
        QFAIL("a password opened the desk role");
    } catch (const LibraryError& e) {
        QCOMPARE(onlyFirstLine(e.message()), pg::cannotConnectLine());
    }
}

int main(int argc, char** argv) {
    const QByteArray frozen = qgetenv("KIVO_FROZEN_DESK");
    if (!frozen.isEmpty()) return frozenDesk(QString::fromUtf8(frozen));
    QApplication app(argc, argv);
    tst_serverSafety t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_serverSafety.moc"
