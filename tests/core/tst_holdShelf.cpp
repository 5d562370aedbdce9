// The hold shelf (取り置き) and the forgetting of reading records, without
// any window, on the chosen engine: the deadline and the lending check as
// tables, a return with no, one and two waiters, a hold that expires and
// passes on, a hold released, the holder's loan, and forgetting across a
// school year with the year's figures compared before and after.
#include <QtTest>

#include "core/Circulation.h"
#include "core/Holds.h"
#include "core/Library.h"
#include "core/Renewal.h"
#include "core/Statistics.h"
#include "engines/shared/HoldShelfSql.h"
#include "support/Engines.h"

namespace {

// A Tuesday and an open day. The test desk's clock has to stand on this date at the start, because
// the tests compare new holds with it before they move the clock.
const QDate Today(2025, 6, 10);

// 山田 (000001, 1年1組) reserved ぐりとぐら first, 佐藤 (000002, 1年1組)
// second, 鈴木 (000003, 2年1組) reserved はらぺこあおむし; 田中 (000004)
// reserved nothing. Copies 43 and 45 are ぐりとぐら (43 out with 田中),
// 42 はらぺこあおむし (out with 田中), 50 a book nobody reserved (out).
struct Shelf {
    // The order of these members matters: the desk is built first, the core opens over it, and the
    // holds take references into both. They are destroyed in the reverse order, so no reference
    // outlives its target.
    TestDesk t;
    CoreDesk core{t};
    // Shares the desk's clock, so moving that clock changes the start of new holds and which holds
    // count as expired.
    core::Holds holds{*core.library, t.desk->settings, t.desk->clock};

    // Builds the library with 0, 1 or 2 pupils waiting for ぐりとぐら. From 1 upwards 鈴木's reservation
    // of the other title is added too, which makes the reservations one more than the waiters.
    explicit Shelf(int waiters = 2) {
        t.openLibrary(4);
        t.desk->settings.isbnKeyLength = 13;
        // The rows have to agree with each other: 田中's three unreturned books are the three open
        // loans, and the copies in those loans carry the lent flag. A new loan added here needs
        // all three places changed.
        t.lib().execute(QStringLiteral(
            "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (1, '1年1組'), (2, '2年1組');"
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) VALUES "
            "('000001', '10101', '山田太郎', 0, 1), ('000002', '10102', '佐藤花子', 0, 1),"
            "('000003', '20101', '鈴木一郎', 0, 2), ('000004', '20102', '田中次郎', 3, 2);"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF, yoyakuF) VALUES "
            "(42, 'はらぺこあおむし', '9784033280103', 1, 1), (43, 'ぐりとぐら', '9784834000825', 1, 1),"
            "(45, 'ぐりとぐら', '9784834000825', 0, 1), (50, 'ちいさいおうち', '9784001150010', 1, 0);"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) VALUES "
            "(42, '000004', '20102', '2025-06-17', '2025-06-03', '1', '9784033280103'),"
            "(43, '000004', '20102', '2025-06-17', '2025-06-03', '1', '9784834000825'),"
            "(50, '000004', '20102', '2025-06-17', '2025-06-03', '1', '9784001150010')"));
        // 山田 reserves through copy 45 and 佐藤 below through copy 43, both with number 1. The two
        // wait in one queue for the title, so the later reservation time puts 佐藤 second whichever
        // copy comes back.
        if (waiters >= 1)
            t.lib().execute(QStringLiteral(
                "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID, yoyakuDTime) VALUES "
                "(45, 1, '000001', '10101', '山田太郎', '2025-06-01', '9784834000825', '2025-06-01 09:00:00');"
                "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID, yoyakuDTime) VALUES "
                "(42, 1, '000003', '20101', '鈴木一郎', '2025-06-01', '9784033280103', '2025-06-01 10:00:00')"));
        if (waiters >= 2)
            t.lib().execute(QStringLiteral(
                "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID, yoyakuDTime) VALUES "
                "(43, 1, '000002', '10102', '佐藤花子', '2025-06-02', '9784834000825', '2025-06-02 09:00:00')"));
        // The first query through the core, made once all the rows are in. On the server engine
        // the desk's first action copies the file in, so rows written to the file after this would
        // be missed. Tests that add rows later do so through the core.
        core.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo"));
        // Picking and lending work on this list, so it has to exist before a test picks a book.
        core.circulation.createWorkList();
    }

    qint64 number(const QString& sql) { return core.scalar(sql).toLongLong(); }
    QString text(const QString& sql) { return core.scalar(sql).toString(); }
    // The false asks for an ordinary return, which keeps the loan row, and not for a cancellation,
    // which deletes it.
    core::TakeBack giveBack(qint64 book) { return core.circulation.takeBack(book, false); }
    // Changes only the clock. Nothing expires or is forgotten until a test asks for it.
    void moveTo(const QDate& day) { t.desk->clock.set(QDateTime(day, QTime(9, 0))); }
    // Counts the pupil's reservations over all titles and copies.
    qint64 reservationsOf(const char* nameId) {
        return number(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Name_ID = '%1'").arg(QLatin1String(nameId)));
    }
    // Asks the real desk about a copy, with its loan, hold and queue read from the library, and
    // picks nothing. The loan limit is switched off so that 田中, with three books out, is not
    // refused for the number of loans when a test is about the hold.
    core::BookCheck check(const char* nameId, qint64 book) {
        core::BookCheckInput in;
        in.hasUser = true;
        in.nameId = QLatin1String(nameId);
        in.limitApplies = false;
        in.book = core.circulation.findBook(QString::number(book));
        return core.circulation.checkBook(in);
    }
};

}  // namespace

