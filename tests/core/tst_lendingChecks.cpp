// The lending checks without any window: each refusal, the order in which
// the desk checks, the reservation notice, and the values a picked book
// takes into the work list.
#include <QtTest>

#include "core/Circulation.h"

using core::Refusal;
using core::Verdict;

// Lets the enums be stored in a QVariant, which addColumn and QFETCH need for the verdict and
// refusal columns.
Q_DECLARE_METATYPE(core::Refusal)
Q_DECLARE_METATYPE(core::Verdict)

namespace {

const QString Borrower = QStringLiteral("000123");
// A fixed day keeps the embargo cases independent of the clock; the dates in the table are counted
// from it.
const QDate Today(2025, 6, 10);

// A catalogue row as the book finder reads it.
// Book 42 as the engine gives it; the registration date as stored, read by
// the desk's date rule.
core::Book bookRow(const QString& registered, bool barred, bool discarded, bool onLoan,
                   const QString& title = QStringLiteral("ぐりとぐら"), const QString& isbn = QStringLiteral("9784834000825")) {
    core::Book b;
    b.bookId = 42;
    b.title = title;
    b.isbn = isbn;
    // An empty text is passed on as a null QVariant, the way a missing date arrives, and not as an
    // empty string to be parsed.
    b.registered = core::Row::asDateTime(registered.isEmpty() ? QVariant() : QVariant(registered));
    b.barred = barred;
    b.discarded = discarded;
    b.onLoan = onLoan;
    return b;
}

}  // namespace

class tst_lendingChecks : public QObject {
    Q_OBJECT
private slots:
    void checksInTheDesksOrder_data();
    void checksInTheDesksOrder();
    void pickedBookValues_data();
    void pickedBookValues();
};

void tst_lendingChecks::checksInTheDesksOrder_data() {
    QTest::addColumn<bool>("hasUser");
    QTest::addColumn<bool>("limitApplies");
    QTest::addColumn<int>("loanCount");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("registered");
    QTest::addColumn<int>("embargo");
    // b, d and l become fields of the book, while p and x are answered by the callbacks, which
    // lets the test see whether they were asked.
    QTest::addColumn<QString>("flags");  // b barred, d discarded, x lost (不明), l on loan, p picked
    QTest::addColumn<QString>("reserver");  // "-": nobody waits
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<bool>("lookedUp");  // the work list and reservations were read

    // Each row fails every later check too, so it shows which comes first.
    QTest::newRow("no user before all") << false << true << 5 << false << "2025-06-09" << 7 << "bdxlp" << "999999"
                                        << Verdict::Refused << Refusal::NoUser << false;
    // The limit is 5, so a borrower with 5 loans is already refused; a later row with 4 loans
    // passes. The book is unknown as well, which shows that the limit comes first.
    QTest::newRow("limit before the catalogue") << true << true << 5 << false << "" << 0 << "" << "-"
                                                << Verdict::Refused << Refusal::OverLimit << false;
    QTest::newRow("group lending has no limit") << true << false << 9 << true << "" << 0 << "" << "-"
                                                << Verdict::MayPick << Refusal::None << true;
    QTest::newRow("unknown book") << true << true << 0 << false << "" << 0 << "bdxlp" << "999999"
                                  << Verdict::Refused << Refusal::UnknownBook << false;
    // Registered on 5 June with 7 days of embargo, the book is free from 12 June, two days after
    // the test's today.
    QTest::newRow("new book before barred") << true << true << 0 << true << "2025-06-05" << 7 << "bdxlp" << "999999"
                                            << Verdict::Refused << Refusal::NewBook << false;
    // 3 June plus 7 days is 10 June, today itself: the book may go out on the day the embargo
    // ends.
    QTest::newRow("embargo just over") << true << true << 0 << true << "2025-06-03" << 7 << "" << "-"
                                       << Verdict::MayPick << Refusal::None << true;
    QTest::newRow("no registration date is an old book") << true << true << 0 << true << "" << 7 << "" << "-"
                                                         << Verdict::MayPick << Refusal::None << true;
    // From here each row drops the flag that decided the row before, so the next check in the
    // order comes to light.
    QTest::newRow("barred before discarded") << true << true << 0 << true << "" << 0 << "bdxlp" << "999999"
                                             << Verdict::Refused << Refusal::Barred << false;
    QTest::newRow("discarded before on loan") << true << true << 0 << true << "" << 0 << "dxlp" << "999999"
                                              << Verdict::Refused << Refusal::Discarded << false;
    QTest::newRow("lost before on loan") << true << true << 0 << true << "" << 0 << "xlp" << "999999"
                                         << Verdict::Refused << Refusal::Lost << false;
    QTest::newRow("on loan before picked") << true << true << 0 << true << "" << 0 << "lp" << "999999"
                                           << Verdict::Refused << Refusal::OnLoan << false;
    // The first refusal for which the work list had to be read. The waiting user 999999 does not
    // turn it into a notice.
    QTest::newRow("picked before the reservations") << true << true << 0 << true << "" << 0 << "p" << "999999"
                                                    << Verdict::Refused << Refusal::AlreadyPicked << true;
    QTest::newRow("someone else waits first") << true << true << 4 << true << "" << 0 << "" << "999999"
                                              << Verdict::NeedsNotice << Refusal::None << true;
    // An empty reserver is a reservation that names no user, unlike "-", which is no reservation.
    // It cannot be the borrower's own, so the notice is still due.
    QTest::newRow("first reservation without a user") << true << true << 0 << true << "" << 0 << "" << ""
                                                      << Verdict::NeedsNotice << Refusal::None << true;
    QTest::newRow("the borrower waits first") << true << true << 0 << true << "" << 0 << "" << "000123"
                                              << Verdict::MayPick << Refusal::None << true;
}

