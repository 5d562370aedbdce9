// Sequences of scans at the counter, typed as the barcode reader types
// them: each scan is its characters and Enter into whatever has the focus.
// A scan typed while a confirmation or message is open is handed to the
// modal seam (ScriptedModal::scansWhileOpen). Each case checks the ledger,
// the flags and the counts the sequence leaves.
#include <QAbstractItemView>
#include <QApplication>
#include <QTableView>
#include <QtTest>

#include "LendingFixture.h"
#include "core/Reservations.h"
#include "reservations/ReservationTab.h"

namespace {

const QString OnLoanText = QStringLiteral("この本は現在、貸出中です。");
const QString BookGoneText = QStringLiteral("図書データが見つからないので貸出処理が出来ません。");
const QString NotOnLoanText = QStringLiteral("貸出中の図書ではありません。確認してみてください。");
const QString BusyText = QStringLiteral("現在、他の場所で貸出処理をしていますので、お待ちください。");

struct CounterFixture : LendingFixture {
    CounterFixture() {
        book(1002, QStringLiteral("ぐるんぱのようちえん"));
        book(1010, QStringLiteral("こんとあき"));
        book(1001002, QStringLiteral("ラベルの本"));  // the 12-digit label 111110010027
        book(2001, QStringLiteral("本2001"));
        book(2002, QStringLiteral("本2002"));
    }

    // The reader types into the box that has the focus, wherever that is.
    // When a modal window ends, the circulation window is the active one
    // again (the scripted seam only shows and hides the window).
    QLineEdit* focused() {
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() != &w()) {
            QApplication::setActiveWindow(&w());
            QCoreApplication::processEvents();
        }
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!box) qWarning("the focus is on %s, not a box", QApplication::focusWidget()
                                                               ? qPrintable(QApplication::focusWidget()->objectName())
                                                               : "nothing");
        return box;
    }
    bool scanFocused(const QString& text) {
        QLineEdit* box = focused();
        if (!box) return false;
        scan(box, text);
        return true;
    }
    // Lets the scans typed while a box was open arrive.
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    qint64 openLoan(qint64 bookId) {
        return number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=:b"),
                      {{QStringLiteral("b"), bookId}});
    }
    qint64 ledgerRows(qint64 bookId) {
        return number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=:b"), {{QStringLiteral("b"), bookId}});
    }
    int windowsNamed(const QString& name) const { return int(t.script.windows.count(name)); }
};

}  // namespace

class tst_counter : public QObject {
    Q_OBJECT
private slots:
    void returnsScannedBackToBackWithConfirmation();
    void cardScannedWhileLendingConfirmationIsOpen();
    void enterAloneClosesConfirmation();
    void declinedNoticeThenNextBook();
    void reservationThenLabelThenCard();
    void wrongNumberInUserBoxThenCard_data();
    void wrongNumberInUserBoxThenCard();
    void busyThenSameCard();
    void failedCancellationThenReturn();
    void bookChangedBetweenPickAndCommit_data();
    void bookChangedBetweenPickAndCommit();
    void limitCheckedAgainWhenCommitting();
    void escKeepsTheWindow();
    void memoThenScan();
    void lendingKeepsFlagsOfRemainingReservations_data();
    void lendingKeepsFlagsOfRemainingReservations();
    void deletionAndAdjustmentKeepFlags();
};

// The Enter of each next scan used to close "返却が正常に出来ました。" and its
// digits were lost: the second book stayed on loan.
void tst_counter::returnsScannedBackToBackWithConfirmation() {
    CounterFixture f;
    QVERIFY(f.open());
    f.w().selectTab(TFgyoumu1::TabReturns);
    f.t.script.scansWhileOpen << QStringLiteral("43") << QStringLiteral("44");

    QVERIFY(f.scanFocused(QStringLiteral("42")));
    f.settle();

    QCOMPARE(f.windowsNamed(QStringLiteral("kakunin")), 3);
    for (qint64 id : {42, 43, 44}) {
        QCOMPARE(f.openLoan(id), qint64(0));
        QCOMPARE(f.bookFlag(id, "kashidashiF"), qint64(0));
        QCOMPARE(f.ledgerRows(id), qint64(1));  // closed, kept for the daily list
    }
    QCOMPARE(f.notReturned(QStringLiteral("000123")), qint64(0));
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.focused(), child(f.returns(), "Edit5"));
    QCOMPARE(child(f.returns(), "Edit5")->text(), QString());
}

