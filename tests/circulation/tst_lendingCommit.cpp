// The lending commit and the cancel on the lending tab: what reaches the
// ledger, the flags and the counts, the confirmation, and that a commit
// that cannot finish leaves nothing written and the desk ready to repeat.
#include <QDateEdit>
#include <QLabel>
#include <QtTest>

#include "support/Find.h"
#include "LendingFixture.h"

namespace {

const QString Failed = QStringLiteral("貸出処理が正常に出来なかったので、もう一度実行してください。");
const QString NoUserNumber = QStringLiteral("利用者番号を入れてエンターキーを押して下さい。");
const QString NoList = QStringLiteral("貸出図書のリストがありません。");
const QString BookGone = QStringLiteral("図書データが見つからないので貸出処理が出来ません。");

const QString Yamada = QStringLiteral("000123");  // holds 3 books

// Three books of the library; 5001 and 5002 are copies of one title.
struct CommitFixture : LendingFixture {
    explicit CommitFixture(int loanLimit = 10) : LendingFixture(loanLimit) {
        book(5001, QStringLiteral("かいけつゾロリ"), QStringLiteral("9784591000011"));
        book(5002, QStringLiteral("かいけつゾロリ"), QStringLiteral("9784591000011"));
        book(5003, QStringLiteral("エルマーのぼうけん"), QStringLiteral("9784834000134"));
        recordConfirmation();
    }

    // 山田 picks the three books, in the order scanned.
    bool pickThree() {
        if (!openFor(Yamada)) return false;
        for (const char* b : {"5003", "5001", "5002"}) scanBook(QLatin1String(b));
        return workRows() == 3 && messages().isEmpty();
    }

    void commitWithF1() { QTest::keyClick(child(lending(), "Edit4"), Qt::Key_F1); }

    // Nothing of the lending is on the ledger, the books or the user.
    void verifyNothingWritten() {
        QCOMPARE(openLoansOf(Yamada), qint64(3));
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM kashibo")), qint64(4));
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Book WHERE BOOK_ID>5000 AND kashidashiF=1")), qint64(0));
        QCOMPARE(notReturned(Yamada), qint64(3));
    }
    // The user and the picked books are still there for another F1.
    void verifyReadyToRepeat() {
        QCOMPARE(child(lending(), "Edit3")->text(), Yamada);
        QCOMPARE(child(lending(), "Edit6")->text(), QStringLiteral("山田太郎"));
        QCOMPARE(workList(), (QList<qint64>{5001, 5002, 5003}));
        QCOMPARE(child<ui::ResultGrid>(lending(), "DBGrid3")->rowCount(), 3);
        QVERIFY(confirmations.isEmpty());
    }
};

}  // namespace

class tst_lendingCommit : public QObject {
    Q_OBJECT
private slots:
    void commitThree_data();
    void commitThree();
    void countNeverSet();
    void ownReservation_data();
    void ownReservation();
    void isbnKey_data();
    void isbnKey();
    void changedDates();
    void handSetDatesShowRed();
    void dueBeforeTodayAsksFirst();
    void noConfirmation();
    void refusedBeforeWriting();
    void failureInTheMiddle();
    void lentByAnotherDesk_data();
    void lentByAnotherDesk();
    void anotherDeskWriting();
    void bookGone();
    void cancel_data();
    void cancel();
};

// Three books in one commit: the same dates, the flags, the count +3, the
// confirmation, and the tab ready for the next user.
void tst_lendingCommit::commitThree_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("F1") << "F1";
    QTest::newRow("button") << "button";
    QTest::newRow("ACTION") << "ACTION";
}

