// Renewal (延長) without any window: the due-date rule and the refusal
// rule as tables, the engine's write on the library file (one ledger row,
// the record in enchou, nothing else touched), the library's limit, and a
// renewal racing a return over two connections to the same file.
#include <QtTest>
#include <atomic>
#include <thread>

#include "core/Circulation.h"
#include "core/DailyLists.h"
#include "core/Library.h"
#include "core/Renewal.h"
#include "support/Engines.h"

namespace {

// Every date the tests expect follows from these two values: 2025-06-10 plus 14 days is
// 2025-06-24, written out as a literal in many checks. It lies a week after the seeded lending
// date and a week before the seeded due date, so a seeded loan is not overdue unless a test moves
// its due date.
const QDate Today(2025, 6, 10);
constexpr int Period = 14;

// Two desks over one library (the file, or its database on the server). 山田 (000123) holds 42 and 43, both lent
// on 2025-06-03 and due 2025-06-17; 45 is another copy of 43's title, on
// the shelf; 佐藤 (004567) holds nothing.
struct TwoDesks {
    // Members are built in declaration order and destroyed in reverse, so both desks exist before
    // the CoreDesk objects made from them and outlive them. Keep the desks declared first.
    TestDesk a;
    TestDesk b;
    CoreDesk coreA{a};
    CoreDesk coreB{b};

    // Only desk A opens a library; desk B is pointed at the same database, so whatever one desk
    // commits the other can read. The key length decides how much of an ISBN counts as the title's
    // key; the reservation rows pass 12 as well as the usual 13.
    explicit TwoDesks(int keyLength = 13) {
        a.openLibrary(4);
        a.desk->settings.isbnKeyLength = keyLength;
        // This copies all of A's settings, the work folder included, which is why the next line
        // has to give B its own folder back. Swapping the two lines would leave both desks working
        // in one folder.
        b.desk->settings = a.desk->settings;
        b.desk->settings.workFolder = b.workFolder();
        b.lib().setDatabase(a.desk->dm.libraryFile());
        // The seeded rows agree with each other: two open ledger rows (kashiFlg '1'), two books
        // with kashidashiF 1, and mihenkyakuSU 2 for their holder. The tests check these counters
        // after a write, so a loan added here needs all three changed. No renewal or reservation
        // is seeded.
        a.lib().execute(QStringLiteral(
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES "
            "('000123', '01234', '山田太郎', 2), ('004567', '12345', '佐藤花子', 0);"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF) VALUES "
            "(42, 'はらぺこあおむし', '9784033280103', 1), (43, 'ぐりとぐら', '9784834000825', 1),"
            "(45, 'ぐりとぐら', '9784834000825', 0);"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) VALUES "
            "(42, '000123', '01234', '2025-06-17', '2025-06-03', '1', '9784033280103'),"
            "(43, '000123', '01234', '2025-06-17', '2025-06-03', '1', '9784834000825')"));
        // Both desks reach the library before any test acts.
        coreA.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo"));
        coreB.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo"));
    }

    core::Renewals& renewalsA() { return coreA.library->renewals(); }
    core::Renewals& renewalsB() { return coreB.library->renewals(); }

    // An invalid fixed date, the default, means the due date is counted from today and the loan
    // period. Fields not set here, such as overdueAllowed and beforeWrite, keep the defaults of
    // RenewalRequest, and a test that needs them sets them on the returned copy.
    static core::RenewalRequest request(qint64 book, const QDate& fixed = QDate()) {
        core::RenewalRequest r;
        r.bookId = book;
        r.today = Today;
        r.loanPeriod = Period;
        r.fixedDueDate = fixed;
        return r;
    }

    // These helpers read through desk A, so a check on something desk B wrote also shows that B's
    // write was committed and is visible to another connection.
    qint64 number(const QString& sql) { return coreA.scalar(sql).toLongLong(); }
    QString text(const QString& sql) { return coreA.scalar(sql).toString(); }
    qint64 held(const char* nameId) {
        return number(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='%1'").arg(QLatin1String(nameId)));
    }
    // An enchou row names only the ledger row it belongs to, so the book is reached through
    // kashibo. The count covers all ledger rows of the book, closed ones too, which is why it
    // still finds a renewal after the book has come back.
    qint64 renewalsOf(qint64 book) {
        return number(QStringLiteral("SELECT COUNT(*) FROM enchou WHERE AutoID IN "
                                     "(SELECT AutoID FROM kashibo WHERE BOOK_ID=%1)")
                          .arg(book));
    }
    // What a renewal may change: the ledger, its record, the books, the
    // users, the reservations.
    QString snapshot() {
        // The whole content becomes one text, a line per row with '|' after each column, so a
        // single comparison proves that nothing was written. The ordering is needed because SQL
        // promises no row order without it. Reg is not among the tables, so a changed setting does
        // not show up here.
        QString out;
        for (const char* table : {"kashibo", "enchou", "Book", "Name", "yoyaku"})
            for (const store::Row& r : coreA.query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)))) {
                for (int i = 0; i < r.size(); ++i) out += r.text(i) + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        return out;
    }
};

}  // namespace

