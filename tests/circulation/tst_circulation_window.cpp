// The circulation window as a whole: opening and closing with the stored
// options, the work list, tab switching and its refusal, the fixed due
// date, the loan limit text, the guide link and the confirmation window.
#include <QtTest>

#include <QDateEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QRadioButton>
#include <QTabWidget>

#include "ui/Modal.h"

#include "support/Find.h"
#include "CirculationFixture.h"
#include "circulation/ScanReader.h"
#include "ui/Controls.h"
#include "ui/DateBox.h"
#include "circulation/U_kakunin.h"
#include "circulation/LendingTab.h"
#include "ui/MessageStrip.h"
#include "ui/ResultGrid.h"

class tst_circulation_window : public QObject {
    Q_OBJECT
private slots:
    void controlsOfTheLendingAndReturnsTabs();
    void openingRebuildsWorkListAndReadsOptions();
    void closingStoresOptions_data();
    void closingStoresOptions();
    void tabChangeRefusedWhileUserShown_data();
    void tabChangeRefusedWhileUserShown();
    void tabChangeClearsTheDesk();
    void fixedDueDate();
    void typedDateKeepsItsYear_data();
    void typedDateKeepsItsYear();
    void datesThatContradictAreRefused_data();
    void datesThatContradictAreRefused();
    void lendingRefusedWithADueDateBeforeTheLendingDate();
    void dateBoxesTakeNoScan();
    void loanLimitText();
    void schemeFiveHidesOperationalNumber();
    void guideOpensInBrowser();
    void confirmationWindow();
    void messagesInTheStrip();
};

void tst_circulation_window::controlsOfTheLendingAndReturnsTabs() {
    CirculationFixture f;
    TFgyoumu1& w = f.w();
    QCOMPARE(w.windowTitle(), QStringLiteral("貸出・返却"));
    QStringList tabs;
    for (int i = 0; i < w.PageControl1->count(); ++i) tabs << w.PageControl1->tabText(i);
    QCOMPARE(tabs, (QStringList{"貸出", "返却", "予約", "予約状況", "取り置き"}));

    auto edit = [&](const char* name) {
        auto* e = w.findChild<QLineEdit*>(QString::fromLatin1(name));
        if (!e) qWarning() << "missing" << name;
        return e;
    };
    // Entry boxes: lengths, upper case, no input method, tab stops, hints.
    QLineEdit* e3 = edit("Edit3");
    QCOMPARE(e3->maxLength(), 13);
    QCOMPARE(e3->focusPolicy(), Qt::ClickFocus);
    QVERIFY(!e3->testAttribute(Qt::WA_InputMethodEnabled));
    e3->setText(QStringLiteral("return"));
    QCOMPARE(e3->text(), QStringLiteral("RETURN"));
    e3->clear();
    const QString hint = QStringLiteral("図書登録を手入力する場合は、先頭に0を付けて７桁にしてください。");
    for (const char* name : {"Edit4", "Edit5", "Edit20"}) {
        QCOMPARE(edit(name)->maxLength(), 15);
        QCOMPARE(edit(name)->toolTip(), hint);
        QVERIFY(!edit(name)->testAttribute(Qt::WA_InputMethodEnabled));
    }
    for (const char* name : {"Edit6", "Edit1", "Edit7", "Edit2", "Edit9", "Edit16", "Edit17", "Edit18", "Edit19",
                             "Edit21", "Edit22", "Edit23"})
        QVERIFY2(edit(name)->isReadOnly(), name);
    for (const char* name : {"Edit2", "Edit9", "Edit16", "Edit17", "Edit18", "Edit19", "Edit21"}) {
        QCOMPARE(ui::boxColour(edit(name)), QColor(0xCF, 0xF9, 0xFC));
        QVERIFY(edit(name)->font().bold());
    }
    for (const char* name : {"Edit7", "Edit22", "Edit23"}) QCOMPARE(ui::boxColour(edit(name)), ui::Silver);

    auto button = [&](const char* name) { return w.findChild<QPushButton*>(QString::fromLatin1(name)); };
    QCOMPARE(button("Button1")->text(), QStringLiteral("&F1 貸出実行"));
    QCOMPARE(button("Button2")->text(), QStringLiteral("&F2 取　消"));
    QCOMPARE(button("Button7")->toolTip(), QStringLiteral("利用者カードを忘れた場合の名前検索"));
    for (const char* name : {"BitBtn1", "Button1", "Button2"})
        QCOMPARE(button(name)->focusPolicy(), Qt::ClickFocus);
    // The daily lists and the control sheet print.
    for (const char* name : {"Button3", "Button4", "Button6"}) QVERIFY(button(name)->isEnabled());
    for (const char* name : {"Label24", "Label3", "Label9", "Label10", "Label59", "Label33", "Label4", "Label11",
                             "Label8", "Label7", "Label27", "Label31", "Label52", "Label29", "Label28", "Label15",
                             "Image2", "Image3", "Label53", "Label54", "Label5", "Label6", "Panel12"})
        QVERIFY2(w.findChild<QLabel*>(QString::fromLatin1(name)), name);
    for (const char* name : {"Panel1", "Panel7", "Panel2", "RadioGroup1", "RadioGroup6", "RadioGroup7", "RadioGroup2",
                             "DBGrid1", "DBGrid3", "DBGrid4", "DateEdit1", "DateEdit2"})
        QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)), name);
    QVERIFY(!w.findChild<QLabel*>("Image2")->pixmap().isNull());
}