// QFETCH and addColumn carry these enums through QVariant, which needs them registered as
// metatypes.
Q_DECLARE_METATYPE(core::Verdict)
Q_DECLARE_METATYPE(core::Refusal)
Q_DECLARE_METATYPE(core::HoldOutcome::Result)

class tst_holdShelf : public QObject {
    Q_OBJECT
private slots:
    // The deadline and the lending check are pure rules and run without a library.
    void deadline_data();
    void deadline();
    void lendingCheck_data();
    void lendingCheck();

    // Each test from here on opens a library of its own, so none depends on what another one left
    // behind.
    void keepOnReturn_data();
    void keepOnReturn();
    void secondCopyGoesToTheSecondWaiter();
    void heldCopyOnlyForItsPupil();
    void holdMadeAfterThePick();
    void expiredHoldPassesOn();
    void releasedWhenNobodyWaits();
    void deletedReservationIsNoHold();
    void holdDaysAreTheLibrarys();
    void heldCopyIsNotRenewable();

    void forgettingKeepsTheYearsFigures();
    void forgettingOncePerDay();
    void forgottenRowsTravelWithTheLibrary();
};

// ---------------------------------------------------------------- rules

void tst_holdShelf::deadline_data() {
    QTest::addColumn<QDate>("since");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("expected");
    // The library's default calendar: Saturdays, Sundays and the national
    // holidays closed.
    QTest::newRow("a week of calendar days") << QDate(2025, 6, 10) << 7 << QDate(2025, 6, 17);
    // 28 June plus 7 days is Saturday 5 July, and the deadline moves to Monday the 7th.
    QTest::newRow("over a month's end, Saturday to Monday") << QDate(2025, 6, 28) << 7 << QDate(2025, 7, 7);
    // Three days from Monday the 29th end on New Year's Day, which is closed, so the deadline is
    // Friday the 2nd.
    QTest::newRow("over the year's end, weekends counted") << QDate(2025, 12, 29) << 3 << QDate(2026, 1, 2);
    QTest::newRow("on New Year's Day, to the next open day") << QDate(2025, 12, 25) << 7 << QDate(2026, 1, 2);
    // The week ends on 5 May, and the 6th is the substitute for Sunday 3 May, so the pupil has
    // until Thursday the 7th.
    QTest::newRow("on Children's Day, past the substitute holiday") << QDate(2026, 4, 28) << 7 << QDate(2026, 5, 7);
    QTest::newRow("the same day") << QDate(2025, 6, 10) << 0 << QDate(2025, 6, 10);
    // A negative number of days counts as none, and the deadline is the day the book was kept.
    QTest::newRow("never before the day it was kept") << QDate(2025, 6, 10) << -3 << QDate(2025, 6, 10);
}

void tst_holdShelf::deadline() {
    QFETCH(QDate, since);
    QFETCH(int, days);
    QFETCH(QDate, expected);
    QCOMPARE(core::holdDeadline(since, days, core::ClosedDays()), expected);
    core::Hold h;
    h.deadline = expected;
    // The pupil has the whole of the deadline day. The hold is expired from the day after.
    QVERIFY(!h.expired(expected));
    QVERIFY(h.expired(expected.addDays(1)));
}