// QTest can carry the enum in a data column, and QFETCH can read it back, only if it is a known
// metatype. The macro has to stand at global scope, outside the unnamed namespace, and before the
// first use.
Q_DECLARE_METATYPE(core::RenewalOutcome::Result)

class tst_renewals : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs each slot with the one of the same name ending in _data and runs it once per
    // row. The engine tests each build their own TwoDesks, so none depends on what an earlier one
    // wrote.
    void dueDate_data();
    void dueDate();
    void judge_data();
    void judge();
    void judgeOverdue_data();
    void judgeOverdue();
    void limitFromStored_data();
    void limitFromStored();

    void schemaMakesTheRecordTable();
    void renewedOnce();
    void secondRenewalWithinTheLimit();
    void reservations_data();
    void reservations();
    void notOnLoan();
    void limitIsTheLibrarys();
    void overdueRenewalIsTheLibrarys();
    void fixedDueDate();
    void busyLibraryWritesNothing();
    void returnWinsTheRace();
    void renewalWinsTheRace();
    void renewalAndReturnAtTheSameTime();
};

// ---------------------------------------------------------------- rules

void tst_renewals::dueDate_data() {
    // A null QDate in this column means that no fixed date is set. The rows together describe one
    // rule: take the fixed date, or today plus the period without one, and keep the old due date
    // if that is later.
    QTest::addColumn<QDate>("fixed");
    QTest::addColumn<QDate>("oldDue");
    QTest::addColumn<QDate>("expected");
    const QDate twoWeeks = Today.addDays(Period);
    QTest::newRow("from today, not from the old due date") << QDate() << QDate(2025, 6, 17) << twoWeeks;
    QTest::newRow("an overdue loan") << QDate() << QDate(2025, 5, 1) << twoWeeks;
    // The old due date is already 2025-06-24. Counting from it would give 2025-07-08; counting
    // from today gives 2025-06-24 again, so repeating a renewal on the same day gains nothing.
    QTest::newRow("renewed twice by mistake: no second period") << QDate() << twoWeeks << twoWeeks;
    QTest::newRow("never shortened") << QDate() << QDate(2025, 7, 30) << QDate(2025, 7, 30);
    QTest::newRow("no due date on the row") << QDate() << QDate() << twoWeeks;
    QTest::newRow("the fixed due date") << QDate(2025, 7, 18) << QDate(2025, 6, 17) << QDate(2025, 7, 18);
    // The rule against shortening holds for a fixed date too: 2025-06-12 lies before the old
    // 2025-06-17, so the old date stays.
    QTest::newRow("a fixed date before the old one") << QDate(2025, 6, 12) << QDate(2025, 6, 17) << QDate(2025, 6, 17);
}

void tst_renewals::dueDate() {
    QFETCH(QDate, fixed);
    QFETCH(QDate, oldDue);
    QFETCH(QDate, expected);
    QCOMPARE(core::renewedDueDate(Today, Period, fixed, oldDue), expected);
}

void tst_renewals::judge_data() {
    QTest::addColumn<bool>("onLoan");
    QTest::addColumn<QStringList>("reservers");
    QTest::addColumn<int>("renewals");
    QTest::addColumn<int>("limit");
    QTest::addColumn<core::RenewalOutcome::Result>("expected");
    using R = core::RenewalOutcome;
    const QStringList none;
    const QStringList self{QStringLiteral("000123")};
    const QStringList other{QStringLiteral("004567")};
    const QStringList both{QStringLiteral("000123"), QStringLiteral("004567")};
    // Here all three reasons to refuse apply at once: no loan, another user's reservation, and 5
    // renewals against a limit of 1. The result shows that the missing loan is judged first.
    QTest::newRow("not on loan") << false << other << 5 << 1 << R::NotOnLoan;
    QTest::newRow("first renewal") << true << none << 0 << 1 << R::Renewed;
    QTest::newRow("reserved by another") << true << other << 0 << 1 << R::Reserved;
    QTest::newRow("reserved by the borrower himself") << true << self << 0 << 1 << R::Renewed;
    // The place in the queue does not matter. One reserver other than the borrower is enough to
    // refuse, even when the borrower stands first.
    QTest::newRow("the borrower first, another next") << true << both << 0 << 1 << R::Reserved;
    // A renewal needs the count so far to be below the limit: 1 of 1 is refused, 2 of 3 passes.
    // With a limit of 0 even the first renewal is refused, which is how renewal is switched off.
    QTest::newRow("at the limit") << true << none << 1 << 1 << R::OverLimit;
    QTest::newRow("below a higher limit") << true << none << 2 << 3 << R::Renewed;
    QTest::newRow("renewal off") << true << none << 0 << 0 << R::OverLimit;
    QTest::newRow("reserved comes before the limit") << true << other << 1 << 1 << R::Reserved;
}

