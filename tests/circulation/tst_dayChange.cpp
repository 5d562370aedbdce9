// A circulation window left open over midnight: the lending and due dates
// follow the day before the next scan is handled, except the dates the
// librarian set by hand and a fixed due date; the date range dialog of the
// daily lists starts at the day it is shown.
#include <QDateEdit>
#include <QtTest>

#include "printing/U_SetRenge1.h"
#include "support/Find.h"
#include "LendingFixture.h"

namespace {

const QString Sato = QStringLiteral("004567");

struct DayFixture : LendingFixture {
    DayFixture() : LendingFixture(10, 0, 14) {
        book(5001, QStringLiteral("かいけつゾロリ"), QStringLiteral("9784591000011"));
        t.script.onWindowNamed[QStringLiteral("kakunin")] = [](QDialog* w) {
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
    }
    void setClock(const QDate& d, const QTime& time) { t.desk->clock.set(QDateTime(d, time)); }
    QString ledger(const char* column) {
        return t.lib()
            .scalar(QStringLiteral("SELECT %1 FROM kashibo WHERE BOOK_ID=5001").arg(QLatin1String(column)))
            .toString();
    }
};

}  // namespace

class tst_dayChange : public QObject {
    Q_OBJECT
private slots:
    void lendingAfterMidnight_data();
    void lendingAfterMidnight();
    void commitByTheButtonFollowsTheDay();
    void dateRangeStartsAtTheDayShown();
};

void tst_dayChange::lendingAfterMidnight_data() {
    QTest::addColumn<int>("daysLater");        // how long the window stayed open past midnight
    QTest::addColumn<QDate>("handLending");    // set by hand before midnight (invalid: not)
    QTest::addColumn<QDate>("handDue");        // set by hand before midnight (invalid: not)
    QTest::addColumn<bool>("fixedDue");        // the fixed due date in force
    QTest::addColumn<QString>("lendingDate");  // written to the ledger
    QTest::addColumn<QString>("dueDate");
    const QDate none;
    QTest::newRow("one second past midnight") << 1 << none << none << false << "2025-06-11" << "2025-06-25";
    // 28 June is a Saturday: the library is closed, the due date is Monday.
    QTest::newRow("four days open") << 4 << none << none << false << "2025-06-14" << "2025-06-30";
    QTest::newRow("lending date set by hand") << 1 << QDate(2025, 6, 8) << none << false << "2025-06-08"
                                              << "2025-06-25";
    QTest::newRow("due date set by hand") << 1 << none << QDate(2025, 7, 1) << false << "2025-06-11" << "2025-07-01";
    QTest::newRow("fixed due date stays") << 1 << none << none << true << "2025-06-11" << "2025-07-20";
}

void tst_dayChange::lendingAfterMidnight() {
    QFETCH(int, daysLater);
    QFETCH(QDate, handLending);
    QFETCH(QDate, handDue);
    QFETCH(bool, fixedDue);
    QFETCH(QString, lendingDate);
    QFETCH(QString, dueDate);
    DayFixture f;
    if (fixedDue) f.t.lib().execute(QStringLiteral("UPDATE Reg SET N2=1, D2='2025-07-20' WHERE ID=2"));
    f.setClock(QDate(2025, 6, 10), QTime(23, 59, 30));
    QVERIFY(f.open());
    QCOMPARE(f.w().DateEdit1->date(), QDate(2025, 6, 10));
    if (handLending.isValid()) f.w().DateEdit1->setDate(handLending);
    if (handDue.isValid()) f.w().DateEdit2->setDate(handDue);

    f.setClock(QDate(2025, 6, 10).addDays(daysLater), QTime(0, 0, 30));
    f.scan(child(f.lending(), "Edit3"), Sato);
    // The header shows the new day as soon as the scan is read.
    QCOMPARE(f.w().DateEdit1->date().toString(Qt::ISODate), lendingDate);
    f.scanBook(QStringLiteral("5001"));
    QTest::keyClick(child(f.lending(), "Edit4"), Qt::Key_F1);

    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.ledger("kashidashibi").left(10), lendingDate);
    QCOMPARE(f.ledger("henkyakuyotei").left(10), dueDate);
    QCOMPARE(f.w().DateEdit2->date().toString(Qt::ISODate), dueDate);
}

void tst_dayChange::commitByTheButtonFollowsTheDay() {
    // The books picked before midnight, the commit clicked after it.
    DayFixture f;
    f.setClock(QDate(2025, 6, 10), QTime(23, 59, 30));
    QVERIFY(f.openFor(Sato));
    f.scanBook(QStringLiteral("5001"));
    f.setClock(QDate(2025, 6, 11), QTime(0, 0, 30));
    child<QPushButton>(f.lending(), "Button1")->click();
    QCOMPARE(f.ledger("kashidashibi").left(10), QStringLiteral("2025-06-11"));
    QCOMPARE(f.ledger("henkyakuyotei").left(10), QStringLiteral("2025-06-25"));
}

void tst_dayChange::dateRangeStartsAtTheDayShown() {
    DayFixture f;
    TSetRenge1& range = *f.t.desk->setRenge1;
    for (const QDate& day : {QDate(2025, 6, 10), QDate(2025, 6, 11)}) {
        f.setClock(day, QTime(0, 0, 30));
        range.show();
        QCOMPARE(range.DateEdit1->date(), day);
        QCOMPARE(range.DateEdit2->date(), day);
        range.hide();
    }
}

QTEST_MAIN(tst_dayChange)
#include "tst_dayChange.moc"
