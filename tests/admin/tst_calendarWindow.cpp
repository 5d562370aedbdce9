// The window 休館日カレンダー・貸出規則, opened from 初期設定's button: the
// month view tells each day's state, the week, the ranges, the groups and
// the two counter settings are edited and saved in one write, a change not
// saved is asked about at closing, and the window fits the screen.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "admin/U_Calendar.h"
#include "admin/U_Head1.h"
#include "app/Desk.h"
#include "core/Library.h"
#include "support/Find.h"
#include "support/Layout.h"
#include "support/TestDesk.h"
#include "ui/Controls.h"

namespace {

QDate d(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

struct CalendarDesk {
    TestDesk t{true};
    CalendarDesk() {
        t.openLibrary(4);
        t.lib().execute(QStringLiteral("INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (31, '3年1組'), (32, '3年2組')"));
    }
    core::LendingRules& rules() { return t.desk->library->lendingRules(); }
    // Opens the window by 初期設定's button; body drives it while it is open.
    void open(const std::function<void(TCalendar&)>& body) {
        t.script.onWindowNamed[QStringLiteral("Calendar")] = [&](QDialog* w) { body(*static_cast<TCalendar*>(w)); };
        THead1& head = *t.desk->head1;
        head.ButtonCalendar->click();
    }
    // The group chosen for a class, in the row of GridClasses that names it.
    static QComboBox* groupOf(TCalendar& w, const QString& className) {
        for (int row = 0; row < w.GridClasses->rowCount(); ++row)
            if (w.GridClasses->item(row, 0)->text() == className)
                return qobject_cast<QComboBox*>(w.GridClasses->cellWidget(row, 1));
        return nullptr;
    }
    static QSpinBox* groupValue(TCalendar& w, int row, int column) {
        return qobject_cast<QSpinBox*>(w.GridGroups->cellWidget(row, column));
    }
    static void choose(TCalendar& w, const QDate& day) {
        w.Calendar1->setSelectedDate(day);
        w.Calendar1Click();
    }
};

}  // namespace

class tst_calendarWindow : public QObject {
    Q_OBJECT
private slots:
    void daysOfTheMonthView_data();
    void daysOfTheMonthView();
    void editedAndSaved();
    void changeNotSavedIsAsked_data();
    void changeNotSavedIsAsked();
    void fitsTheScreen();
    void monthNamedInJapanese();
};

void tst_calendarWindow::daysOfTheMonthView_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a Friday") << d("2026-12-18") << "2026/12/18（金）　開館日";
    QTest::newRow("a holiday") << d("2026-11-23") << "2026/11/23（月）　休館日：勤労感謝の日";
    QTest::newRow("a Saturday") << d("2026-12-19") << "2026/12/19（土）　休館日：土曜日";
    QTest::newRow("in the winter break") << d("2026-12-28") << "2026/12/28（月）　休館日：冬休み";
    QTest::newRow("a holiday in the break") << d("2027-01-01") << "2027/01/01（金）　休館日：冬休み（元日）";
    QTest::newRow("a holiday in the break, named") << d("2027-01-11") << "2027/01/11（月）　休館日：成人の日";
}

void tst_calendarWindow::daysOfTheMonthView() {
    QFETCH(QDate, day);
    QFETCH(QString, shown);
    CalendarDesk c;
    c.rules().addRange({0, d("2026-12-24"), d("2027-01-07"), false, QStringLiteral("冬休み")});
    QString text;
    c.open([&](TCalendar& w) {
        CalendarDesk::choose(w, day);
        text = w.LabelDay->text();
        QCOMPARE(w.DateFrom->date(), day);
    });
    QCOMPARE(text, shown);
    QCOMPARE(c.t.script.texts(), QStringList());
}