void tst_renewals::judge() {
    QFETCH(bool, onLoan);
    QFETCH(QStringList, reservers);
    QFETCH(int, renewals);
    QFETCH(int, limit);
    QFETCH(core::RenewalOutcome::Result, expected);
    // The overdue fields stay at the defaults of RenewalFacts, so this table tests only loan,
    // reservation and limit. A default that refused would turn the rows expecting Renewed into
    // failures.
    core::RenewalFacts f;
    f.onLoan = onLoan;
    f.borrower = QStringLiteral("000123");
    f.reservers = reservers;
    f.renewals = renewals;
    f.limit = limit;
    QCOMPARE(core::judgeRenewal(f), expected);
}

// 延滞中の本の延長: a loan past its due date is renewed only where the
// library allows it; a due date of today is not past.
void tst_renewals::judgeOverdue_data() {
    // Positive numbers are days past the due date, 0 is due today and negative numbers are days
    // still to go. Only values above 0 make the library's setting matter.
    QTest::addColumn<int>("daysOverdue");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QStringList>("reservers");
    QTest::addColumn<core::RenewalOutcome::Result>("expected");
    using R = core::RenewalOutcome;
    const QStringList none;
    const QStringList other{QStringLiteral("004567")};
    QTest::newRow("due today, refused setting") << 0 << false << none << R::Renewed;
    QTest::newRow("due tomorrow, refused setting") << -1 << false << none << R::Renewed;
    QTest::newRow("a day late, allowed") << 1 << true << none << R::Renewed;
    QTest::newRow("a day late, refused") << 1 << false << none << R::OverdueRefused;
    // The loan is 9 days late where that is not allowed, and another user waits as well; the
    // reservation is the reason reported.
    QTest::newRow("reserved comes first") << 9 << false << other << R::Reserved;
}

void tst_renewals::judgeOverdue() {
    QFETCH(int, daysOverdue);
    QFETCH(bool, allowed);
    QFETCH(QStringList, reservers);
    QFETCH(core::RenewalOutcome::Result, expected);
    // The renewal count and the limit keep their defaults, which must leave room for one renewal,
    // or the rows expecting Renewed would come out as OverLimit.
    core::RenewalFacts f;
    f.onLoan = true;
    f.borrower = QStringLiteral("000123");
    f.reservers = reservers;
    f.daysOverdue = daysOverdue;
    f.overdueAllowed = allowed;
    QCOMPARE(core::judgeRenewal(f), expected);
}

void tst_renewals::limitFromStored_data() {
    // This column separates a value that was never stored from a stored 0: the first gives the
    // default of 1, the second switches renewal off. Stored values are held to 0 through 9, so 12
    // becomes 9 and -2 becomes 0.
    QTest::addColumn<bool>("stored");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("never set") << false << qint64(0) << 1;
    QTest::newRow("off") << true << qint64(0) << 0;
    QTest::newRow("four") << true << qint64(4) << 4;
    QTest::newRow("nine") << true << qint64(9) << 9;
    QTest::newRow("too many") << true << qint64(12) << 9;
    QTest::newRow("negative") << true << qint64(-2) << 0;
}

void tst_renewals::limitFromStored() {
    QFETCH(bool, stored);
    QFETCH(qint64, value);
    QFETCH(int, expected);
    // The value column is used only when stored is true; otherwise the function gets an empty
    // optional, and the 0 in the first row plays no part.
    QCOMPARE(core::renewalLimitFrom(stored ? std::optional<qint64>(value) : std::nullopt), expected);
}

// ---------------------------------------------------------------- the engine