void tst_circulation_window::openingRebuildsWorkListAndReadsOptions() {
    CirculationFixture f;
    // A work list left from an earlier run, with another layout.
    f.t.hm().execute(QStringLiteral("CREATE TABLE WK01 (x TEXT); INSERT INTO WK01 VALUES ('old')"));
    // PM1 is the loan period in days and kashisuu the loan limit; both are read back from work()
    // below.
    f.t.hm().execute(QStringLiteral("UPDATE Head SET PM1=7, kashisuu=4"));
    // In row 2 of Reg, N1 gives the embargo days, N2 says whether the due date is fixed and D2
    // holds that date. With N2=0 the due date is computed: 2025-06-10 plus 7 days is 2025-06-17.
    f.t.lib().execute(QStringLiteral("UPDATE Reg SET N1=3, N2=0, D2=NULL WHERE ID=2"));
    // Makes sure that the options row is really absent, since the two radio group checks below are
    // about the defaults used without it.
    QVERIFY(!f.t.hm().query(QStringLiteral("SELECT * FROM Regist WHERE ID=50")).size());

    QVERIFY(f.open());

    // Emptying the old table would not be enough: the planted WK01 has only the column x, so
    // finding BOOK_ID and syomei proves that it was dropped and created anew.
    QCOMPARE(f.workRows(), 0);
    QVERIFY(f.t.hm().hasColumn(QStringLiteral("WK01"), QStringLiteral("BOOK_ID")));
    QVERIFY(f.t.hm().hasColumn(QStringLiteral("WK01"), QStringLiteral("syomei")));
    QCOMPARE(f.w().work().loanPeriod, 7);
    QCOMPARE(f.w().work().loanLimit, 4);
    QCOMPARE(f.w().work().embargoDays, 3);
    QCOMPARE(f.w().lendingDate(), QDate(2025, 6, 10));
    QCOMPARE(f.w().dueDate(), QDate(2025, 6, 17));
    // isHidden() looks at the label's own state. isVisible() would also be false merely because a
    // parent is not shown, and so would prove less.
    QVERIFY(f.w().Label54->isHidden());
    QVERIFY(f.w().Label53->isHidden());
    QCOMPARE(f.w().currentTab(), int(TFgyoumu1::TabLending));
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
    // No row 50 yet: both confirmations are shown.
    QCOMPARE(child<ui::RadioGroup>(f.lending(), "RadioGroup6")->itemIndex(), 0);
    QCOMPARE(child<ui::RadioGroup>(f.returns(), "RadioGroup7")->itemIndex(), 0);
    QVERIFY(f.w().Button3->isVisible());
    QVERIFY(!f.w().Button4->isVisible());
}

// Both ways out of the window must store the options, so the same checks run for the button and
// for the window's own close.
void tst_circulation_window::closingStoresOptions_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "BitBtn1";
    QTest::newRow("close box") << "close";
}