void tst_holdShelf::lendingCheck_data() {
    QTest::addColumn<QString>("borrower");
    QTest::addColumn<QString>("holder");      // empty: not on the shelf
    QTest::addColumn<QString>("firstWaiting");  // empty: nobody waits
    QTest::addColumn<bool>("onLoan");
    QTest::addColumn<core::Verdict>("verdict");
    QTest::addColumn<core::Refusal>("refusal");
    QTest::addColumn<QString>("named");
    using core::Refusal;
    using core::Verdict;
    // The last column is the name the check must report, filled only when a hold is the reason for
    // the refusal.
    QTest::newRow("held for another pupil") << "000002" << "000001" << "000001" << false << Verdict::Refused
                                            << Refusal::HeldForOther << "山田太郎";
    // The hold settles the matter before the queue is considered: its pupil may borrow even though
    // somebody else is first in the queue.
    QTest::newRow("held for this pupil, another first in the queue")
        << "000001" << "000001" << "000009" << false << Verdict::MayPick << Refusal::None << "";
    // Without a hold a waiting pupil is no ground for refusal. The librarian gets a notice and
    // decides.
    QTest::newRow("not held, another waits: the notice") << "000002" << "" << "000001" << false << Verdict::NeedsNotice
                                                         << Refusal::None << "";
    QTest::newRow("not held, nobody waits") << "000002" << "" << "" << false << Verdict::MayPick << Refusal::None << "";
    // The copy has a holder here, yet the loan is the reason given and no name is reported.
    QTest::newRow("on loan comes before the hold") << "000002" << "000001" << "" << true << Verdict::Refused
                                                   << Refusal::OnLoan << "";
}

void tst_holdShelf::lendingCheck() {
    QFETCH(QString, borrower);
    QFETCH(QString, holder);
    QFETCH(QString, firstWaiting);
    QFETCH(bool, onLoan);
    QFETCH(core::Verdict, verdict);
    QFETCH(core::Refusal, refusal);
    QFETCH(QString, named);

    core::Book book;
    book.bookId = 45;
    book.title = QStringLiteral("ぐりとぐら");
    book.onLoan = onLoan;
    core::BookCheckInput in;
    in.hasUser = true;
    in.nameId = borrower;
    // Keeps the loan limit out of the answer, so the verdict can come only from the loan, the hold
    // or the queue.
    in.limitApplies = false;
    in.book = book;
    in.today = Today;
    in.alreadyPicked = [](qint64) { return false; };
    // The check gets its facts through functions, so the table can play the library. An empty
    // optional means that nobody waits.
    in.firstReserver = [&](qint64, const QString&) -> std::optional<QString> {
        if (firstWaiting.isEmpty()) return std::nullopt;
        return firstWaiting;
    };
    // Counts how often the check asks for the hold, to show below when it asks at all.
    int asked = 0;
    in.hold = [&](qint64 id) -> std::optional<core::Hold> {
        ++asked;
        if (holder.isEmpty()) return std::nullopt;
        core::Hold h;
        h.bookId = id;
        h.nameId = holder;
        // The name is the same in each row with a holder, which is why the table can expect 山田太郎
        // without a column for it.
        h.name = QStringLiteral("山田太郎");
        return h;
    };
    const core::BookCheck c = core::checkBook(in);
    QCOMPARE(c.verdict, verdict);
    QCOMPARE(c.refusal, refusal);
    QCOMPARE(c.holder, named);
    // A book on loan is refused before the shelf is asked. In the other cases one question is
    // enough.
    QCOMPARE(asked, onLoan ? 0 : 1);
    if (refusal == core::Refusal::HeldForOther)
        QCOMPARE(core::heldForOtherText(c.holder), QStringLiteral("この本は山田太郎さんの取り置き本です。"));
}

// ---------------------------------------------------------------- the shelf

void tst_holdShelf::keepOnReturn_data() {
    QTest::addColumn<int>("waiters");
    QTest::addColumn<core::HoldOutcome::Result>("result");
    QTest::addColumn<QString>("pupil");
    // No reservation of the title exists here, so the copy goes back to the open shelf and no hold
    // is written.
    QTest::newRow("nobody waits") << 0 << core::HoldOutcome::NobodyWaits << "";
    QTest::newRow("one waiter") << 1 << core::HoldOutcome::Held << "000001";
    QTest::newRow("two waiters: the first") << 2 << core::HoldOutcome::Held << "000001";
}

