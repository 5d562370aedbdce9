// The library's calendar and rules at the counter, through the real
// circulation window: the due date shown and lent lands on an open day
// across New Year, Golden Week and a long break; a due date set by hand on
// a closed day is kept with "返却日が休館日です。"; each group lends under its
// own rule, shown on the lending tab, and a pupil who changes class
// changes rule; each setting of 延滞中の利用者への貸出 with the reader's next
// scan read while its box is open.
#include <QApplication>
#include <QtTest>

#include "LendingFixture.h"
#include "core/LendingRules.h"
#include "core/Library.h"
#include "ui/Sounds.h"

Q_DECLARE_METATYPE(QVector<core::CalendarRange>)

namespace {

QDate d(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

const QString ClosedDueText = QStringLiteral("返却日が休館日です。");
const QString RefusedText = QStringLiteral("返却期限を過ぎた本があるので貸出できません。");
const QString OverLimitText = QStringLiteral("貸出数がオーバーしています。");
const QString Sato = QStringLiteral("004567");
const QString Yamada = QStringLiteral("000123");  // holds book 42, due 2025-06-09: overdue
const QString Suzuki = QStringLiteral("004568");

struct RulesFixture : LendingFixture {
    QList<ui::Sounds::Kind> heard;

    RulesFixture() {
        for (qint64 id : {2001, 2002, 2003, 2004}) book(id, QStringLiteral("本%1").arg(id));
        t.lib().execute(QStringLiteral(
            "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (31, '3年1組'), (61, '6年1組');"
            "UPDATE Name SET syozoku_ID=31 WHERE NAME_ID='004567'"));
        t.desk->sounds.heard = [this](ui::Sounds::Kind k) { heard << k; };
    }
    core::LendingRules& rules() { return t.desk->library->lendingRules(); }
    void groups() {
        rules().storeGroups({core::LoanGroup{0, QStringLiteral("3年"), 7, 2, 1, {31}},
                             core::LoanGroup{0, QStringLiteral("6年"), 10, 3, 1, {61}}});
    }
    void overdueSetting(core::OverdueBorrowers setting) {
        core::LendingRulesData r = rules().read();
        r.overdueBorrowers = setting;
        rules().storeSettings(r);
    }
    QString shownDue() { return w().DateEdit2->date().toString(Qt::ISODate); }
    QString ledgerDue(qint64 bookId) {
        return t.lib()
            .scalar(QStringLiteral("SELECT henkyakuyotei FROM kashibo WHERE BOOK_ID=:b"), {{QStringLiteral("b"), bookId}})
            .toString()
            .left(10);
    }
    QString ruleShown() { return child<QLabel>(lending(), "LabelRule")->text(); }
    QString limitShown() { return child<QLabel>(lending(), "Label59")->text(); }
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    void commit() { QTest::keyClick(child(lending(), "Edit4"), Qt::Key_F1); }
};

}  // namespace

class tst_closedDays : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("KIVO_NO_SOUND", "1"); }
    void dueDateOnAnOpenDay_data();
    void dueDateOnAnOpenDay();
    void dueDateSetByHand_data();
    void dueDateSetByHand();
    void rulesByGroup();
    void overdueBorrowers_data();
    void overdueBorrowers();
};

void tst_closedDays::dueDateOnAnOpenDay_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QVector<core::CalendarRange>>("ranges");
    QTest::addColumn<QString>("due");
    const QVector<core::CalendarRange> none;
    const QVector<core::CalendarRange> breaks{{0, d("2026-07-21"), d("2026-08-31"), false, QStringLiteral("夏休み")},
                                              {0, d("2026-12-24"), d("2027-01-07"), false, QStringLiteral("冬休み")}};
    QTest::newRow("an open day as it falls") << d("2025-06-10") << none << "2025-06-24";
    QTest::newRow("Friday 18 December: New Year's Day") << d("2026-12-18") << none << "2027-01-04";
    QTest::newRow("Friday 18 December, winter break") << d("2026-12-18") << breaks << "2027-01-08";
    QTest::newRow("Thursday 17 December: New Year's Eve in the break") << d("2026-12-17") << breaks << "2027-01-08";
    QTest::newRow("Golden Week") << d("2026-04-22") << none << "2026-05-07";
    QTest::newRow("the summer break") << d("2026-07-10") << breaks << "2026-09-01";
}