void tst_circulation_window::closingStoresOptions() {
    QFETCH(QString, how);
    CirculationFixture f;
    QVERIFY(f.open());
    // One group is changed and RadioGroup7 is left alone, so the stored row must show P2=1 beside
    // P3=0. Swapped columns would be noticed.
    child<ui::RadioGroup>(f.lending(), "RadioGroup6")->setItemIndex(1);
    f.w().DateEdit2->setDate(QDate(2025, 7, 1));
    if (how == QLatin1String("BitBtn1"))
        QTest::mouseClick(f.w().BitBtn1, Qt::LeftButton);
    else
        f.w().close();
    QVERIFY(!f.w().isVisible());

    store::Rows regist = f.t.hm().query(QStringLiteral("SELECT P1, P2, P3 FROM Regist WHERE ID=50"));
    // Exactly one row 50 may exist after closing: a missing row has to be created, and storing
    // must not add a second one.
    QCOMPARE(regist.size(), 1);
    QCOMPARE(regist.first().integer(0), 1);
    QCOMPARE(regist.first().integer(1), 1);
    QCOMPARE(regist.first().integer(2), 0);
    // The due date shown is kept even when it is not fixed.
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT D2 FROM Reg WHERE ID=2")).toString(), QStringLiteral("2025-07-01"));
    // The date was changed by hand, yet N2 stays 0: storing a due date does not make it a fixed
    // one.
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT N2 FROM Reg WHERE ID=2")).toInt(), 0);

    // The next opening reads the options back.
    f.t.hm().execute(QStringLiteral("UPDATE Regist SET P2=0, P3=1 WHERE ID=50"));
    // The row now says the opposite of what the groups showed at closing (1 and 0 became 0 and 1).
    // An opening that merely kept the old widget state would fail here.
    QVERIFY(f.open());
    QCOMPARE(child<ui::RadioGroup>(f.lending(), "RadioGroup6")->itemIndex(), 0);
    QCOMPARE(child<ui::RadioGroup>(f.returns(), "RadioGroup7")->itemIndex(), 1);
}

void tst_circulation_window::tabChangeRefusedWhileUserShown_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("loans");
    QTest::newRow("user shown") << "000123" << "山田太郎" << 3;
    // Digits without a user count as a user shown; the focus stays in Edit3.
    QTest::newRow("4 digits, no user") << "1234" << "" << 0;
}

// The desk is filled first with a card, one picked book, a half-typed book number and a changed
// due date, so that anything a refused switch clears by mistake is noticed at the end.
void tst_circulation_window::tabChangeRefusedWhileUserShown() {
    QFETCH(QString, card);
    QFETCH(QString, name);
    QFETCH(int, loans);
    CirculationFixture f;
    QVERIFY(f.open());
    CirculationFixture::scan(child(f.lending(), "Edit3"), card);
    f.pick(45, QStringLiteral("返された本"));
    child(f.lending(), "Edit4")->setText(QStringLiteral("00000"));
    f.w().DateEdit2->setDate(QDate(2025, 6, 30));

    for (int tab : {TFgyoumu1::TabReturns, TFgyoumu1::TabReservation, TFgyoumu1::TabReservationStatus}) {
        // Empties the collected messages so that the comparison below sees the refusal of this tab
        // alone, exactly once.
        f.t.script.clear();
        f.w().PageControl1->tabBar()->setCurrentIndex(tab);  // as a click on the tab
        QCOMPARE(f.messages(),
                 QStringList{QStringLiteral("現在貸出処理を行っていますので、他の処理を行うことは出来ません。")});
        // The tab bar has already moved when the refusal comes, so the window must set it back to
        // the lending tab, and without a second message.
        QCOMPARE(f.w().currentTab(), int(TFgyoumu1::TabLending));
        QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit4"));
    }
    // Nothing is cleared: the user, the picked books and the dates stay.
    QCOMPARE(child(f.lending(), "Edit3")->text(), card);
    QCOMPARE(child(f.lending(), "Edit6")->text(), name);
    QCOMPARE(child(f.lending(), "Edit4")->text(), QStringLiteral("00000"));
    // The loans grid still has the rows the scan gave it: 3 for the known user, 0 where no user
    // was found. The checks here run after three refusals in a row.
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), loans);
    QCOMPARE(f.workRows(), 1);
    QCOMPARE(f.lending().workListCount(), 1);
    QCOMPARE(f.w().dueDate(), QDate(2025, 6, 30));
}

