// Book selection on the lending tab, driven as a barcode reader drives it:
// the order of the checks and their messages, the loan limit, the control
// barcodes, the book-number rule, the new-book embargo and the reservation
// notice.
#include <QtTest>

#include "support/Find.h"
#include "LendingFixture.h"

namespace {

// The desk's messages, spelled out in full. The tests compare them whole and as a list of exactly
// one, so a changed wording, a missing message or a second one fails.
const QString NoUser = QStringLiteral("利用者がいないので、この処理は出来ません。");
const QString OverLimit = QStringLiteral("貸出数がオーバーしています。");
const QString Unknown = QStringLiteral("この図書はまだ図書登録が出来ていませんので、貸出が出来ません。");
const QString NewBook = QStringLiteral("この本は新刊図書ですので、まだ貸出が出来ません。");
const QString Barred = QStringLiteral("この本は「貸出禁止図書」です。");
const QString Discarded = QStringLiteral("この本は「廃棄図書」です。");
const QString Lost = QStringLiteral("この本は「不明図書」です。");
const QString OnLoan = QStringLiteral("この本は現在、貸出中です。");
const QString Picked = QStringLiteral("既に選択しています。");
const QString NoList = QStringLiteral("貸出図書のリストがありません。");

using Flags = BookFlags;

}  // namespace

// Qt Test runs a slot once for every row of the slot with the same name and _data. Each test
// builds its own fixture, so rows share no database, work list or recorded messages, and their
// order does not matter.
class tst_lendingSelection : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void noUser_data();
    void noUser();
    void loanLimit();
    void controlWords_data();
    void controlWords();
    void bookNumber_data();
    void bookNumber();
    void pickedRow();
    void embargo_data();
    void embargo();
    void reservations_data();
    void reservations();
};

// Each refusal with its message; a book failing several checks gets the
// message of the first. Nothing changes but the emptied box.
void tst_lendingSelection::refusals_data() {
    // The numbers are the books that refusals() sets up. The rows with several reasons fix the
    // order of the checks as new, barred, discarded, lost, on loan; on loan and already picked
    // both come before the reservation notice. Moving a check in the desk changes the message of
    // one of these rows.
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("message");

    // 2999 is the one number here that refusals() does not put into the catalogue.
    QTest::newRow("unknown book") << "2999" << Unknown;
    QTest::newRow("new book") << "2003" << NewBook;
    QTest::newRow("barred") << "2004" << Barred;
    QTest::newRow("discarded") << "2005" << Discarded;
    QTest::newRow("on loan") << "2006" << OnLoan;
    QTest::newRow("already picked") << "2001" << Picked;
    QTest::newRow("new before barred, discarded, on loan") << "2007" << NewBook;
    QTest::newRow("barred before discarded, on loan") << "2008" << Barred;
    QTest::newRow("discarded before on loan") << "2009" << Discarded;
    QTest::newRow("on loan before another's reservation") << "2010" << OnLoan;
    QTest::newRow("already picked before another's reservation") << "2011" << Picked;
    QTest::newRow("lost (不明図書)") << "2012" << Lost;
    QTest::newRow("discarded before lost") << "2013" << Discarded;
    QTest::newRow("lost before on loan") << "2014" << Lost;
}