void tst_renewals::schemaMakesTheRecordTable() {
    if (onServer()) QSKIP("the file's own schema step and query plan");
    TwoDesks d;
    QStringList columns;
    for (const store::Row& r : d.a.lib().query(QStringLiteral("SELECT name FROM pragma_table_info('enchou') ORDER BY cid")))
        columns << r.text(0);
    QCOMPARE(columns, (QStringList{QStringLiteral("AutoID"), QStringLiteral("enchoubi"), QStringLiteral("moto_yotei")}));
    // The schema pass runs at every start: the table and its rows stay.
    QCOMPARE(d.coreA.circulation.renew(TwoDesks::request(42)).result, core::RenewalOutcome::Renewed);
    // Book 42 has just been renewed, so enchou holds a row when the schema pass runs again. A pass
    // that rebuilt the table would lose it, and the count below would drop to 0.
    d.a.desk->makeTable.MakeTBL();
    QCOMPARE(d.renewalsOf(42), qint64(1));
    // The detail text of SQLite's plan names the index it would use. A scan of the whole table
    // would not mention enchou_AutoID, so this fails if the index is missing or no longer fits a
    // lookup by loan.
    const QString plan = d.a.lib()
                             .query(QStringLiteral("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM enchou WHERE AutoID=1"))
                             .first()
                             .text(QStringLiteral("detail"));
    QVERIFY2(plan.contains(QStringLiteral("enchou_AutoID")), qPrintable(plan));
}