void tst_holdShelf::keepOnReturn() {
    QFETCH(int, waiters);
    QFETCH(core::HoldOutcome::Result, result);
    QFETCH(QString, pupil);
    Shelf s(waiters);
    // Copy 43 is out with 田中 at the start, so it has to come back before it can be kept for
    // anyone.
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    // 山田's reservation names copy 45, yet returning 43 must find it. The question is about the
    // title, and any copy will do.
    QCOMPARE(s.core.circulation.anyoneWaiting(43, QStringLiteral("9784834000825")), waiters > 0);

    const core::HoldOutcome out = s.holds.keep(43, QStringLiteral("9784834000825"));
    QCOMPARE(out.result, result);
    // Counted once in the table and once through all(), so a hold that is written but not listed
    // would show up.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM torioki")), qint64(waiters ? 1 : 0));
    QCOMPARE(s.holds.all().size(), waiters ? 1 : 0);
    if (!waiters) {
        QVERIFY(!out.hold);
        return;
    }
    // Ends the test if there is no hold. The lines below read through the optional and need it
    // filled.
    QVERIFY(out.hold);
    QCOMPARE(out.hold->bookId, qint64(43));
    QCOMPARE(out.hold->nameId, pupil);
    QCOMPARE(out.hold->name, QStringLiteral("山田太郎"));
    QCOMPARE(out.hold->className, QStringLiteral("1年1組"));
    QCOMPARE(out.hold->title, QStringLiteral("ぐりとぐら"));
    QCOMPARE(out.hold->since, Today);
    // The default of seven days leads to Tuesday 17 June, an open day, so no shift is involved.
    QCOMPARE(out.hold->deadline, Today.addDays(7));
    QCOMPARE(core::slipOf(*out.hold).deadline, Today.addDays(7));
    // Keeping changes no reservation: the pupil's stays until the loan.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), qint64(waiters + 1));
    QCOMPARE(s.holds.expiredCount(), qint64(0));
}

void tst_holdShelf::secondCopyGoesToTheSecondWaiter() {
    Shelf s(2);
    // 45 is on the shelf: kept for 山田; then 43 comes back for 佐藤.
    QCOMPARE(s.holds.keep(45, QStringLiteral("9784834000825")).hold->nameId, QStringLiteral("000001"));
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    // 山田 is still first in the queue but already has copy 45 waiting, so the second copy skips to
    // 佐藤. Without that skip one pupil could block two copies.
    const core::HoldOutcome second = s.holds.keep(43, QStringLiteral("9784834000825"));
    QCOMPARE(second.result, core::HoldOutcome::Held);
    QCOMPARE(second.hold->nameId, QStringLiteral("000002"));
    // The same copy again stays as it was.
    QCOMPARE(s.holds.keep(43, QStringLiteral("9784834000825")).result, core::HoldOutcome::Held);
    QCOMPARE(s.holds.ofBook(43)->nameId, QStringLiteral("000002"));
    // Nobody is left for a third copy.
    QCOMPARE(s.giveBack(42).result, core::TakeBack::Done);
    // Turns copy 50 into a third copy of the title. The change goes through the core because the
    // library is already in use by the desk.
    s.core.execute(QStringLiteral("UPDATE Book SET ISBN = '9784834000825' WHERE BOOK_ID = 50"));
    QCOMPARE(s.giveBack(50).result, core::TakeBack::Done);
    // Both pupils who reserved the title have a copy by now. 鈴木 waits too, but for another title,
    // and is not offered this one.
    QCOMPARE(s.holds.keep(50, QStringLiteral("9784834000825")).result, core::HoldOutcome::NobodyWaits);
    QCOMPARE(s.holds.all().size(), 2);
}

void tst_holdShelf::heldCopyOnlyForItsPupil() {
    Shelf s(2);
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    QCOMPARE(s.holds.keep(43, QStringLiteral("9784834000825")).result, core::HoldOutcome::Held);

    const core::BookCheck other = s.check("000004", 43);
    QCOMPARE(other.refusal, core::Refusal::HeldForOther);
    QCOMPARE(other.holder, QStringLiteral("山田太郎"));
    // Having a reservation of one's own does not help: 佐藤 is in the queue, but the copy is kept
    // for 山田.
    QCOMPARE(s.check("000002", 43).refusal, core::Refusal::HeldForOther);

    // Its pupil borrows it: the copy leaves the shelf with the reservation.
    const core::BookCheck own = s.check("000001", 43);
    QCOMPARE(own.verdict, core::Verdict::MayPick);
    s.core.circulation.pick(43, own.title);
    // The loan clears the hold and the borrower's reservation together with writing the ledger. If
    // either stayed, the copy or the title would still look claimed.
    QCOMPARE(s.core.circulation.lend(QStringLiteral("000001"), Today, Today.addDays(14)), core::LendResult::Lent);
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM torioki")), qint64(0));
    QCOMPARE(s.reservationsOf("000001"), qint64(0));
    // Only the borrower's reservation goes. 佐藤 keeps the place in the queue for the next copy.
    QCOMPARE(s.reservationsOf("000002"), qint64(1));
    QVERIFY(!s.holds.ofBook(43));
}

