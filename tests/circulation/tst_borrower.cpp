// Borrower identification on the lending tab: the user box as a barcode
// reader drives it, the outstanding loans with their overdue marking, and
// the name search.
#include <QtTest>

#include "support/Find.h"
#include "CirculationFixture.h"
#include "circulation/U_Name_Search.h"
#include "ui/ResultGrid.h"

// Drives the circulation window through key strokes and mouse clicks and checks what the lending
// tab then shows. Each test builds its own CirculationFixture, so no library, work list or
// recorded message carries over from one row to the next. Most tests open the window, scan a text
// into Edit3 and compare the boxes, the loan grid and the messages collected by the script. For
// the name search a handler is registered under the window's object name before Button7 is
// clicked. It works the search window while that is open and leaves its findings in local
// variables, which are checked after the click.
class tst_borrower : public QObject {
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
    void databaseErrorGivesBusyMessage_data();
    void databaseErrorGivesBusyMessage();
    void enterInReadOnlyBoxesLooksUp_data();
    void enterInReadOnlyBoxesLooksUp();
    void returnSwitchesToReturnsTab();
    void clickingUserBoxStartsNewUser();
    void outstandingLoansAndOverdueColour();
    void nameSearch_data();
    void nameSearch();
    void nameSearchCancelled();
    void namesakesTellTheirClassAndNumber_data();
    void namesakesTellTheirClassAndNumber();
};

// scanned is what the reader types and edit3 what the user box holds afterwards. A user found by
// either number leaves the six-digit NAME_ID there, so 12345 turns into 004567.
void tst_borrower::lookup_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("edit3");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("seitoNo");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("loans");

    const QString none = QStringLiteral("該当する人はいません。");
    QTest::newRow("5 digits: seito_No") << "12345" << "004567" << "佐藤花子" << "12345" << "" << 0;
    QTest::newRow("6 digits: NAME_ID") << "000123" << "000123" << "山田太郎" << "01234" << "" << 3;
    // The last six of the thirteen digits are 000123, which is then looked up as a NAME_ID.
    QTest::newRow("13-digit card: last 6") << "2000000000123" << "000123" << "山田太郎" << "01234" << "" << 3;
    // Dropping the letters and hyphens leaves 000123, six digits, so the text is treated like the
    // plain fixed number.
    QTest::newRow("letters and hyphens dropped") << "ID-000-123" << "000123" << "山田太郎" << "01234" << "" << 3;
    // The operational number is compared as a number, so a leading zero
    // never matches the stored text "01234".
    QTest::newRow("5 digits with leading zero") << "01234" << "" << "" << "" << none << 0;
    // Six digits are a valid form of number, so the answer is that no such person exists, not that
    // a book was read.
    QTest::newRow("unknown fixed number") << "999999" << "" << "" << "" << none << 0;
    // A book's label read into the user box is refused with the reason.
    const QString label = QStringLiteral("利用者番号ではありません。図書は図書番号の欄に読み取ってください。");
    // Seven and ten digits are refused by their length, with another text than for an unknown
    // user. The box is emptied, ready for the right card.
    QTest::newRow("7 digits: a book's label") << "0000005" << "" << "" << "" << label << 0;
    QTest::newRow("7 digits without zeros") << "1234567" << "" << "" << "" << label << 0;
    QTest::newRow("10-digit book code") << "1920000042" << "" << "" << "" << label << 0;
    // The only row where the typed text stays in the box. No user is shown and no message appears.
    QTest::newRow("4 digits: nothing to say") << "1234" << "1234" << "" << "" << "" << 0;
}

