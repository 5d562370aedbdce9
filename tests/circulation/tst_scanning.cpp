// The reader at full speed on the real circulation window: every scan is
// one whole unit, never lost, split, reordered or applied to the wrong box,
// whatever message box, confirmation, notice or preview opens and closes,
// and while another desk holds the library file. The message boxes are the
// real ones, run by their own event loops; a librarian reads and closes
// them (ScanReader.h). Each case checks the ledger, the flags, the counts
// and the work list.
#include <QCheckBox>
#include <QMessageBox>
#include <QtTest>
#include <future>
#include <thread>

#include "LendingFixture.h"
#include "ScanReader.h"
#include "admin/U_Head1.h"
#include "reservations/ReservationTab.h"
#include "store/SoundSetting.h"
#include "ui/Modal.h"
#include "ui/Sounds.h"

namespace {

const QString NotOnLoanText = QStringLiteral("貸出中の図書ではありません。確認してみてください。");
const QString BusyLendingText = QStringLiteral("現在貸出処理を行っていますので、他の処理を行うことは出来ません。");
const QString PreviousUserText =
    QStringLiteral("前の利用者の貸出が終わっていません。貸出実行（ACTION）か取消（CANCEL）をしてください。");
const QString OnLoanText = QStringLiteral("この本は現在、貸出中です。");

// Another desk on the same library file, in a thread of its own: it holds
// a read (shared) or a write lock for a while, as while it reads a list or
// commits.
class OtherDesk {
public:
    enum Lock { None, Read, Write };
    ~OtherDesk() { join(); }
    void hold(const QString& file, Lock lock, int ms) {
        if (lock == None) return;
        join();
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        thread_ = std::thread([file, lock, ms, p = std::move(locked)]() mutable {
            store::Connection c;
            c.setDatabase(file);
            if (lock == Read) {
                c.execute(QStringLiteral("BEGIN"));
                c.query(QStringLiteral("SELECT COUNT(*) FROM Book"));
            } else {
                c.execute(QStringLiteral("BEGIN IMMEDIATE"));
                c.execute(QStringLiteral("UPDATE Reg SET A1='B' WHERE ID=1"));
            }
            p.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            c.execute(QStringLiteral("COMMIT"));
        });
        isLocked.wait();
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

struct ScanFixture : LendingFixture {
    ScanReader* reader = nullptr;
    Librarian* librarian = nullptr;
    QList<ui::Sounds::Kind> heard;
    OtherDesk other;

    ScanFixture() : LendingFixture(5, 0, 14) {
        // Pupils 100016 to 100027, each holding nothing to begin with.
        for (int i = 16; i <= 27; ++i)
            t.lib().execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES (:n, :s, :name, 0)"),
                            {{QStringLiteral("n"), QStringLiteral("1000%1").arg(i)},
                             {QStringLiteral("s"), QStringLiteral("200%1").arg(i)},
                             {QStringLiteral("name"), QStringLiteral("生徒%1").arg(i)}});
        for (int id = 1; id <= 41; ++id) book(id, QStringLiteral("本%1").arg(id));
        for (int id = 46; id <= 99; ++id) book(id, QStringLiteral("本%1").arg(id));
        book(566, QStringLiteral("本566"));
        book(1234566, QStringLiteral("本1234566"));
        // Real boxes and windows, each run by its own event loop.
        t.desk->modal.setScript(nullptr);
        t.desk->sounds.heard = [this](ui::Sounds::Kind k) { heard << k; };
    }
    ~ScanFixture() {
        delete librarian;
        delete reader;
        // Whatever is still open is closed, so the next case starts clean.
        while (QWidget* m = ui::windowOnTop()) {
            if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
            else m->close();
            QCoreApplication::processEvents();
        }
    }

    // A book on loan to a pupil, as a commit leaves it.
    void onLoan(qint64 bookId, const QString& nameId) {
        t.lib().execute(QStringLiteral(
                            "INSERT INTO kashibo (BOOK_ID, NAME_ID, henkyakuyotei, kashidashibi, kashiFlg) "
                            "VALUES (:b, :n, '2025-06-24', '2025-06-10', '1');"
                            "UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=:b;"
                            "UPDATE Name SET mihenkyakuSU=mihenkyakuSU+1 WHERE NAME_ID=:n"),
                        {{QStringLiteral("b"), bookId}, {QStringLiteral("n"), nameId}});
    }

    bool start(int returnConfirmation = 0, int lendingConfirmation = 0) {
        if (!open()) return false;
        lending().setConfirmation(lendingConfirmation);
        returns().setConfirmation(returnConfirmation);
        reader = new ScanReader(&w());
        librarian = new Librarian(*reader);
        return true;
    }

    // Until the reader has typed everything, every scan has been handled
    // and the librarian has closed every window.
    bool settle(int timeoutMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        int quiet = 0;
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(10);
            const bool still = reader->finished() && librarian->done() && t.desk->scans.idle();
            quiet = still ? quiet + 1 : 0;
            if (quiet >= 5) return true;
        }
        qWarning("not settled: typed all %d, windows closed %d, input idle %d", reader->finished(), librarian->done(),
                 t.desk->scans.idle());
        return false;
    }