void tst_lendingSelection::refusals() {
    QFETCH(QString, scanned);
    QFETCH(QString, message);

    // Limit 5 and an embargo of 7 days. The borrower used below holds nothing, so the two books
    // picked first leave the count at 2 and the limit cannot hide the message under test.
    LendingFixture f(5, 7);
    const QString old = QStringLiteral("2024-04-01");
    // Today is 2025-06-10 for the desk, so this date is 2 days back and inside the 7 days, while
    // the old date is far outside.
    const QString recent = QStringLiteral("2025-06-08");
    f.book(2001, QStringLiteral("よい本"));
    f.book(2003, QStringLiteral("新刊"), QString(), recent);
    // The braces stand for barred, discarded, on loan and reserved, in that order.
    f.book(2004, QStringLiteral("禁止"), QString(), old, {true});
    f.book(2005, QStringLiteral("廃棄"), QString(), old, {false, true});
    f.book(2006, QStringLiteral("貸出中"), QString(), old, {false, false, true});
    f.book(2007, QStringLiteral("全部"), QString(), recent, {true, true, true});
    f.book(2008, QStringLiteral("禁止廃棄貸出中"), QString(), old, {true, true, true});
    f.book(2009, QStringLiteral("廃棄貸出中"), QString(), old, {false, true, true});
    f.book(2010, QStringLiteral("貸出中予約あり"), QStringLiteral("9784000000100"), old, {false, false, true, true});
    f.reservation(2010, 1, QStringLiteral("000123"), QStringLiteral("2025-06-01 10:00:00"), QStringLiteral("9784000000100"));
    f.book(2011, QStringLiteral("予約あり"), QStringLiteral("9784000000111"), old, {false, false, false, true});
    f.reservation(2011, 1, QStringLiteral("000123"), QStringLiteral("2025-06-01 10:00:00"), QStringLiteral("9784000000111"));
    f.book(2012, QStringLiteral("不明"));
    f.book(2013, QStringLiteral("廃棄不明"), QString(), old, {false, true});
    f.book(2014, QStringLiteral("不明貸出中"), QString(), old, {false, false, true});
    // Lost is not a flag of the book but a row in FumeiBook. 2013 also carries the discarded flag
    // and 2014 the on loan flag, which gives each of them two reasons to be refused.
    f.t.lib().execute(QStringLiteral("INSERT INTO FumeiBook (BOOK_ID, tenken_ID, markedDay) VALUES "
                                     "(2012, 1, '2025-03-20'), (2013, 1, '2025-03-20'), (2014, 1, '2025-03-20')"));
    // The reservation on 2011 belongs to 000123 and not to this borrower, so picking it below
    // brings up the notice. Without a yes it would not enter the list, and there would be no
    // second scan to test.
    f.answerNotice(true);

    QVERIFY(f.openFor(QStringLiteral("12345")));
    f.scanBook(QStringLiteral("2001"));
    f.scanBook(QStringLiteral("2011"));  // lent all the same after the notice
    QCOMPARE(f.workList(), (QList<qint64>{2001, 2011}));
    QCOMPARE(f.w().work().loanCount, 2);
    QVERIFY(f.messages().isEmpty());
    // The first scan of 2011 raised this count. From zero, the check below shows that scanning
    // 2011 again stops at the already picked message, before the reservation is asked about.
    f.noticeShown = 0;

    f.scanBook(scanned);

    QCOMPARE(f.messages(), QStringList{message});
    QCOMPARE(f.noticeShown, 0);
    // List and count have to stay in step: 0 held and 2 picked give 2. A scan counted before it
    // was refused would show 3.
    QCOMPARE(f.workList(), (QList<qint64>{2001, 2011}));
    QCOMPARE(f.lending().workListCount(), 2);
    QCOMPARE(f.w().work().loanCount, 2);
    QCOMPARE(child(f.lending(), "Edit4")->text(), QString());
    // The borrower was opened by the school number 12345; the box shows the user ID 004567. It
    // must survive a refusal, so that the next book can be scanned at once.
    QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("004567"));
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit4"));
}

// Without a user nothing is picked or committed, and the desk starts over.
void tst_lendingSelection::noUser_data() {
    QTest::addColumn<QString>("scanned");
    QTest::newRow("book") << "2001";
    QTest::newRow("ACTION") << "ACTION";
    QTest::newRow("CANCEL") << "CANCEL";
}