void tst_lendingCommit::commitThree() {
    QFETCH(QString, how);
    CommitFixture f;
    QVERIFY(f.pickThree());

    if (how == QLatin1String("F1"))
        f.commitWithF1();
    else if (how == QLatin1String("button"))
        child<QPushButton>(f.lending(), "Button1")->click();
    else
        f.scanBook(how);

    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join(QLatin1Char('|'))));
    const store::Rows rows = f.t.lib().query(QStringLiteral(
        "SELECT BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, henkyakubi, ISBN_ID, "
        "typeof(henkyakuyotei) AS t FROM kashibo WHERE NAME_ID='000123' AND BOOK_ID>5000 ORDER BY AutoID"));
    QCOMPARE(rows.size(), 3);
    const qint64 order[] = {5001, 5002, 5003};
    for (int i = 0; i < 3; ++i) {
        const store::Row& r = rows.at(i);
        QCOMPARE(r.integer(QStringLiteral("BOOK_ID")), order[i]);
        QCOMPARE(r.text(QStringLiteral("seitoNo")), QStringLiteral("01234"));
        QCOMPARE(r.text(QStringLiteral("kashidashibi")), QStringLiteral("2025-06-10"));
        QCOMPARE(r.text(QStringLiteral("henkyakuyotei")), QStringLiteral("2025-06-24"));
        QCOMPARE(r.text(QStringLiteral("t")), QStringLiteral("text"));
        QCOMPARE(r.text(QStringLiteral("kashiFlg")), QStringLiteral("1"));
        QVERIFY(r.isNull(QStringLiteral("henkyakubi")));
        QCOMPARE(f.bookFlag(order[i], "kashidashiF"), qint64(1));
    }
    QCOMPARE(rows.at(2).text(QStringLiteral("ISBN_ID")), QStringLiteral("9784834000134"));
    QCOMPARE(f.notReturned(Yamada), qint64(6));
    // The write probe stays as the system has it.
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT A1 FROM Reg WHERE ID=1")).toString(), QStringLiteral("A"));

    QCOMPARE(f.confirmations, QStringList{QStringLiteral("貸出確認　\r\n返却日は2025/06/24です。")});
    QCOMPARE(f.confirmationColour, QColor(0x80, 0xFF, 0x80));

    for (QLineEdit* e : {child(f.lending(), "Edit1"), child(f.lending(), "Edit3"), child(f.lending(), "Edit4"), child(f.lending(), "Edit6"), child(f.lending(), "Edit7")})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), 0);
    QCOMPARE(f.workRows(), 0);
    QCOMPARE(f.lending().workListCount(), 0);
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
}

// A user whose count of books not returned was never set gets 1, not NULL.
void tst_lendingCommit::countNeverSet() {
    CommitFixture f;
    QVERIFY(f.openFor(QStringLiteral("004568")));
    f.scanBook(QStringLiteral("5003"));
    f.commitWithF1();
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='004568'")), QVariant(1));
}

// The borrower's own reservations of the title are removed; every copy of
// the title stays flagged while a reservation left names the copy or the
// title; others' reservations stay.
void tst_lendingCommit::ownReservation_data() {
    QTest::addColumn<bool>("othersWaitOnSecondCopy");
    QTest::newRow("only the borrower's") << false;
    QTest::newRow("another user waits for the second copy") << true;
}

void tst_lendingCommit::ownReservation() {
    QFETCH(bool, othersWaitOnSecondCopy);
    CommitFixture f;
    const QString isbn = QStringLiteral("9784591000011");
    f.reservation(5001, 1, Yamada, QStringLiteral("2025-06-01 10:00:00"), isbn);
    f.t.lib().execute(QStringLiteral("UPDATE Book SET yoyakuF=1 WHERE BOOK_ID=5001"));
    if (othersWaitOnSecondCopy) {
        f.reservation(5002, 1, QStringLiteral("004567"), QStringLiteral("2025-06-02 10:00:00"), isbn);
        f.t.lib().execute(QStringLiteral("UPDATE Book SET yoyakuF=1 WHERE BOOK_ID=5002"));
    }
    QVERIFY(f.openFor(Yamada));
    f.scanBook(QStringLiteral("5001"));
    QCOMPARE(f.noticeShown, 0);
    f.commitWithF1();

    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.openLoansOf(Yamada), qint64(4));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Name_ID='000123'")), qint64(0));
    // The lent copy stays flagged while another user waits for its title.
    QCOMPARE(f.bookFlag(5001, "yoyakuF"), qint64(othersWaitOnSecondCopy ? 1 : 0));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), qint64(othersWaitOnSecondCopy ? 1 : 0));
    QCOMPARE(f.bookFlag(5002, "yoyakuF"), qint64(othersWaitOnSecondCopy ? 1 : 0));
}

// The ledger keeps the ISBN key: a 13-character ISBN cut to 12 under key
// length 12, anything else as stored.
void tst_lendingCommit::isbnKey_data() {
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<QString>("key");
    QTest::newRow("12: 13 digits cut") << 12 << "9784834000134" << "978483400013";
    QTest::newRow("13: 13 digits kept") << 13 << "9784834000134" << "9784834000134";
    QTest::newRow("12: ISBN-10 kept") << 12 << "4834000133" << "4834000133";
    QTest::newRow("12: no ISBN") << 12 << "" << "";
}