// The counterpart of the refusal: with Edit3 empty the switches go through. The returns tab is
// made dirty, left and entered again, and last the lending tab is entered, because the parts are
// checked at different steps of that path.
void tst_circulation_window::tabChangeClearsTheDesk() {
    CirculationFixture f;
    QVERIFY(f.open());
    f.w().selectTab(TFgyoumu1::TabReturns);
    QCOMPARE(QApplication::focusWidget(), child(f.returns(), "Edit5"));
    // The returns tab as a return leaves it.
    child<ui::RadioGroup>(f.returns(), "RadioGroup2")->setItemIndex(1);
    child<QLabel>(f.returns(), "Label31")->setText(QStringLiteral("貸出後取消図書の確認"));
    for (QLineEdit* e : {child(f.returns(), "Edit2"), child(f.returns(), "Edit9"), child(f.returns(), "Edit16"), child(f.returns(), "Edit22")})
        e->setText(QStringLiteral("x"));
    ui::setBoxColour(child(f.returns(), "Edit22"), Qt::red);
    child<QLabel>(f.returns(), "Label52")->show();
    // Fills DBGrid4 with the three loans of this user, so that the row count of 0 after the switch
    // means the grid was cleared and not that it was empty before.
    f.w().openOutstandingLoans(QStringLiteral("000123"));
    QCOMPARE(child<ui::ResultGrid>(f.returns(), "DBGrid4")->rowCount(), 3);
    // A picked book without a user does not hold the librarian on the tab. Its row is there to be
    // removed on the way back to lending.
    f.pick(45, QStringLiteral("返された本"));

    // Neither list button belongs to the reservation tab: Button3 shows with lending and Button4
    // with returns.
    f.w().PageControl1->tabBar()->setCurrentIndex(TFgyoumu1::TabReservation);
    QVERIFY(!f.w().Button3->isVisible());
    QVERIFY(!f.w().Button4->isVisible());
    QCOMPARE(child(f.returns(), "Edit9")->text(), QString());
    QCOMPARE(ui::boxColour(child(f.returns(), "Edit22")), ui::Silver);
    QVERIFY(child<QLabel>(f.returns(), "Label52")->isHidden());
    QCOMPARE(child<ui::ResultGrid>(f.returns(), "DBGrid4")->rowCount(), 0);

    f.w().PageControl1->tabBar()->setCurrentIndex(TFgyoumu1::TabReturns);
    // The radio group and the heading are checked only once the returns tab is shown again; the
    // test does not fix which of the two switches resets them.
    QCOMPARE(child<ui::RadioGroup>(f.returns(), "RadioGroup2")->itemIndex(), 0);
    QCOMPARE(child<QLabel>(f.returns(), "Label31")->text(), QStringLiteral("返却図書の確認"));
    QVERIFY(f.w().Button4->isVisible());

    // Back on the lending tab: the work list and the user box are emptied.
    f.w().PageControl1->tabBar()->setCurrentIndex(TFgyoumu1::TabLending);
    // The picked books exist twice, as rows in WK01 and as the list the lending tab counts. Both
    // must be empty, or the next user could start with books picked earlier.
    QCOMPARE(f.workRows(), 0);
    QCOMPARE(f.lending().workListCount(), 0);
    QCOMPARE(child(f.lending(), "Edit3")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
    QVERIFY(f.w().Button3->isVisible());
    QVERIFY(!f.w().Button4->isVisible());
    // An empty message list proves that none of the switches above was refused.
    QCOMPARE(f.messages(), QStringList());
}

void tst_circulation_window::fixedDueDate() {
    CirculationFixture f;
    // Fixed at a date already past: the window still starts with it.
    f.t.lib().execute(QStringLiteral("UPDATE Reg SET N2=1, D2='2025-05-01' WHERE ID=2"));
    QVERIFY(f.open());
    TFgyoumu1& w = f.w();
    QCOMPARE(w.dueDate(), QDate(2025, 5, 1));
    QVERIFY(w.Label53->isVisible());
    QVERIFY(w.Label54->isVisible());

    // Un-fixing recomputes from the lending date shown, not from today.
    w.DateEdit1->setDate(QDate(2025, 6, 20));
    // A double click on Label6 toggles the fixing: the flag in work(), the two labels and the due
    // date have to change together.
    QTest::mouseDClick(w.Label6, Qt::LeftButton);
    QVERIFY(!w.Label53->isVisible());
    QVERIFY(!w.Label54->isVisible());
    QCOMPARE(w.work().fixedDueFlag, 0);
    // The period is taken from work() because this test sets no PM1. A computation from today
    // would be ten days short, since the lending date was moved from 06-10 to 06-20.
    QCOMPARE(w.dueDate(), QDate(2025, 6, 20).addDays(w.work().loanPeriod));

    // Fixing again brings back the date read at opening.
    QTest::mouseDClick(w.Label6, Qt::LeftButton);
    QVERIFY(w.Label54->isVisible());
    QCOMPARE(w.work().fixedDueFlag, 1);
    QCOMPARE(w.dueDate(), QDate(2025, 5, 1));
    // Changed while fixed: closing must store this date and not the 2025-05-01 read at opening,
    // and the flag must stay 1.
    w.DateEdit2->setDate(QDate(2025, 8, 1));
    w.close();
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT N2 FROM Reg WHERE ID=2")).toInt(), 1);
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT D2 FROM Reg WHERE ID=2")).toString(), QStringLiteral("2025-08-01"));

    // Fixed with no date stored: today.
    f.t.lib().execute(QStringLiteral("UPDATE Reg SET N2=1, D2=NULL WHERE ID=2"));
    QVERIFY(f.open());
    QCOMPARE(w.dueDate(), QDate(2025, 6, 10));
    QVERIFY(w.Label54->isVisible());
}

namespace {

// Clicks into the date box's editor at a place in its text (0: the year,
// 1: the month, 2: the day), as the librarian does, types and presses Enter.
void typeDate(ui::DateBox* box, const QString& text, int section = 0) {
    QLineEdit* editor = box->findChild<QLineEdit*>();
    const QFontMetrics fm(editor->font());
    const QString shown = editor->text();
    const int chars[] = {1, 6, 9};
    const QPoint at(fm.horizontalAdvance(shown.left(chars[section])) + 3, editor->height() / 2);
    QTest::mouseClick(editor, Qt::LeftButton, {}, at);
    // The keys go where the keyboard's go: to the focused widget, at a
    // person's pace (keys as close as a reader's would be a scan, which goes
    // to the scan box).
    QTest::keyClicks(QApplication::focusWidget(), text, Qt::NoModifier, 50);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, 50);
}

}  // namespace

