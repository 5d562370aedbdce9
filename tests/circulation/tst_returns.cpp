// Returns, lending cancellation and the loan check of the returns tab,
// driven the way a barcode reader drives them: the text, then Enter.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "support/Find.h"
#include "ui/Controls.h"
#include "circulation/LendingTab.h"
#include "circulation/ReturnsTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "core/Library.h"
#include "support/TestDesk.h"
#include "ui/ResultGrid.h"

namespace {

// These texts are compared whole with what the tab shows, so a changed character in either place
// fails the tests. NotOnLoan is expected for a book returned earlier as well as for a number that
// no book has.
const QString NotOnLoan = QStringLiteral("貸出中の図書ではありません。確認してみてください。");
const QString WriteFailed = QStringLiteral("返却処理が正常に出来ませんでした。もう一度実行してください。");
const QString NotRegistered = QStringLiteral("この本は登録されていません。");

// A small library on 2025-06-10. 山田 (renumbered from 01234 to 02345 since
// lending) holds 42 (due yesterday), 43 (due later) and 1000043; 佐藤, whose
// count already reads 0, holds 44 (due today, barred and discarded, no
// storage location). 45 is another copy of 43's title; 46 is on the shelf.
struct ReturnsFixture {
    TestDesk t{true};

    // Scheme 4 makes the tab show seito_No and scheme 5 NAME_ID: for 山田 these are 02345 and
    // 000123. The rows are written before the window opens, so a test can still change them or the
    // settings ahead of openReturns().
    explicit ReturnsFixture(int scheme = 4) {
        t.openLibrary(scheme);
        // Open loans have kashiFlg '1' and closed ones ''. Four are open (42, 43, 1000043, 44)
        // while the stored counts add up to 3, because 佐藤 reads 0 with 44 still out. Tests that
        // expect no change look for exactly these two totals.
        t.lib().execute(QStringLiteral(
            "INSERT INTO HKN (HKN_ID, HKN) VALUES (7, '第一書架');"
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES "
            "('000123', '02345', '山田太郎', 3),"
            "('004567', '12345', '佐藤花子', 0);"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN, seikyu, HKN_ID, kashidashiF, kintaiF, haikiF) VALUES "
            "(42, 'はらぺこあおむし', '9784033280103', '726/カ', 7, 1, 0, 0),"
            "(43, 'ぐりとぐら', '9784834000825', '913/ナ', 7, 1, 0, 0),"
            "(1000043, '大きな本', '', '031/オ', 7, 1, 1, 0),"
            "(44, 'スイミー', '9784769020196', '', NULL, 1, 1, 1),"
            "(45, 'ぐりとぐら', '9784834000825', '913/ナ', 7, 0, 0, 0),"
            "(46, 'からすのパンやさん', '9784032060409', '913/カ', 7, 0, 0, 0);"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, kashidashibi, henkyakuyotei, kashiFlg, ISBN_ID) VALUES "
            "(42, '000123', '01234', '2025-05-26', '2025-06-09', '1', '9784033280103'),"
            "(43, '000123', '01234', '2025-06-03', '2025-06-17', '1', '9784834000825'),"
            "(1000043, '000123', '01234', '2025-06-03', '2025-06-20', '1', ''),"
            "(44, '004567', '12345', '2025-05-27', '2025-06-10', '1', '9784769020196'),"
            "(46, '004567', '12345', '2025-04-01', '2025-04-15', '', '9784032060409')"));
        // The insert above has no henkyakubi column, so the closed loan of 46 gets its return date
        // here. The date differs from the test's today, which shows up any return that wrongly
        // touches this row again.
        t.lib().execute(QStringLiteral("UPDATE kashibo SET henkyakubi='2025-04-10' WHERE BOOK_ID=46"));
        // What the desk saw: the confirmation's text and colour, the notice's
        // list and whether it offered "貸出する".
        t.script.onWindowNamed[QStringLiteral("kakunin")] = [this](QDialog* d) {
            // Texts are appended and not overwritten, so a test can tell one confirmation from two
            // and an empty list means that none appeared. The list belongs to the fixture:
            // t.script.clear() does not empty it.
            confirmations << d->findChild<QLabel*>(QStringLiteral("Label1"))->text();
            confirmationColour = d->palette().color(QPalette::Window);
        };
        t.script.onWindowNamed[QStringLiteral("Fgyoumu1_W2")] = [this](QDialog* d) {
            // Either widget counts as an offer to lend. isVisible() is true only while the window
            // around the widget is shown too, so the question has a meaning only while the notice
            // is on the screen.
            noticeOffersLending = d->findChild<QPushButton*>(QStringLiteral("Button1"))->isVisible() ||
                                  d->findChild<QLabel*>(QStringLiteral("Label2"))->isVisible();
            noticeRows = d->findChild<ui::ResultGrid*>(QStringLiteral("LibxGrid1"))->rowCount();
        };
    }

    TFgyoumu1& w() { return *t.desk->fgyoumu1; }
    ReturnsTab& r() { return *w().returnsTab(); }

    // The circulation window as the main window shows it, on the tab "返却".
    bool openReturns() {
        // The window must be active before a test types or asks for the focus, since
        // QApplication::focusWidget() is null while no window of the program is active. Clearing
        // the script last drops what opening the window recorded, so the tests see only their own
        // messages and windows. False means that the window did not become active or the tab did
        // not change; callers stop there.
        w().show();
        QApplication::setActiveWindow(&w());
        w().activateWindow();
        if (!QTest::qWaitForWindowActive(&w())) return false;
        w().selectTab(TFgyoumu1::TabReturns);
        t.script.clear();
        return w().currentTab() == TFgyoumu1::TabReturns;
    }

    // The keys are added to what the box already holds, so the box has to be empty first. After a
    // failed return the number is still there, and failedWriteKeepsTheEntry therefore sends Enter
    // alone.
    static void scan(QLineEdit* box, const QString& text) {
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Button 1 is the cancellation. A real mouse click takes the same path as the user's,
    // including the focus, which cancellationDeletesTheLoan expects in Edit5 afterwards. Call it
    // after openReturns().
    void chooseCancellation() { QTest::mouseClick(child<ui::RadioGroup>(r(), "RadioGroup2")->button(1), Qt::LeftButton); }

    QVariant lib(const QString& sql) { return t.lib().scalar(sql); }
    // This reads the count stored with the user, not the number of open ledger rows, and the two
    // can differ: 004567 reads 0 while 44 is out. The key is the fixed NAME_ID and not the number
    // shown on the screen.
    qint64 count(const QString& nameId) {
        return t.lib()
            .scalar(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID=:n"), {{QStringLiteral("n"), nameId}})
            .toLongLong();
    }
    // A NULL converts to 0 and would look like a book on the shelf, so a 0 tells something only
    // for a book that the fixture inserted.
    qint64 onLoanFlag(qint64 book) {
        return t.lib()
            .scalar(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=:b"), {{QStringLiteral("b"), book}})
            .toLongLong();
    }
    // Open and closed rows both come back, lowest AutoID first. A cancelled loan leaves no row at
    // all, so check the size before first() wherever the row may be gone.
    store::Rows ledger(qint64 book) {
        return t.lib().query(QStringLiteral("SELECT * FROM kashibo WHERE BOOK_ID=:b ORDER BY AutoID"),
                             {{QStringLiteral("b"), book}});
    }
    QStringList messages() const { return t.script.texts(); }

    QStringList confirmations;
    QColor confirmationColour;
    bool noticeOffersLending = false;
    // Starts at -1 so that a notice with an empty list (0) differs from a notice that never
    // opened.
    int noticeRows = -1;
};

// The same red has two meanings on this tab: a due date that has passed, or, with the box empty, a
// number that is not on loan.
bool isRed(QWidget* box) { return ui::boxColour(box) == QColor(Qt::red); }

const QString Reserved = QStringLiteral("予約があるので延長できません。");
const QString OverLimit = QStringLiteral("延長できる回数を超えています。");
const QString RenewalOff = QStringLiteral("延長回数が0回に設定されているので延長できません。");
const QString RenewFailed = QStringLiteral("延長処理が正常に出来ませんでした。もう一度実行してください。");

// The index is returned as int, so the tests cast the ReturnsTab mode constants before comparing.
// Those constants are also the button positions in RadioGroup2, which is why they can be passed to
// button().
int mode(ReturnsTab& r) { return child<ui::RadioGroup>(r, "RadioGroup2")->itemIndex(); }

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills a table
// first, and its partner then runs once for each row. Every test builds its own ReturnsFixture,
// and so does every row, so each run starts from the same loans and counts.
class tst_returns : public QObject {
    Q_OBJECT
private slots:
    void lostCopyFound_data();
    void lostCopyFound();
    void returnClosesTheLoan();
    void returnShowsBookAndBorrower_data();
    void returnShowsBookAndBorrower();
    void cancellationDeletesTheLoan();
    void confirmationCanBeSwitchedOff();
    void notOnLoan_data();
    void notOnLoan();
    void reservationNotice_data();
    void reservationNotice();
    void failedWriteKeepsTheEntry();
    void twoDesksTakeBackTheSameBook_data();
    void twoDesksTakeBackTheSameBook();
    void lendingBarcodeSwitchesTabs();
    void loanCheck_data();
    void loanCheck();

    void renewalOutcomes_data();
    void renewalOutcomes();
    void renewalByHand();
    void renewalFollowsTheFixedDueDate();
    void renewalFailsWhileAnotherDeskWrites();
    void renewalOffHidesTheMode();
};

void tst_returns::returnClosesTheLoan() {
    ReturnsFixture f;
    QVERIFY(f.openReturns());

    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("0000042"));

    QCOMPARE(f.messages(), QStringList());
    // The row stays for the daily return list, closed with today's date.
    const store::Rows rows = f.ledger(42);
    QCOMPARE(rows.size(), 1);
    // A null and an empty QString compare equal, so this accepts a flag set to '' as well as one
    // set to NULL.
    QCOMPARE(rows.first().text(QStringLiteral("kashiFlg")), QString());
    QCOMPARE(rows.first().text(QStringLiteral("henkyakubi")), QStringLiteral("2025-06-10"));
    QCOMPARE(f.onLoanFlag(42), 0);
    QCOMPARE(f.count(QStringLiteral("000123")), 2);
    // The other loans are untouched.
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'")).toInt(), 3);

    QCOMPARE(f.confirmations, QStringList{QStringLiteral("返却が正常に出来ました。")});
    QCOMPARE(f.confirmationColour, QColor(Qt::yellow));
    QCOMPARE(child<QLabel>(f.r(), "Label31")->text(), QStringLiteral("返却図書の確認"));
    // The ledger keeps ISO dates and the boxes show them with slashes.
    QCOMPARE(child(f.r(), "Edit21")->text(), QStringLiteral("2025/05/26"));
    QCOMPARE(child(f.r(), "Edit22")->text(), QStringLiteral("2025/06/09"));
    QVERIFY(isRed(child(f.r(), "Edit22")));  // due yesterday

    // What the borrower still holds, earliest due first.
    QCOMPARE(child<ui::ResultGrid>(f.r(), "DBGrid4")->rowCount(), 2);
    // 43 is due on 06-17 and 1000043 on 06-20, so 43 comes first.
    QCOMPARE(child<ui::ResultGrid>(f.r(), "DBGrid4")->displayText(0, 0), QStringLiteral("0000043"));
    QCOMPARE(child(f.r(), "Edit23")->text(), QStringLiteral("2"));
    // The window's shared work data must agree with the tab: three loans less this one gives 2 in
    // the grid, in Edit23 and in loanCount.
    QCOMPARE(f.w().work().loanCount, 2);

    // Ready for the next book, in return mode.
    QCOMPARE(child(f.r(), "Edit5")->text(), QString());
    QCOMPARE(child<ui::RadioGroup>(f.r(), "RadioGroup2")->itemIndex(), 0);
    // The confirmation is the only window: nobody reserved this title, so no notice may follow.
    QCOMPARE(f.t.script.windows, QStringList{QStringLiteral("kakunin")});
}

// The values of a row are matched to the columns by position, so both have to be changed together.
// The column edit16 is the book number as the tab cuts it out of the barcode, with its leading
// zeros kept.
void tst_returns::returnShowsBookAndBorrower_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<qint64>("book");
    QTest::addColumn<QString>("edit16");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<qint64>("countAfter");

    const QString yamada = QStringLiteral("山田太郎");
    const QString shelf = QStringLiteral("第一書架");
    QTest::newRow("7 digits, overdue") << 4 << "0000042" << qint64(42) << "0000042" << "はらぺこあおむし" << shelf
                                       << "" << yamada << "02345" << true << qint64(2);
    QTest::newRow("scheme 5 shows the fixed number")
        << 5 << "0000042" << qint64(42) << "0000042" << "はらぺこあおむし" << shelf << "" << yamada << "000123" << true
        << qint64(2);
    // The last nine digits of 2010000000043 are 000000043, which is book 43.
    QTest::newRow("13 digits: last 9") << 4 << "2010000000043" << qint64(43) << "000000043" << "ぐりとぐら" << shelf
                                       << "" << yamada << "02345" << false << qint64(2);
    // In 987650000439 digits 6 to 11 are 000043; with a 1 in front they give 1000043. The first
    // five digits and the last one are dropped.
    QTest::newRow("12 digits: 1 and digits 6 to 11")
        << 4 << "987650000439" << qint64(1000043) << "1000043" << "大きな本" << shelf << "襟帯図書" << yamada
        << "02345" << false << qint64(2);
    QTest::newRow("11 digits: last 7") << 4 << "99990000042" << qint64(42) << "0000042" << "はらぺこあおむし" << shelf
                                       << "" << yamada << "02345" << true << qint64(2);
    // This row holds several limits at once. The discarded mark wins over the barred one, a book
    // due today is not yet late, a missing storage location shows as empty text, and a count of 0
    // stays 0 instead of going to -1.
    QTest::newRow("barred and discarded, no location, count at 0, due today")
        << 4 << "44" << qint64(44) << "44" << "スイミー" << "" << "廃棄図書" << "佐藤花子" << "12345" << false
        << qint64(0);
}