void tst_renewals::renewedOnce() {
    TwoDesks d;
    // The daily lists of the month: a renewal is neither a lending nor a
    // return.
    auto daily = [&](core::DailyKind kind) {
        // The range covers both the lending day, 2025-06-03, and the renewal day, 2025-06-10, so a
        // renewal wrongly counted as either kind would change one of the lists compared at the
        // end.
        const core::DailyList l = d.coreA.library->dailyLists().read(kind, QDate(2025, 6, 1), QDate(2025, 6, 30));
        QStringList out{l.people};
        for (const core::Row& r : l.rows) out << r.text(QStringLiteral("Book_ID"));
        return out;
    };
    const QStringList lendingList = daily(core::DailyKind::Lending);
    const QStringList returnList = daily(core::DailyKind::Returns);
    // One entry comes from people and two are the books 42 and 43. The check makes sure that the
    // later comparison is not between two empty lists.
    QCOMPARE(lendingList.size(), 3);

    const core::RenewalOutcome out = d.coreA.circulation.renew(TwoDesks::request(43));
    QCOMPARE(out.result, core::RenewalOutcome::Renewed);
    // QVERIFY leaves the test function when it fails, so the lines below never reach into a
    // missing loan.
    QVERIFY(out.loan);
    QCOMPARE(out.loan->nameId, QStringLiteral("000123"));
    QCOMPARE(out.loan->lendingDate, QDate(2025, 6, 3));
    QCOMPARE(out.loan->dueDate, QDate(2025, 6, 24));
    QCOMPARE(out.loan->renewals, 1);
    QCOMPARE(out.previousDueDate, QDate(2025, 6, 17));

    // One ledger row, still open, its lending date kept, the new due date.
    const store::Rows rows = d.coreA.query(QStringLiteral("SELECT * FROM kashibo WHERE BOOK_ID=43"));
    // The size is checked before first() is used, since first() on an empty list is not allowed.
    // It also shows that renewing changed the open row instead of adding one.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text("kashiFlg"), QStringLiteral("1"));
    QCOMPARE(rows.first().text("kashidashibi"), QStringLiteral("2025-06-03"));
    QCOMPARE(rows.first().text("henkyakuyotei"), QStringLiteral("2025-06-24"));
    QCOMPARE(rows.first().text("henkyakubi"), QString());
    // The record of the renewal.
    const store::Rows record = d.coreA.query(QStringLiteral("SELECT * FROM enchou"));
    QCOMPARE(record.size(), 1);
    // AutoID ties the record to its ledger row. The record holds the day of the renewal and the
    // due date it replaced; the new due date stands only in kashibo.
    QCOMPARE(record.first().integer("AutoID"), rows.first().integer("AutoID"));
    QCOMPARE(record.first().text("enchoubi"), QStringLiteral("2025-06-10"));
    QCOMPARE(record.first().text("moto_yotei"), QStringLiteral("2025-06-17"));
    // The book stays lent, the borrower's count unchanged, the other loan
    // untouched.
    QCOMPARE(d.number(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=43")), qint64(1));
    QCOMPARE(d.held("000123"), qint64(2));
    QCOMPARE(d.text(QStringLiteral("SELECT henkyakuyotei FROM kashibo WHERE BOOK_ID=42")), QStringLiteral("2025-06-17"));
    QCOMPARE(daily(core::DailyKind::Lending), lendingList);
    QCOMPARE(daily(core::DailyKind::Returns), returnList);

    // A second renewal with the default limit of 1: refused, nothing written.
    const QString before = d.snapshot();
    // Asking at the other desk shows that the count comes from the shared library and not from
    // what desk A remembers. The refusal still returns the loan as it stands, with its renewed
    // date and count.
    const core::RenewalOutcome again = d.coreB.circulation.renew(TwoDesks::request(43));
    QCOMPARE(again.result, core::RenewalOutcome::OverLimit);
    QVERIFY(again.loan);
    QCOMPARE(again.loan->dueDate, QDate(2025, 6, 24));
    QCOMPARE(again.loan->renewals, 1);
    QCOMPARE(d.snapshot(), before);
}

void tst_renewals::secondRenewalWithinTheLimit() {
    TwoDesks d;
    d.renewalsA().setLimit(2);
    QCOMPARE(d.coreA.circulation.renew(TwoDesks::request(43)).result, core::RenewalOutcome::Renewed);
    // A week later: counted from that day; the record keeps each due date
    // replaced.
    core::RenewalRequest later = TwoDesks::request(43);
    // The day is now 2025-06-17 and the loan is due 2025-06-24, so it is not overdue. The new due
    // date is 2025-06-17 plus 14 days, 2025-07-01.
    later.today = Today.addDays(7);
    const core::RenewalOutcome second = d.coreB.circulation.renew(later);
    QCOMPARE(second.result, core::RenewalOutcome::Renewed);
    QCOMPARE(second.loan->dueDate, QDate(2025, 7, 1));
    QCOMPARE(second.loan->renewals, 2);
    QStringList replaced;
    for (const store::Row& r : d.coreA.query(QStringLiteral("SELECT enchoubi, moto_yotei FROM enchou ORDER BY enchoubi, moto_yotei")))
        replaced << r.text(0) + QLatin1Char('>') + r.text(1);
    // The records form a chain: the second one replaces 2025-06-24, the date the first renewal
    // set. ISO dates sort as text in calendar order, so the query returns them oldest first.
    QCOMPARE(replaced, (QStringList{QStringLiteral("2025-06-10>2025-06-17"), QStringLiteral("2025-06-17>2025-06-24")}));
    QCOMPARE(d.coreA.circulation.renew(later).result, core::RenewalOutcome::OverLimit);
    QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=43")), qint64(1));
}

void tst_renewals::reservations_data() {
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<QString>("reservations");  // rows of yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID)
    QTest::addColumn<core::RenewalOutcome::Result>("expected");
    using R = core::RenewalOutcome;
    QTest::newRow("nobody waits") << 13 << QString() << R::Renewed;
    QTest::newRow("the copy, by another") << 13 << "(43, 1, '004567', '')" << R::Reserved;
    QTest::newRow("the title through another copy") << 13 << "(45, 1, '004567', '9784834000825')" << R::Reserved;
    // Without an ISBN key a reservation counts for its own copy only. Copy 45 has the same title
    // as 43, but nothing in the row says so, and 43 can be renewed.
    QTest::newRow("another copy without its key") << 13 << "(45, 1, '004567', '')" << R::Renewed;
    QTest::newRow("another title") << 13 << "(42, 1, '004567', '9784033280103')" << R::Renewed;
    QTest::newRow("the copy, by the borrower himself") << 13 << "(43, 1, '000123', '9784834000825')" << R::Renewed;
    QTest::newRow("the borrower and another")
        << 13 << "(43, 1, '000123', '9784834000825'), (45, 1, '004567', '9784834000825')" << R::Reserved;
    // With keys of 12 characters 9784834000825 is cut to 978483400082 and matches the reservation.
    // With keys of 13, as in the next row, the full number is compared and the shorter key does
    // not match.
    QTest::newRow("a 12-character key, keys of 12") << 12 << "(45, 1, '004567', '978483400082')" << R::Reserved;
    QTest::newRow("a 12-character key, keys of 13") << 13 << "(45, 1, '004567', '978483400082')" << R::Renewed;
}

void tst_renewals::reservations() {
    QFETCH(int, keyLength);
    QFETCH(QString, reservations);
    QFETCH(core::RenewalOutcome::Result, expected);
    TwoDesks d(keyLength);
    if (!reservations.isEmpty()) {
        d.coreA.execute(QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID) VALUES ") +
                        reservations);
        d.coreA.execute(QStringLiteral("UPDATE yoyaku SET yoyakuDTime='2025-06-01 10:00:00'"));
    }
    // The snapshot is taken after the reservations are in place, so a difference later can only
    // come from the renewal.
    const QString before = d.snapshot();
    const core::RenewalOutcome out = d.coreA.circulation.renew(TwoDesks::request(43));
    QCOMPARE(out.result, expected);
    if (expected == core::RenewalOutcome::Renewed) {
        QCOMPARE(d.text(QStringLiteral("SELECT henkyakuyotei FROM kashibo WHERE BOOK_ID=43")), QStringLiteral("2025-06-24"));
        QCOMPARE(d.renewalsOf(43), qint64(1));
        // The reservations stay as they were.
        QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), qint64(reservations.count(QLatin1Char('('))));
    } else {
        QVERIFY(out.loan);
        QCOMPARE(out.loan->nameId, QStringLiteral("000123"));
        QCOMPARE(d.snapshot(), before);
    }
}