    qint64 openLoan(qint64 bookId) {
        return number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=:b"),
                      {{QStringLiteral("b"), bookId}});
    }
    QString borrower(qint64 bookId) {
        return t.lib()
            .scalar(QStringLiteral("SELECT NAME_ID FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=:b"), {{QStringLiteral("b"), bookId}})
            .toString();
    }
    int refusalsHeard() const { return int(heard.count(ui::Sounds::Refused)); }
    QString lendingName() { return child(lending(), "Edit6")->text(); }
};

const QList<int> Gaps{0, 5, 50, 150};

}  // namespace

class tst_scanning : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("KIVO_NO_SOUND", "1"); }
    void returnsWithTheNoticeBetween_data();
    void returnsWithTheNoticeBetween();
    void renewalsAndReturnsMixed_data();
    void renewalsAndReturnsMixed();
    void lendingWaitsForTheNotice_data();
    void lendingWaitsForTheNotice();
    void nextPupilWhileTheCommitWaits_data();
    void nextPupilWhileTheCommitWaits();
    void labelNotSplitByTheConfirmation_data();
    void labelNotSplitByTheConfirmation();
    void droppedBookThenNextPupil();
    void cardInTheBookBox_data();
    void cardInTheBookBox();
    void cardInTheBookBoxWithNothingPicked();
    void returnWhileABorrowerIsShown();
    void loanCheckAnswerStays();
    void notOnLoanClearsTheBorrowersLoans();
    void reservationThenNextPupil_data();
    void reservationThenNextPupil();
    void classOfTen_data();
    void classOfTen();
    void focusBackAfterAPreview();
    void soundsSetting();
};

void tst_scanning::returnsWithTheNoticeBetween_data() {
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("confirmation");
    for (int gap : Gaps) {
        QTest::addRow("%d ms, confirmation off", gap) << gap << 1;
        QTest::addRow("%d ms, confirmation on", gap) << gap << 0;
    }
}

// RETURN, then six returns; the third book's title is reserved, so the
// notice opens between them. The scans read while it is open wait and are
// returned after it closes.
void tst_scanning::returnsWithTheNoticeBetween() {
    QFETCH(int, gap);
    QFETCH(int, confirmation);
    ScanFixture f;
    const QList<qint64> books{5, 12, 20, 25, 1, 33};
    const QStringList pupils{"100016", "100016", "100017", "100017", "100018", "100018"};
    for (int i = 0; i < books.size(); ++i) f.onLoan(books.at(i), pupils.at(i));
    f.reservation(20, 1, QStringLiteral("100019"), QStringLiteral("2025-06-01 10:00:00"), QString());
    f.t.lib().execute(QStringLiteral("UPDATE Book SET yoyakuF=1 WHERE BOOK_ID=20"));
    QVERIFY(f.start(confirmation));

    f.reader->read({"RETURN", "0000005", "0000012", "0000020", "0000025", "0000001", "0000033"}, gap);
    QVERIFY(f.settle());

    QCOMPARE(f.librarian->windows.count(QStringLiteral("Fgyoumu1_W2")), 1);
    QVERIFY2(f.librarian->messages.isEmpty(), qPrintable(f.librarian->messages.join(QLatin1Char('|'))));
    for (qint64 id : books) {
        QCOMPARE(f.openLoan(id), qint64(0));
        QCOMPARE(f.bookFlag(id, "kashidashiF"), qint64(0));
    }
    for (const char* p : {"100016", "100017", "100018"}) QCOMPARE(f.notReturned(QLatin1String(p)), qint64(0));
    QCOMPARE(f.bookFlag(20, "yoyakuF"), qint64(1));
    QCOMPARE(f.w().currentTab(), int(TFgyoumu1::TabReturns));
    QCOMPARE(f.heard.count(ui::Sounds::Done), 6);
    QCOMPARE(f.refusalsHeard(), 0);
    QVERIFY(f.workList().isEmpty());
}