void tst_returns::returnShowsBookAndBorrower() {
    QFETCH(int, scheme);
    QFETCH(QString, scanned);
    QFETCH(qint64, book);
    QFETCH(QString, edit16);
    QFETCH(QString, title);
    QFETCH(QString, place);
    QFETCH(QString, mark);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(bool, overdue);
    QFETCH(qint64, countAfter);

    ReturnsFixture f(scheme);
    QVERIFY(f.openReturns());
    // A previous return filled every box: nothing of it may remain.
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("1000043"));
    // The loan just closed is opened again and the count put back to 3, so that the 12-digit row
    // can return the same book and the other rows of this borrower still end at 2.
    f.t.lib().execute(QStringLiteral("UPDATE kashibo SET kashiFlg='1', henkyakubi=NULL WHERE BOOK_ID=1000043;"
                                     "UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=1000043"));
    f.t.lib().execute(QStringLiteral("UPDATE Name SET mihenkyakuSU=3 WHERE NAME_ID='000123'"));

    ReturnsFixture::scan(child(f.r(), "Edit5"), scanned);

    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.ledger(book).first().text(QStringLiteral("henkyakubi")), QStringLiteral("2025-06-10"));
    QCOMPARE(f.onLoanFlag(book), 0);
    QCOMPARE(child(f.r(), "Edit16")->text(), edit16);
    QCOMPARE(child(f.r(), "Edit9")->text(), title);
    QCOMPARE(child(f.r(), "Edit18")->text(), place);
    // The earlier return showed 襟帯図書 here, so a row that expects an empty mark also proves that
    // the old text was cleared. The label stays unhidden even when it is empty.
    QCOMPARE(child<QLabel>(f.r(), "Label52")->text(), mark);
    QVERIFY(!child<QLabel>(f.r(), "Label52")->isHidden());
    QCOMPARE(child(f.r(), "Edit2")->text(), name);
    QCOMPARE(child(f.r(), "Edit19")->text(), number);
    QCOMPARE(isRed(child(f.r(), "Edit22")), overdue);
    // Only 44 belongs to 佐藤; every other book in the table was lent to 山田.
    QCOMPARE(f.count(book == 44 ? QStringLiteral("004567") : QStringLiteral("000123")), countAfter);
}