// The first three rows type the same date from three places: the section clicked must not decide
// what the typed text means. The last two rows expect the due date shown at opening, 2025-06-17,
// which also marks them as refused entries.
void tst_circulation_window::typedDateKeepsItsYear_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("section");
    QTest::addColumn<QDate>("due");
    // The clock stands at 2025-06-10; the due date shows 2025-06-17.
    QTest::newRow("whole date, clicked on the year") << "2027/01/08" << 0 << QDate(2027, 1, 8);
    QTest::newRow("whole date, clicked on the month") << "2027/01/08" << 1 << QDate(2027, 1, 8);
    QTest::newRow("whole date, clicked on the day") << "2027/01/08" << 2 << QDate(2027, 1, 8);
    QTest::newRow("dashes, no leading zeros") << "2027-1-8" << 0 << QDate(2027, 1, 8);
    QTest::newRow("eight digits") << "20270108" << 1 << QDate(2027, 1, 8);
    QTest::newRow("two-digit year") << "26/3/31" << 0 << QDate(2026, 3, 31);
    QTest::newRow("month and day: the year shown") << "7/8" << 2 << QDate(2025, 7, 8);
    QTest::newRow("no such day: unchanged") << "2027/02/30" << 0 << QDate(2025, 6, 17);
    QTest::newRow("not a date: unchanged") << "123" << 0 << QDate(2025, 6, 17);
}

void tst_circulation_window::typedDateKeepsItsYear() {
    QFETCH(QString, typed);
    QFETCH(int, section);
    QFETCH(QDate, due);
    CirculationFixture f;
    // A period of 7 days puts the due date at 2025-06-17, the value that the data rows count on as
    // "unchanged".
    f.t.hm().execute(QStringLiteral("UPDATE Head SET PM1=7"));
    QVERIFY(f.open());
    QCOMPARE(f.w().dueDate(), QDate(2025, 6, 17));
    typeDate(f.w().DateEdit2, typed, section);
    QCOMPARE(f.w().dueDate(), due);
    // The editor must show the resulting date in full form, so a short entry is written out and a
    // refused one does not remain on the screen.
    QCOMPARE(f.w().DateEdit2->findChild<QLineEdit*>()->text(), due.toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(f.w().lendingDate(), QDate(2025, 6, 10));
    // An unchanged date is taken to mean a refusal. A new row that validly types 2025/06/17 would
    // therefore wrongly expect a message. value(0) gives an empty string when there is none, so
    // the check fails without reading past the list.
    if (due == QDate(2025, 6, 17))
        QVERIFY2(f.messages().value(0).startsWith(QStringLiteral("日付が正しくありません。")), qPrintable(f.messages().join('|')));
    else
        QCOMPARE(f.messages(), QStringList());
}

// An empty message marks an accepted entry. The limits themselves are allowed: due on the lending
// day passes, one day earlier does not.
void tst_circulation_window::datesThatContradictAreRefused_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QDate>("lending");
    QTest::addColumn<QDate>("due");
    const QString after = QStringLiteral("貸出日が今日より後になっています。");
    const QString before = QStringLiteral("返却日が貸出日より前になっています。");
    // Today 2025-06-10; the due date shows 2025-06-17.
    QTest::newRow("due before lending") << "DateEdit2" << "2025/06/09" << before << QDate(2025, 6, 10) << QDate(2025, 6, 17);
    QTest::newRow("due the year before") << "DateEdit2" << "2024/06/20" << before << QDate(2025, 6, 10) << QDate(2025, 6, 17);
    QTest::newRow("due on the lending day") << "DateEdit2" << "2025/06/10" << "" << QDate(2025, 6, 10) << QDate(2025, 6, 10);
    QTest::newRow("lending tomorrow") << "DateEdit1" << "2025/06/11" << after << QDate(2025, 6, 10) << QDate(2025, 6, 17);
    QTest::newRow("lending next year") << "DateEdit1" << "2026/06/01" << after << QDate(2025, 6, 10) << QDate(2025, 6, 17);
    // Moving the lending date back leaves the due date alone: it stays 06-17, where a
    // recomputation with 7 days would give 06-16.
    QTest::newRow("lending yesterday") << "DateEdit1" << "2025/06/09" << "" << QDate(2025, 6, 9) << QDate(2025, 6, 17);
}

