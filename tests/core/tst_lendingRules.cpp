// The library's lending rules on each engine (support/Engines.h): the
// tables of the schema step, the defaults of a library that stored none,
// the settings, ranges and groups written by one desk and read by another,
// a pupil who changes class and so changes rule, and a renewal under the
// rule of the borrower's group with its due date on an open day.
#include <QtTest>

#include "core/Circulation.h"
#include "core/LendingRules.h"
#include "core/Library.h"
#include "core/Renewal.h"
#include "engines/shared/LendingRulesSql.h"
#include "engines/shared/Schema.h"
#include "engines/sqlite/SqliteDb.h"
#include "support/Engines.h"

namespace {

QDate d(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// Two desks over one library. 山田 (000123) of 3年1組 (31) holds book 42,
// lent 2026-12-14 and due 2026-12-21; 佐藤 (004567) has no class.
struct TwoDesks {
    TestDesk a;
    TestDesk b;
    CoreDesk coreA{a};
    CoreDesk coreB{b};

    TwoDesks() {
        a.openLibrary(4);
        b.desk->settings = a.desk->settings;
        b.desk->settings.workFolder = b.workFolder();
        b.lib().setDatabase(a.desk->dm.libraryFile());
        a.lib().execute(QStringLiteral(
            "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (31, '3年1組'), (32, '3年2組'), (61, '6年1組');"
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) VALUES "
            "('000123', '01234', '山田太郎', 1, 31), ('004567', '12345', '佐藤花子', 0, NULL);"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF) VALUES (42, 'はらぺこあおむし', '9784033280103', 1);"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) VALUES "
            "(42, '000123', '01234', '2026-12-21', '2026-12-14', '1', '9784033280103')"));
        coreA.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo"));
        coreB.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo"));
    }

    core::LendingRules& rulesA() { return coreA.library->lendingRules(); }
    core::LendingRules& rulesB() { return coreB.library->lendingRules(); }
};

QVector<core::LoanGroup> twoGroups() {
    return {core::LoanGroup{0, QStringLiteral("3年"), 7, 2, 2, {31, 32}},
            core::LoanGroup{0, QStringLiteral("6年"), 14, 3, 0, {61}}};
}

QString describe(const core::LoanGroup& g) {
    QStringList classes;
    for (qint64 c : g.classes) classes << QString::number(c);
    return QStringLiteral("%1 %2日 %3冊 %4回 [%5]")
        .arg(g.name)
        .arg(g.loanPeriod)
        .arg(g.loanLimit)
        .arg(g.renewals)
        .arg(classes.join(QLatin1Char(',')));
}

QStringList describe(const QVector<core::LoanGroup>& groups) {
    QStringList out;
    for (const core::LoanGroup& g : groups) out << describe(g);
    return out;
}

}  // namespace

class tst_lendingRules : public QObject {
    Q_OBJECT
private slots:
    void stepMakesTheTables();
    void defaultsOfALibraryWithNone();
    void settingsSharedByTheDesks_data();
    void settingsSharedByTheDesks();
    void rangesAddedAndRemoved();
    void groupsReplacedWhole();
    void pupilWhoChangesGroup();
    void renewalUnderTheGroupsRule();
    void movedWithTheLibrary();
};

void tst_lendingRules::stepMakesTheTables() {
    TwoDesks t;
    QVERIFY(engines::schema::storedVersion(t.coreA.db()) >= 10);
    for (const char* table : {"KashiSettei", "Kyukanbi", "KashiGroup", "KashiGroupSyozoku"})
        QVERIFY2(t.coreA.db().hasTable(QString::fromLatin1(table)), table);
}

void tst_lendingRules::defaultsOfALibraryWithNone() {
    TwoDesks t;
    const core::LendingRulesData r = t.rulesA().read();
    QCOMPARE(r.calendar.closedWeekdays(), (QVector<int>{6, 7}));
    QVERIFY(r.calendar.holidaysClosed());
    QVERIFY(r.calendar.ranges().isEmpty());
    QVERIFY(r.groups.isEmpty());
    QCOMPARE(r.counting, core::OverdueCounting::CalendarDays);
    QCOMPARE(r.overdueBorrowers, core::OverdueBorrowers::Lend);

    // A library whose schema step never ran (a damaged file opened
    // read-only) reads the same defaults instead of failing the opening.
    for (const char* table : {"KashiGroupSyozoku", "KashiGroup", "Kyukanbi", "KashiSettei"})
        t.coreA.execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    const core::LendingRulesData none = t.rulesB().read();
    QCOMPARE(none.calendar.closedWeekdays(), (QVector<int>{6, 7}));
    QVERIFY(none.groups.isEmpty());
}