void tst_lendingChecks::checksInTheDesksOrder() {
    QFETCH(bool, hasUser);
    QFETCH(bool, limitApplies);
    QFETCH(int, loanCount);
    QFETCH(bool, known);
    QFETCH(QString, registered);
    QFETCH(int, embargo);
    QFETCH(QString, flags);
    QFETCH(QString, reserver);
    QFETCH(Verdict, verdict);
    QFETCH(Refusal, refusal);
    QFETCH(bool, lookedUp);

    core::BookCheckInput in;
    in.hasUser = hasUser;
    in.nameId = hasUser ? Borrower : QString();
    in.limitApplies = limitApplies;
    in.loanCount = loanCount;
    in.loanLimit = 5;
    // For an unknown book the field stays unset, which is how checkBook learns that the catalogue
    // has no such number.
    if (known)
        in.book = bookRow(registered, flags.contains('b'), flags.contains('d'), flags.contains('l'));
    in.embargoDays = embargo;
    in.today = Today;
    in.isbnKeyLength = 13;
    bool pickedAsked = false;
    // The callbacks capture by reference, which holds because checkBook and checkEntry are called
    // while these locals are alive.
    in.alreadyPicked = [&](qint64 id) {
        pickedAsked = true;
        return id == 42 && flags.contains('p');
    };
    bool lostAsked = false;
    in.lost = [&](qint64 id) {
        lostAsked = true;
        return id == 42 && flags.contains('x');
    };
    in.firstReserver = [&](qint64, const QString& key) -> std::optional<QString> {
        // QVERIFY returns from the function without a value, so it cannot be used in a lambda that
        // has to return one; qFatal stops the run instead.
        if (key != QLatin1String("9784834000825")) qFatal("reservations asked by the wrong key");
        if (reserver == QLatin1String("-")) return std::nullopt;
        return reserver;
    };

    const core::BookCheck check = core::checkBook(in);
    QCOMPARE(check.verdict, verdict);
    QCOMPARE(check.refusal, refusal);
    QCOMPARE(pickedAsked, lookedUp);
    // The lost mark is asked only of a book that may go out otherwise.
    QCOMPARE(lostAsked, refusal == Refusal::Lost || refusal == Refusal::OnLoan || lookedUp);
    // The checks before the catalogue are the same as a whole check's.
    const Refusal entry = core::checkEntry(in);
    // checkEntry looks at the user and the limit only: for a barred or unknown book it still
    // answers None.
    QCOMPARE(entry, (refusal == Refusal::NoUser || refusal == Refusal::OverLimit) ? refusal : Refusal::None);
}

void tst_lendingChecks::pickedBookValues_data() {
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("listed");

    // Holds 29 characters despite its name, so exactly one more fits into the list's 30.
    const QString thirty = QString(29, QChar(0x3042));
    const QString surrogate = QString::fromUtf8("\xF0\xA0\x80\x8B");  // one character, two UTF-16 units
    QTest::newRow("13-digit key") << "9784834000825" << 13 << "ぐりとぐら" << "9784834000825" << "ぐりとぐら";
    // The key is cut to the given length, which here drops the final 5; the ten-digit number in
    // the next row is shorter than 12 and stays whole.
    QTest::newRow("12-digit key") << "9784834000825" << 12 << "ぐりとぐら" << "978483400082" << "ぐりとぐら";
    QTest::newRow("10-digit ISBN unchanged") << "4834000825" << 12 << "ぐりとぐら" << "4834000825" << "ぐりとぐら";
    QTest::newRow("long title cut to 30") << "" << 12 << thirty + "いうえお" << "" << thirty + "い";
    // 29 units plus a pair make 31. A cut at 30 would split the pair, so the whole character goes
    // and 29 remain.
    QTest::newRow("never half a character") << "" << 12 << thirty + surrogate << "" << thirty;
}

void tst_lendingChecks::pickedBookValues() {
    QFETCH(QString, isbn);
    QFETCH(int, keyLength);
    QFETCH(QString, title);
    QFETCH(QString, key);
    QFETCH(QString, listed);

    // The callbacks for picked and lost books are left unset, so checkBook must reach its verdict
    // without them.
    core::BookCheckInput in;
    in.hasUser = true;
    in.nameId = Borrower;
    in.loanLimit = 5;
    in.book = bookRow(QString(), false, false, false, title, isbn);
    in.today = Today;
    in.isbnKeyLength = keyLength;
    // Records the key with which the reservations are asked, to prove that it is the same
    // shortened key as the one returned for the work list.
    QString askedKey;
    in.firstReserver = [&](qint64, const QString& k) -> std::optional<QString> {
        askedKey = k;
        return std::nullopt;
    };
    const core::BookCheck check = core::checkBook(in);
    QCOMPARE(check.verdict, Verdict::MayPick);
    QCOMPARE(check.bookId, qint64(42));
    QCOMPARE(check.isbnKey, key);
    QCOMPARE(askedKey, key);
    QCOMPARE(check.title, listed);
}

// Creates a core application object only, so no display is needed.
QTEST_GUILESS_MAIN(tst_lendingChecks)
#include "tst_lendingChecks.moc"