void tst_holdShelf::holdMadeAfterThePick() {
    Shelf s(1);
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    // 田中 picks 43 while nobody holds it yet.
    QCOMPARE(s.check("000004", 43).verdict, core::Verdict::NeedsNotice);  // 山田 waits: the librarian decides
    s.core.circulation.pick(43, QStringLiteral("ぐりとぐら"));
    // Meanwhile another desk keeps 43 for 山田: the commit names it and
    // lends nothing of it.
    QCOMPARE(s.holds.keep(43, QStringLiteral("9784834000825")).result, core::HoldOutcome::Held);
    // The commit has to look at the shelf again, because the check made at picking time knew of no
    // hold. Without the second look the copy would go to 田中 although it is kept for 山田.
    core::LendRefusal refusal;
    QCOMPARE(s.core.circulation.lend(QStringLiteral("000004"), Today, Today.addDays(14), core::NoLoanLimit, &refusal),
             core::LendResult::Failed);
    QCOMPARE(refusal.reason, core::LendRefusal::Held);
    // The refusal lists the copy and the pupil it is kept for, so the desk can say why.
    QCOMPARE(refusal.books.size(), 1);
    QCOMPARE(refusal.holders.value(43), QStringLiteral("山田太郎"));
    // The refused copy has also left the work list, so the same refusal does not come back at the
    // next commit.
    QVERIFY(!s.core.circulation.isPicked(43));
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID = 43 AND kashiFlg = '1'")), qint64(0));
    // The refused loan leaves the hold as it was.
    QCOMPARE(s.holds.ofBook(43)->nameId, QStringLiteral("000001"));
}

void tst_holdShelf::expiredHoldPassesOn() {
    Shelf s(2);
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    QCOMPARE(s.holds.keep(43, QStringLiteral("9784834000825")).hold->nameId, QStringLiteral("000001"));

    s.moveTo(Today.addDays(7));  // the deadline: still waiting
    QCOMPARE(s.holds.expiredCount(), qint64(0));
    // The eighth day is the first one after the deadline of seven days.
    s.moveTo(Today.addDays(8));
    QCOMPARE(s.holds.expiredCount(), qint64(1));
    QVERIFY(s.holds.all().first().expired(Today.addDays(8)));

    // Passing on ends the first pupil's reservation and keeps the copy for the next in the queue
    // in one step.
    const core::HoldOutcome next = s.holds.passOn(43);
    QCOMPARE(next.result, core::HoldOutcome::Held);
    QCOMPARE(next.hold->nameId, QStringLiteral("000002"));
    // The next pupil gets a full period from the day of passing on: 18 June plus 7 days is 25
    // June. Counting from the first hold would leave the pupil a deadline already gone.
    QCOMPARE(next.hold->since, Today.addDays(8));
    QCOMPARE(next.hold->deadline, Today.addDays(15));
    QCOMPARE(s.holds.expiredCount(), qint64(0));
    // 山田 did not come: the reservation is gone; the title stays flagged.
    QCOMPARE(s.reservationsOf("000001"), qint64(0));
    // The flag belongs to the title's copies and has to stay as long as somebody waits for it,
    // here 佐藤.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM Book WHERE BOOK_ID IN (43, 45) AND yoyakuF <> 0")), qint64(2));
    // The pupil who missed the deadline is now treated like anybody else and refused.
    QCOMPARE(s.check("000001", 43).refusal, core::Refusal::HeldForOther);
    QCOMPARE(s.check("000002", 43).verdict, core::Verdict::MayPick);
}

void tst_holdShelf::releasedWhenNobodyWaits() {
    Shelf s(1);
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    QCOMPARE(s.holds.keep(43, QStringLiteral("9784834000825")).result, core::HoldOutcome::Held);
    s.moveTo(Today.addDays(9));

    // Nobody else waits: passing on changes nothing.
    const QString before = s.text(QStringLiteral("SELECT COUNT(*) || '/' || MIN(kigen) FROM torioki"));
    const core::HoldOutcome none = s.holds.passOn(43);
    QCOMPARE(none.result, core::HoldOutcome::NobodyWaits);
    QCOMPARE(s.text(QStringLiteral("SELECT COUNT(*) || '/' || MIN(kigen) FROM torioki")), before);
    // An expired hold is not taken away by itself. Until the librarian releases it, 山田 keeps both
    // the hold and the reservation.
    QCOMPARE(s.reservationsOf("000001"), qint64(1));

    // Releasing ends the hold without a successor and deletes the reservation with it. If the
    // reservation stayed, the title would still count as awaited.
    const core::HoldOutcome released = s.holds.release(43);
    QCOMPARE(released.result, core::HoldOutcome::Released);
    // The outcome still carries the hold that was ended, so the desk can name the pupil.
    QCOMPARE(released.hold->name, QStringLiteral("山田太郎"));
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM torioki")), qint64(0));
    QCOMPARE(s.reservationsOf("000001"), qint64(0));
    // Nobody reserves ぐりとぐら any more: its copies are unflagged, and
    // anybody may borrow 43.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM Book WHERE BOOK_ID IN (43, 45) AND yoyakuF <> 0")), qint64(0));
    QCOMPARE(s.check("000004", 43).verdict, core::Verdict::MayPick);
    // A second release finds nothing and says so instead of failing.
    QCOMPARE(s.holds.release(43).result, core::HoldOutcome::NotHeld);
}