void tst_returns::cancellationDeletesTheLoan() {
    ReturnsFixture f;
    QVERIFY(f.openReturns());
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("0000043"));  // a return: two loans left
    QCOMPARE(child<ui::ResultGrid>(f.r(), "DBGrid4")->rowCount(), 2);
    // The return above left its own text in the list. Without this the comparison further down
    // would find two confirmations.
    f.confirmations.clear();

    f.chooseCancellation();
    QCOMPARE(QApplication::focusWidget(), child(f.r(), "Edit5"));
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("0000042"));

    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.ledger(42).size(), 0);
    QCOMPARE(f.onLoanFlag(42), 0);
    // 3 at the start, 2 after the return and 1 after the cancellation: both lower the count, but
    // only the cancellation removes the ledger row.
    QCOMPARE(f.count(QStringLiteral("000123")), 1);
    QCOMPARE(f.ledger(43).size(), 1);  // the return before stays
    QCOMPARE(child<QLabel>(f.r(), "Label31")->text(), QStringLiteral("貸出後取消図書の確認"));
    QCOMPARE(f.confirmations, QStringList{QStringLiteral("貸出取消をしました。")});
    QCOMPARE(child(f.r(), "Edit9")->text(), QStringLiteral("はらぺこあおむし"));
    QCOMPARE(child(f.r(), "Edit2")->text(), QStringLiteral("山田太郎"));
    // The remaining loans are those of the return before, not refreshed.
    QCOMPARE(child<ui::ResultGrid>(f.r(), "DBGrid4")->rowCount(), 2);
    QCOMPARE(child(f.r(), "Edit23")->text(), QStringLiteral("2"));
    // One-shot: the next entry is a return again, and its heading says so.
    QCOMPARE(child<ui::RadioGroup>(f.r(), "RadioGroup2")->itemIndex(), 0);
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("1000043"));
    QCOMPARE(child<QLabel>(f.r(), "Label31")->text(), QStringLiteral("返却図書の確認"));
    QCOMPARE(f.ledger(1000043).first().text(QStringLiteral("henkyakubi")), QStringLiteral("2025-06-10"));
}