void tst_closedDays::dueDateOnAnOpenDay() {
    QFETCH(QDate, today);
    QFETCH(QVector<core::CalendarRange>, ranges);
    QFETCH(QString, due);
    RulesFixture f;
    for (const core::CalendarRange& r : ranges) f.rules().addRange(r);
    f.t.desk->clock.set(today);
    QVERIFY(f.openFor(QStringLiteral("004568")));  // 鈴木: no class, no overdue book
    QCOMPARE(f.shownDue(), due);
    f.scanBook(QStringLiteral("2001"));
    f.commit();
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.ledgerDue(2001), due);
}

// A due date set by hand, or fixed, is lent as set; one on a closed day
// is said so at once.
void tst_closedDays::dueDateSetByHand_data() {
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("a Sunday by hand") << false << d("2025-06-22") << QStringList{ClosedDueText};
    QTest::newRow("a Friday by hand") << false << d("2025-06-20") << QStringList{};
    QTest::newRow("a school open Saturday") << false << d("2025-06-28") << QStringList{};
    QTest::newRow("fixed on a Sunday") << true << d("2025-06-22") << QStringList{ClosedDueText};
}

void tst_closedDays::dueDateSetByHand() {
    QFETCH(bool, fixed);
    QFETCH(QDate, due);
    QFETCH(QStringList, messages);
    RulesFixture f;
    f.rules().addRange({0, d("2025-06-28"), d("2025-06-28"), true, QStringLiteral("学校公開日")});
    f.t.lib().execute(QStringLiteral("UPDATE Reg SET D2=:d WHERE ID=2"), {{QStringLiteral("d"), due}});
    QVERIFY(f.openFor(Suzuki));
    if (fixed) {
        f.w().Label6DblClick();  // 返却日 fixed: the stored fixed due date
    } else {
        f.w().DateEdit2->setDate(due);
        f.w().DateEdit2Entered();
    }
    QCOMPARE(f.messages(), messages);
    QCOMPARE(f.w().DateEdit2->date(), due);
    f.t.script.clear();
    f.scanBook(QStringLiteral("2001"));
    f.commit();
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.ledgerDue(2001), due.toString(Qt::ISODate));
}

// 3年 lends 2 books for 7 days, a pupil of no group under the desk's own
// 5 books and 14 days, and a pupil moved to 6年 lends under 6年's rule.
void tst_closedDays::rulesByGroup() {
    RulesFixture f;
    f.groups();
    QVERIFY(f.openFor(Sato));
    QCOMPARE(f.ruleShown(), QStringLiteral("3年: 2冊・7日"));
    QCOMPARE(f.limitShown(), QStringLiteral("貸 出 数　2 冊"));
    QCOMPARE(f.shownDue(), QStringLiteral("2025-06-17"));
    f.scanBook(QStringLiteral("2001"));
    f.scanBook(QStringLiteral("2002"));
    f.scanBook(QStringLiteral("2003"));
    QCOMPARE(f.messages(), QStringList{OverLimitText});
    QCOMPARE(f.workList(), (QList<qint64>{2001, 2002}));
    f.commit();
    QCOMPARE(f.ledgerDue(2001), QStringLiteral("2025-06-17"));
    QCOMPARE(f.ledgerDue(2002), QStringLiteral("2025-06-17"));
    // The next user: the desk's own values again.
    QCOMPARE(f.ruleShown(), QString());
    QCOMPARE(f.shownDue(), QStringLiteral("2025-06-24"));

    f.t.script.clear();
    f.scan(child(f.lending(), "Edit3"), Suzuki);
    QCOMPARE(f.ruleShown(), QStringLiteral("標準: 5冊・14日"));
    QCOMPARE(f.limitShown(), QStringLiteral("貸 出 数　5 冊"));
    QCOMPARE(f.shownDue(), QStringLiteral("2025-06-24"));
    child<QPushButton>(f.lending(), "Button2")->click();  // 取消

    // 佐藤 moves to 6年1組: 10 days, Friday 20 June, and a third book.
    f.t.lib().execute(QStringLiteral("UPDATE Name SET syozoku_ID=61 WHERE NAME_ID='004567'"));
    f.scan(child(f.lending(), "Edit3"), Sato);
    QCOMPARE(f.ruleShown(), QStringLiteral("6年: 3冊・10日"));
    QCOMPARE(f.shownDue(), QStringLiteral("2025-06-20"));
    f.scanBook(QStringLiteral("2003"));
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.workList(), (QList<qint64>{2003}));
}