void tst_lendingSelection::noUser() {
    QFETCH(QString, scanned);
    LendingFixture f;
    f.book(2001, QStringLiteral("よい本"));
    QVERIFY(f.open());
    // A pick left over with no user on the tab. It is what gives the 0 rows expected below their
    // meaning: the refusal also empties the list.
    f.pick(45, QStringLiteral("残っていた本"));

    f.scanBook(scanned);

    QCOMPARE(f.messages(), QStringList{NoUser});
    QCOMPARE(f.workRows(), 0);
    QCOMPARE(child(f.lending(), "Edit4")->text(), QString());
    // With no user the focus goes to the user box, whereas a refused book leaves it in the book
    // box.
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit3"));
    // The ledger starts with 4 rows, so 4 means that ACTION lent nothing, not even the leftover
    // pick.
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo")), qint64(4));
}

// Limit 5 with 3 held: two picks, then refusal; a group lending has no limit.
void tst_lendingSelection::loanLimit() {
    LendingFixture f(5);
    for (qint64 id = 2001; id <= 2005; ++id) f.book(id, QStringLiteral("本%1").arg(id));
    QVERIFY(f.openFor(QStringLiteral("000123")));
    QCOMPARE(child<QLabel>(f.lending(), "Label59")->text(), QStringLiteral("貸 出 数　5 冊"));

    f.scanBook(QStringLiteral("2001"));
    f.scanBook(QStringLiteral("2002"));
    QVERIFY(f.messages().isEmpty());
    // The count is already 3 + 2 = 5. The limit is checked before the book is added, so the count
    // stays 5 and 2003 does not reach the list.
    f.scanBook(QStringLiteral("2003"));
    QCOMPARE(f.messages(), QStringList{OverLimit});
    QCOMPARE(f.workList(), (QList<qint64>{2001, 2002}));
    QCOMPARE(f.w().work().loanCount, 5);
    QCOMPARE(child(f.lending(), "Edit4")->text(), QString());

    // Switching the kind of lending in the middle keeps the picks already made: 2001 and 2002
    // still lead the list at the end.
    child<ui::RadioGroup>(f.lending(), "RadioGroup1")->button(1)->click();  // 団体貸出
    QCOMPARE(child<QLabel>(f.lending(), "Label59")->text(), QStringLiteral("貸 出 数　制限なし"));
    // Messages pile up in the script, so the refusal above has to be cleared before the check that
    // none appeared. 2003 can be scanned again because its refusal left no trace in the list.
    f.t.script.clear();
    f.scanBook(QStringLiteral("2003"));
    f.scanBook(QStringLiteral("2004"));
    f.scanBook(QStringLiteral("2005"));
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.workList(), (QList<qint64>{2001, 2002, 2003, 2004, 2005}));
    // 3 held and 5 picked. A group lending still counts its books; it just no longer stops at 5.
    QCOMPARE(f.w().work().loanCount, 8);
}

// The control barcodes pass the limit only as printed, in upper case; typed
// in lower case they count as a book while the limit is reached.
void tst_lendingSelection::controlWords_data() {
    QTest::addColumn<int>("picks");  // 山田 holds 3 of 5: two picks reach the limit
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("ACTION at the limit") << 2 << "ACTION" << "lent";
    QTest::newRow("CANCEL at the limit") << 2 << "CANCEL" << "cancelled";
    QTest::newRow("action at the limit") << 2 << "action" << "refused";
    QTest::newRow("cancel at the limit") << 2 << "cancel" << "refused";
    // One pick makes 3 + 1 = 4, below the limit, so the scan gets past the limit check and the
    // word then works whatever its case.
    QTest::newRow("action below the limit") << 1 << "action" << "lent";
    QTest::newRow("Cancel below the limit") << 1 << "Cancel" << "cancelled";
}