// The next user's card read while the due date is still shown.
void tst_counter::cardScannedWhileLendingConfirmationIsOpen() {
    CounterFixture f;
    QVERIFY(f.openFor(QStringLiteral("000123")));
    QVERIFY(f.scanFocused(QStringLiteral("2001")));
    f.t.script.scansWhileOpen << QStringLiteral("004567");
    QVERIFY(f.scanFocused(QStringLiteral("ACTION")));
    f.settle();

    QCOMPARE(f.windowsNamed(QStringLiteral("kakunin")), 1);
    QCOMPARE(f.openLoansOf(QStringLiteral("000123")), qint64(4));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("佐藤花子"));
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("004567"));
    QCOMPARE(f.focused(), child(f.lending(), "Edit4"));

    // The new user's books go to the new user.
    QVERIFY(f.scanFocused(QStringLiteral("2002")));
    QVERIFY(f.scanFocused(QStringLiteral("ACTION")));
    QCOMPARE(f.openLoansOf(QStringLiteral("004567")), qint64(1));
    QCOMPARE(f.notReturned(QStringLiteral("004567")), qint64(1));
}

// Enter alone still closes the confirmation, and nothing is typed anywhere.
void tst_counter::enterAloneClosesConfirmation() {
    CounterFixture f;
    QVERIFY(f.open());
    f.w().selectTab(TFgyoumu1::TabReturns);
    f.t.script.scansWhileOpen << QString();
    QVERIFY(f.scanFocused(QStringLiteral("42")));
    f.settle();
    QCOMPARE(f.windowsNamed(QStringLiteral("kakunin")), 1);
    QCOMPARE(f.openLoan(43), qint64(1));
    QCOMPARE(child(f.returns(), "Edit5")->text(), QString());
    QVERIFY(f.t.script.scansWhileOpen.isEmpty());
}

// The declined number stays in the book box, selected: the next scan
// replaces it instead of forming 10101002.
void tst_counter::declinedNoticeThenNextBook() {
    CounterFixture f;
    f.reservation(1010, 1, QStringLiteral("004567"), QStringLiteral("2025-06-01 10:00:00"), QString());
    f.answerNotice(false);
    QVERIFY(f.openFor(QStringLiteral("000123")));

    QVERIFY(f.scanFocused(QStringLiteral("1010")));
    QCOMPARE(f.noticeShown, 1);
    QVERIFY(f.workList().isEmpty());
    QVERIFY(f.scanFocused(QStringLiteral("1002")));

    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.workList(), QList<qint64>{1002});
    QCOMPARE(f.w().work().loanCount, 4);
}

// After a reservation the book box keeps the book, selected: a 12-digit
// label then a card reserve the new book for the new card.
void tst_counter::reservationThenLabelThenCard() {
    CounterFixture f;
    QVERIFY(f.open());
    f.w().selectTab(TFgyoumu1::TabReservation);
    // Every book out: no copy on the shelf to ask about.
    f.t.lib().execute(QStringLiteral("UPDATE Book SET kashidashiF=1"));

    QVERIFY(f.scanFocused(QStringLiteral("1010")));
    QVERIFY(f.scanFocused(QStringLiteral("000123")));
    QCOMPARE(f.messages(), QStringList{QStringLiteral("予約が完了しました。")});
    QVERIFY(f.scanFocused(QStringLiteral("111110010027")));
    QVERIFY(f.scanFocused(QStringLiteral("004567")));

    QCOMPARE(f.messages(), (QStringList{QStringLiteral("予約が完了しました。"), QStringLiteral("予約が完了しました。")}));
    const store::Rows rows = f.t.lib().query(QStringLiteral("SELECT Book_ID, Name_ID FROM yoyaku ORDER BY Book_ID"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).integer(0), qint64(1010));
    QCOMPARE(rows.at(0).text(1), QStringLiteral("000123"));
    QCOMPARE(rows.at(1).integer(0), qint64(1001002));
    QCOMPARE(rows.at(1).text(1), QStringLiteral("004567"));
    QCOMPARE(f.bookFlag(1001002, "yoyakuF"), qint64(1));
}