// 山田 holds a book past its due date; the reader reads the next scan
// while the box is open.
void tst_closedDays::overdueBorrowers_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QList<int>>("answers");  // ui::Answer to give; none: the box's default
    QTest::addColumn<QString>("nextScan");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("shownAfter");   // the borrower shown at the end
    QTest::addColumn<QList<qint64>>("picked");
    QTest::addColumn<int>("refusalSounds");
    const QString question = QStringLiteral("返却期限を過ぎた本が 1 冊あります。\n貸出しますか？");
    using S = core::OverdueBorrowers;
    QTest::newRow("貸す") << int(S::Lend) << Yamada << QList<int>{} << QString() << QStringList{} << "山田太郎"
                        << QList<qint64>{} << 0;
    QTest::newRow("警告する, はい: the book read meanwhile waits")
        << int(S::Warn) << Yamada << QList<int>{int(ui::Answer::Yes)} << QStringLiteral("2001") << QStringList{question}
        << "山田太郎" << QList<qint64>{2001} << 0;
    QTest::newRow("警告する, いいえ by default: the next card waits")
        << int(S::Warn) << Yamada << QList<int>{} << Sato << QStringList{question} << "佐藤花子" << QList<qint64>{} << 0;
    QTest::newRow("貸さない: the book read meanwhile is refused")
        << int(S::Refuse) << Yamada << QList<int>{} << QStringLiteral("2001") << QStringList{RefusedText} << ""
        << QList<qint64>{} << 2;
    QTest::newRow("貸さない, nothing overdue") << int(S::Refuse) << Sato << QList<int>{} << QString() << QStringList{}
                                             << "佐藤花子" << QList<qint64>{} << 0;
}

void tst_closedDays::overdueBorrowers() {
    QFETCH(int, setting);
    QFETCH(QString, card);
    QFETCH(QList<int>, answers);
    QFETCH(QString, nextScan);
    QFETCH(QStringList, messages);
    QFETCH(QString, shownAfter);
    QFETCH(QList<qint64>, picked);
    QFETCH(int, refusalSounds);
    RulesFixture f;
    f.overdueSetting(core::OverdueBorrowers(setting));
    for (int a : answers) f.t.script.answers << ui::Answer(a);
    f.t.script.scansWhileOpen << nextScan;
    QVERIFY(f.open());
    f.scan(child(f.lending(), "Edit3"), card);
    f.settle();
    if (!nextScan.isEmpty() && f.t.script.messages.isEmpty()) {
        // No box opened: the reader's scan simply comes next.
        f.t.script.scansWhileOpen.clear();
        f.scan(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nextScan);
    }

    QCOMPARE(f.messages(), messages);
    if (!messages.isEmpty() && setting == int(core::OverdueBorrowers::Warn))
        QCOMPARE(f.t.script.messages.first().buttons, ui::Buttons::YesNoDefaultNo);
    QCOMPARE(child(f.lending(), "Edit6")->text(), shownAfter);
    QCOMPARE(f.workList(), picked);
    QCOMPARE(int(f.heard.count(ui::Sounds::Refused)), refusalSounds);
    if (card == Yamada && shownAfter.isEmpty()) {
        // Refused: the overdue books stay listed in red for the librarian.
        QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), 3);
        QVERIFY(child<QLabel>(f.lending(), "LabelOverdue")->isVisibleTo(&f.lending()));
        QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
    }
}

QTEST_MAIN(tst_closedDays)
#include "tst_closedDays.moc"