void tst_borrower::lookup() {
    QFETCH(QString, scanned);
    QFETCH(QString, edit3);
    QFETCH(QString, name);
    QFETCH(QString, seitoNo);
    QFETCH(QString, message);
    QFETCH(int, loans);

    CirculationFixture f;
    QVERIFY(f.open());
    // Puts one book into the work list beforehand, so that the zero counts further down prove the
    // lookup emptied it.
    f.pick(42, QStringLiteral("前の利用者の本"));
    QCOMPARE(f.workRows(), 1);

    CirculationFixture::scan(child(f.lending(), "Edit3"), scanned);

    QVERIFY(f.w().isVisible());  // Enter never presses a button of the window
    QCOMPARE(child(f.lending(), "Edit3")->text(), edit3);
    QCOMPARE(child(f.lending(), "Edit6")->text(), name);
    QCOMPARE(child(f.lending(), "Edit1")->text(), seitoNo);
    QCOMPARE(f.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    // A refusal: the box with OK only, which sounds the refusal.
    if (!message.isEmpty()) QCOMPARE(f.t.script.messages.last().buttons, ui::Buttons::Ok);
    // The fixture has four loan rows for 000123. Book 45 has an empty kashiFlg and counts as
    // returned, which leaves three.
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), loans);
    QCOMPARE(f.workRows(), 0);  // every lookup starts a new work list
    // The row count above reads the table, this one the tab's own count. Both must agree that the
    // list is empty.
    QCOMPARE(f.lending().workListCount(), 0);
    // Only a user who was found fills the count and moves the focus on to the book box, so that
    // the next scan is taken as a book.
    if (!name.isEmpty()) {
        QCOMPARE(child(f.lending(), "Edit7")->text(), QString::number(loans));
        QCOMPARE(f.w().work().loanCount, loans);
        QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit4"));
    }
}

void tst_borrower::databaseErrorGivesBusyMessage_data() {
    QTest::addColumn<bool>("lockedByAnotherDesk");
    QTest::newRow("another desk holds the write lock") << true;
    QTest::newRow("user table missing") << false;
}

// The window is opened before the fault is set up, so it is the lookup that meets it and not the
// opening.
void tst_borrower::databaseErrorGivesBusyMessage() {
    QFETCH(bool, lockedByAnotherDesk);
    CirculationFixture f;
    QVERIFY(f.open());
    store::Connection other;
    if (lockedByAnotherDesk) {
        // A short wait makes the lookup give up after about 50 ms instead of holding up the test.
        f.t.lib().setBusyTimeout(50);
        other.setDatabase(f.t.lib().database());
        // The second connection works on the same database file, as another desk would. BEGIN
        // EXCLUSIVE takes the lock at once, without waiting for the first write.
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        other.execute(QStringLiteral("UPDATE Reg SET A1='B' WHERE ID=1"));
    } else {
        f.t.lib().execute(QStringLiteral("DROP TABLE Name"));
    }

    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("000123"));

    // The other desk's lock is named only for a lock; any other failure
    // shows its own cause.
    QCOMPARE(f.messages(), QStringList{lockedByAnotherDesk
                                           ? QStringLiteral("現在、他の場所で貸出処理をしていますので、お待ちください。")
                                           : QStringLiteral("no such table: name")});
    QCOMPARE(child(f.lending(), "Edit6")->text(), QString());
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), 0);
    if (lockedByAnotherDesk) {
        // Gives up the lock and undoes the change to Reg, so the second scan meets the library as
        // it was.
        other.rollback();
        // Once the other desk is done, the same card is read again.
        f.t.script.clear();
        // Key clicks add to the text already in the box, so it is emptied before the card is read
        // again.
        child(f.lending(), "Edit3")->clear();
        CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("000123"));
        QCOMPARE(f.messages(), QStringList());
        QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("山田太郎"));
    }
}

void tst_borrower::enterInReadOnlyBoxesLooksUp_data() {
    QTest::addColumn<QString>("box");
    for (const char* name : {"Edit1", "Edit6", "Edit7", "Edit23"}) QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_borrower::enterInReadOnlyBoxesLooksUp() {
    QFETCH(QString, box);
    CirculationFixture f;
    QVERIFY(f.open());
    // Enter in these boxes acts as Enter in the user box, whatever tab
    // the box is on.
    child(f.lending(), "Edit3")->setText(QStringLiteral("12345"));
    // Searched from the whole window and not from the lending tab, since the box may sit on
    // another tab.
    auto* e = f.w().findChild<QLineEdit*>(box);
    // The boxes must stay read-only: the number looked up comes from Edit3, whichever box receives
    // the Enter.
    QVERIFY(e && e->isReadOnly());
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("004567"));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("佐藤花子"));
}