void tst_counter::wrongNumberInUserBoxThenCard_data() {
    QTest::addColumn<QString>("wrong");
    QTest::newRow("book label, 7 digits") << QStringLiteral("0001010");
    QTest::newRow("12-digit label") << QStringLiteral("111110010027");
    QTest::newRow("nobody has the number") << QStringLiteral("999999");
}

// A number that is no user stays in the user box, selected: the next card
// shows its user.
void tst_counter::wrongNumberInUserBoxThenCard() {
    QFETCH(QString, wrong);
    CounterFixture f;
    QVERIFY(f.open());
    QVERIFY(f.scanFocused(wrong));
    QVERIFY(f.scanFocused(QStringLiteral("004567")));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("佐藤花子"));
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("004567"));
    QCOMPARE(f.focused(), child(f.lending(), "Edit4"));
    QVERIFY(f.scanFocused(QStringLiteral("2001")));
    QCOMPARE(f.workList(), QList<qint64>{2001});
}

// The busy message asks for the card again: once the other desk is done,
// the same card shows its user.
void tst_counter::busyThenSameCard() {
    CounterFixture f;
    QVERIFY(f.open());
    f.t.lib().setBusyTimeout(50);
    store::Connection other;
    other.setDatabase(f.t.lib().database());
    other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    other.execute(QStringLiteral("UPDATE Reg SET A1='B' WHERE ID=1"));
    QVERIFY(f.scanFocused(QStringLiteral("000123")));
    QCOMPARE(f.messages(), QStringList{BusyText});
    other.execute(QStringLiteral("ROLLBACK"));

    QVERIFY(f.scanFocused(QStringLiteral("000123")));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("山田太郎"));
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("000123"));
    QCOMPARE(f.messages().size(), 1);
}

// A cancellation of a book not on loan ends the cancellation mode and leaves
// nothing of the previous book on screen; the next ordinary return keeps its
// ledger row.
void tst_counter::failedCancellationThenReturn() {
    CounterFixture f;
    QVERIFY(f.open());
    f.w().selectTab(TFgyoumu1::TabReturns);
    QVERIFY(f.scanFocused(QStringLiteral("43")));
    QCOMPARE(child(f.returns(), "Edit9")->text(), QStringLiteral("ぐりとぐら"));

    auto* mode = child<ui::RadioGroup>(f.returns(), "RadioGroup2");
    mode->button(1)->click();  // 貸出取消
    QVERIFY(f.scanFocused(QStringLiteral("45")));
    QCOMPARE(f.messages(), QStringList{NotOnLoanText});
    QCOMPARE(mode->itemIndex(), 0);
    for (const char* box : {"Edit2", "Edit9", "Edit16", "Edit19"}) QCOMPARE(child(f.returns(), box)->text(), QString());
    QCOMPARE(child<QLabel>(f.returns(), "Label52")->text(), QString());

    QVERIFY(f.scanFocused(QStringLiteral("42")));
    QCOMPARE(f.ledgerRows(42), qint64(1));
    QCOMPARE(f.openLoan(42), qint64(0));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=42 AND henkyakubi IS NOT NULL")),
             qint64(1));
    QCOMPARE(f.notReturned(QStringLiteral("000123")), qint64(1));
}

void tst_counter::bookChangedBetweenPickAndCommit_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("lent by another desk")
        << QStringLiteral("UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=2001;"
                          "INSERT INTO kashibo (BOOK_ID, NAME_ID, henkyakuyotei, kashidashibi, kashiFlg) "
                          "VALUES (2001, '004568', '2025-06-24', '2025-06-10', '1')")
        << OnLoanText;
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM Book WHERE BOOK_ID=2001") << BookGoneText;
}