void tst_lendingSelection::controlWords() {
    QFETCH(int, picks);
    QFETCH(QString, word);
    QFETCH(QString, outcome);

    LendingFixture f(5);
    f.book(2001, QStringLiteral("本一"));
    f.book(2002, QStringLiteral("本二"));
    f.recordConfirmation();
    QVERIFY(f.openFor(QStringLiteral("000123")));
    f.scanBook(QStringLiteral("2001"));
    if (picks == 2) f.scanBook(QStringLiteral("2002"));
    QCOMPARE(f.workRows(), picks);

    f.scanBook(word);

    QCOMPARE(child(f.lending(), "Edit4")->text(), QString());
    // A refusal keeps the user, the picks and the ledger as they were. Lent and cancelled both
    // clear the tab, so only the open loans and the confirmation tell those two apart.
    if (outcome == QLatin1String("refused")) {
        QCOMPARE(f.messages(), QStringList{OverLimit});
        QCOMPARE(f.workRows(), picks);
        QCOMPARE(child(f.lending(), "Edit3")->text(), QStringLiteral("000123"));
        QCOMPARE(f.openLoansOf(QStringLiteral("000123")), qint64(3));
        return;
    }
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.workRows(), 0);
    QCOMPARE(child(f.lending(), "Edit3")->text(), QString());
    // Lent with two picks gives 3 + 2 = 5 open loans, with one pick 4. Cancelled leaves the 3 held
    // before.
    QCOMPARE(f.openLoansOf(QStringLiteral("000123")), qint64(outcome == QLatin1String("lent") ? 3 + picks : 3));
    QCOMPARE(f.confirmations.size(), outcome == QLatin1String("lent") ? 1 : 0);
}

// The book-number rule: only digits count; 13 digits keep the last 9,
// 12 digits d1..d12 give "1" d6..d11, 10 or more the last 7.
void tst_lendingSelection::bookNumber_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<qint64>("bookId");

    QTest::newRow("1234") << "1234" << qint64(1234);
    QTest::newRow("0001234") << "0001234" << qint64(1234);
    QTest::newRow("BK-0001234") << "BK-0001234" << qint64(1234);
    QTest::newRow("9 digits") << "000001234" << qint64(1234);
    QTest::newRow("13 digits: last 9") << "4900123456789" << qint64(123456789);
    // 14 characters but 13 digits. Counting before the sign is dropped would take the last 7,
    // 3456789, instead of the last 9.
    QTest::newRow("13 digits with letters") << "#4900123456789" << qint64(123456789);
    // Digits 6 to 11 are 678901, and the 1 in front makes 1678901. The first five digits and the
    // last one are dropped.
    QTest::newRow("12 digits: 1 and d6..d11") << "123456789012" << qint64(1678901);
    // Leading zeros count towards the length: this is ten digits and is cut to 2345678, not read
    // as 12345678.
    QTest::newRow("10 digits: last 7") << "0012345678" << qint64(2345678);
    QTest::newRow("11 digits: last 7") << "98765432109" << qint64(5432109);
    QTest::newRow("14 digits: last 7") << "12345678901234" << qint64(8901234);
    QTest::newRow("15 digits: last 7") << "123456789012345" << qint64(9012345);
}

void tst_lendingSelection::bookNumber() {
    QFETCH(QString, scanned);
    QFETCH(qint64, bookId);

    LendingFixture f;
    // No row expects the last two books. They are what the last 7 digits of the 13-digit and the
    // 12-digit number would give, so a wrong cut finds a real book and shows up as the wrong ID in
    // the work list.
    for (qint64 id : {1234, 123456789, 1678901, 2345678, 5432109, 8901234, 9012345, 3456789, 6789012})
        f.book(id, QStringLiteral("本%1").arg(id));
    QVERIFY(f.openFor(QStringLiteral("12345")));

    f.scanBook(scanned);

    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join(QLatin1Char('|'))));
    QCOMPARE(f.workList(), QList<qint64>{bookId});
    QCOMPARE(f.w().work().currentBookId, bookId);
}