void tst_borrower::returnSwitchesToReturnsTab() {
    CirculationFixture f;
    QVERIFY(f.open());
    // Typed in lower case: the user box is upper case.
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("return"));
    // The word is a command and not a number: no user is looked up, no message appears and the box
    // is left empty. The focus lands in Edit5, so the next scan goes to the returns tab.
    QCOMPARE(f.w().currentTab(), int(TFgyoumu1::TabReturns));
    QCOMPARE(child(f.lending(), "Edit3")->text(), QString());
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(QApplication::focusWidget(), child(f.returns(), "Edit5"));
    QVERIFY(f.w().Button4->isVisible());
    QVERIFY(!f.w().Button3->isVisible());
}

void tst_borrower::clickingUserBoxStartsNewUser() {
    CirculationFixture f;
    QVERIFY(f.open());
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("000123"));
    f.pick(45, QStringLiteral("返された本"));
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit4"));

    // A real mouse click, because the test tells the librarian moving into the box from focus that
    // merely comes back to it.
    QTest::mouseClick(child(f.lending(), "Edit3"), Qt::LeftButton);

    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
    QCOMPARE(child(f.lending(), "Edit3")->text(), QString());
    QCOMPARE(f.workRows(), 0);
    QCOMPARE(f.lending().workListCount(), 0);
    // The previous user stays on screen until the next lookup.
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("山田太郎"));
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), 3);

    // Focus coming back after a message box is not the librarian moving in.
    f.pick(45, QStringLiteral("返された本"));
    // Set without Enter, so no lookup runs. The text and the one work row must both survive the
    // change of window below.
    child(f.lending(), "Edit3")->setText(QStringLiteral("000123"));
    QWidget other;
    other.show();
    // Another window becomes active and is hidden again, much as a message box would be. Each step
    // waits for activation, since the focus moves only when the window really changes state.
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.hide();
    QApplication::setActiveWindow(&f.w());
    QVERIFY(QTest::qWaitForWindowActive(&f.w()));
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
    QCOMPARE(f.workRows(), 1);
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("000123"));
}

void tst_borrower::outstandingLoansAndOverdueColour() {
    CirculationFixture f;
    // One minute before midnight on the 10th, the book due that day must still count as on time.
    f.t.desk->clock.set(QDateTime(QDate(2025, 6, 10), QTime(23, 59)));
    QVERIFY(f.open());
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("000123"));

    // One scan on the lending tab must fill the loan grids of both tabs with the same rows.
    for (ui::ResultGrid* g : {child<ui::ResultGrid>(f.lending(), "DBGrid3"), child<ui::ResultGrid>(f.returns(), "DBGrid4")}) {
        QCOMPARE(g->rowCount(), 3);  // the returned loan is not listed
        QCOMPARE(g->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("登録番号"));
        QCOMPARE(g->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("書　　名"));
        QCOMPARE(g->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("返却予定日"));
        QCOMPARE(g->column(1).width, 216);
        // Earliest due date first; book numbers with seven digits.
        QCOMPARE(g->displayText(0, 0), QStringLiteral("0000042"));
        // The fixture inserts books 43, 42 and 44, due on the 10th, 9th and 11th, so the expected
        // order 42, 43, 44 can only come from sorting.
        QCOMPARE(g->displayText(0, 1), QStringLiteral("はらぺこあおむし"));
        QCOMPARE(g->displayText(0, 2), QStringLiteral("2025/06/09"));
        QCOMPARE(g->displayText(1, 0), QStringLiteral("0000043"));
        QCOMPARE(g->displayText(2, 0), QStringLiteral("0000044"));
        // Due yesterday: overdue; due today or later: normal.
        QCOMPARE(g->cellBackground(0, 1).value<QColor>(), QColor(0xFF, 0x80, 0x80));
        QCOMPARE(g->model()->data(g->model()->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        // An invalid value means that no colour is set at all, so the grid's normal background
        // shows.
        QVERIFY(!g->cellBackground(1, 1).isValid());
        QVERIFY(!g->cellBackground(2, 1).isValid());
    }
    // Past midnight the book due on the 10th is overdue too.
    f.t.desk->clock.set(QDateTime(QDate(2025, 6, 11), QTime(0, 0)));
    // No new scan is made after the clock moves. The colour has to follow the clock when the cell
    // is asked for it, and must not be fixed when the loans are read.
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->cellBackground(1, 0).value<QColor>(), QColor(0xFF, 0x80, 0x80));
    // Row 2 is due on the 11th, the clock's new date, and a book is not overdue on its due day.
    QVERIFY(!child<ui::ResultGrid>(f.lending(), "DBGrid3")->cellBackground(2, 0).isValid());

    // A user without loans: an empty list and 0 (NULL counts as 0).
    f.lending().focusUserBox();
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("004568"));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("鈴木一郎"));
    QCOMPARE(child(f.lending(), "Edit7")->text(), QStringLiteral("0"));
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), 0);
    // An open grid without rows tells a user with no loans from a list that was never loaded.
    QVERIFY(child<ui::ResultGrid>(f.lending(), "DBGrid3")->isOpen());
}