void tst_returns::confirmationCanBeSwitchedOff() {
    ReturnsFixture f;
    QVERIFY(f.openReturns());
    QTest::mouseClick(child<ui::RadioGroup>(f.r(), "RadioGroup7")->button(1), Qt::LeftButton);  // 返却確認の表示: なし

    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("0000042"));

    QCOMPARE(f.onLoanFlag(42), 0);
    // With the confirmation off the return is still written, as the flag above shows, but no
    // window at all may open.
    QCOMPARE(f.t.script.windows, QStringList());
    QCOMPARE(f.messages(), QStringList());
}

void tst_returns::notOnLoan_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("redDueBox");

    QTest::newRow("returned before") << "0000046" << NotOnLoan << true;
    QTest::newRow("no such book") << "9999999" << NotOnLoan << true;
    // Text without a digit is dropped silently: the box is emptied, but no message appears and the
    // due date box does not turn red. An empty message in this table stands for no message.
    QTest::newRow("no digits") << "ABC-" << "" << false;
}

void tst_returns::notOnLoan() {
    QFETCH(QString, scanned);
    QFETCH(QString, message);
    QFETCH(bool, redDueBox);

    ReturnsFixture f;
    QVERIFY(f.openReturns());
    // Cancellation is the stricter case here because it deletes ledger rows. Scanning 46 must not
    // delete its closed loan of April, which the checks on ledger(46) prove.
    f.chooseCancellation();

    ReturnsFixture::scan(child(f.r(), "Edit5"), scanned);

    QCOMPARE(f.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(child(f.r(), "Edit5")->text(), QString());
    QCOMPARE(child(f.r(), "Edit22")->text(), QString());
    // The box is empty and yet red for a number not on loan, so here the colour does not come from
    // a late date.
    QCOMPARE(isRed(child(f.r(), "Edit22")), redDueBox);
    QCOMPARE(f.t.script.windows, QStringList());
    // Nothing changed: the returned row and every count stay.
    QCOMPARE(f.ledger(46).size(), 1);
    QCOMPARE(f.ledger(46).first().text(QStringLiteral("henkyakubi")), QStringLiteral("2025-04-10"));
    // 山田's 3 plus 佐藤's 0. The sum shows a change to either of them.
    QCOMPARE(f.lib(QStringLiteral("SELECT SUM(mihenkyakuSU) FROM Name")).toInt(), 3);
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'")).toInt(), 4);
}

// A copy a stocktaking marked lost, scanned at the returns box, is found:
// the desk says so and the mark goes, in either mode.
void tst_returns::lostCopyFound_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("return") << false;
    QTest::newRow("cancellation") << true;
}

void tst_returns::lostCopyFound() {
    QFETCH(bool, cancel);
    ReturnsFixture f;
    f.t.lib().execute(QStringLiteral("INSERT INTO FumeiBook (BOOK_ID, tenken_ID, markedDay) VALUES (46, 1, '2025-03-20')"));
    QVERIFY(f.openReturns());
    if (cancel) f.chooseCancellation();

    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("0000046"));

    // Both facts come in one message, the usual one first and the found notice after a line break,
    // so the desk closes a single window.
    QCOMPARE(f.messages(), QStringList{NotOnLoan + QStringLiteral("\nこの本は「不明図書」でした。見つかったので不明の記録を消しました。")});
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM FumeiBook")).toInt(), 0);
    // Scanned again, it is an ordinary book not on loan.
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("0000046"));
    // The script was not cleared between the scans, so the first message is still in the list and
    // only the last one belongs to this scan.
    QCOMPARE(f.messages().last(), NotOnLoan);
}