void tst_lendingRules::settingsSharedByTheDesks_data() {
    QTest::addColumn<QVector<int>>("weekdays");
    QTest::addColumn<bool>("holidays");
    QTest::addColumn<int>("counting");
    QTest::addColumn<int>("overdue");
    QTest::newRow("警告する, open days") << QVector<int>{3, 7} << false << 1 << 1;
    QTest::newRow("貸さない") << QVector<int>{6, 7} << true << 0 << 2;
    QTest::newRow("貸す, no weekly day") << QVector<int>{} << true << 1 << 0;
}

void tst_lendingRules::settingsSharedByTheDesks() {
    QFETCH(QVector<int>, weekdays);
    QFETCH(bool, holidays);
    QFETCH(int, counting);
    QFETCH(int, overdue);
    TwoDesks t;
    core::LendingRulesData r;
    r.calendar.setClosedWeekdays(weekdays);
    r.calendar.setHolidaysClosed(holidays);
    r.counting = core::OverdueCounting(counting);
    r.overdueBorrowers = core::OverdueBorrowers(overdue);
    t.rulesA().storeSettings(r);
    // Twice: the rows are made once and then changed.
    t.rulesA().storeSettings(r);
    QCOMPARE(t.coreA.scalar(QStringLiteral("SELECT COUNT(*) FROM KashiSettei")).toInt(), 4);

    const core::LendingRulesData back = t.rulesB().read();
    QCOMPARE(back.calendar.closedWeekdays(), weekdays);
    QCOMPARE(back.calendar.holidaysClosed(), holidays);
    QCOMPARE(int(back.counting), counting);
    QCOMPARE(int(back.overdueBorrowers), overdue);
}

void tst_lendingRules::rangesAddedAndRemoved() {
    TwoDesks t;
    core::CalendarRange winter{0, d("2026-12-24"), d("2027-01-07"), false, QStringLiteral("冬休み")};
    core::CalendarRange openDay{0, d("2026-06-13"), d("2026-06-13"), true, QStringLiteral("学校公開日")};
    const qint64 w = t.rulesA().addRange(winter);
    const qint64 o = t.rulesA().addRange(openDay);
    QVERIFY(w > 0);
    QVERIFY(o > w);

    core::LendingRulesData back = t.rulesB().read();
    QCOMPARE(back.calendar.ranges().size(), 2);
    // In the order of their first day.
    const core::CalendarRange& first = back.calendar.ranges().at(0);
    QCOMPARE(first.id, o);
    QCOMPARE(first.from, d("2026-06-13"));
    QVERIFY(first.open);
    QCOMPARE(first.memo, QStringLiteral("学校公開日"));
    const core::CalendarRange& second = back.calendar.ranges().at(1);
    QCOMPARE(second.from, d("2026-12-24"));
    QCOMPARE(second.to, d("2027-01-07"));
    QVERIFY(!second.open);
    QVERIFY(back.calendar.isClosed(d("2026-12-28")));
    QVERIFY(!back.calendar.isClosed(d("2026-06-13")));

    t.rulesB().removeRange(w);
    back = t.rulesA().read();
    QCOMPARE(back.calendar.ranges().size(), 1);
    QVERIFY(!back.calendar.isClosed(d("2026-12-28")));
}

void tst_lendingRules::groupsReplacedWhole() {
    TwoDesks t;
    t.rulesA().storeGroups(twoGroups());
    QCOMPARE(describe(t.rulesB().read().groups), (QStringList{"3年 7日 2冊 2回 [31,32]", "6年 14日 3冊 0回 [61]"}));

    // Stored again: the old groups go, and a class named by two groups
    // stays with the first.
    QVector<core::LoanGroup> next{core::LoanGroup{0, QStringLiteral("教職員"), 30, 10, 3, {90, 61}},
                                  core::LoanGroup{0, QStringLiteral("6年"), 10, 4, 1, {61, 62}}};
    t.rulesB().storeGroups(next);
    QCOMPARE(describe(t.rulesA().read().groups), (QStringList{"教職員 30日 10冊 3回 [61,90]", "6年 10日 4冊 1回 [62]"}));
    QCOMPARE(t.coreA.scalar(QStringLiteral("SELECT COUNT(*) FROM KashiGroup")).toInt(), 2);

    t.rulesA().storeGroups({});
    QVERIFY(t.rulesB().read().groups.isEmpty());
    QCOMPARE(t.coreA.scalar(QStringLiteral("SELECT COUNT(*) FROM KashiGroupSyozoku")).toInt(), 0);
}