void tst_scanning::renewalsAndReturnsMixed_data() { returnsWithTheNoticeBetween_data(); }

// RENEW makes only the next book a renewal: the book after it is a return
// again. Over a renewal's confirmation the next scan closes it and is
// handled; nothing is refused or applied to the wrong book.
void tst_scanning::renewalsAndReturnsMixed() {
    QFETCH(int, gap);
    QFETCH(int, confirmation);
    ScanFixture f;
    const QList<qint64> books{5, 12, 20, 25};
    for (qint64 id : books) f.onLoan(id, QStringLiteral("100016"));
    QVERIFY(f.start(confirmation));

    f.reader->read({"RETURN", "RENEW", "0000005", "0000012", "RENEW", "0000020", "RENEW", "0000025"}, gap);
    QVERIFY(f.settle());

    QVERIFY2(f.librarian->messages.isEmpty(), qPrintable(f.librarian->messages.join(QLatin1Char('|'))));
    QCOMPARE(f.refusalsHeard(), 0);
    const QSet<qint64> renewed{5, 20, 25};
    for (qint64 id : books) {
        const bool kept = renewed.contains(id);
        QCOMPARE(f.openLoan(id), qint64(kept ? 1 : 0));
        QCOMPARE(f.bookFlag(id, "kashidashiF"), qint64(kept ? 1 : 0));
        QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM enchou e JOIN kashibo k ON k.AutoID=e.AutoID WHERE k.BOOK_ID=:b"),
                          {{QStringLiteral("b"), id}}),
                 qint64(kept ? 1 : 0));
    }
    QCOMPARE(f.notReturned(QStringLiteral("100016")), qint64(renewed.size()));
    QCOMPARE(f.w().currentTab(), int(TFgyoumu1::TabReturns));
}

void tst_scanning::lendingWaitsForTheNotice_data() {
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("lend");
    for (int gap : Gaps) {
        QTest::addRow("%d ms, lent", gap) << gap << true;
        QTest::addRow("%d ms, declined", gap) << gap << false;
    }
}

// Book 10 is reserved by another pupil: the notice opens, and book 41 read
// meanwhile waits for the librarian's decision.
void tst_scanning::lendingWaitsForTheNotice() {
    QFETCH(int, gap);
    QFETCH(bool, lend);
    ScanFixture f;
    f.reservation(10, 1, QStringLiteral("100019"), QStringLiteral("2025-06-01 10:00:00"), QString());
    f.t.lib().execute(QStringLiteral("UPDATE Book SET yoyakuF=1 WHERE BOOK_ID=10"));
    QVERIFY(f.start(0, 0));
    f.librarian->lendOnNotice = lend;

    f.reader->read({"100016", "0000010", "0000041", "ACTION"}, gap);
    QVERIFY(f.settle());

    QCOMPARE(f.librarian->windows.count(QStringLiteral("Fgyoumu1_W2")), 1);
    QVERIFY(f.librarian->messages.isEmpty());
    QCOMPARE(f.borrower(41), QStringLiteral("100016"));
    QCOMPARE(f.borrower(10), lend ? QStringLiteral("100016") : QString());
    QCOMPARE(f.notReturned(QStringLiteral("100016")), qint64(lend ? 2 : 1));
    QCOMPARE(f.bookFlag(10, "kashidashiF"), qint64(lend ? 1 : 0));
    QCOMPARE(f.bookFlag(10, "yoyakuF"), qint64(1));  // 100019 still waits
    QVERIFY(f.workList().isEmpty());
    QCOMPARE(f.lendingName(), QString());
}

void tst_scanning::nextPupilWhileTheCommitWaits_data() {
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("lock");
    QTest::addColumn<int>("holdMs");
    for (int gap : Gaps) QTest::addRow("%d ms, no other desk", gap) << gap << int(OtherDesk::None) << 0;
    for (int gap : {0, 50}) {
        for (int ms : {120, 600}) {
            QTest::addRow("%d ms, read lock %d ms", gap, ms) << gap << int(OtherDesk::Read) << ms;
            QTest::addRow("%d ms, write lock %d ms", gap, ms) << gap << int(OtherDesk::Write) << ms;
        }
    }
}