void tst_renewals::notOnLoan() {
    TwoDesks d;
    const QString before = d.snapshot();
    // Three ways to have no open loan: 45 is on the shelf, 99 has no Book row, and -1 is no seeded
    // number either. All give the same result, and no loan comes back.
    for (qint64 book : {qint64(45), qint64(99), qint64(-1)}) {
        const core::RenewalOutcome out = d.coreA.circulation.renew(TwoDesks::request(book));
        QCOMPARE(out.result, core::RenewalOutcome::NotOnLoan);
        QVERIFY(!out.loan);
    }
    QCOMPARE(d.snapshot(), before);
}

void tst_renewals::limitIsTheLibrarys() {
    TwoDesks d;
    // Never set: 1. Set on one desk, read on the other, in a row of its own.
    QCOMPARE(d.renewalsB().limit(), 1);
    // Row 2 of Reg is read before and after the limit is stored in row 20, to show that saving one
    // setting leaves the other alone.
    const QString embargoRow = d.text(QStringLiteral("SELECT N1 FROM Reg WHERE ID=2"));
    d.renewalsA().setLimit(0);
    QCOMPARE(d.renewalsB().limit(), 0);
    QCOMPARE(d.number(QStringLiteral("SELECT N1 FROM Reg WHERE ID=20")), qint64(0));
    QCOMPARE(d.text(QStringLiteral("SELECT N1 FROM Reg WHERE ID=2")), embargoRow);
    // Off: nothing is renewed, nothing written.
    const QString before = d.snapshot();
    QCOMPARE(d.coreB.circulation.renew(TwoDesks::request(43)).result, core::RenewalOutcome::OverLimit);
    QCOMPARE(d.snapshot(), before);
    // A number above the range reaches the other desk as 9, whatever was passed in.
    d.renewalsA().setLimit(15);
    QCOMPARE(d.renewalsB().limit(), 9);
    // The row still exists but its value is NULL. That has to read as never set, giving 1, and not
    // as 0, which would switch renewal off.
    d.coreA.execute(QStringLiteral("UPDATE Reg SET N1=NULL WHERE ID=20"));
    QCOMPARE(d.renewalsB().limit(), 1);
}

void tst_renewals::overdueRenewalIsTheLibrarys() {
    TwoDesks d;
    // Never set: 許可する. The renewal says how late the book was.
    QVERIFY(d.coreB.library->options().overdueRenewal());
    // The new due date is three days before Today, hence the 3 expected below. Both loans are
    // moved because 43 serves the allowed case and 42 the refused one.
    d.coreA.execute(QStringLiteral("UPDATE kashibo SET henkyakuyotei='2025-06-07' WHERE BOOK_ID IN (42, 43)"));
    core::RenewalRequest r = TwoDesks::request(43);
    // The caller reads the library's option and passes it in the request; the engine judges by
    // what the request says.
    r.overdueAllowed = d.coreA.library->options().overdueRenewal();
    core::RenewalOutcome done = d.coreA.circulation.renew(r);
    QCOMPARE(done.result, core::RenewalOutcome::Renewed);
    QCOMPARE(done.daysOverdue, 3);
    QCOMPARE(done.previousDueDate, QDate(2025, 6, 7));
    // The new date is counted from today, 2025-06-10, so the three late days are not taken off the
    // period.
    QCOMPARE(done.loan->dueDate, QDate(2025, 6, 24));

    // 許可しない on one desk is the other desk's too, in a row of its own.
    const QString limitRow = d.text(QStringLiteral("SELECT N1 FROM Reg WHERE ID=20"));
    d.coreA.library->options().storeOverdueRenewal(false);
    QVERIFY(!d.coreB.library->options().overdueRenewal());
    QCOMPARE(d.number(QStringLiteral("SELECT N1 FROM Reg WHERE ID=21")), qint64(0));
    QCOMPARE(d.text(QStringLiteral("SELECT N1 FROM Reg WHERE ID=20")), limitRow);
    const QString before = d.snapshot();
    // Book 42 is used here because 43 has already had the one renewal the default limit allows. A
    // refusal of 42 can only come from the overdue setting.
    r = TwoDesks::request(42);
    r.overdueAllowed = d.coreB.library->options().overdueRenewal();
    done = d.coreB.circulation.renew(r);
    QCOMPARE(done.result, core::RenewalOutcome::OverdueRefused);
    QCOMPARE(done.daysOverdue, 3);
    QCOMPARE(done.loan->dueDate, QDate(2025, 6, 7));
    QCOMPARE(d.snapshot(), before);
    d.coreA.library->options().storeOverdueRenewal(true);
    QVERIFY(d.coreB.library->options().overdueRenewal());
}