// The changed book is named and leaves the work list; the other picked
// book is lent in the same commit, and the desk is ready for the next user.
void tst_counter::bookChangedBetweenPickAndCommit() {
    QFETCH(QString, change);
    QFETCH(QString, message);
    CounterFixture f;
    QVERIFY(f.openFor(QStringLiteral("000123")));
    QVERIFY(f.scanFocused(QStringLiteral("2001")));
    QVERIFY(f.scanFocused(QStringLiteral("2002")));
    store::Connection other;
    other.setDatabase(f.t.lib().database());
    other.execute(change);

    QVERIFY(f.scanFocused(QStringLiteral("ACTION")));
    QCOMPARE(f.messages(), QStringList{message + QStringLiteral("\n0002001　本2001")});
    QCOMPARE(f.windowsNamed(QStringLiteral("kakunin")), 1);
    QVERIFY(f.workList().isEmpty());
    QCOMPARE(f.openLoan(2002), qint64(1));
    QCOMPARE(f.openLoansOf(QStringLiteral("000123")), qint64(4));
    QCOMPARE(f.notReturned(QStringLiteral("000123")), qint64(4));
    QCOMPARE(f.bookFlag(2002, "kashidashiF"), qint64(1));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QString());
    QCOMPARE(f.focused(), child(f.lending(), "Edit3"));
}

// Two desks serve one user (limit 5, 3 held): the other desk lends one book
// after this desk picked two. The commit counts again under the write lock:
// the pick past the limit leaves the list, the other is lent.
void tst_counter::limitCheckedAgainWhenCommitting() {
    CounterFixture f;
    f.book(2003, QStringLiteral("本2003"));
    QVERIFY(f.openFor(QStringLiteral("000123")));
    QVERIFY(f.scanFocused(QStringLiteral("2001")));
    QVERIFY(f.scanFocused(QStringLiteral("2002")));

    // The other desk's commit, as it writes.
    store::Connection other;
    other.setDatabase(f.t.lib().database());
    other.execute(QStringLiteral(
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg) "
        "VALUES (2003, '000123', '01234', '2025-06-24', '2025-06-10', '1');"
        "UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=2003;"
        "UPDATE Name SET mihenkyakuSU=mihenkyakuSU+1 WHERE NAME_ID='000123'"));

    QVERIFY(f.scanFocused(QStringLiteral("ACTION")));
    QCOMPARE(f.messages().size(), 1);
    QVERIFY(f.messages().first().startsWith(QStringLiteral("貸出数がオーバーしています。\n0002002")));
    QVERIFY(f.workList().isEmpty());
    QCOMPARE(f.openLoan(2001), qint64(1));
    QCOMPARE(f.openLoan(2002), qint64(0));
    QCOMPARE(f.openLoansOf(QStringLiteral("000123")), qint64(5));
    QCOMPARE(f.notReturned(QStringLiteral("000123")), qint64(5));
}

// Esc does nothing in the circulation window: the user and the picked
// books stay.
void tst_counter::escKeepsTheWindow() {
    CounterFixture f;
    QVERIFY(f.openFor(QStringLiteral("000123")));
    QVERIFY(f.scanFocused(QStringLiteral("2001")));
    QTest::keyClick(f.focused(), Qt::Key_Escape);
    QTest::keyClick(&f.w(), Qt::Key_Escape);
    QVERIFY(f.w().isVisible());
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("山田太郎"));
    QCOMPARE(f.workList(), QList<qint64>{2001});
    QVERIFY(f.scanFocused(QStringLiteral("ACTION")));
    QCOMPARE(f.openLoan(2001), qint64(1));
}

// A memo stored with Enter sends the focus back to the book box: the next
// scan is a book, not a new memo. A key on the list does not start editing.
void tst_counter::memoThenScan() {
    CounterFixture f;
    f.reservation(1010, 1, QStringLiteral("004567"), QStringLiteral("2025-06-01 10:00:00"), QString());
    QVERIFY(f.open());
    f.w().selectTab(TFgyoumu1::TabReservation);
    QVERIFY(f.scanFocused(QStringLiteral("1010")));

    auto* grid = child<ui::ResultGrid>(f.w().reservationTab(), "DBGrid5");
    QTableView* view = grid->view();
    QCOMPARE(grid->rowCount(), 1);
    const QModelIndex memo = view->model()->index(0, view->model()->columnCount() - 1);
    view->setFocus();
    view->setCurrentIndex(memo);
    QTest::keyClicks(view, QStringLiteral("12"));  // a stray key edits nothing
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = f.focused();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("call"));
    QTest::keyClick(editor, Qt::Key_Return);
    f.settle();
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Memo='call'")), qint64(1));
    QCOMPARE(f.focused(), child(f.w().reservationTab(), "Edit11"));

    QVERIFY(f.scanFocused(QStringLiteral("1002")));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Memo='call'")), qint64(1));
    QCOMPARE(child(f.w().reservationTab(), "Edit15")->text(), QStringLiteral("ぐるんぱのようちえん"));
}