// With the lending confirmation on, the commit of pupil A waits for another
// desk while the reader already reads pupil B's card and book. B's card
// closes A's confirmation and B's book is lent to B.
void tst_scanning::nextPupilWhileTheCommitWaits() {
    QFETCH(int, gap);
    QFETCH(int, lock);
    QFETCH(int, holdMs);
    ScanFixture f;
    QVERIFY(f.start(0, 0));
    f.reader->read({"100016", "0000046", "0000047"}, gap);
    const QString file = f.t.lib().database();
    f.reader->read({"ACTION", "100017", "0000048", "ACTION"}, gap, 3,
                   [&] { f.other.hold(file, OtherDesk::Lock(lock), holdMs); });
    QVERIFY(f.settle());

    QVERIFY2(f.librarian->messages.isEmpty(), qPrintable(f.librarian->messages.join(QLatin1Char('|'))));
    QCOMPARE(f.librarian->windows.count(QStringLiteral("kakunin")), 2);
    QCOMPARE(f.borrower(46), QStringLiteral("100016"));
    QCOMPARE(f.borrower(47), QStringLiteral("100016"));
    QCOMPARE(f.borrower(48), QStringLiteral("100017"));
    QCOMPARE(f.notReturned(QStringLiteral("100016")), qint64(2));
    QCOMPARE(f.notReturned(QStringLiteral("100017")), qint64(1));
    for (qint64 id : {46, 47, 48}) QCOMPARE(f.bookFlag(id, "kashidashiF"), qint64(1));
    QVERIFY(f.workList().isEmpty());
    QCOMPARE(f.heard.count(ui::Sounds::Done), 2);
}

void tst_scanning::labelNotSplitByTheConfirmation_data() {
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("lock");
    for (int gap : {0, 5, 50}) {
        QTest::addRow("%d ms, read lock", gap) << gap << int(OtherDesk::Read);
        QTest::addRow("%d ms, write lock", gap) << gap << int(OtherDesk::Write);
    }
}

// The return confirmation opens while the next label is being read: the
// label stays whole, and book 566, another pupil's, stays on loan.
void tst_scanning::labelNotSplitByTheConfirmation() {
    QFETCH(int, gap);
    QFETCH(int, lock);
    ScanFixture f;
    f.onLoan(5, QStringLiteral("100016"));
    f.onLoan(1234566, QStringLiteral("100017"));
    f.onLoan(566, QStringLiteral("100018"));
    QVERIFY(f.start(0));
    f.w().selectTab(TFgyoumu1::TabReturns);
    const QString file = f.t.lib().database();
    f.reader->read({"0000005", "1234566"}, gap, 3, [&] { f.other.hold(file, OtherDesk::Lock(lock), 150); });
    QVERIFY(f.settle());

    QVERIFY(f.librarian->messages.isEmpty());
    QCOMPARE(f.openLoan(5), qint64(0));
    QCOMPARE(f.openLoan(1234566), qint64(0));
    QCOMPARE(f.borrower(566), QStringLiteral("100018"));
    QCOMPARE(f.notReturned(QStringLiteral("100017")), qint64(0));
    QCOMPARE(f.notReturned(QStringLiteral("100018")), qint64(1));
    QCOMPARE(f.bookFlag(566, "kashidashiF"), qint64(1));
}