// The scanned book is always 43, with ISBN 9784834000825. A reservation concerns it either by the
// book number itself or by the ISBN, cut to the key length in the settings.
void tst_returns::reservationNotice_data() {
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<QString>("reservation");  // the yoyaku row, or none
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("notice");

    const QString byNumber = QStringLiteral("(43, 1, '004567', '2025-06-01 10:00:00', '')");
    QTest::newRow("reserved by its own number") << 13 << byNumber << false << true;
    QTest::newRow("another copy reserved, same ISBN")
        << 13 << "(45, 1, '004567', '2025-06-01 10:00:00', '9784834000825')" << false << true;
    // With a key length of 12 the ISBN of 43 becomes 978483400082, which equals the stored key.
    // Comparing all 13 digits would miss this reservation.
    QTest::newRow("another copy reserved, ISBN key of 12")
        << 12 << "(45, 1, '004567', '2025-06-01 10:00:00', '978483400082')" << false << true;
    QTest::newRow("another title reserved") << 13 << "(46, 1, '004567', '2025-06-01 10:00:00', '9784032060409')"
                                            << false << false;
    // An empty ISBN names no title. It must not count as a match, or reservations of books without
    // an ISBN would raise the notice for unrelated returns.
    QTest::newRow("another copy without ISBN") << 13 << "(1000043, 1, '004567', '2025-06-01 10:00:00', '')" << false
                                               << false;
    QTest::newRow("no reservation") << 13 << "" << false << false;
    QTest::newRow("a cancellation shows no notice") << 13 << byNumber << true << false;
}

void tst_returns::reservationNotice() {
    QFETCH(int, keyLength);
    QFETCH(QString, reservation);
    QFETCH(bool, cancel);
    QFETCH(bool, notice);

    ReturnsFixture f;
    f.t.desk->settings.isbnKeyLength = keyLength;
    if (!reservation.isEmpty())
        f.t.lib().execute(
            QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime, ISBN_ID) VALUES ") +
            reservation);
    QVERIFY(f.openReturns());
    if (cancel) f.chooseCancellation();

    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("0000043"));

    QCOMPARE(f.ledger(43).size(), cancel ? 0 : 1);
    // The order matters: the confirmation comes first and the reservation notice after it.
    QStringList windows{QStringLiteral("kakunin")};
    if (notice) windows << QStringLiteral("Fgyoumu1_W2");
    QCOMPARE(f.t.script.windows, windows);
    if (notice) {
        // On a return the notice only informs, so neither the button nor the label that offers
        // lending may show. Its list holds the one reservation inserted above.
        QVERIFY(!f.noticeOffersLending);
        QCOMPARE(f.noticeRows, 1);
    }
    // The reservation itself is the lending's business, not the return's.
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM yoyaku")).toInt(), reservation.isEmpty() ? 0 : 1);
}

void tst_returns::failedWriteKeepsTheEntry() {
    ReturnsFixture f;
    QVERIFY(f.openReturns());
    // A short wait lets the blocked write give up soon, so the test does not sit through the
    // normal waiting time.
    f.t.desk->dm.FDConnectionMain.setBusyTimeout(50);
    QLineEdit* edit8 = f.w().findChild<QLineEdit*>(QStringLiteral("Edit8"));
    QLineEdit* edit10 = f.w().findChild<QLineEdit*>(QStringLiteral("Edit10"));
    QVERIFY(edit8 && edit10);
    // These boxes lie outside the returns tab, in the circulation window. They are filled
    // beforehand, like the two on the tab, so that the check below can see that a failed return
    // empties all four.
    edit8->setText(QStringLiteral("12345"));
    edit10->setText(QStringLiteral("佐藤花子"));
    child(f.r(), "Edit2")->setText(QStringLiteral("前の貸出者"));
    child(f.r(), "Edit9")->setText(QStringLiteral("前の本"));

    // Another desk holds the library's write lock.
    store::Connection other;
    other.setDatabase(f.t.desk->dm.libraryFile());
    other.begin();
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("42"));
    // The lock is released before the first check, because a failing QCOMPARE leaves the function
    // at once.
    other.rollback();

    QCOMPARE(f.messages(), QStringList{WriteFailed});
    QCOMPARE(child(f.r(), "Edit5")->text(), QStringLiteral("42"));
    for (QLineEdit* e : {child(f.r(), "Edit2"), child(f.r(), "Edit9"), edit8, edit10}) QCOMPARE(e->text(), QString());
    // The flag, the book and the count are all as before: a return that cannot be written must
    // leave no half of itself behind.
    QCOMPARE(f.ledger(42).first().text(QStringLiteral("kashiFlg")), QStringLiteral("1"));
    QCOMPARE(f.onLoanFlag(42), 1);
    QCOMPARE(f.count(QStringLiteral("000123")), 3);
    QCOMPARE(f.t.script.windows, QStringList());

    // Enter again once the other desk is done: the return goes through.
    f.t.script.clear();
    // Enter alone is enough because the number stayed in the box. Typing it again would make 4242.
    QTest::keyClick(child(f.r(), "Edit5"), Qt::Key_Return);
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.ledger(42).first().text(QStringLiteral("kashiFlg")), QString());
    QCOMPARE(f.count(QStringLiteral("000123")), 2);
    QCOMPARE(child(f.r(), "Edit2")->text(), QStringLiteral("山田太郎"));
}

void tst_returns::twoDesksTakeBackTheSameBook_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("return") << false;
    QTest::newRow("cancellation") << true;
}