void tst_counter::lendingKeepsFlagsOfRemainingReservations_data() {
    QTest::addColumn<QString>("reserver");
    QTest::addColumn<bool>("namesTheTitle");  // the reservation carries the title's key
    QTest::addColumn<qint64>("flag1011");
    QTest::addColumn<qint64>("flag1012");
    QTest::newRow("another user, copy 1011 only") << QStringLiteral("004567") << false << qint64(1) << qint64(0);
    QTest::newRow("another user, the title") << QStringLiteral("004567") << true << qint64(1) << qint64(1);
    QTest::newRow("the borrower, the title: fulfilled") << QStringLiteral("000123") << true << qint64(0) << qint64(0);
}

// Every copy of the title is flagged exactly while a reservation names the
// copy or the title's key, also after a lending.
void tst_counter::lendingKeepsFlagsOfRemainingReservations() {
    QFETCH(QString, reserver);
    QFETCH(bool, namesTheTitle);
    QFETCH(qint64, flag1011);
    QFETCH(qint64, flag1012);
    CounterFixture f;
    const QString isbn = QStringLiteral("9784000000011");
    const QString key = isbn;  // key length 13
    BookFlags reserved;
    reserved.reserved = true;
    f.book(1011, QStringLiteral("かいけつゾロリ"), isbn, QStringLiteral("2024-04-01"), reserved);
    BookFlags copy2;
    copy2.reserved = namesTheTitle;
    f.book(1012, QStringLiteral("かいけつゾロリ"), isbn, QStringLiteral("2024-04-01"), copy2);
    f.reservation(1011, 1, reserver, QStringLiteral("2025-06-01 10:00:00"), namesTheTitle ? key : QString());
    f.answerNotice(true);
    QVERIFY(f.openFor(QStringLiteral("000123")));
    QVERIFY(f.scanFocused(QStringLiteral("1012")));
    QVERIFY(f.scanFocused(QStringLiteral("ACTION")));

    QCOMPARE(f.openLoan(1012), qint64(1));
    QCOMPARE(f.bookFlag(1011, "yoyakuF"), flag1011);
    QCOMPARE(f.bookFlag(1012, "yoyakuF"), flag1012);
}

// Deleting one of two reservations keeps the flags of what the other names;
// 予約簿調整 sets every flag by the same rule.
void tst_counter::deletionAndAdjustmentKeepFlags() {
    CounterFixture f;
    const QString isbn = QStringLiteral("9784000000011");
    BookFlags reserved;
    reserved.reserved = true;
    f.book(1011, QStringLiteral("かいけつゾロリ"), isbn, QStringLiteral("2024-04-01"), reserved);
    f.book(1012, QStringLiteral("かいけつゾロリ"), isbn, QStringLiteral("2024-04-01"), reserved);
    f.book(1013, QStringLiteral("ほかの本"), QString(), QStringLiteral("2024-04-01"), reserved);  // nobody waits
    f.reservation(1011, 1, QStringLiteral("004567"), QStringLiteral("2025-06-01 10:00:00"), isbn);
    f.reservation(1011, 2, QStringLiteral("004568"), QStringLiteral("2025-06-02 10:00:00"), QString());
    core::Reservations r(*f.t.desk->library, f.t.desk->settings, f.t.desk->clock);

    r.remove(1011, QStringLiteral("004567"), isbn);
    QCOMPARE(f.bookFlag(1011, "yoyakuF"), qint64(1));  // 004568 still waits for the copy
    QCOMPARE(f.bookFlag(1012, "yoyakuF"), qint64(0));  // nobody names the title any more
    r.remove(1011, QStringLiteral("004568"), QString());
    QCOMPARE(f.bookFlag(1011, "yoyakuF"), qint64(0));

    f.reservation(1012, 1, QStringLiteral("004567"), QStringLiteral("2025-06-03 10:00:00"), isbn);
    r.adjust();
    QCOMPARE(f.bookFlag(1011, "yoyakuF"), qint64(1));
    QCOMPARE(f.bookFlag(1012, "yoyakuF"), qint64(1));
    QCOMPARE(f.bookFlag(1013, "yoyakuF"), qint64(0));
}

QTEST_MAIN(tst_counter)
#include "tst_counter.moc"