void tst_circulation_window::datesThatContradictAreRefused() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QDate, lending);
    QFETCH(QDate, due);
    CirculationFixture f;
    f.t.hm().execute(QStringLiteral("UPDATE Head SET PM1=7"));
    QVERIFY(f.open());
    typeDate(box == QLatin1String("DateEdit1") ? f.w().DateEdit1 : f.w().DateEdit2, typed);
    // An accepted row needs an empty list; a list holding one empty string would not compare equal
    // to it.
    QCOMPARE(f.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.w().lendingDate(), lending);
    QCOMPARE(f.w().dueDate(), due);
    // Stepping with the arrow keys is checked alike.
    f.t.script.clear();
    QTest::mouseClick(f.w().DateEdit1->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(70, 5));
    // Puts the lending date back to today. After the row "lending yesterday" it stands at 06-09,
    // and a step of one day would reach only today, which is allowed. From today a step up in
    // year, month or day is too late in any case.
    f.w().DateEdit1->setDate(QDate(2025, 6, 10));
    QTest::keyClick(f.w().DateEdit1, Qt::Key_Up);
    QCOMPARE(f.w().lendingDate(), QDate(2025, 6, 10));
    QCOMPARE(f.messages(), QStringList{QStringLiteral("貸出日が今日より後になっています。")});
}

// The past due date comes from the options and not from typing, so the check on entry never sees
// it. The commit has to test the dates once more, before it writes a loan.
void tst_circulation_window::lendingRefusedWithADueDateBeforeTheLendingDate() {
    CirculationFixture f;
    // A due date fixed on an earlier day stays fixed at the next opening.
    f.t.lib().execute(QStringLiteral("UPDATE Reg SET N2=1, D2='2025-01-08' WHERE ID=2"));
    QVERIFY(f.open());
    QCOMPARE(f.w().dueDate(), QDate(2025, 1, 8));
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("004567"));
    f.pick(45, QStringLiteral("返された本"));
    QTest::keyClick(child(f.lending(), "Edit4"), Qt::Key_F1);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("返却日が貸出日より前になっています。")});
    // Counts the open loans of book 45, marked by kashiFlg='1'. Zero shows that the refusal came
    // before anything was lent.
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=45 AND kashiFlg='1'")).toInt(), 0);
    QCOMPARE(f.workRows(), 1);  // the picked book waits for a due date
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit4"));
    // With the due date set right, the same commit lends.
    f.w().DateEdit2->setDate(QDate(2025, 6, 24));
    // User and book are not entered again: what the refusal left in place is enough for this
    // second F1.
    QTest::keyClick(child(f.lending(), "Edit4"), Qt::Key_F1);
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT henkyakuyotei FROM kashibo WHERE BOOK_ID=45 AND kashiFlg='1'")).toString(),
             QStringLiteral("2025-06-24"));
}

void tst_circulation_window::dateBoxesTakeNoScan() {
    CirculationFixture f;
    QVERIFY(f.open());
    TFgyoumu1& w = f.w();
    for (QDateEdit* box : {static_cast<QDateEdit*>(w.DateEdit1), static_cast<QDateEdit*>(w.DateEdit2)})
        QCOMPARE(box->focusPolicy(), Qt::ClickFocus);
    // Focus that returns to a date box (a window closing, Tab, the window
    // activated) goes on to the scan box, and the scan finds a user.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::TabFocusReason, Qt::OtherFocusReason}) {
        w.DateEdit1->setFocus(reason);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
    }
    // The lending date clicked, then a window opened and closed over it:
    // the window hands the focus back to the box it last held, and from
    // there it goes on to the scan box; the next scan finds its user.
    QTest::mouseClick(w.DateEdit1->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DateEdit1));
    w.DateEdit1->clearFocus();
    w.DateEdit1->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    QCOMPARE(focus, child(f.lending(), "Edit3"));
    CirculationFixture::scan(static_cast<QLineEdit*>(focus), QStringLiteral("12345"));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("佐藤花子"));
    QCOMPARE(w.lendingDate(), QDate(2025, 6, 10));
    QCOMPARE(f.messages(), QStringList());

    // The librarian clicked the due date and left the focus there: the
    // reader's next label goes to the book box, whole, not into the date.
    QTest::mouseClick(w.DateEdit2->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DateEdit2));
    const QDate due = w.dueDate();
    ScanReader reader(&w);
    reader.read({QStringLiteral("0000045")}, 0, 3);
    QTRY_VERIFY(reader.finished() && f.t.desk->scans.idle());
    QCOMPARE(f.lending().workListCount(), 1);
    QCOMPARE(w.dueDate(), due);
    QCOMPARE(f.messages(), QStringList());
}