void tst_returns::twoDesksTakeBackTheSameBook() {
    QFETCH(bool, cancel);

    ReturnsFixture a;
    // A second desk on the same library file.
    TestDesk b(true);
    b.desk->makeTable.MakeHead();
    // The second desk takes over the first one's data folder before it asks for the library file,
    // so both connections work on the same rows.
    b.desk->settings.dataPath = a.t.dataFolder();
    b.desk->settings.userScheme = 4;
    b.lib().setDatabase(b.desk->dm.libraryFile());
    ReturnsTab& bReturns = *b.desk->fgyoumu1->returnsTab();

    QVERIFY(a.openReturns());
    if (cancel) a.chooseCancellation();
    // Desk A has found the open loan; desk B takes the book back before A
    // writes.
    a.r().beforeWrite = [&] {
        // The hook runs inside desk A's scan, after its search and before its write. Desk B's
        // window is never shown, so its box is filled directly and its key handler called instead
        // of sending keys.
        child(bReturns, "Edit5")->setText(QStringLiteral("0000042"));
        bReturns.Edit5KeyPress();
    };
    ReturnsFixture::scan(child(a.r(), "Edit5"), QStringLiteral("0000042"));

    QCOMPARE(b.script.texts(), QStringList());
    // A has to notice that the loan it found is closed by now. It reports a book not on loan, not
    // a failed write, and empties the box, since trying again would be pointless.
    QCOMPARE(a.messages(), QStringList{NotOnLoan});
    QCOMPARE(a.t.script.windows, QStringList());
    QCOMPARE(child(a.r(), "Edit5")->text(), QString());
    // Returned once, by B: the row is kept and the count lowered once.
    QCOMPARE(a.ledger(42).size(), 1);
    QCOMPARE(a.ledger(42).first().text(QStringLiteral("henkyakubi")), QStringLiteral("2025-06-10"));
    QCOMPARE(a.count(QStringLiteral("000123")), 2);
    QCOMPARE(a.onLoanFlag(42), 0);
}

void tst_returns::lendingBarcodeSwitchesTabs() {
    ReturnsFixture f;
    QVERIFY(f.openReturns());

    // The word is typed in small letters here and in capitals in renewalByHand; both must work. It
    // must not be taken for a book number either, so no message may appear.
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("lending"));

    QCOMPARE(f.w().currentTab(), int(TFgyoumu1::TabLending));
    QCOMPARE(QApplication::focusWidget(), child(f.w().lendingTab(), "Edit3"));
    QCOMPARE(child(f.r(), "Edit5")->text(), QString());
    QCOMPARE(f.messages(), QStringList());
}

void tst_returns::loanCheck_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("message");

    // The ledger's operational number from the day of lending, not the
    // user's current one.
    QTest::newRow("on loan") << "0000042"
                             << "この本の書名は  はらぺこあおむし  で、 01234山田太郎 さんに貸出中です。";
    QTest::newRow("on the shelf") << "46" << "この本の書名は  からすのパンやさん  で貸出中ではありません。";
    QTest::newRow("not registered") << "7654321" << NotRegistered;
    // No book-number rule here: all 13 digits are the number.
    QTest::newRow("13-digit barcode of a lent book") << "9780000000042" << NotRegistered;
    // Unlike the return box, which ignores such text silently, the loan check answers it with a
    // message.
    QTest::newRow("no digits") << "X" << NotRegistered;
}

void tst_returns::loanCheck() {
    QFETCH(QString, scanned);
    QFETCH(QString, message);

    ReturnsFixture f;
    QVERIFY(f.openReturns());

    ReturnsFixture::scan(child(f.r(), "Edit20"), scanned);

    QCOMPARE(f.messages(), QStringList{message});
    QCOMPARE(child(f.r(), "Edit20")->text(), QString());
    // Only a question: nothing changed.
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'")).toInt(), 4);
    QCOMPARE(f.lib(QStringLiteral("SELECT SUM(kashidashiF) FROM Book")).toInt(), 4);
}

// ---------------------------------------------------------------- 延長

void tst_returns::renewalOutcomes_data() {
    QTest::addColumn<QString>("setup");  // SQL run before the window opens
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<int>("confirmation");  // 返却確認の表示: 0 あり, 1 なし
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("confirmations");
    QTest::addColumn<QString>("due");  // 43's due date afterwards
    // The new date counts from today and not from the old due date: 06-10 plus the 14 days set in
    // the test gives 06-24, whereas 06-17 plus 14 would give 07-01.
    const QString renewed = QStringLiteral("延長しました。返却予定日は 2025/06/24 です。");
    QTest::newRow("renewed") << QString() << "0000043" << 0 << QStringList() << QStringList{renewed} << "2025-06-24";
    QTest::newRow("renewed, no confirmation") << QString() << "43" << 1 << QStringList() << QStringList() << "2025-06-24";
    // The scanned book is 46, so the last column shows that the loan of 43 was left alone.
    QTest::newRow("not on loan") << QString() << "46" << 0 << QStringList{NotOnLoan} << QStringList() << "2025-06-17";
    // The reservation is for copy 45, but it shares its ISBN with 43, and that is enough to refuse
    // the renewal.
    QTest::newRow("the title reserved by another")
        << "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime)"
           " VALUES (45, 1, '004567', '9784834000825', '2025-06-05 09:00:00')"
        << "43" << 0 << QStringList{Reserved} << QStringList() << "2025-06-17";
    // The borrower's own reservation does not stand in the way of his renewal.
    QTest::newRow("the copy reserved by the borrower himself")
        << "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime)"
           " VALUES (43, 1, '000123', '9784834000825', '2025-06-05 09:00:00')"
        << "43" << 0 << QStringList() << QStringList{renewed} << "2025-06-24";
    // A book past its due date: the confirmation says how late it was, or
    // the library refuses it (延滞中の本の延長: 許可しない in Reg row 21).
    const QString late = QStringLiteral("UPDATE kashibo SET henkyakuyotei='2025-06-07' WHERE BOOK_ID=43");
    // Due on 06-07 and scanned on 06-10 makes three days late. The renewal itself still runs from
    // today and ends on 06-24.
    const QString lateText = QStringLiteral("返却期限を 3 日過ぎていました。\n") + renewed;
    QTest::newRow("overdue, said") << late << "43" << 0 << QStringList() << QStringList{lateText} << "2025-06-24";
    // The switch turns off the ordinary confirmation only. A late book is reported even so, since
    // the desk would otherwise not learn of it.
    QTest::newRow("overdue, said without the usual confirmation")
        << late << "43" << 1 << QStringList() << QStringList{lateText} << "2025-06-24";
    QTest::newRow("overdue, refused by the library")
        << late + QStringLiteral(";INSERT INTO Reg (ID, N1) VALUES (21, 0)") << "43" << 0
        << QStringList{QStringLiteral("返却期限を過ぎているので延長できません。")} << QStringList() << "2025-06-07";
    // One enchou row for this loan already reaches the limit in force here, so the next renewal is
    // refused.
    QTest::newRow("renewed once already")
        << "INSERT INTO enchou (AutoID, enchoubi, moto_yotei)"
           " SELECT AutoID, '2025-06-04', '2025-06-10' FROM kashibo WHERE BOOK_ID=43"
        << "43" << 0 << QStringList{OverLimit} << QStringList() << "2025-06-17";
}