void tst_holdShelf::deletedReservationIsNoHold() {
    Shelf s(1);
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    QCOMPARE(s.holds.keep(43, QStringLiteral("9784834000825")).result, core::HoldOutcome::Held);
    // Deleted in 予約状況: the copy is free again.
    s.core.reservations.remove(45, QStringLiteral("000001"), QStringLiteral("9784834000825"));
    // The deleted reservation was for copy 45 while the held copy is 43. The hold depends on the
    // pupil's reservation of the title and not on the copy it was entered for.
    QVERIFY(!s.holds.ofBook(43));
    QCOMPARE(s.holds.all().size(), 0);
    QCOMPARE(s.check("000004", 43).verdict, core::Verdict::MayPick);
}

void tst_holdShelf::holdDaysAreTheLibrarys() {
    Shelf s(1);
    core::HoldShelf& shelf = s.core.library->holdShelf();
    // Seven days apply until the library stores a number of its own.
    QCOMPARE(shelf.holdDays(), 7);
    shelf.storeHoldDays(4);
    QCOMPARE(shelf.holdDays(), 4);
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    // Four days from Tuesday end on Saturday, a closed day of the library's
    // calendar: the pupil is told Monday.
    QCOMPARE(s.holds.keep(43, QStringLiteral("9784834000825")).hold->deadline, QDate(2025, 6, 16));
    // An empty optional means that no period is set and reading records are kept. Storing an empty
    // one, as below, returns to that state.
    QVERIFY(!shelf.keepDays());
    shelf.storeKeepDays(30);
    QCOMPARE(shelf.keepDays(), std::optional<int>(30));
    shelf.storeKeepDays(std::nullopt);
    QVERIFY(!shelf.keepDays());
}

void tst_holdShelf::heldCopyIsNotRenewable() {
    Shelf s(2);
    QCOMPARE(s.giveBack(43).result, core::TakeBack::Done);
    QCOMPARE(s.holds.keep(43, QStringLiteral("9784834000825")).result, core::HoldOutcome::Held);
    core::RenewalRequest r;
    r.today = Today;
    r.loanPeriod = 14;
    // The held copy is on the shelf: nobody renews it.
    r.bookId = 43;
    // The hold does not come into it: a returned copy has no open loan, so there is nothing to
    // extend.
    QCOMPARE(s.core.circulation.renew(r).result, core::RenewalOutcome::NotOnLoan);
    QVERIFY(s.holds.ofBook(43));
    // Another copy of the title out with 田中: 佐藤 still waits, so it is
    // not renewed either.
    s.core.execute(QStringLiteral(
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) VALUES "
        "(45, '000004', '20102', '2025-06-17', '2025-06-03', '1', '9784834000825');"
        "UPDATE Book SET kashidashiF = 1 WHERE BOOK_ID = 45"));
    // 山田 already has 43 waiting, but 佐藤 has no copy yet. Extending 45 would make that wait longer,
    // which is why the request is turned down as reserved.
    r.bookId = 45;
    QCOMPARE(s.core.circulation.renew(r).result, core::RenewalOutcome::Reserved);
}

// ---------------------------------------------------------------- forgetting

namespace {

// Writes a year's figures as plain text, one line per class, subject class and top title, so that
// one comparison covers them all and a difference is readable. The order of the lines counts as
// well, so a changed ranking shows.
QString figures(const core::YearFigures& f) {
    QStringList out;
    for (const core::ClassLine& c : f.classes) {
        QStringList months;
        for (qint64 m : c.loans) months << QString::number(m);
        out << QStringLiteral("%1 %2 [%3] users %4 borrowers %5")
                   .arg(int(c.kind))
                   .arg(c.name, months.join(QLatin1Char(',')))
                   .arg(c.users)
                   .arg(c.borrowers);
    }
    for (const core::NdcLine& n : f.ndc) out << QStringLiteral("ndc %1 %2").arg(n.mainClass).arg(n.total());
    for (const core::TopTitle& t : f.top) out << QStringLiteral("top %1 %2 %3").arg(t.rank).arg(t.title).arg(t.loans);
    return out.join(QLatin1Char('\n'));
}

}  // namespace