// A picked book lent by another desk before ACTION: one message names it,
// the other book is lent in the same commit, and the next pupil's card read
// while the message is open is refused aloud, applied nowhere.
void tst_scanning::droppedBookThenNextPupil() {
    ScanFixture f;
    QVERIFY(f.start(0, 0));
    f.reader->read({"100016", "0000046", "0000047"}, 50);
    QVERIFY(f.settle());
    f.onLoan(46, QStringLiteral("100020"));  // the other desk's commit
    f.librarian->readMs = 400;

    f.reader->read({"ACTION", "100017"}, 150);
    QVERIFY(f.settle());
    QCOMPARE(f.librarian->messages, QStringList{OnLoanText + QStringLiteral("\n0000046　本46")});
    QCOMPARE(f.librarian->windows.count(QStringLiteral("kakunin")), 1);
    QCOMPARE(f.refusalsHeard(), 2);  // the message, the card read over it
    QCOMPARE(f.borrower(46), QStringLiteral("100020"));
    QCOMPARE(f.borrower(47), QStringLiteral("100016"));
    QCOMPARE(f.notReturned(QStringLiteral("100016")), qint64(1));
    QCOMPARE(f.notReturned(QStringLiteral("100017")), qint64(0));
    QVERIFY(f.workList().isEmpty());
    QCOMPARE(f.lendingName(), QString());

    // Scanned again, the card shows the next pupil.
    f.reader->read({"100017", "0000048", "ACTION"}, 50);
    QVERIFY(f.settle());
    QCOMPARE(f.borrower(48), QStringLiteral("100017"));
}

void tst_scanning::cardInTheBookBox_data() {
    QTest::addColumn<QString>("card");
    QTest::newRow("fixed number") << QStringLiteral("100017");
    QTest::newRow("13-digit card") << QStringLiteral("2000000100017");
}

// ACTION forgotten: the next pupil's card read in the book box is refused;
// the book read while that refusal is open is refused aloud, not picked.
void tst_scanning::cardInTheBookBox() {
    QFETCH(QString, card);
    ScanFixture f;
    QVERIFY(f.start(0, 1));
    f.librarian->readMs = 400;
    f.reader->read({"100016", "0000041", card, "0000049"}, 150);
    QVERIFY(f.settle());

    QCOMPARE(f.librarian->messages, QStringList{PreviousUserText});
    QCOMPARE(f.refusalsHeard(), 2);
    QCOMPARE(f.workList(), QList<qint64>{41});
    QCOMPARE(f.lendingName(), QStringLiteral("生徒16"));
    QCOMPARE(f.openLoan(49), qint64(0));

    f.reader->read({"ACTION", card, "0000049", "ACTION"}, 50);
    QVERIFY(f.settle());
    QCOMPARE(f.borrower(41), QStringLiteral("100016"));
    QCOMPARE(f.borrower(49), QStringLiteral("100017"));
    QCOMPARE(f.notReturned(QStringLiteral("100016")), qint64(1));
    QCOMPARE(f.notReturned(QStringLiteral("100017")), qint64(1));
}

// With no book picked, a card in the book box shows that pupil; a number
// that is both a book and a user stays a book.
void tst_scanning::cardInTheBookBoxWithNothingPicked() {
    ScanFixture f;
    f.book(100018, QStringLiteral("ユーザー番号と同じ本"));
    QVERIFY(f.start(0, 1));
    f.reader->read({"100016", "100017", "0000046", "100018", "ACTION"}, 50);
    QVERIFY(f.settle());
    QVERIFY(f.librarian->messages.isEmpty());
    QCOMPARE(f.borrower(46), QStringLiteral("100017"));
    QCOMPARE(f.borrower(100018), QStringLiteral("100017"));
    QCOMPARE(f.notReturned(QStringLiteral("100016")), qint64(0));
    QCOMPARE(f.notReturned(QStringLiteral("100017")), qint64(2));
}

// RETURN while a borrower is shown is refused as a tab change is; the
// returns read while the refusal is open are refused aloud, and nothing is
// returned or picked.
void tst_scanning::returnWhileABorrowerIsShown() {
    ScanFixture f;
    f.onLoan(5, QStringLiteral("100017"));
    f.onLoan(12, QStringLiteral("100017"));
    QVERIFY(f.start(0, 1));
    f.librarian->readMs = 500;
    f.reader->read({"100016", "RETURN", "0000005", "0000012"}, 150);
    QVERIFY(f.settle());

    QCOMPARE(f.librarian->messages, QStringList{BusyLendingText});
    QCOMPARE(f.refusalsHeard(), 3);
    QCOMPARE(f.w().currentTab(), int(TFgyoumu1::TabLending));
    QCOMPARE(f.openLoan(5), qint64(1));
    QCOMPARE(f.openLoan(12), qint64(1));
    QCOMPARE(f.notReturned(QStringLiteral("100017")), qint64(2));
    QVERIFY(f.workList().isEmpty());
    QCOMPARE(f.lendingName(), QStringLiteral("生徒16"));
}