void tst_circulation_window::loanLimitText() {
    CirculationFixture f;
    f.t.hm().execute(QStringLiteral("UPDATE Head SET kashisuu=5"));
    QVERIFY(f.open());
    QCOMPARE(child<QLabel>(f.lending(), "Label59")->text(), QStringLiteral("貸 出 数　5 冊"));
    // Button 1 lifts the limit and button 0 restores it. The text must follow at once, and the
    // number 5 comes from kashisuu.
    QTest::mouseClick(child<ui::RadioGroup>(f.lending(), "RadioGroup1")->button(1), Qt::LeftButton);
    QCOMPARE(child<QLabel>(f.lending(), "Label59")->text(), QStringLiteral("貸 出 数　制限なし"));
    // The choice outlives the window: it is kept for the whole run.
    f.w().close();
    QVERIFY(f.open());
    QCOMPARE(child<ui::RadioGroup>(f.lending(), "RadioGroup1")->itemIndex(), 1);
    // The text has to be built from the kept choice at opening as well; otherwise it would show 5
    // beside a group set to no limit.
    QCOMPARE(child<QLabel>(f.lending(), "Label59")->text(), QStringLiteral("貸 出 数　制限なし"));
    QTest::mouseClick(child<ui::RadioGroup>(f.lending(), "RadioGroup1")->button(0), Qt::LeftButton);
    QCOMPARE(child<QLabel>(f.lending(), "Label59")->text(), QStringLiteral("貸 出 数　5 冊"));

    // RadioGroup6: the focus goes to the book box while a user is shown.
    QTest::mouseClick(child<ui::RadioGroup>(f.lending(), "RadioGroup6")->button(1), Qt::LeftButton);
    // Edit3 is still empty, so the click sends the focus to the user box. After the scan the same
    // group sends it to Edit4.
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("000123"));
    QTest::mouseClick(child<ui::RadioGroup>(f.lending(), "RadioGroup6")->button(0), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit4"));
}

void tst_circulation_window::schemeFiveHidesOperationalNumber() {
    CirculationFixture f(5);
    QVERIFY(f.open());
    QVERIFY(child<QWidget>(f.lending(), "Panel7")->isHidden());
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("12345"));  // 5 digits: still seito_No
    // The box does not keep the scanned 12345: it is replaced by the number of the user who was
    // found.
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("004567"));
}

void tst_circulation_window::guideOpensInBrowser() {
    CirculationFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.w().Panel12->text(), QStringLiteral("貸出・返却と予約について"));
    QTest::mouseClick(f.w().Panel12, Qt::LeftButton);
    // The fixture records the addresses in place of starting a browser. The guide is a local file,
    // so the path has to arrive as a file URL.
    QCOMPARE(f.openedUrls, QList<QUrl>{QUrl::fromLocalFile(f.w().guideFile)});
    QCOMPARE(f.messages(), QStringList());
    // No program opens PDFs: the desk says so and names the file.
    f.w().openUrl = [](const QUrl&) { return false; };
    // openUrl now reports failure, so the window must turn the false result into a message with
    // the path in the platform's own notation.
    QTest::mouseClick(f.w().Panel12, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("案内のPDFを開くプログラムがありません。\n") +
                                       QDir::toNativeSeparators(f.w().guideFile)});
}