void tst_holdShelf::forgettingKeepsTheYearsFigures() {
    Shelf s(2);
    // A school year of loans, 2024-04 to 2025-03, and this year's; 000009
    // is no longer registered.
    QString seed = QStringLiteral(
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg, ISBN_ID) VALUES ");
    QStringList rows;
    const char* who[] = {"000001", "000002", "000003", "000009"};
    // The loans start 15 days apart, the last on 2025-03-16 and back on the 23rd, so all 24 are
    // returned before April. The remainder by 4 gives each of the four borrowers six of them, and
    // the numbers checked below follow from that.
    for (int i = 0; i < 24; ++i) {
        const QDate lent = QDate(2024, 4, 5).addDays(i * 15);
        rows << QStringLiteral("(%1, '%2', '1', '%3', '%4', '%5', '', '')")
                    .arg(i % 3 == 0 ? 42 : 45)
                    .arg(QLatin1String(who[i % 4]))
                    .arg(lent.addDays(14).toString(Qt::ISODate), lent.toString(Qt::ISODate),
                         lent.addDays(7).toString(Qt::ISODate));
    }
    // Lent in March, back in April: of last year, returned this year.
    rows << QStringLiteral("(45, '000001', '1', '2025-03-31', '2025-03-25', '2025-04-02', '', '')");
    s.core.execute(seed + rows.join(QStringLiteral(",")));
    // Number and borrower of the open loans in one text, to be compared again after the
    // forgetting.
    const QString open = s.text(QStringLiteral("SELECT COUNT(*) || ':' || MIN(NAME_ID) FROM kashibo WHERE kashiFlg = '1'"));
    const qint64 reservations = s.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku"));

    core::Statistics& stats = s.core.library->statistics();
    // Both years have to be read before anything is forgotten, because the test rests on the same
    // figures coming out afterwards.
    const QString lastYear = figures(stats.schoolYear({2024}));
    const QString thisYear = figures(stats.schoolYear({2025}));
    // Makes sure the figures hold real lines. Two empty texts would compare equal and prove
    // nothing.
    QVERIFY(lastYear.contains(QStringLiteral("1年1組")));

    // Everything returned before 2025-04-01 forgets its borrower.
    const core::Forgotten done = s.holds.forgetReaders(QDate(2025, 4, 1));
    // The cut-off looks at the day of return, so the loan made in March and returned on 2 April is
    // not among the 24.
    QCOMPARE(done.rows, qint64(24));
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE wasurebi IS NOT NULL")), qint64(24));
    // Both traces of the borrower, the id and the pupil number, have to be gone from a forgotten
    // row.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE wasurebi IS NOT NULL AND (NAME_ID IS NOT NULL"
                                     " OR seitoNo IS NOT NULL)")),
             qint64(0));
    // The class and grade they were counted in stay.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE wasurebi IS NOT NULL AND kashiSyozoku = 1"
                                     " AND kashiGakunen = 1")),
             qint64(12));
    // The six loans of 000009 are marked as made by somebody not registered, so the figures can
    // still tell them apart once the id is gone.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE wasurebi IS NOT NULL AND kashiTouroku = 0")),
             qint64(6));
    // Returned on 2025-04-02: kept. Open loans and reservations: untouched.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE henkyakubi = '2025-04-02' AND NAME_ID = '000001'")),
             qint64(1));
    QCOMPARE(s.text(QStringLiteral("SELECT COUNT(*) || ':' || MIN(NAME_ID) FROM kashibo WHERE kashiFlg = '1'")), open);
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), reservations);

    // The borrowers are still counted although their ids are gone, so the figures have to draw on
    // what the forgetting left in the rows.
    QCOMPARE(figures(stats.schoolYear({2024})), lastYear);
    QCOMPARE(figures(stats.schoolYear({2025})), thisYear);

    // Forgetting again forgets nothing more, and changes no figure.
    QCOMPARE(s.holds.forgetReaders(QDate(2025, 4, 1)).rows, qint64(0));
    // The March loan returned in April goes too, later: last year's
    // figures still hold, 山田 counted once.
    QCOMPARE(s.holds.forgetReaders(QDate(2025, 5, 1)).rows, qint64(1));
    // By now 山田's loans of that year were forgotten on two occasions. A count that took each
    // occasion for a separate reader would differ here.
    QCOMPARE(figures(stats.schoolYear({2024})), lastYear);
    QCOMPARE(figures(stats.schoolYear({2025})), thisYear);
}