// The loan check's answer stays until a person closes it: a label read
// meanwhile is refused aloud and checked only when read again.
void tst_scanning::loanCheckAnswerStays() {
    ScanFixture f;
    f.onLoan(5, QStringLiteral("100017"));
    QVERIFY(f.start(0));
    f.w().selectTab(TFgyoumu1::TabReturns);
    child(f.returns(), "Edit20")->setFocus();
    f.librarian->readMs = 400;
    f.reader->read({"0000005", "0000012"}, 100);
    QVERIFY(f.settle());
    QCOMPARE(f.librarian->messages.size(), 1);
    QVERIFY(f.librarian->messages.first().contains(QStringLiteral("さんに貸出中です。")));
    QCOMPARE(f.refusalsHeard(), 1);
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget() : f.w().focusWidget(), child(f.returns(), "Edit20"));
    QCOMPARE(f.openLoan(5), qint64(1));
}

// After "貸出中の図書ではありません。" nothing of the previous borrower stays:
// 未返図書の確認 and its count are cleared with the other details.
void tst_scanning::notOnLoanClearsTheBorrowersLoans() {
    ScanFixture f;
    f.onLoan(5, QStringLiteral("100017"));
    f.onLoan(12, QStringLiteral("100017"));
    QVERIFY(f.start(1));
    f.w().selectTab(TFgyoumu1::TabReturns);
    f.reader->read({"0000005"}, 0);
    QVERIFY(f.settle());
    QCOMPARE(child<ui::ResultGrid>(f.returns(), "DBGrid4")->rowCount(), 1);
    QCOMPARE(child(f.returns(), "Edit23")->text(), QStringLiteral("1"));

    f.reader->read({"0000046"}, 0);
    QVERIFY(f.settle());
    QCOMPARE(f.librarian->messages, QStringList{NotOnLoanText});
    QCOMPARE(child<ui::ResultGrid>(f.returns(), "DBGrid4")->rowCount(), 0);
    QCOMPARE(child(f.returns(), "Edit23")->text(), QString());
    QCOMPARE(child<ui::ResultGrid>(f.lending(), "DBGrid3")->rowCount(), 0);
    QCOMPARE(child(f.returns(), "Edit2")->text(), QString());
    QCOMPARE(f.openLoan(12), qint64(1));
    QCOMPARE(f.notReturned(QStringLiteral("100017")), qint64(1));
}

void tst_scanning::reservationThenNextPupil_data() {
    QTest::addColumn<int>("gap");
    for (int gap : Gaps) QTest::addRow("%d ms", gap) << gap;
}

// After "予約が完了しました", the next card reserves the same book for that
// pupil (and closes the confirmation); a book label starts a new reservation.
void tst_scanning::reservationThenNextPupil() {
    QFETCH(int, gap);
    ScanFixture f;
    QVERIFY(f.start());
    f.w().selectTab(TFgyoumu1::TabReservation);
    // Both books are out: no copy on the shelf to ask about.
    f.t.lib().execute(QStringLiteral("UPDATE Book SET kashidashiF=1"));
    f.reader->read({"0000010", "100016", "100017", "0000041", "100018"}, gap);
    QVERIFY(f.settle());

    QCOMPARE(f.librarian->messages.count(QStringLiteral("予約が完了しました。")), 3);
    QCOMPARE(f.librarian->messages.size(), 3);
    const store::Rows rows =
        f.t.lib().query(QStringLiteral("SELECT Book_ID, Name_ID FROM yoyaku ORDER BY Book_ID, yoyaku_No"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).integer(0), qint64(10));
    QCOMPARE(rows.at(0).text(1), QStringLiteral("100016"));
    QCOMPARE(rows.at(1).integer(0), qint64(10));
    QCOMPARE(rows.at(1).text(1), QStringLiteral("100017"));
    QCOMPARE(rows.at(2).integer(0), qint64(41));
    QCOMPARE(rows.at(2).text(1), QStringLiteral("100018"));
    QCOMPARE(f.bookFlag(10, "yoyakuF"), qint64(1));
    QCOMPARE(f.bookFlag(41, "yoyakuF"), qint64(1));
    QCOMPARE(f.refusalsHeard(), 0);
}

void tst_scanning::classOfTen_data() {
    QTest::addColumn<int>("confirmation");
    QTest::addColumn<int>("lock");
    QTest::newRow("confirmation on") << 0 << int(OtherDesk::None);
    QTest::newRow("confirmation off") << 1 << int(OtherDesk::None);
    QTest::newRow("confirmation on, another desk reading") << 0 << int(OtherDesk::Read);
}