void tst_lendingCommit::isbnKey() {
    QFETCH(int, keyLength);
    QFETCH(QString, isbn);
    QFETCH(QString, key);
    CommitFixture f;
    f.t.desk->settings.isbnKeyLength = keyLength;
    f.book(6001, QStringLiteral("ISBNの本"), isbn);
    QVERIFY(f.openFor(Yamada));
    f.scanBook(QStringLiteral("6001"));
    f.commitWithF1();
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.t.lib().scalar(QStringLiteral("SELECT ISBN_ID FROM kashibo WHERE BOOK_ID=6001")).toString(), key);
}

// Dates changed by hand before the commit are the ones written and confirmed.
void tst_lendingCommit::changedDates() {
    CommitFixture f;
    QVERIFY(f.pickThree());
    f.w().DateEdit1->setDate(QDate(2025, 6, 9));
    f.w().DateEdit2->setDate(QDate(2025, 7, 1));
    f.commitWithF1();
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID>5000 AND "
                                     "kashidashibi='2025-06-09' AND henkyakuyotei='2025-07-01'")),
             qint64(3));
    // Dates set by hand are said so in the confirmation, in red.
    QCOMPARE(f.confirmations, QStringList{QStringLiteral("貸出確認　<br>貸出日は<font color=\"red\">2025/06/09（手入力）</font>"
                                                         "<br>返却日は<font color=\"red\">2025/07/01（手入力）</font>です。")});
}

// A date set by hand stays for the session (a batch of past loans), shown
// in red with "（手入力）" in the header and on the lending tab until the
// dates are what the desk would set again.
void tst_lendingCommit::handSetDatesShowRed() {
    CommitFixture f;
    QVERIFY(f.openFor(Yamada));
    QLabel* tabLine = child<QLabel>(f.lending(), "LabelDates");
    QLabel* headMark = child<QLabel>(f.w(), "Label55");
    const QDate due = f.w().DateEdit2->date();
    QCOMPARE(due, QDate(2025, 6, 24));
    QVERIFY(!tabLine->isVisible());
    QVERIFY(!headMark->isVisible());

    f.w().DateEdit1->setDate(QDate(2025, 6, 1));
    QVERIFY(tabLine->isVisible());
    QCOMPARE(tabLine->text(), QStringLiteral("貸出日 2025/06/01　返却日 2025/06/24（手入力）"));
    QCOMPARE(tabLine->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(headMark->isVisible());
    QCOMPARE(headMark->text(), QStringLiteral("（手入力）"));
    for (QDateEdit* box : {static_cast<QDateEdit*>(f.w().DateEdit1), static_cast<QDateEdit*>(f.w().DateEdit2)})
        QCOMPARE(box->palette().color(QPalette::Text), QColor(Qt::red));

    for (const char* b : {"5001", "5003"}) f.scanBook(QLatin1String(b));
    f.commitWithF1();
    QCOMPARE(f.messages(), QStringList());  // a due date after today asks nothing
    QCOMPARE(f.confirmations.size(), 1);
    QVERIFY2(f.confirmations.first().contains(QStringLiteral("2025/06/01（手入力）")), qPrintable(f.confirmations.first()));
    // The next pupil gets the same dates, still marked.
    QVERIFY(f.openFor(QStringLiteral("004567")));
    QCOMPARE(f.w().DateEdit1->date(), QDate(2025, 6, 1));
    QVERIFY(tabLine->isVisible());

    // Only the due date differs from the desk's own.
    f.w().DateEdit1->setDate(QDate(2025, 6, 10));
    QVERIFY(!tabLine->isVisible());
    f.w().DateEdit2->setDate(QDate(2025, 6, 30));
    QVERIFY(tabLine->isVisible());
    QCOMPARE(tabLine->text(), QStringLiteral("貸出日 2025/06/10　返却日 2025/06/30（手入力）"));
    f.w().DateEdit2->setDate(due);
    QVERIFY(!tabLine->isVisible());
    QVERIFY(!headMark->isVisible());
    QCOMPARE(f.w().DateEdit1->palette().color(QPalette::Text), f.w().palette().color(QPalette::Text));
}

// A due date before today would lend the books overdue: the desk asks,
// with いいえ as the default, and いいえ writes nothing.
void tst_lendingCommit::dueBeforeTodayAsksFirst() {
    CommitFixture f;
    QVERIFY(f.pickThree());
    f.w().DateEdit1->setDate(QDate(2025, 6, 1));
    f.w().DateEdit2->setDate(QDate(2025, 6, 8));
    const QString question = QStringLiteral("返却日が今日より前です。延滞の状態で貸し出しますか？");
    f.t.script.answers.enqueue(ui::Answer::No);
    f.commitWithF1();
    QCOMPARE(f.messages(), QStringList{question});
    QCOMPARE(f.t.script.messages.first().buttons, ui::Buttons::YesNoDefaultNo);
    f.verifyNothingWritten();
    f.verifyReadyToRepeat();

    f.t.script.clear();
    f.t.script.answers.enqueue(ui::Answer::Yes);
    f.commitWithF1();  // a deliberate はい
    QCOMPARE(f.messages(), QStringList{question});
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID>5000 AND "
                                     "kashidashibi='2025-06-01' AND henkyakuyotei='2025-06-08'")),
             qint64(3));
}