void tst_holdShelf::forgettingOncePerDay() {
    Shelf s(0);
    // Three returned loans around the cut-off: 9 May, 10 May and 1 June. The middle one was
    // returned on the last day that falls outside a period of 30 days.
    s.core.execute(QStringLiteral(
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg, ISBN_ID) VALUES "
        "(45, '000001', '10101', '2025-05-15', '2025-05-01', '2025-05-09', '', ''),"
        "(45, '000002', '10102', '2025-05-24', '2025-05-10', '2025-05-10', '', ''),"
        "(45, '000003', '20101', '2025-06-05', '2025-05-22', '2025-06-01', '', '')"));
    core::HoldShelf& shelf = s.core.library->holdShelf();
    // No period: every record is kept.
    QVERIFY(!s.holds.forgetDue());
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE NAME_ID IS NULL")), qint64(0));

    shelf.storeKeepDays(30);  // 2025-06-10: returned before 2025-05-11 goes
    const std::optional<core::Forgotten> first = s.holds.forgetDue();
    QVERIFY(first);
    // 10 June less 30 days is 11 May. The returns of 9 and 10 May lie before it, the one of 1 June
    // does not.
    QCOMPARE(first->rows, qint64(2));
    // The day is stored in the library and is what makes a second call on the same day do nothing.
    QCOMPARE(shelf.forgottenOn(), Today);
    // MIN passes over NULL, so 000003 as the smallest id left shows that the other two are gone.
    QCOMPARE(s.text(QStringLiteral("SELECT MIN(NAME_ID) FROM kashibo WHERE kashiFlg <> '1'")), QStringLiteral("000003"));
    // The same day again: nothing to do.
    QVERIFY(!s.holds.forgetDue());
    // The next day, the period moves on by one day.
    s.moveTo(Today.addDays(1));
    // The run took place but found nothing, which is a result with zero rows and not the empty
    // optional of a day already done.
    QCOMPARE(s.holds.forgetDue()->rows, qint64(0));
    // 12 July less 30 days is 12 June, which puts the return of 1 June outside the period.
    s.moveTo(Today.addDays(32));
    QCOMPARE(s.holds.forgetDue()->rows, qint64(1));
    // Open loans are never forgotten, however old.
    QCOMPARE(s.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg = '1' AND NAME_ID = '000004'")), qint64(3));
}

void tst_holdShelf::forgottenRowsTravelWithTheLibrary() {
    // Forgotten and held on the file before the desk's first action, which
    // on the server copies the file in (as kivo-library move does).
    TestDesk t;
    t.openLibrary(4);
    t.lib().execute(QStringLiteral(
        "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (1, '1年1組');"
        "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) VALUES ('000001', '10101', '山田太郎', 0, 1);"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF, yoyakuF) VALUES (45, 'ぐりとぐら', '', 0, 1);"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime, ISBN_ID) VALUES (45, 1, '000001', '2025-06-01 09:00:00', '');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg, ISBN_ID) VALUES "
        "(45, '000001', '10101', '2025-05-15', '2025-05-01', '2025-05-08', '', '')"));
    {
        // Works on the file directly, without a desk. The braces end both objects before the core
        // opens the library.
        engines::sqlite::SqliteDb file(t.lib());
        engines::HoldShelfSql shelf(file);
        QCOMPARE(shelf.forget(QDate(2025, 6, 1), Today).rows, qint64(1));
        // Writes the hold as given: pupil, first day and deadline all come from the caller, and no
        // queue is searched.
        shelf.place(45, {45, 1, QStringLiteral("000001")}, Today, Today.addDays(7));
        shelf.storeHoldDays(5);
    }
    // Created only now, so the forgotten row, the hold and the stored days are all in the file
    // when the desk first acts. They have to survive the copy to the server.
    CoreDesk core(t);
    // A forgotten row has to arrive with its class, its grade and the mark of a registered pupil,
    // since the id that could give them again is gone.
    QCOMPARE(core.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE wasurebi IS NOT NULL AND NAME_ID IS NULL"
                                        " AND kashiSyozoku = 1 AND kashiGakunen = 1 AND kashiTouroku = 1"))
                 .toLongLong(),
             qint64(1));
    const core::YearFigures f = core.library->statistics().schoolYear({2025});
    QCOMPARE(f.classes.first().name, QStringLiteral("1年1組"));
    QCOMPARE(f.classes.first().total(), qint64(1));
    // The loan still counts one borrower although its row no longer says who it was.
    QCOMPARE(f.classes.first().borrowers, qint64(1));
    QCOMPARE(core.library->holdShelf().ofBook(45)->name, QStringLiteral("山田太郎"));
    QCOMPARE(core.library->holdShelf().holdDays(), 5);
}

QTEST_GUILESS_MAIN(tst_holdShelf)
#include "tst_holdShelf.moc"