// Ten pupils with two books each, 50 ms between scans.
void tst_scanning::classOfTen() {
    QFETCH(int, confirmation);
    QFETCH(int, lock);
    ScanFixture f;
    QVERIFY(f.start(0, confirmation));
    const QString file = f.t.lib().database();
    for (int p = 0; p < 10; ++p) {
        const QString card = QStringLiteral("1000%1").arg(16 + p);
        const QStringList scans{card, QStringLiteral("%1").arg(50 + 2 * p, 7, 10, QLatin1Char('0')),
                                QStringLiteral("%1").arg(51 + 2 * p, 7, 10, QLatin1Char('0')), QStringLiteral("ACTION")};
        if (p % 3 == 1)
            f.reader->read(scans, 50, 3, [&] { f.other.hold(file, OtherDesk::Lock(lock), 300); });
        else
            f.reader->read(scans, 50);
    }
    QVERIFY(f.settle(40000));

    QVERIFY2(f.librarian->messages.isEmpty(), qPrintable(f.librarian->messages.join(QLatin1Char('|'))));
    for (int p = 0; p < 10; ++p) {
        const QString card = QStringLiteral("1000%1").arg(16 + p);
        QCOMPARE(f.borrower(50 + 2 * p), card);
        QCOMPARE(f.borrower(51 + 2 * p), card);
        QCOMPARE(f.notReturned(card), qint64(2));
        QCOMPARE(f.bookFlag(50 + 2 * p, "kashidashiF"), qint64(1));
    }
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND NAME_ID LIKE '1000%'")), qint64(20));
    QVERIFY(f.workList().isEmpty());
    QCOMPARE(f.heard.count(ui::Sounds::Done), 10);
    QCOMPARE(f.lendingName(), QString());
}

// A preview opened with a click takes the focus from the scan box; once it
// closes the focus is back, and a card read while it was open waited and
// shows its pupil.
void tst_scanning::focusBackAfterAPreview() {
    ScanFixture f;
    QVERIFY(f.start(0, 1));
    f.librarian->readMs = 300;
    auto* print = child<QPushButton>(f.lending(), "Button6");
    print->setFocus(Qt::MouseFocusReason);
    // The card is read while the preview is open.
    QTimer::singleShot(100, &f.w(), [&f] { f.reader->read({"100016"}, 0); });
    print->click();
    QVERIFY(f.settle());
    QCOMPARE(f.librarian->windows.size(), 1);
    QCOMPARE(f.w().focusWidget(), child(f.lending(), "Edit4"));
    QCOMPARE(f.lendingName(), QStringLiteral("生徒16"));
}

// "音を鳴らす" in 初期設定 is stored with the desk's window options; off, the
// desk is silent.
void tst_scanning::soundsSetting() {
    ScanFixture f;
    QCOMPARE(SoundSetting::read(f.t.hm()), true);
    THead1& head = *f.t.desk->head1;
    f.t.desk->modal.setScript(&f.t.script);
    bool shownChecked = false;
    f.t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog*) {
        shownChecked = head.CheckSound->isChecked();
        head.RDBEdit3->setText(QStringLiteral("みどり小学校"));
        head.CheckSound->setChecked(false);
        head.Button2->click();
    };
    f.t.desk->modal.exec(&head);
    QVERIFY(shownChecked);
    QVERIFY(!head.isVisible());
    QCOMPARE(SoundSetting::read(f.t.hm()), false);
    QCOMPARE(f.t.hm().scalar(QStringLiteral("SELECT P4 FROM Regist WHERE ID=50")).toLongLong(), qint64(1));
    f.t.desk->modal.setScript(nullptr);

    f.onLoan(5, QStringLiteral("100017"));
    QVERIFY(f.start(1));
    f.w().selectTab(TFgyoumu1::TabReturns);
    f.reader->read({"0000005", "0000012"}, 50);
    QVERIFY(f.settle());
    QCOMPARE(f.openLoan(5), qint64(0));
    QCOMPARE(f.librarian->messages, QStringList{NotOnLoanText});
    QVERIFY(f.heard.isEmpty());
}

QTEST_MAIN(tst_scanning)
#include "tst_scanning.moc"