// The rule follows the pupil's class as it is now: a pupil moved from
// 3年1組 to 6年1組 lends under 6年's rule at the next lookup.
void tst_lendingRules::pupilWhoChangesGroup() {
    TwoDesks t;
    t.rulesA().storeGroups(twoGroups());
    const core::DeskRules rules(t.rulesA().read(), core::LoanRules{14, 5}, 1);

    core::BorrowerLookup found = t.coreA.circulation.findBorrower(QStringLiteral("000123"));
    QCOMPARE(found.result, core::BorrowerLookup::Found);
    QCOMPARE(found.borrower.classCode, std::optional<qint64>(31));
    QCOMPARE(core::ruleText(rules.ruleFor(found.borrower.classCode)), QStringLiteral("3年: 2冊・7日"));

    t.coreA.execute(QStringLiteral("UPDATE Name SET syozoku_ID=61 WHERE NAME_ID='000123'"));
    found = t.coreA.circulation.findBorrower(QStringLiteral("000123"));
    QCOMPARE(core::ruleText(rules.ruleFor(found.borrower.classCode)), QStringLiteral("6年: 3冊・14日"));

    found = t.coreA.circulation.findBorrower(QStringLiteral("004567"));
    QCOMPARE(found.borrower.classCode, std::nullopt);
    QCOMPARE(core::ruleText(rules.ruleFor(found.borrower.classCode)), QStringLiteral("標準: 5冊・14日"));
}

// 3年 renews twice for 7 days (the library's own limit is once); the new
// due date moves off the weekend and New Year's Day.
void tst_lendingRules::renewalUnderTheGroupsRule() {
    TwoDesks t;
    t.coreA.library->renewals().setLimit(1);
    t.rulesA().storeGroups(twoGroups());
    const core::DeskRules rules(t.rulesA().read(), core::LoanRules{14, 5}, 1);

    core::RenewalRequest request;
    request.bookId = 42;
    request.loanPeriod = 14;
    request.calendar = &rules.calendar();
    QStringList asked;
    request.termsFor = [&](const std::optional<core::Borrower>& who) -> std::optional<core::RenewalTerms> {
        asked << (who ? who->nameId : QString());
        const core::LoanRule rule = rules.ruleFor(who ? who->classCode : std::nullopt);
        return core::RenewalTerms{rule.loanPeriod, rule.renewals};
    };

    request.today = d("2026-12-11");  // a Friday: 7 days is Friday 18th, open
    core::RenewalOutcome out = t.coreA.circulation.renew(request);
    QCOMPARE(out.result, core::RenewalOutcome::Renewed);
    QCOMPARE(out.loan->dueDate, d("2026-12-21"));  // the old due date is later: never shortened
    request.today = d("2026-12-25");  // 7 days is New Year's Day
    out = t.coreA.circulation.renew(request);
    QCOMPARE(out.result, core::RenewalOutcome::Renewed);
    QCOMPARE(out.loan->dueDate, d("2027-01-04"));
    QCOMPARE(t.coreA.scalar(QStringLiteral("SELECT henkyakuyotei FROM kashibo WHERE BOOK_ID=42")).toDate(), d("2027-01-04"));
    out = t.coreA.circulation.renew(request);
    QCOMPARE(out.result, core::RenewalOutcome::OverLimit);
    QCOMPARE(asked, (QStringList{"000123", "000123", "000123"}));
}

// Rules written in the library file before it is moved to the server
// (on the server run: copied as `kivo-library move` copies them), and new
// rows numbered after the copied ones.
void tst_lendingRules::movedWithTheLibrary() {
    TestDesk a;
    a.openLibrary(4);
    qint64 before = 0;
    {
        engines::sqlite::SqliteDb file(a.lib());
        engines::LendingRulesSql inFile(file);
        core::LendingRulesData r;
        r.calendar.setClosedWeekdays({7});
        r.overdueBorrowers = core::OverdueBorrowers::Refuse;
        inFile.storeSettings(r);
        inFile.addRange({0, d("2026-07-21"), d("2026-08-31"), false, QStringLiteral("夏休み")});
        before = inFile.addRange({0, d("2026-12-24"), d("2027-01-07"), false, QStringLiteral("冬休み")});
        inFile.storeGroups(twoGroups());
    }
    CoreDesk core(a);
    core::LendingRules& rules = core.library->lendingRules();
    const core::LendingRulesData r = rules.read();
    QCOMPARE(r.calendar.closedWeekdays(), QVector<int>{7});
    QCOMPARE(r.overdueBorrowers, core::OverdueBorrowers::Refuse);
    QCOMPARE(r.calendar.ranges().size(), 2);
    QCOMPARE(r.calendar.ranges().at(1).memo, QStringLiteral("冬休み"));
    QVERIFY(r.calendar.isClosed(d("2026-08-03")));
    QCOMPARE(describe(r.groups), (QStringList{"3年 7日 2冊 2回 [31,32]", "6年 14日 3冊 0回 [61]"}));
    QVERIFY(rules.addRange({0, d("2027-03-25"), d("2027-04-06"), false, QStringLiteral("春休み")}) > before);
    rules.storeGroups(twoGroups());
    QCOMPARE(rules.read().groups.size(), 2);
}

QTEST_GUILESS_MAIN(tst_lendingRules)
#include "tst_lendingRules.moc"