// "貸出確認の表示" at "なし": lent, nothing shown, the tab cleared at once.
void tst_lendingCommit::noConfirmation() {
    CommitFixture f;
    QVERIFY(f.pickThree());
    child<ui::RadioGroup>(f.lending(), "RadioGroup6")->button(1)->click();
    f.commitWithF1();
    QVERIFY(f.confirmations.isEmpty());
    QVERIFY(f.t.script.windows.isEmpty());
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.openLoansOf(Yamada), qint64(6));
    QCOMPARE(child(f.lending(), "Edit3")->text(), QString());
    QCOMPARE(f.workRows(), 0);
}

// No known user, or no books: said before anything is written.
void tst_lendingCommit::refusedBeforeWriting() {
    CommitFixture f;
    QVERIFY(f.openFor(QStringLiteral("1234")) == false);  // 4 digits: the box keeps them, no user
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("1234"));
    f.scanBook(QStringLiteral("5001"));
    QCOMPARE(f.workRows(), 1);
    f.commitWithF1();
    QCOMPARE(f.messages(), QStringList{NoUserNumber});
    QCOMPARE(f.workRows(), 1);

    f.t.script.clear();
    f.lending().focusUserBox();
    f.scan(child(f.lending(), "Edit3"), Yamada);
    QCOMPARE(f.workRows(), 0);
    f.commitWithF1();
    QCOMPARE(f.messages(), QStringList{NoList});
    QCOMPARE(child(f.lending(), "Edit3")->text(), Yamada);
    QVERIFY(f.t.lib().scalar(QStringLiteral("SELECT A1 FROM Reg WHERE ID=1")).isNull());
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo")), qint64(4));
}

// The third insert fails: none of the list is written, and once the fault
// is gone the same F1 lends all three.
void tst_lendingCommit::failureInTheMiddle() {
    CommitFixture f;
    const QString isbn = QStringLiteral("9784591000011");
    f.reservation(5001, 1, Yamada, QStringLiteral("2025-06-01 10:00:00"), isbn);
    f.t.lib().execute(QStringLiteral(
        "CREATE TRIGGER refuse5003 BEFORE INSERT ON kashibo WHEN NEW.BOOK_ID=5003 "
        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    QVERIFY(f.pickThree());

    f.commitWithF1();

    QCOMPARE(f.messages(), QStringList{Failed});
    f.verifyNothingWritten();
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), qint64(1));
    f.verifyReadyToRepeat();
    QVERIFY(!f.t.lib().inTransaction());

    f.t.lib().execute(QStringLiteral("DROP TRIGGER refuse5003"));
    f.t.script.clear();
    f.commitWithF1();
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.openLoansOf(Yamada), qint64(6));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), qint64(0));
}

// Another desk lends a picked book between the pick and the commit: the
// book never has two open loans; it is named and leaves the list, and the
// others are lent in the same F1.
void tst_lendingCommit::lentByAnotherDesk_data() {
    QTest::addColumn<bool>("flagToo");
    QTest::newRow("ledger and flag") << true;
    QTest::newRow("ledger row only") << false;
}