// RENEW, then the book: the library's rules, the desk's messages, and the
// mode back to 返却 whatever the outcome.
void tst_returns::renewalOutcomes() {
    QFETCH(QString, setup);
    QFETCH(QString, scanned);
    QFETCH(int, confirmation);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, confirmations);
    QFETCH(QString, due);

    ReturnsFixture f;
    // The loan period is fixed at 14 days before the window opens; the expected date 06-24 depends
    // on it.
    f.t.hm().execute(QStringLiteral("UPDATE Head SET PM1=14"));
    if (!setup.isEmpty()) f.t.lib().execute(setup);
    QVERIFY(f.openReturns());
    child<ui::RadioGroup>(f.r(), "RadioGroup7")->setItemIndex(confirmation);
    QLineEdit* edit5 = child(f.r(), "Edit5");

    ReturnsFixture::scan(edit5, QStringLiteral("RENEW"));
    QCOMPARE(mode(f.r()), int(ReturnsTab::RenewMode));
    QCOMPARE(edit5->text(), QString());
    QCOMPARE(QApplication::focusWidget(), edit5);
    QCOMPARE(f.messages(), QStringList());

    ReturnsFixture::scan(edit5, scanned);
    // The script still holds everything since the window opened, but the check after RENEW found
    // it empty, so these messages come from the book alone.
    QCOMPARE(f.messages(), messages);
    QCOMPARE(f.confirmations, confirmations);
    QCOMPARE(mode(f.r()), int(ReturnsTab::ReturnMode));
    QCOMPARE(edit5->text(), QString());

    // One ledger row; the book stays lent and the count as it was.
    const store::Rows rows = f.ledger(43);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("kashiFlg")), QStringLiteral("1"));
    QCOMPARE(rows.first().text(QStringLiteral("kashidashibi")), QStringLiteral("2025-06-03"));
    QCOMPARE(rows.first().text(QStringLiteral("henkyakuyotei")), due);
    QCOMPARE(f.onLoanFlag(43), 1);
    QCOMPARE(f.count(QStringLiteral("000123")), 3);

    const bool renewedNow = due == QLatin1String("2025-06-24");
    if (renewedNow) {
        QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM enchou")).toInt(), 1);
        // The details as for a return, with the new due date; the loans of
        // both tabs show it.
        QCOMPARE(child(f.r(), "Edit2")->text(), QStringLiteral("山田太郎"));
        QCOMPARE(child(f.r(), "Edit9")->text(), QStringLiteral("ぐりとぐら"));
        QCOMPARE(child(f.r(), "Edit21")->text(), QStringLiteral("2025/06/03"));
        QCOMPARE(child(f.r(), "Edit22")->text(), QStringLiteral("2025/06/24"));
        QVERIFY(!isRed(child(f.r(), "Edit22")));
        QCOMPARE(child<QLabel>(f.r(), "Label31")->text(), QStringLiteral("延長図書の確認"));
        // The lending tab's list of the same borrower must follow a renewal made on this tab.
        // Nothing was returned, so both lists still hold 42, 43 and 1000043.
        for (auto* grid : {child<ui::ResultGrid>(f.r(), "DBGrid4"), child<ui::ResultGrid>(f.w().lendingTab(), "DBGrid3")}) {
            QCOMPARE(grid->rowCount(), 3);
            bool seen = false;
            for (const core::Row& r : grid->rows())
                if (r.integer(QStringLiteral("book_ID")) == 43) {
                    seen = true;
                    QCOMPARE(r.text(QStringLiteral("henkyakuyotei")), QStringLiteral("2025-06-24"));
                }
            // Without this the loop would pass when 43 is missing from the grid, because the date
            // would never be compared.
            QVERIFY(seen);
        }
        QCOMPARE(child(f.r(), "Edit23")->text(), QStringLiteral("3"));
    } else if (messages != QStringList{NotOnLoan}) {
        // Refused: the loan and its borrower are shown, its dates unchanged.
        QCOMPARE(child(f.r(), "Edit2")->text(), QStringLiteral("山田太郎"));
        QCOMPARE(child(f.r(), "Edit22")->text(), QDate::fromString(due, Qt::ISODate).toString("yyyy/MM/dd"));
    }

    // The next book is a return again.
    f.t.script.clear();
    // Scanning 42 proves by its effect that the mode is back: its loan is closed, where a renewal
    // would have kept it open.
    ReturnsFixture::scan(edit5, QStringLiteral("42"));
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.ledger(42).first().text(QStringLiteral("kashiFlg")), QString());
    // The return of 42 adds no renewal. One row is left if this run renewed 43 or if the setup had
    // put one in, otherwise none.
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM enchou")).toInt(),
             renewedNow || setup.contains(QLatin1String("enchou")) ? 1 : 0);
}