void tst_borrower::nameSearch_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<bool>("telShown");
    // Under scheme 4 the first column shows the seito_No, under scheme 5 the NAME_ID. The
    // telephone column is shown only in the second row's case.
    QTest::newRow("empty text lists everyone, scheme 4")
        << 4 << "" << QStringList{"01234", "12345", "12346"} << false;
    // 郎 occurs in 山田太郎 and 鈴木一郎 but not in 佐藤花子, which leaves two of the three users.
    QTest::newRow("part of the name, scheme 5") << 5 << "郎" << QStringList{"000123", "004568"} << true;
}

void tst_borrower::nameSearch() {
    QFETCH(int, scheme);
    QFETCH(QString, typed);
    QFETCH(QStringList, numbers);
    QFETCH(bool, telShown);
    CirculationFixture f(scheme);
    QVERIFY(f.open());
    QStringList listed;
    // Starts as the opposite of what is expected, so the test also fails when the grid has no
    // column with the caption 電話.
    bool telVisible = !telShown;
    // Stays at -1 if the handler never runs, which the comparison with 0 then catches.
    int emptyAtStart = -1;
    // Runs while the click on Button7 is still being handled. The locals are captured by
    // reference, and they live until the test ends.
    f.t.script.onWindowNamed[QStringLiteral("Name_Search")] = [&](QDialog* d) {
        auto* s = static_cast<TName_Search*>(d);
        QCOMPARE(s->windowTitle(), QStringLiteral("Name_Search"));
        // Read before anything is typed: the list starts empty and is filled only by Enter.
        emptyAtStart = s->XDBGrid1->rowCount();
        s->Edit1->setText(typed);  // typed through the input method
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        for (int i = 0; i < s->XDBGrid1->rowCount(); ++i) listed << s->XDBGrid1->displayText(i, 0);
        for (int c = 0; c < s->XDBGrid1->columnCount(); ++c)
            if (s->XDBGrid1->column(c).caption == QStringLiteral("電話")) telVisible = s->XDBGrid1->isColumnVisible(c);
        // Row 0 is 山田太郎 in both cases, listed as 01234 under scheme 4 and as 000123 under scheme
        // 5. Either way the user box must end up with 000123.
        s->XDBGrid1->setCurrentRow(0);
        QTest::mouseClick(s->BitBtn1, Qt::LeftButton);
    };
    QTest::mouseClick(child<QPushButton>(f.lending(), "Button7"), Qt::LeftButton);

    QCOMPARE(emptyAtStart, 0);
    QCOMPARE(listed, numbers);
    QCOMPARE(telVisible, telShown);
    // OK looks the chosen user up by NAME_ID.
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("000123"));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("山田太郎"));
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), 3);
    QCOMPARE(f.messages(), QStringList());
}