void tst_circulation_window::confirmationWindow() {
    CirculationFixture f;
    Tkakunin& k = *f.t.desk->kakunin;
    QCOMPARE(k.windowTitle(), QStringLiteral("貸出確認"));
    QCOMPARE(k.Label1->text(), QStringLiteral("貸出処理が完了しました。"));
    QCOMPARE(k.Label1->font().pointSize(), 21);
    QVERIFY(k.Label1->font().families().contains(QStringLiteral("メイリオ")));
    QCOMPARE(k.BitBtn1->text(), QStringLiteral("はい(&Y)"));
    // The window is closed by the time showMessage() returns, so what it looked like while open is
    // copied into these variables and compared afterwards.
    bool focused = false;
    QString text;
    QColor background;
    // Has to be registered before showMessage() is called, because the handler runs while that
    // call is still in progress.
    f.t.script.onWindowNamed[QStringLiteral("kakunin")] = [&](QDialog* d) {
        auto* kk = static_cast<Tkakunin*>(d);
        // A button has the focus only in the active window, so activation is requested and waited
        // for before hasFocus() is read.
        QApplication::setActiveWindow(kk);
        QVERIFY(QTest::qWaitForWindowActive(kk));
        focused = kk->BitBtn1->hasFocus();
        text = kk->Label1->text();
        background = kk->palette().color(QPalette::Window);
        QTest::keyClick(kk->BitBtn1, Qt::Key_Space);  // the button closes the window
        QVERIFY(!kk->isVisible());
    };
    k.showMessage(QStringLiteral("貸出確認　\r\n返却日は2025/06/15です。"), QColor(0x80, 0xFF, 0x80));
    // A QVERIFY that fails inside the handler leaves only the handler. The flag starts as false,
    // so this check also fails when the handler never ran or stopped early.
    QVERIFY(focused);
    QCOMPARE(text, QStringLiteral("貸出確認　\r\n返却日は2025/06/15です。"));
    QCOMPARE(background, QColor(0x80, 0xFF, 0x80));
    // Closing with the button must count as accepting the dialog.
    QCOMPARE(k.result(), int(QDialog::Accepted));
}

// At the counter a refusal and the confirmation show in the window's
// message strip, with no window of their own: the refusal in red with OK,
// standing until it is closed (a confirmation of the same commit is added
// below it), the confirmation in its colour. The scan box keeps the
// keyboard, and the window with a long refusal still fits 1024×768.
void tst_circulation_window::messagesInTheStrip() {
    CirculationFixture f;
    f.t.desk->modal.setScript(nullptr);
    QVERIFY(f.open());
    TFgyoumu1& w = f.w();
    ui::MessageStrip* strip = w.Strip;
    QWidget* userBox = w.findChild<QLineEdit*>(QStringLiteral("Edit3"));
    QTRY_VERIFY(userBox->hasFocus());
    QVERIFY(!strip->showing());

    const QString refusal = QStringLiteral("この本は現在、貸出中です。\n0000046　本46\n0000047　本47");
    f.t.desk->modal.info(w.lendingTab(), refusal);  // returns at once: no box runs
    QVERIFY(strip->refusing());
    QCOMPARE(strip->text(), refusal);
    QCOMPARE(strip->palette().color(QPalette::Window), QColor(0xC0, 0x00, 0x00));
    QVERIFY(strip->findChild<QPushButton*>(QStringLiteral("MessageStripOk"))->isVisible());
    QVERIFY(!ui::windowOnTop() || ui::windowOnTop() == &w);
    QVERIFY(userBox->hasFocus());
    QVERIFY(w.minimumSizeHint().height() <= 768 - 30);
    QVERIFY(w.minimumSizeHint().width() <= 1024);

    Tkakunin& k = *f.t.desk->kakunin;
    k.showMessage(QStringLiteral("貸出確認　\r\n返却日は2025/06/15です。"), QColor(0x80, 0xFF, 0x80), w.lendingTab());
    QVERIFY(!k.isVisible());
    QVERIFY(strip->refusing());
    QCOMPARE(strip->text(), refusal + QStringLiteral("\n貸出確認　　返却日は2025/06/15です。"));

    strip->clear();
    k.showMessage(QStringLiteral("返却が正常に出来ました。"), QColor(Qt::yellow), w.returnsTab());
    QVERIFY(strip->showing());
    QVERIFY(!strip->refusing());
    QCOMPARE(strip->text(), QStringLiteral("返却が正常に出来ました。"));
    QCOMPARE(strip->palette().color(QPalette::Window), QColor(Qt::yellow));
    QVERIFY(!strip->findChild<QPushButton*>(QStringLiteral("MessageStripOk"))->isVisible());
    QVERIFY(!k.isVisible());

    // A question stays a box of its own (it needs an answer).
    bool asked = false;
    QTimer::singleShot(50, [&] {
        asked = qobject_cast<QMessageBox*>(ui::windowOnTop()) != nullptr;
        if (auto* box = qobject_cast<QMessageBox*>(ui::windowOnTop())) box->reject();
    });
    f.t.desk->modal.ask(w.lendingTab(), QStringLiteral("よろしいですか。"));
    QVERIFY(asked);
}

// Supplies main() with the application object that widgets need. The .moc file is included after
// it because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_MAIN(tst_circulation_window)
#include "tst_circulation_window.moc"