void tst_returns::renewalByHand() {
    ReturnsFixture f;
    f.t.hm().execute(QStringLiteral("UPDATE Head SET PM1=14"));
    QVERIFY(f.openReturns());
    // The mouse on 延長, then the book; "renew" in small letters also counts.
    QTest::mouseClick(child<ui::RadioGroup>(f.r(), "RadioGroup2")->button(ReturnsTab::RenewMode), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), child(f.r(), "Edit5"));
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("1000043"));
    // The old due date was 06-20; today plus 14 days gives 06-24.
    QCOMPARE(f.ledger(1000043).first().text(QStringLiteral("henkyakuyotei")), QStringLiteral("2025-06-24"));
    QCOMPARE(mode(f.r()), int(ReturnsTab::ReturnMode));

    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("renew"));
    QCOMPARE(mode(f.r()), int(ReturnsTab::RenewMode));
    // LENDING in between still switches to the lending tab, and 延長 is over.
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("LENDING"));
    QCOMPARE(f.w().currentTab(), int(TFgyoumu1::TabLending));
    // A mode left on would turn the next return into a renewal once the desk came back to this
    // tab.
    QCOMPARE(mode(f.r()), int(ReturnsTab::ReturnMode));
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM enchou")).toInt(), 1);
}

void tst_returns::renewalFollowsTheFixedDueDate() {
    ReturnsFixture f;
    // With 14 days the ordinary date would be 06-24, so a fixed date that was ignored would show
    // up in the result.
    f.t.hm().execute(QStringLiteral("UPDATE Head SET PM1=14"));
    // The fixed due date of the circulation window, as every desk shares it.
    f.t.lib().execute(QStringLiteral("UPDATE Reg SET N2=1, D2='2025-07-18' WHERE ID=2"));
    QVERIFY(f.openReturns());
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("RENEW"));
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("43"));
    QCOMPARE(f.confirmations, QStringList{QStringLiteral("延長しました。返却予定日は 2025/07/18 です。")});
    QCOMPARE(f.ledger(43).first().text(QStringLiteral("henkyakuyotei")), QStringLiteral("2025-07-18"));
}

void tst_returns::renewalFailsWhileAnotherDeskWrites() {
    ReturnsFixture f;
    QVERIFY(f.openReturns());
    f.t.lib().setBusyTimeout(50);
    store::Connection other;
    other.setDatabase(f.t.desk->dm.libraryFile());
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("RENEW"));
    {
        // The lock is taken only after RENEW was scanned, so it is the renewal of the book that
        // fails. The end of the block releases it before the checks below read the library.
        store::Transaction held(other);
        ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("43"));
    }
    QCOMPARE(f.messages(), QStringList{RenewFailed});
    QCOMPARE(f.confirmations, QStringList());
    // Nothing written; the box is empty and the mode is 返却, so that Enter
    // alone cannot take the book back by mistake.
    QCOMPARE(f.ledger(43).first().text(QStringLiteral("henkyakuyotei")), QStringLiteral("2025-06-17"));
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM enchou")).toInt(), 0);
    // This differs from a failed return, which keeps the number. Here the mode has already gone
    // back, so a kept number and one more Enter would close the loan instead of extending it.
    QCOMPARE(child(f.r(), "Edit5")->text(), QString());
    QCOMPARE(mode(f.r()), int(ReturnsTab::ReturnMode));
}

void tst_returns::renewalOffHidesTheMode() {
    ReturnsFixture f;
    // A limit of 0 switches renewals off. It is set before the window opens, so the mode is hidden
    // from the start.
    f.t.desk->library->renewals().setLimit(0);
    QVERIFY(f.openReturns());
    auto* modes = child<ui::RadioGroup>(f.r(), "RadioGroup2");
    // The cancellation button serves as the control: it shows that the group itself is visible, so
    // the missing renewal button was hidden on purpose.
    QVERIFY(modes->button(ReturnsTab::CancelMode)->isVisible());
    QVERIFY(!modes->button(ReturnsTab::RenewMode)->isVisible());

    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("RENEW"));
    QCOMPARE(f.messages(), QStringList{RenewalOff});
    QCOMPARE(mode(f.r()), int(ReturnsTab::ReturnMode));
    QCOMPARE(child(f.r(), "Edit5")->text(), QString());
    QCOMPARE(f.lib(QStringLiteral("SELECT COUNT(*) FROM enchou")).toInt(), 0);

    // Turned on again by another desk: RENEW shows the mode at once.
    f.t.script.clear();
    // The window stays open while the limit changes, so the tab has to read the limit again when
    // RENEW is scanned and cannot rely on what it found at opening.
    f.t.desk->library->renewals().setLimit(2);
    ReturnsFixture::scan(child(f.r(), "Edit5"), QStringLiteral("RENEW"));
    QCOMPARE(f.messages(), QStringList());
    QVERIFY(modes->button(ReturnsTab::RenewMode)->isVisible());
    QCOMPARE(mode(f.r()), int(ReturnsTab::RenewMode));
}

// The macro supplies main() with the application object that the widgets need. The moc file has to
// be included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_returns)
#include "tst_returns.moc"