// The picked row: the title as far as the work list holds it, the count
// raised, the box empty for the next book.
void tst_lendingSelection::pickedRow() {
    LendingFixture f;
    const QString title = QStringLiteral("とても長い書名のある本、その続きはまだまだ続いてついに三十文字を超えてしまう");
    // Guards the test itself: a title of 30 characters or fewer would pass the comparison below
    // without ever being cut.
    QVERIFY(title.size() > 30);
    f.book(1234, title);
    QVERIFY(f.openFor(QStringLiteral("12345")));
    QCOMPARE(f.w().work().loanCount, 0);

    f.scanBook(QStringLiteral("0001234"));

    // The picks are kept in WK01 of the hm() database, apart from lib(), which holds the catalogue
    // and the ledger.
    QCOMPARE(f.t.hm().scalar(QStringLiteral("SELECT syomei FROM WK01 WHERE BOOK_ID=1234")).toString(), title.left(30));
    QCOMPARE(f.lending().workListCount(), 1);
    // The grid pads the number to seven digits; the stored ID is 1234.
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid1")->displayText(0, 0), QStringLiteral("0001234"));
    QCOMPARE(f.w().work().loanCount, 1);
    QCOMPARE(child(f.lending(), "Edit7")->text(), QStringLiteral("0"));  // books not returned: unchanged
    QCOMPARE(child(f.lending(), "Edit4")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), child(f.lending(), "Edit4"));
}

// The embargo counts days with fractions up to midnight today.
void tst_lendingSelection::embargo_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("registered");
    QTest::addColumn<bool>("lent");

    // From midnight on 3 June to midnight on 10 June is exactly 7 days, and reaching the limit is
    // enough to lend.
    QTest::newRow("7: registered 7 days ago") << 7 << "2025-06-03" << true;
    QTest::newRow("7: 7 days ago at 00:00:00") << 7 << "2025-06-03 00:00:00" << true;
    // 6 days, 23 hours, 59 minutes and 59 seconds. Rounding to whole days or comparing dates alone
    // would lend this book.
    QTest::newRow("7: a second short of 7 days") << 7 << "2025-06-03 00:00:01" << false;
    QTest::newRow("7: registered 6 days ago") << 7 << "2025-06-04" << false;
    QTest::newRow("0: today at midnight") << 0 << "2025-06-10" << true;
    // Measured to midnight, 09:00 today gives minus 0.375 days, which is less than 0. So even an
    // embargo of 0 days holds back a book registered during the day.
    QTest::newRow("0: today, earlier than now") << 0 << "2025-06-10 09:00:00" << false;
    QTest::newRow("0: tomorrow") << 0 << "2025-06-11" << false;
    QTest::newRow("7: no registration date") << 7 << "" << true;
}

void tst_lendingSelection::embargo() {
    QFETCH(int, days);
    QFETCH(QString, registered);
    QFETCH(bool, lent);

    LendingFixture f(5, days);
    f.book(1234, QStringLiteral("新しいかもしれない本"), QString(), registered);
    QVERIFY(f.openFor(QStringLiteral("12345")));

    f.scanBook(QStringLiteral("1234"));

    QCOMPARE(f.messages(), lent ? QStringList() : QStringList{NewBook});
    QCOMPARE(f.workRows(), lent ? 1 : 0);
}