void tst_borrower::nameSearchCancelled() {
    CirculationFixture f;
    QVERIFY(f.open());
    CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("7654321"));  // digits but no user
    // Texts put in by hand after the failed scan, so that the empty boxes at the end show that
    // cancelling the search cleared them.
    child(f.lending(), "Edit6")->setText(QStringLiteral("x"));
    child(f.lending(), "Edit1")->setText(QStringLiteral("y"));
    // No handler: the window is closed as by its close box.
    QTest::mouseClick(child<QPushButton>(f.lending(), "Button7"), Qt::LeftButton);
    // Proves that the search window was opened, and only once, before the boxes are checked.
    QCOMPARE(f.t.script.windows, QStringList{QStringLiteral("Name_Search")});
    QCOMPARE(child(f.lending(), "Edit3")->text(), QString());
    QCOMPARE(child(f.lending(), "Edit6")->text(), QString());
    QCOMPARE(child(f.lending(), "Edit1")->text(), QString());
}

// Two pupils of one name: each row says the class and the operational
// number, whichever number the desk shows first.
void tst_borrower::namesakesTellTheirClassAndNumber_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    // The values of one row as shown, left to right: number, name, class. Under scheme 4 the
    // seito_No already stands first.
    QTest::newRow("scheme 4") << 4 << QStringList{"10207", "斎藤　優奈", "1年2組"} << QStringList{"30201", "斎藤　優奈", "3年2組"};
    // Under scheme 5 the NAME_ID stands first, so the seito_No follows as a fourth column. Without
    // it the operational number would not be visible.
    QTest::newRow("scheme 5") << 5 << QStringList{"007001", "斎藤　優奈", "1年2組", "10207"}
                              << QStringList{"007002", "斎藤　優奈", "3年2組", "30201"};
}

void tst_borrower::namesakesTellTheirClassAndNumber() {
    QFETCH(int, scheme);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    CirculationFixture f(scheme);
    // The two pupils share a name but differ in class and in both numbers. None of the fixture's
    // own users has 優奈 in the name, so the search finds exactly these two.
    f.t.lib().execute(QStringLiteral(
        "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (12, '1年2組'), (32, '3年2組');"
        "INSERT INTO Name (NAME_ID, seito_No, NAME, syozoku_ID) VALUES "
        "('007001', '10207', '斎藤　優奈', 12), ('007002', '30201', '斎藤　優奈', 32)"));
    QVERIFY(f.open());
    QVector<QStringList> rows;
    QStringList captions;
    f.t.script.onWindowNamed[QStringLiteral("Name_Search")] = [&](QDialog* d) {
        auto* s = static_cast<TName_Search*>(d);
        s->Edit1->setText(QStringLiteral("優奈"));
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        // The telephone column is left out because it depends on the scheme and has its check in
        // nameSearch. Hidden columns are skipped, so the rows hold what the librarian can actually
        // see.
        for (int c = 0; c < s->XDBGrid1->columnCount(); ++c)
            if (s->XDBGrid1->isColumnVisible(c) && s->XDBGrid1->column(c).caption != QStringLiteral("電話"))
                captions << s->XDBGrid1->column(c).caption;
        for (int i = 0; i < s->XDBGrid1->rowCount(); ++i) {
            QStringList r;
            for (int c = 0; c < s->XDBGrid1->columnCount(); ++c)
                if (s->XDBGrid1->isColumnVisible(c) && s->XDBGrid1->column(c).caption != QStringLiteral("電話"))
                    r << s->XDBGrid1->displayText(i, c);
            rows << r;
        }
    };
    QTest::mouseClick(child<QPushButton>(f.lending(), "Button7"), Qt::LeftButton);
    // Checked first, because at(0) and at(1) need both rows to exist. It also fails when the
    // handler never ran.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0), first);
    QCOMPARE(rows.at(1), second);
    QVERIFY(captions.contains(QStringLiteral("所属")));
}

QTEST_MAIN(tst_borrower)
#include "tst_borrower.moc"