void tst_renewals::fixedDueDate() {
    TwoDesks d;
    const core::RenewalOutcome out = d.coreA.circulation.renew(TwoDesks::request(43, QDate(2025, 7, 18)));
    QCOMPARE(out.result, core::RenewalOutcome::Renewed);
    QCOMPARE(d.text(QStringLiteral("SELECT henkyakuyotei FROM kashibo WHERE BOOK_ID=43")), QStringLiteral("2025-07-18"));
}

void tst_renewals::busyLibraryWritesNothing() {
    TwoDesks d;
    // Both desks run on this one thread, so the lock cannot be released while desk A waits for it.
    // A short timeout of 50 ms lets A give up quickly instead of holding up the test.
    d.coreA.setBusyTimeout(50);
    const QString before = d.snapshot();
    {
        // The session has to stay in a named variable: it holds the lock until the closing brace
        // destroys it, and only then can the last renewal of this test go through.
        const std::unique_ptr<core::WriteSession> other = d.coreB.library->beginWrite();
        // The other desk is in the middle of its write: its first read
        // took the write lock.
        d.coreB.library->borrowers().byNameId(QStringLiteral("000123"));
        const core::RenewalOutcome out = d.coreA.circulation.renew(TwoDesks::request(43));
        QCOMPARE(out.result, core::RenewalOutcome::Failed);
        // The loan as found is still there for the desk to show.
        QVERIFY(out.loan);
        QCOMPARE(out.loan->dueDate, QDate(2025, 6, 17));
    }
    // A failed renewal must not leave a transaction open on desk A, or the reads and the retry
    // that follow would run inside it.
    QVERIFY(!d.coreA.inTransaction());
    QCOMPARE(d.snapshot(), before);
    // Once the other desk is done, the same renewal goes through.
    QCOMPARE(d.coreA.circulation.renew(TwoDesks::request(43)).result, core::RenewalOutcome::Renewed);
}

void tst_renewals::returnWinsTheRace() {
    // Desk A has found the open loan; desk B takes the book back before A
    // writes. A renews nothing, and the return stands as B wrote it.
    TwoDesks d;
    core::Circulation& deskB = d.coreB.circulation;
    core::TakeBack returned;
    core::RenewalRequest r = TwoDesks::request(43);
    // The hook runs after desk A has read the loan and before it writes. Both desks act on one
    // thread, so the order is fixed and the test needs no timing.
    r.beforeWrite = [&] { returned = deskB.takeBack(43, false); };
    const core::RenewalOutcome out = d.coreA.circulation.renew(r);
    QCOMPARE(returned.result, core::TakeBack::Done);
    // This result differs from NotOnLoan: the loan was there at the first read and gone when A
    // came to write, so A has no loan to return.
    QCOMPARE(out.result, core::RenewalOutcome::NoLongerOnLoan);
    QVERIFY(!out.loan);
    QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=43")), qint64(1));
    // A closed row has no kashiFlg value; comparing with QString() accepts both NULL and an empty
    // text.
    QCOMPARE(d.text(QStringLiteral("SELECT kashiFlg FROM kashibo WHERE BOOK_ID=43")), QString());
    QCOMPARE(d.text(QStringLiteral("SELECT henkyakuyotei FROM kashibo WHERE BOOK_ID=43")), QStringLiteral("2025-06-17"));
    QCOMPARE(d.renewalsOf(43), qint64(0));
    QCOMPARE(d.held("000123"), qint64(1));
}