void tst_lendingCommit::lentByAnotherDesk() {
    QFETCH(bool, flagToo);
    CommitFixture f;
    QVERIFY(f.pickThree());

    store::Connection other;
    other.setDatabase(f.t.lib().database());
    other.execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg) "
                                 "VALUES (5002, '004567', '12345', '2025-06-24', '2025-06-10', '1')"));
    if (flagToo) other.execute(QStringLiteral("UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=5002"));
    other.close();

    f.commitWithF1();

    QCOMPARE(f.messages(), QStringList{QStringLiteral("この本は現在、貸出中です。\n0005002　かいけつゾロリ")});
    QCOMPARE(f.openLoansOf(Yamada), qint64(5));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=5002 AND kashiFlg='1'")), qint64(1));
    QCOMPARE(f.bookFlag(5001, "kashidashiF"), qint64(1));
    QCOMPARE(f.bookFlag(5003, "kashidashiF"), qint64(1));
    QCOMPARE(f.notReturned(Yamada), qint64(5));
    QVERIFY(f.workList().isEmpty());
    QCOMPARE(child(f.lending(), "Edit6")->text(), QString());
}

// Another desk holds the write lock: the commit fails at once with its
// message, writes nothing, and succeeds when pressed again later.
void tst_lendingCommit::anotherDeskWriting() {
    CommitFixture f;
    QVERIFY(f.pickThree());
    f.t.lib().setBusyTimeout(100);

    store::Connection other;
    other.setDatabase(f.t.lib().database());
    other.begin();
    other.execute(QStringLiteral("UPDATE Reg SET A2='X' WHERE ID=1"));

    f.commitWithF1();

    QCOMPARE(f.messages(), QStringList{Failed});
    QVERIFY(!f.t.lib().inTransaction());
    other.rollback();
    f.verifyNothingWritten();
    QVERIFY(f.t.lib().scalar(QStringLiteral("SELECT A1 FROM Reg WHERE ID=1")).isNull());
    f.verifyReadyToRepeat();

    f.t.script.clear();
    f.commitWithF1();
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.openLoansOf(Yamada), qint64(6));
}

// A picked book deleted from the catalogue before the commit: the book is
// named and leaves the list, the other two are lent in the same F1, and the
// desk is ready for the next user.
void tst_lendingCommit::bookGone() {
    CommitFixture f;
    QVERIFY(f.pickThree());
    f.t.lib().execute(QStringLiteral("DELETE FROM Book WHERE BOOK_ID=5002"));

    f.commitWithF1();

    QCOMPARE(f.messages(), QStringList{BookGone + QStringLiteral("\n0005002　かいけつゾロリ")});
    QCOMPARE(f.openLoansOf(Yamada), qint64(5));
    QCOMPARE(f.bookFlag(5001, "kashidashiF"), qint64(1));
    QCOMPARE(f.bookFlag(5003, "kashidashiF"), qint64(1));
    QCOMPARE(f.notReturned(Yamada), qint64(5));
    QVERIFY(!f.t.lib().inTransaction());
    QCOMPARE(child(f.lending(), "Edit3")->text(), QString());
    QVERIFY(f.workList().isEmpty());
}

// The cancel discards the user and the picked books; nothing is written.
void tst_lendingCommit::cancel_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("F2") << "F2";
    QTest::newRow("button") << "button";
    QTest::newRow("CANCEL") << "CANCEL";
}

void tst_lendingCommit::cancel() {
    QFETCH(QString, how);
    CommitFixture f;
    QVERIFY(f.pickThree());

    if (how == QLatin1String("F2"))
        QTest::keyClick(child(f.lending(), "Edit4"), Qt::Key_F2);
    else if (how == QLatin1String("button"))
        child<QPushButton>(f.lending(), "Button2")->click();
    else
        f.scanBook(how);

    QVERIFY(f.messages().isEmpty());
    QVERIFY(f.t.script.windows.isEmpty());
    f.verifyNothingWritten();
    QVERIFY(f.t.lib().scalar(QStringLiteral("SELECT A1 FROM Reg WHERE ID=1")).isNull());
    for (QLineEdit* e : {child(f.lending(), "Edit1"), child(f.lending(), "Edit3"), child(f.lending(), "Edit4"), child(f.lending(), "Edit6"), child(f.lending(), "Edit7")})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QCOMPARE(f.workRows(), 0);
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), 0);
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
}

QTEST_MAIN(tst_lendingCommit)
#include "tst_lendingCommit.moc"