// Whose reservation is oldest decides whether the librarian is asked;
// reservations of the title on another copy count through the ISBN key.
void tst_lendingSelection::reservations_data() {
    QTest::addColumn<QStringList>("held");  // "book|name|when|key", oldest order by when
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<bool>("lendAnyway");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<bool>("picked");

    const QString isbn = QStringLiteral("9784000000017");
    // The user ID behind the number 12345 that the test opens.
    const QString me = QStringLiteral("004567");
    const QString other = QStringLiteral("000123");
    auto r = [](qint64 book, const QString& name, const char* when, const QString& key) {
        return QStringLiteral("%1|%2|%3|%4").arg(book).arg(name, QLatin1String(when), key);
    };

    QTest::newRow("no reservation") << QStringList() << 13 << false << false << true;
    QTest::newRow("only the borrower's") << QStringList{r(3001, me, "2025-06-01 10:00:00", isbn)} << 13 << false
                                         << false << true;
    QTest::newRow("borrower first, another later")
        << QStringList{r(3001, me, "2025-06-01 10:00:00", isbn), r(3001, other, "2025-06-02 10:00:00", isbn)} << 13
        << false << false << true;
    QTest::newRow("another first, lent all the same")
        << QStringList{r(3001, other, "2025-06-01 10:00:00", isbn), r(3001, me, "2025-06-02 10:00:00", isbn)} << 13
        << true << true << true;
    QTest::newRow("another first, notice closed")
        << QStringList{r(3001, other, "2025-06-01 10:00:00", isbn), r(3001, me, "2025-06-02 10:00:00", isbn)} << 13
        << false << true << false;
    // 3001 is scanned but the reservation names 3002. The two share an ISBN, and the key stored
    // with the reservation links them.
    QTest::newRow("another copy of the title") << QStringList{r(3002, other, "2025-06-01 10:00:00", isbn)} << 13
                                               << false << true << false;
    // Without a key the reservation holds for copy 3002 alone, so 3001 goes out unasked.
    QTest::newRow("another copy, no ISBN key") << QStringList{r(3002, other, "2025-06-01 10:00:00", QString())} << 13
                                               << false << false << true;
    // Under length 12 the desk cuts 9784000000017 to 978400000001, which equals the stored key.
    QTest::newRow("another copy, 12-character key") << QStringList{r(3002, other, "2025-06-01 10:00:00", isbn.left(12))}
                                                    << 12 << false << true << false;
    // The same stored key against the full 13 characters does not match, so a change of key length
    // cuts off reservations stored under the old one.
    QTest::newRow("12-character key, desk on 13") << QStringList{r(3002, other, "2025-06-01 10:00:00", isbn.left(12))}
                                                  << 13 << false << false << true;
}

void tst_lendingSelection::reservations() {
    QFETCH(QStringList, held);
    QFETCH(int, keyLength);
    QFETCH(bool, lendAnyway);
    QFETCH(bool, notice);
    QFETCH(bool, picked);

    LendingFixture f;
    f.t.desk->settings.isbnKeyLength = keyLength;
    f.book(3001, QStringLiteral("予約の本"), QStringLiteral("9784000000017"));
    f.book(3002, QStringLiteral("予約の本（２冊目）"), QStringLiteral("9784000000017"));
    int no = 0;
    for (const QString& h : held) {
        // The split keeps empty parts, so a reservation without a key still yields four fields and
        // p[3] exists.
        const QStringList p = h.split(QLatin1Char('|'));
        // Reservations are numbered 1, 2 in the order listed. Keep each row's list in order of
        // time, so that number and time agree on which is oldest.
        f.reservation(p[0].toLongLong(), ++no, p[1], p[2], p[3]);
    }
    // The rows that expect no notice answer no as well, so a notice that should not appear fails
    // on the missing pick too.
    f.answerNotice(lendAnyway);
    QVERIFY(f.openFor(QStringLiteral("12345")));

    f.scanBook(QStringLiteral("3001"));

    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.noticeShown, notice ? 1 : 0);
    if (notice) QVERIFY(f.noticeOfferedLending);
    QCOMPARE(f.workRows(), picked ? 1 : 0);
    QCOMPARE(f.w().work().loanCount, picked ? 1 : 0);
    // Not lent: the number stays for the librarian to see.
    QCOMPARE(child(f.lending(), "Edit4")->text(), picked ? QString() : QStringLiteral("3001"));
}

// The tests need a QApplication for their widgets and the focus, which this macro creates. The moc
// file is included because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_lendingSelection)
#include "tst_lendingSelection.moc"