void tst_renewals::renewalWinsTheRace() {
    // Desk A has found the loan to take back; desk B renews it first. The
    // return closes the renewed row; the record of the renewal stays.
    TwoDesks d;
    core::Circulation& deskA = d.coreA.circulation;
    core::RenewalOutcome renewed;
    // The third argument of takeBack runs between its first read and its write, as beforeWrite
    // does for a renewal.
    const core::TakeBack returned =
        deskA.takeBack(43, false, [&] { renewed = d.coreB.circulation.renew(TwoDesks::request(43)); });
    QCOMPARE(renewed.result, core::RenewalOutcome::Renewed);
    QCOMPARE(returned.result, core::TakeBack::Done);
    // The first read saw 2025-06-17. Getting 2025-06-24 shows that the return reads the loan again
    // before closing it and reports what the other desk left.
    QCOMPARE(returned.loan.dueText, QStringLiteral("2025-06-24"));
    QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=43")), qint64(1));
    QCOMPARE(d.text(QStringLiteral("SELECT kashiFlg FROM kashibo WHERE BOOK_ID=43")), QString());
    QCOMPARE(d.renewalsOf(43), qint64(1));
    QCOMPARE(d.held("000123"), qint64(1));
    QCOMPARE(d.number(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=43")), qint64(0));
}

void tst_renewals::renewalAndReturnAtTheSameTime() {
    // Two desks on two threads, one renewing and one taking back the same
    // book at the same moment, many times over: whichever goes first, the
    // ledger ends in one of the two consistent states.
    TwoDesks d;
    // During the race each desk is used by one thread only: A renews and B takes back. The main
    // thread touches A's connection only before the threads start and after they are joined.
    core::Circulation& deskB = d.coreB.circulation;
    int renewedFirst = 0, returnedFirst = 0;
    for (int round = 0; round < 20; ++round) {
        // Each round reopens the same ledger row and restores the flag and the count to 2. The
        // renewal records must go too: with the default limit of 1, one left from the round before
        // would make this renewal OverLimit.
        d.coreA.execute(QStringLiteral(
            "UPDATE kashibo SET kashiFlg='1', henkyakubi=NULL, henkyakuyotei='2025-06-17' WHERE BOOK_ID=43;"
            "UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=43; UPDATE Name SET mihenkyakuSU=2 WHERE NAME_ID='000123';"
            "DELETE FROM enchou;"));
        std::atomic<int> ready{0};
        core::RenewalOutcome renewed;
        core::TakeBack returned;
        // A small barrier: each thread adds itself and then spins until both have arrived, so
        // neither gets a head start from being created first. The counter belongs to the round and
        // starts at 0 each time.
        auto together = [&ready] {
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
        };
        std::thread renewing([&] {
            together();
            renewed = d.coreA.circulation.renew(TwoDesks::request(43));
        });
        std::thread returning([&] {
            together();
            returned = deskB.takeBack(43, false);
        });
        // Both joins come before any check. They make the results written by the threads readable
        // here, and a failing QCOMPARE returns from the function, which would end the program if a
        // thread were still joinable.
        renewing.join();
        returning.join();

        // The return always goes through (the busy timeout outlasts the
        // renewal); the count is lowered once; the row is closed.
        QCOMPARE(returned.result, core::TakeBack::Done);
        QCOMPARE(d.held("000123"), qint64(1));
        QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=43 AND kashiFlg='1'")), qint64(0));
        QCOMPARE(d.number(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=43")), qint64(0));
        const QString due = d.text(QStringLiteral("SELECT henkyakuyotei FROM kashibo WHERE BOOK_ID=43"));
        if (renewed.result == core::RenewalOutcome::Renewed) {
            ++renewedFirst;
            QCOMPARE(due, QStringLiteral("2025-06-24"));
            QCOMPARE(d.renewalsOf(43), qint64(1));
        } else {
            ++returnedFirst;
            // Which of the two appears depends on where the return fell: before the renewal's
            // first read it is NotOnLoan, between that read and the write it is NoLongerOnLoan.
            // Any other result fails and prints its number.
            QVERIFY2(renewed.result == core::RenewalOutcome::NotOnLoan ||
                         renewed.result == core::RenewalOutcome::NoLongerOnLoan,
                     qPrintable(QString::number(renewed.result)));
            QCOMPARE(due, QStringLiteral("2025-06-17"));
            QCOMPARE(d.renewalsOf(43), qint64(0));
        }
    }
    // The split is only reported. It depends on thread scheduling, so a run in which one side wins
    // all 20 rounds is still a pass.
    qInfo("renewal first %d times, return first %d times", renewedFirst, returnedFirst);
}

// This main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_renewals)
#include "tst_renewals.moc"