void tst_calendarWindow::editedAndSaved() {
    CalendarDesk c;
    c.open([&](TCalendar& w) {
        // What a library that stored nothing starts with.
        QVERIFY(w.CheckWeek[6]->isChecked() && w.CheckWeek[7]->isChecked() && !w.CheckWeek[1]->isChecked());
        QVERIFY(w.CheckHoliday->isChecked());
        QCOMPARE(w.RadioOverdue->itemIndex(), 0);
        QCOMPARE(w.RadioCounting->itemIndex(), 0);

        // Wednesdays closed too; the winter break; a school open Saturday
        // by the month view's button.
        w.CheckWeek[3]->setChecked(true);
        w.DateFrom->setDate(d("2026-12-24"));
        w.DateTo->setDate(d("2027-01-07"));
        w.EditMemo->setText(QStringLiteral("冬休み"));
        w.ButtonAdd->click();
        CalendarDesk::choose(w, d("2026-12-19"));
        w.ButtonDay->click();
        QCOMPARE(w.LabelDay->text(), QStringLiteral("2026/12/19（土）　開館日"));
        QCOMPARE(w.GridRanges->rowCount(), 2);
        // A range that ends before it starts is refused.
        w.DateFrom->setDate(d("2027-03-25"));
        w.DateTo->setDate(d("2027-03-20"));
        w.ButtonAdd->click();
        QCOMPARE(w.GridRanges->rowCount(), 2);

        // 3年 for both classes of the third year.
        w.ButtonAddGroup->click();
        w.GridGroups->item(0, 0)->setText(QStringLiteral("3年"));
        CalendarDesk::groupValue(w, 0, 1)->setValue(7);
        CalendarDesk::groupValue(w, 0, 2)->setValue(2);
        CalendarDesk::groupValue(w, 0, 3)->setValue(0);
        CalendarDesk::groupOf(w, QStringLiteral("3年1組"))->setCurrentIndex(1);
        CalendarDesk::groupOf(w, QStringLiteral("3年2組"))->setCurrentIndex(1);
        QCOMPARE(CalendarDesk::groupOf(w, QStringLiteral("3年1組"))->currentText(), QStringLiteral("3年"));
        w.RadioOverdue->button(1)->click();
        w.RadioCounting->button(1)->click();
        QVERIFY(w.changed());
        QVERIFY(w.ButtonSaveClick());
        QVERIFY(!w.changed());
    });
    QCOMPARE(c.t.script.texts(), (QStringList{QStringLiteral("終了日が開始日より前になっています。"),
                                              QStringLiteral("保存しました。次に貸出・返却を開くときから使われます。")}));

    // What every desk now reads.
    const core::LendingRulesData r = c.rules().read();
    QCOMPARE(r.calendar.closedWeekdays(), (QVector<int>{3, 6, 7}));
    QCOMPARE(r.calendar.ranges().size(), 2);
    QVERIFY(r.calendar.isClosed(d("2026-12-28")));
    QVERIFY(!r.calendar.isClosed(d("2026-12-19")));
    QCOMPARE(r.groups.size(), 1);
    QCOMPARE(r.groups.first().name, QStringLiteral("3年"));
    QCOMPARE(r.groups.first().classes, (QVector<qint64>{31, 32}));
    QCOMPARE(core::ruleText(core::DeskRules(r, {14, 5}, 1).ruleFor(32)), QStringLiteral("3年: 2冊・7日"));
    QCOMPARE(r.overdueBorrowers, core::OverdueBorrowers::Warn);
    QCOMPARE(r.counting, core::OverdueCounting::OpenDays);

    // Opened again: the stored rules, and one range removed.
    c.t.script.clear();
    c.open([&](TCalendar& w) {
        QCOMPARE(w.GridRanges->rowCount(), 2);
        QCOMPARE(CalendarDesk::groupOf(w, QStringLiteral("3年1組"))->currentIndex(), 1);
        w.GridRanges->setCurrentCell(1, 0);  // the winter break
        w.ButtonRemove->click();
        QVERIFY(w.ButtonSaveClick());
    });
    QCOMPARE(c.rules().read().calendar.ranges().size(), 1);
    QVERIFY(!c.rules().read().calendar.isClosed(d("2026-12-28")));
}

void tst_calendarWindow::changeNotSavedIsAsked_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("ranges");
    QTest::newRow("はい: saved") << int(ui::Answer::Yes) << 1;
    QTest::newRow("いいえ: dropped") << int(ui::Answer::No) << 0;
}

void tst_calendarWindow::changeNotSavedIsAsked() {
    QFETCH(int, answer);
    QFETCH(int, ranges);
    CalendarDesk c;
    c.t.script.answers << ui::Answer(answer);
    c.open([&](TCalendar& w) {
        CalendarDesk::choose(w, d("2025-06-11"));
        w.ButtonDay->click();
        w.ButtonClose->click();
        QVERIFY(!w.isVisible());
    });
    QCOMPARE(c.t.script.texts().first(), QStringLiteral("変更が保存されていません。保存しますか？"));
    QCOMPARE(c.rules().read().calendar.ranges().size(), ranges);
}

void tst_calendarWindow::fitsTheScreen() {
    CalendarDesk c;
    c.open([&](TCalendar& w) {
        QVERIFY(w.width() <= 1024 && w.height() <= 768);
        QVERIFY(w.minimumSizeHint().width() <= 1024 && w.minimumSizeHint().height() <= 768);
        for (int page = 0; page < w.PageControl1->count(); ++page) {
            w.PageControl1->setCurrentIndex(page);
            QCOMPARE(clippedControls(&w).join("; "), QString());
        }
    });
}

// The month shown is named as a Japanese calendar names it, "2027年1月"
// (not "1月 2027"), and the buttons beside it turn the months over.
void tst_calendarWindow::monthNamedInJapanese() {
    CalendarDesk c;
    c.open([&](TCalendar& w) {
        QVERIFY(!w.Calendar1->isNavigationBarVisible());
        w.Calendar1->setCurrentPage(2026, 12);
        QCOMPARE(w.LabelMonth->text(), QStringLiteral("2026年12月"));
        w.ButtonNextMonth->click();
        QCOMPARE(w.Calendar1->yearShown(), 2027);
        QCOMPARE(w.Calendar1->monthShown(), 1);
        QCOMPARE(w.LabelMonth->text(), QStringLiteral("2027年1月"));
        w.ButtonPriorMonth->click();
        w.ButtonPriorMonth->click();
        QCOMPARE(w.LabelMonth->text(), QStringLiteral("2026年11月"));
        // Choosing a day of another month shows its month.
        CalendarDesk::choose(w, d("2027-03-20"));
        QCOMPARE(w.LabelMonth->text(), QStringLiteral("2027年3月"));
        QCOMPARE(clippedControls(&w).join("; "), QString());
    });
    QCOMPARE(c.t.script.texts(), QStringList());
}

QTEST_MAIN(tst_calendarWindow)
#include "tst_calendarWindow.moc"
