// Stocktaking without any window, on the chosen engine: the scope and the
// scanner's file as tables, two desks scanning one stocktaking at once with
// repeats and unknown labels, loans and returns while it is open, closing
// with the lost marks, the lending check that refuses a lost copy, and the
// reopening on the day it was closed.
#include <QtTest>
#include <thread>

#include "core/Stocktaking.h"
#include "support/Engines.h"

// Lets the enum travel through the test table's columns, which hold their values as QVariant. It
// has to stand outside the unnamed namespace and before the first addColumn that uses it.
Q_DECLARE_METATYPE(core::StocktakingScan::Result)

namespace {

// Books 1-20: 1-14 in 図書室 (HKN 1), 15-18 in 書庫１ (HKN 2); 19 discarded;
// 20 without a location. NDC: 1-7 class 913, 8-14 class 400, the rest 210.
// Book 3 is on loan.
struct Library {
    // Two desks on one library. Each gets its own settings, clock and connection, and the members
    // build on those above them, so their order must stay.
    TestDesk a;
    TestDesk b;
    CoreDesk coreA{a};
    CoreDesk coreB{b};
    // Takes the clock of its own desk. closeMarkLostAndReopen moves desk B's clock alone and
    // relies on this.
    core::Stocktaking deskA{*coreA.library, a.desk->clock};
    core::Stocktaking deskB{*coreB.library, b.desk->clock};

    // Runs after the members are built, so the stocktaking objects exist before there is a library
    // to read. Desk A makes the library and desk B is then pointed to the same one.
    Library() {
        a.openLibrary(4);
        // Desk B takes over A's settings but gets its work folder back, since the two desks must
        // not share their work files.
        b.desk->settings = a.desk->settings;
        b.desk->settings.workFolder = b.workFolder();
        b.lib().setDatabase(a.desk->dm.libraryFile());
        QStringList books;
        for (int i = 1; i <= 20; ++i) {
            // Gives 2 to book 20 as well; the line that builds the row puts NULL in its place.
            const int hkn = i <= 14 ? 1 : 2;
            const QString ndc = i <= 7 ? QStringLiteral("913.6") : i <= 14 ? QStringLiteral("400") : QStringLiteral("210.1");
            // The chained arg calls fill the lowest number left, and %1 appears three times. Book
            // 15 becomes (15, '本15', '210-15', 210.1, 2, 0, 0): the call number takes the first
            // three characters of the class and the book's number.
            books << QStringLiteral("(%1, '本%1', '%2-%1', %3, %4, %5, %6)")
                         .arg(i)
                         .arg(ndc.left(3))
                         .arg(ndc)
                         .arg(i == 20 ? QStringLiteral("NULL") : QString::number(hkn))
                         .arg(i == 3 ? 1 : 0)
                         .arg(i == 19 ? 1 : 0);
        }
        // Two loans of one pupil: book 3 is still out, book 5 came back and remains as history.
        // The missing list later takes its last lending from that old row.
        a.lib().execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) VALUES "
                                       "('000123', '01234', '山田太郎', 1, 1);"
                                       "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (1, '3年1組');"
                                       "INSERT INTO Book (BOOK_ID, syomei2, seikyu, NDC_ID, HKN_ID, kashidashiF, haikiF) VALUES ") +
                        books.join(QLatin1Char(',')) +
                        QStringLiteral(";INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg) VALUES "
                                       "(3, '000123', '01234', '2025-06-20', '2025-06-06', '1'),"
                                       "(5, '000123', '01234', '2025-05-20', '2025-05-06', '')"));
        // Set on both desks, because B's settings were copied before this line.
        a.desk->settings.isbnKeyLength = 13;
        b.desk->settings.isbnKeyLength = 13;
        coreA.circulation.createWorkList();
        coreB.circulation.createWorkList();
    }

    // Ends the run when nothing is open. QVERIFY can't be used here, as it returns without a value
    // and this function has to give one.
    core::StocktakingRecord open() {
        const std::optional<core::StocktakingRecord> r = deskA.openOne();
        if (!r) qFatal("no stocktaking open");
        return *r;
    }
    // Asks the database through desk A, so after a scan at desk B the answer also shows that the
    // desks see the same tables.
    qint64 number(const QString& sql) { return coreA.scalar(sql).toLongLong(); }
};

// Location 1 holds books 1 to 14, which is where the target of 14 in the tests comes from.
core::StocktakingScope roomOnly() {
    core::StocktakingScope s;
    s.storage = {1};
    return s;
}

}  // namespace

// Each library test starts with a Library of its own. Scope, class ranges and scanner file are
// checked without one, since they are plain functions on text.
class tst_stocktaking : public QObject {
    Q_OBJECT
private slots:
    void scope_data();
    void scope();
    void ndcRanges_data();
    void ndcRanges();
    void scannerFile_data();
    void scannerFile();
    void oneOpenAtATime();
    void eachScanOnce_data();
    void eachScanOnce();
    void twoDesksScanAtOnce();
    void loansAndReturnsWhileOpen();
    void scannerFileIntoTheStocktaking();
    void closeMarkLostAndReopen();
    void missingListInCallNumberOrder();
    void movedToTheServerWithItsScans();
};

// A scope has up to two parts, locations and class ranges, and a book must meet each part that is
// given. A book that lacks the value a given part asks for is out.
void tst_stocktaking::scope_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QString>("ndc");  // "": none
    QTest::addColumn<bool>("in");

    // With no part given, even a book with neither location nor class is in.
    QTest::newRow("whole library") << "" << "" << "" << true;
    QTest::newRow("location chosen") << "HKN:1,3" << "3" << "913.6" << true;
    QTest::newRow("another location") << "HKN:1,3" << "2" << "913.6" << false;
    QTest::newRow("no location when some are chosen") << "HKN:1" << "" << "913.6" << false;
    QTest::newRow("lower end of a class") << "NDC:910-919" << "1" << "910" << true;
    // The upper end takes in the whole class: 919.99 still belongs to 919, while 920 in the next
    // row is out. A plain comparison with 919 would lose the decimals.
    QTest::newRow("inside the last class") << "NDC:910-919" << "1" << "919.99" << true;
    QTest::newRow("past the range") << "NDC:910-919" << "1" << "920" << false;
    // Within a part one match is enough: 451.2 misses 000-099 but lies in 400-499. The zeros of
    // 000-099 must also survive the way back to text.
    QTest::newRow("a second range") << "NDC:000-099,400-499" << "1" << "451.2" << true;
    QTest::newRow("no NDC when ranges are chosen") << "NDC:000-999" << "1" << "" << false;
    QTest::newRow("both: location and class") << "HKN:2;NDC:200-299" << "2" << "210.1" << true;
    QTest::newRow("both: class only") << "HKN:2;NDC:200-299" << "1" << "210.1" << false;
}

void tst_stocktaking::scope() {
    QFETCH(QString, scope);
    QFETCH(QString, storage);
    QFETCH(QString, ndc);
    QFETCH(bool, in);
    const core::StocktakingScope s = core::scopeOf(scope);
    // The scope is stored as text, so reading and writing it again must give the same text.
    QCOMPARE(core::scopeText(s), scope);
    // Whether there is a class goes in as a separate flag: an empty text converts to 0, which
    // would fall inside 000-999.
    QCOMPARE(core::inScope(s, storage, !ndc.isEmpty(), ndc.toDouble()), in);
}

// What a person types is read generously, with full-width digits and several kinds of dash and
// comma, and written back in one form: three digits, a hyphen, a comma.
void tst_stocktaking::ndcRanges_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("read");

    QTest::newRow("two ranges") << "000-099, 910-919" << true << "000-099,910-919";
    // A single class is a range of one and is written back without a hyphen, as 004.
    QTest::newRow("a single class") << "4" << true << "004";
    QTest::newRow("full-width and 、") << "９１０−９１９、２" << true << "910-919,002";
    QTest::newRow("wave dash") << "100〜199" << true << "100-199";
    // Blank input is valid and means no ranges, so it is told apart from input that can't be read.
    QTest::newRow("nothing") << "  " << true << "";
    // Ends in the wrong order are refused and not swapped.
    QTest::newRow("backwards") << "919-910" << false << "";
    QTest::newRow("a letter") << "9a0-999" << false << "";
    QTest::newRow("four digits") << "1000" << false << "";
    QTest::newRow("three ends") << "1-2-3" << false << "";
}

void tst_stocktaking::ndcRanges() {
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, read);
    QList<core::NdcRange> ranges;
    QCOMPARE(core::readNdcRanges(typed, &ranges), ok);
    // The text is compared only when the reading succeeded; after a failure nothing is expected of
    // the list.
    if (ok) QCOMPARE(core::ndcRangesText(ranges), read);
}

// A scanner file gives one code per line. Lines without text are counted as blank, lines without a
// usable code are reported by number, and the codes stay as they were read.
void tst_stocktaking::scannerFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("blank");
    QTest::addColumn<QList<int>>("bad");

    QTest::newRow("one per line") << QByteArray("1\n2\n3\n") << QStringList{"1", "2", "3"} << 0 << QList<int>{};
    QTest::newRow("no break at the end") << QByteArray("1\n2") << QStringList{"1", "2"} << 0 << QList<int>{};
    // The literal is split after the BOM because a hex escape takes in as many hex digits as
    // follow; without the gap, the zeros of the code would be drawn into \xBF.
    QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF" "0000012\r\n0000013\r\n") << QStringList{"0000012", "0000013"}
                                  << 0 << QList<int>{};
    // Blank are the first line, the one after 5, the one with two spaces and the one after 6, four
    // in all. The break that ends the file opens no further line.
    QTest::newRow("blank lines") << QByteArray("\n5\r\n\r\n  \n6\n\n") << QStringList{"5", "6"} << 4 << QList<int>{};
    // The code is the first field, with its quotes taken off; the time after the comma is ignored.
    QTest::newRow("CSV, barcode first") << QByteArray("7,2025/06/10 10:00:01\n\"8\",2025/06/10 10:00:02\n")
                                        << QStringList{"7", "8"} << 0 << QList<int>{};
    QTest::newRow("bad codes") << QByteArray("barcode,time\n12a4\n9\n-3\n0\n\"\"\n") << QStringList{"9"} << 0
                               << QList<int>{1, 2, 4, 5, 6};
    // The label stays whole here; it is turned into a book number when it is scanned.
    QTest::newRow("a 13-digit label") << QByteArray("1920000012345\n") << QStringList{"1920000012345"} << 0 << QList<int>{};
}

void tst_stocktaking::scannerFile() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, codes);
    QFETCH(int, blank);
    QFETCH(QList<int>, bad);
    const core::ScannerFile f = core::readScannerFile(content);
    QCOMPARE(f.codes, codes);
    QCOMPARE(f.blankLines, blank);
    QCOMPARE(f.badLines, bad);
}

// The open stocktaking belongs to the library and not to a desk, so the second desk finds the
// first one's and can't begin its own.
void tst_stocktaking::oneOpenAtATime() {
    Library lib;
    QCOMPARE(lib.deskA.openOne().has_value(), false);
    QCOMPARE(lib.deskA.start(QDate(2025, 6, 10), roomOnly()), core::Stocktaking::Start::Started);
    // The other desk continues it and cannot start a second.
    QCOMPARE(lib.deskB.start(QDate(2025, 6, 10), {}), core::Stocktaking::Start::AlreadyOpen);
    const std::optional<core::StocktakingRecord> seen = lib.deskB.openOne();
    QVERIFY(seen);
    QCOMPARE(seen->started, QDate(2025, 6, 10));
    // Desk B asked for the whole library. The refused start must not have changed the scope that
    // desk A chose.
    QCOMPARE(seen->scope.storage, QList<qint64>{1});
    QCOMPARE(lib.number(QStringLiteral("SELECT COUNT(*) FROM Tenken")), 1);
}

// Each row is scanned once at each desk. A book in scope is Checked and then Again; the other
// results stay the same the second time, and only the repeated flag tells the two apart.
void tst_stocktaking::eachScanOnce_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("lost");  // marked lost before the scan
    QTest::addColumn<core::StocktakingScan::Result>("first");
    QTest::addColumn<core::StocktakingScan::Result>("second");
    QTest::addColumn<int>("kind");  // as recorded; -1: no book recorded

    using R = core::StocktakingScan;
    const QString room = QStringLiteral("HKN:1");
    QTest::newRow("a book in scope") << room << "0000001" << false << R::Checked << R::Again << 0;
    // The label of book 1 in its long form. The book's digit stands just before the last one, so
    // the last digit is not part of the number.
    QTest::newRow("its 13-digit label") << room << "1920000000012" << false << R::Checked << R::Again << 0;
    // The loan is no obstacle: a copy that is in the scanner's hand has been seen, whatever the
    // loan records say.
    QTest::newRow("a book on loan found on the shelf") << room << "3" << false << R::Checked << R::Again << 0;
    QTest::newRow("outside the scope") << room << "15" << false << R::Outside << R::Outside << 1;
    QTest::newRow("no location") << room << "20" << false << R::Outside << R::Outside << 1;
    QTest::newRow("discarded") << room << "19" << false << R::Discarded << R::Discarded << 2;
    // Has no book to record, so kind is -1 and the label goes into the table of unknown labels
    // instead.
    QTest::newRow("not in the catalogue") << room << "9999" << false << R::Unknown << R::Unknown << -1;
    QTest::newRow("no number") << room << "ABC" << false << R::BadCode << R::BadCode << -1;
    QTest::newRow("a lost copy found") << room << "2" << true << R::Checked << R::Again << 0;
    // Finding a copy clears its lost mark even when the book lies outside this stocktaking's
    // scope.
    QTest::newRow("a lost copy outside the scope found") << room << "16" << true << R::Outside << R::Outside << 1;
    QTest::newRow("in the class range") << "NDC:400-499" << "8" << false << R::Checked << R::Again << 0;
    QTest::newRow("outside the class range") << "NDC:400-499" << "1" << false << R::Outside << R::Outside << 1;
    QTest::newRow("location and class") << "HKN:2;NDC:200-299" << "16" << false << R::Checked << R::Again << 0;
    QTest::newRow("the whole library, no location") << "" << "20" << false << R::Checked << R::Again << 0;
    // With the whole library in scope a discarded book is still reported as discarded: the flag is
    // stronger than the scope.
    QTest::newRow("the whole library, discarded") << "" << "19" << false << R::Discarded << R::Discarded << 2;
}

void tst_stocktaking::eachScanOnce() {
    QFETCH(QString, scope);
    QFETCH(QString, label);
    QFETCH(bool, lost);
    QFETCH(core::StocktakingScan::Result, first);
    QFETCH(core::StocktakingScan::Result, second);
    QFETCH(int, kind);
    Library lib;
    lib.deskA.start(QDate(2025, 6, 10), core::scopeOf(scope));
    // The one 13-digit label in the table belongs to book 1. ABC converts to 0, a number no book
    // has, so the checks on the lost mark still hold.
    const qint64 number = label.size() == 13 ? 1 : label.toLongLong();
    if (lost) lib.coreA.execute(QStringLiteral("INSERT INTO FumeiBook (BOOK_ID, markedDay) VALUES (%1, '2025-03-20')").arg(number));
    const core::StocktakingScan one = lib.deskA.scan(lib.open(), label);
    QCOMPARE(one.result, first);
    QCOMPARE(one.repeated, false);
    QCOMPARE(one.wasLost, lost);
    // Found: the mark went with the scan.
    QCOMPARE(lib.coreB.library->stocktaking().isLost(number), false);
    // The second scan comes from the other desk: a repeat has to be recognised from the shared
    // tables, not from what a desk remembers.
    const core::StocktakingScan two = lib.deskB.scan(lib.open(), label);
    QCOMPARE(two.result, second);
    // A code that can't be read leaves no trace, so it can't be known as a repeat either.
    QCOMPARE(two.repeated, first != core::StocktakingScan::BadCode);
    QCOMPARE(two.wasLost, false);
    if (first == core::StocktakingScan::Checked) {
        QVERIFY(one.book);
        // The code comes back as the plain book number: 0000001 and the long label both give 1,
        // which makes the title 本1.
        QCOMPARE(one.book->title, QStringLiteral("本%1").arg(one.code));
        QCOMPARE(one.book->storage, number <= 14 ? QStringLiteral("図書室") : number == 20 ? QString() : QString::fromUtf8("書庫１"));
    }
    // What was recorded: the book once with how it was seen, or the
    // unknown label once.
    QCOMPARE(lib.number(QStringLiteral("SELECT COUNT(*) FROM TenkenSeen")), kind < 0 ? 0 : 1);
    // The kind is fixed by the first scan: 0 in scope, 1 outside it, 2 discarded. The repeat at
    // desk B must neither change it nor add a row.
    if (kind >= 0) QCOMPARE(lib.number(QStringLiteral("SELECT kind FROM TenkenSeen WHERE BOOK_ID = %1").arg(number)), kind);
    QCOMPARE(lib.number(QStringLiteral("SELECT COUNT(*) FROM TenkenUnknown")), first == core::StocktakingScan::Unknown ? 1 : 0);
}

// Which desk gets to books 8 to 10 first changes from run to run. The checks therefore add up both
// desks' results and never ask which one was first.
void tst_stocktaking::twoDesksScanAtOnce() {
    Library lib;
    lib.deskA.start(QDate(2025, 6, 10), roomOnly());
    const core::StocktakingRecord open = lib.open();
    // Both desks scan shelves that overlap (8-10 on both), each with a
    // label read twice and an unknown label, at the same time.
    const QStringList labelsA{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "4", "8888", "15"};
    // Shares 8, 9, 10 and the unknown 8888 with the other list, and reads 12 twice.
    const QStringList labelsB{"8", "9", "10", "11", "12", "13", "12", "8888", "7777", "19"};
    // A desk that meets the other's write waits up to five seconds for it; with no wait, a scan
    // could fail simply because the other desk was writing.
    lib.coreA.setBusyTimeout(5000);
    lib.coreB.setBusyTimeout(5000);
    // The server's library is made before the desks race.
    lib.deskB.openOne();
    // Each thread writes to its own list and uses its own desk, so no lock is needed. The lists
    // are compared only after the join.
    QList<core::StocktakingScan> outA, outB;
    std::thread other([&] {
        for (const QString& l : labelsB) outB << lib.deskB.scan(open, l);
    });
    for (const QString& l : labelsA) outA << lib.deskA.scan(open, l);
    other.join();

    auto count = [](const QList<core::StocktakingScan>& scans, core::StocktakingScan::Result r) {
        return int(std::count_if(scans.begin(), scans.end(), [r](const core::StocktakingScan& s) { return s.result == r; }));
    };
    using R = core::StocktakingScan;
    // Books 1-13 were seen, each counted new exactly once across the desks.
    QCOMPARE(count(outA, R::Checked) + count(outB, R::Checked), 13);
    // Five repeats whatever the order: the second 4 at desk A, the second 12 at desk B, and 8, 9
    // and 10 at whichever desk came later.
    QCOMPARE(count(outA, R::Again) + count(outB, R::Again), 5);  // 4 once more, 12 once more, 8-10 at both
    // 8888 at both desks and 7777 at one. An unknown label is reported as such each time, though
    // it is recorded once.
    QCOMPARE(count(outA, R::Unknown) + count(outB, R::Unknown), 3);
    QCOMPARE(lib.number(QStringLiteral("SELECT COUNT(*) FROM TenkenSeen")), 15);  // 1-13, 15, 19
    QCOMPARE(lib.number(QStringLiteral("SELECT COUNT(*) FROM TenkenUnknown")), 2);

    const core::StocktakingCounts c = lib.deskB.counts(open);
    QCOMPARE(c.target, 14);
    QCOMPARE(c.checked, 13);
    QCOMPARE(c.onLoan, 0);  // book 3 was on the shelf after all
    // Book 14, the one book of the room that neither desk scanned.
    QCOMPARE(c.missing, 1);
    QCOMPARE(c.outside, 4);  // 15, 19 and two unknown labels
}

// Loans change the counts without any scan. Checked, on loan and missing always add up to the
// target in these checks, so a book that moves from one to another must leave the first.
void tst_stocktaking::loansAndReturnsWhileOpen() {
    Library lib;
    lib.deskA.start(QDate(2025, 6, 10), roomOnly());
    const core::StocktakingRecord open = lib.open();
    // The numbers are target, checked, on loan, missing and outside. Of the 14 books, 3 is on loan
    // and the other 13 are not yet seen.
    QCOMPARE(lib.deskA.counts(open), (core::StocktakingCounts{14, 0, 1, 13, 0}));

    // A book lent while the stocktaking runs counts as present.
    lib.coreA.circulation.createWorkList();
    lib.coreA.circulation.pick(6, QStringLiteral("本6"));
    core::LendRefusal why;
    QCOMPARE(lib.coreA.circulation.lend(QStringLiteral("000123"), QDate(2025, 6, 10), QDate(2025, 6, 24), core::NoLoanLimit, &why),
             core::LendResult::Lent);
    // Book 6 has joined book 3 on loan, so one fewer is missing: 14 = 0 + 2 + 12.
    QCOMPARE(lib.deskB.counts(open), (core::StocktakingCounts{14, 0, 2, 12, 0}));

    // Book 3 comes back: it is on the shelf, but not yet seen.
    QCOMPARE(lib.coreB.circulation.takeBack(3, false).result, core::TakeBack::Done);
    // A return is not a scan. Book 3 moves from on loan back to missing until somebody scans it.
    QCOMPARE(lib.deskA.counts(open), (core::StocktakingCounts{14, 0, 1, 13, 0}));
    QCOMPARE(lib.deskA.scan(open, QStringLiteral("3")).result, core::StocktakingScan::Checked);
    // A book seen and then lent stays seen.
    QCOMPARE(lib.deskA.scan(open, QStringLiteral("7")).result, core::StocktakingScan::Checked);
    // The work list still belongs to the loan of book 6, so it is emptied before book 7 is picked.
    lib.coreA.circulation.emptyWorkList();
    lib.coreA.circulation.pick(7, QStringLiteral("本7"));
    QCOMPARE(lib.coreA.circulation.lend(QStringLiteral("000123"), QDate(2025, 6, 10), QDate(2025, 6, 24)), core::LendResult::Lent);
    // Checked are 3 and 7, on loan is 6. Book 7 is both seen and lent and counts once, as checked:
    // 14 = 2 + 1 + 11.
    QCOMPARE(lib.deskA.counts(open), (core::StocktakingCounts{14, 2, 1, 11, 0}));
    const core::Rows missing = lib.deskA.missing(open);
    QCOMPARE(missing.size(), 11);
    // The list must leave out lent books just as the count does; 6 was never scanned and would
    // appear otherwise.
    for (const core::Row& r : missing) QVERIFY(r.integer(QStringLiteral("BOOK_ID")) != 6);
    // The last lending of a missing book: its day and the borrower's class.
    const auto five = std::find_if(missing.begin(), missing.end(),
                                   [](const core::Row& r) { return r.integer(QStringLiteral("BOOK_ID")) == 5; });
    // Stops the test before the iterator is used if book 5 is not in the list.
    QVERIFY(five != missing.end());
    // Comes from the loan that ended, the second row of the fixture's kashibo. The class name is
    // found through the borrower.
    QCOMPARE(five->date(QStringLiteral("lastLent")), QDate(2025, 5, 6));
    QCOMPARE(five->text(QStringLiteral("className")), QStringLiteral("3年1組"));
}

// A file goes through the same rules as single scans, and its result sorts the lines by outcome.
// The scan at desk B comes first, so one line of the file is already known.
void tst_stocktaking::scannerFileIntoTheStocktaking() {
    Library lib;
    lib.deskA.start(QDate(2025, 6, 10), roomOnly());
    const core::StocktakingRecord open = lib.open();
    QCOMPARE(lib.deskB.scan(open, QStringLiteral("2")).result, core::StocktakingScan::Checked);
    // Another desk has seen 2 already; 4 comes twice in the file; 8888 is
    // unknown; 15 is outside; 19 discarded; two bad lines, blank lines, a
    // BOM and CRLF.
    const QByteArray file("\xEF\xBB\xBF" "1\r\n2\r\n\r\n4\r\n4,10:00\r\nxyz\r\n8888\r\n15\r\n19\r\n5\r\n--\r\n\r\n");
    const core::StocktakingLoad load = lib.deskA.load(open, file);
    // Counts the lines with a readable code: 1, 2, 4, 4, 8888, 15, 19 and 5. The five outcomes
    // below add up to it, 3 + 2 + 1 + 1 + 1.
    QCOMPARE(load.lines, 8);
    QCOMPARE(load.checked, 3);  // 1, 4, 5
    QCOMPARE(load.again, 2);    // 2 and the second 4
    QCOMPARE(load.unknown, 1);
    QCOMPARE(load.outside, 1);
    QCOMPARE(load.discarded, 1);
    QCOMPARE(load.blankLines, 2);
    QCOMPARE(load.badLines, (QList<int>{6, 11}));
    // Seen are 1, 2, 4 and 5, with 3 on loan, which leaves 9 missing. Outside takes 15, 19 and the
    // unknown 8888 together.
    QCOMPARE(lib.deskB.counts(open), (core::StocktakingCounts{14, 4, 1, 9, 3}));
    // Loading it again adds nothing.
    const core::StocktakingLoad again = lib.deskB.load(open, file);
    QCOMPARE(again.checked, 0);
    QCOMPARE(again.again, 5);
    QCOMPARE(lib.deskB.counts(open), (core::StocktakingCounts{14, 4, 1, 9, 3}));
}

// Follows one stocktaking to its end and back: close, mark the missing books as lost, have lending
// refuse one, reopen, find one, and close again. The steps alternate between the desks, so each
// result has to come from the library.
void tst_stocktaking::closeMarkLostAndReopen() {
    Library lib;
    // Started the day before the desks' date. What decides about reopening is the day of closing,
    // not this one.
    lib.deskA.start(QDate(2025, 6, 9), roomOnly());
    core::StocktakingRecord open = lib.open();
    for (int i = 1; i <= 12; ++i)
        if (i != 3) lib.deskA.scan(open, QString::number(i));
    // 13, 14 missing; 3 on loan.
    const core::StocktakingCounts closed = lib.deskA.close(open);
    // Eleven seen, book 3 on loan, 13 and 14 missing. close returns these final counts, and they
    // are stored with the record.
    QCOMPARE(closed, (core::StocktakingCounts{14, 11, 1, 2, 0}));
    QVERIFY(!lib.deskB.openOne());
    const std::optional<core::StocktakingRecord> kept = lib.coreB.library->stocktaking().lastClosed();
    QVERIFY(kept);
    QCOMPARE(kept->counts, closed);
    QCOMPARE(kept->closed, QDate(2025, 6, 10));
    // Marking is a separate step on the closed record, and it returns how many books it marked.
    QCOMPARE(lib.deskA.markLost(*kept), 2);
    QCOMPARE(lib.coreB.library->stocktaking().all().first().markedLost, 2);

    // The lending check refuses a lost copy.
    core::BookCheckInput in;
    in.hasUser = true;
    in.nameId = QStringLiteral("000123");
    // With the loan limit out of the way, the two books differ for the check only in the lost
    // mark.
    in.limitApplies = false;
    in.book = lib.coreB.circulation.findBook(QStringLiteral("13"));
    QCOMPARE(lib.coreB.circulation.checkBook(in).refusal, core::Refusal::Lost);
    in.book = lib.coreB.circulation.findBook(QStringLiteral("12"));
    QCOMPARE(lib.coreB.circulation.checkBook(in).verdict, core::Verdict::MayPick);

    // Reopened the same day: the marks go, the scans stay.
    const std::optional<core::StocktakingRecord> again = lib.deskB.reopenable();
    QVERIFY(again);
    QCOMPARE(lib.deskB.reopen(*again), core::Stocktaking::Reopen::Reopened);
    // Back under way, the stocktaking has not decided yet which books are lost, so marks from the
    // first closing would be premature.
    QCOMPARE(lib.number(QStringLiteral("SELECT COUNT(*) FROM FumeiBook")), 0);
    open = lib.open();
    // Nothing has been scanned since, so the same counts show that the reopening kept the scans.
    QCOMPARE(lib.deskA.counts(open), closed);
    lib.deskA.scan(open, QStringLiteral("13"));
    lib.deskA.close(lib.open());
    // Book 13 has been found in the meantime, so this time 14 alone is marked.
    QCOMPARE(lib.deskA.markLost(*lib.coreA.library->stocktaking().lastClosed()), 1);

    // A return scan of the lost book finds it.
    const core::TakeBack back = lib.coreA.circulation.takeBack(14, false);
    // There was no loan to end, yet the scan shows that the book is there: the return reports both
    // and clears the mark.
    QCOMPARE(back.result, core::TakeBack::NotOnLoan);
    QVERIFY(back.foundLost);
    QVERIFY(!lib.coreA.library->stocktaking().isLost(14));

    // Not on another day.
    lib.b.desk->clock.set(QDate(2025, 6, 11));
    // Only desk B's date has moved on, and its answer follows its own clock.
    QVERIFY(!lib.deskB.reopenable());
    QCOMPARE(lib.deskB.reopen(*lib.coreB.library->stocktaking().lastClosed()), core::Stocktaking::Reopen::NotToday);
    // A new one starts.
    QCOMPARE(lib.deskB.start(QDate(2026, 3, 20), {}), core::Stocktaking::Start::Started);
    // The earlier stocktaking stays on record beside the new one.
    QCOMPARE(lib.coreA.library->stocktaking().all().size(), 2);
}

// Checks the order and the columns of the missing list. Books of two classes are in scope, and one
// of them has been seen.
void tst_stocktaking::missingListInCallNumberOrder() {
    Library lib;
    core::StocktakingScope scope;
    // Given with the higher range first, so a list that simply followed the ranges would come out
    // in the wrong order.
    scope.ndc = {{400, 499}, {200, 299}};
    lib.deskA.start(QDate(2025, 6, 10), scope);
    const core::StocktakingRecord open = lib.open();
    lib.deskA.scan(open, QStringLiteral("9"));
    const core::Rows rows = lib.deskA.missing(open);
    QStringList order;
    for (const core::Row& r : rows) order << r.text(QStringLiteral("BOOK_ID"));
    // 210-15 … 210-18 come before 400-10 …; 19 is discarded, 20 has 210 too.
    QCOMPARE(order, (QStringList{"15", "16", "17", "18", "20", "10", "11", "12", "13", "14", "8"}));
    // Call numbers are sorted as text: 400-10 comes before 400-8 because 1 comes before 8. That
    // puts book 8 last.
    const core::Row& eight = rows.at(rows.size() - 1);
    QCOMPARE(eight.text(QStringLiteral("seikyu")), QStringLiteral("400-8"));
    QCOMPARE(eight.text(QStringLiteral("HKN")), QStringLiteral("図書室"));
    const core::Row& twenty = rows.at(4);
    // Book 20 has no location. It must still be in the list, with the place left empty.
    QCOMPARE(twenty.text(QStringLiteral("HKN")), QString());
    // No pupil's name or number in the list.
    for (const QString& col : rows.first().names()) {
        // The list tells where to look for books and may name a class, but not a pupil. The column
        // names are checked, so an extra column in the query shows up even if it is empty.
        QVERIFY(col.compare(QStringLiteral("NAME"), Qt::CaseInsensitive) != 0);
        QVERIFY(!col.contains(QStringLiteral("seito"), Qt::CaseInsensitive));
    }
}

// Begins a stocktaking in the library file and continues it on the server. What the file held must
// arrive there: the open record, the seen book, the unknown label and the numbering.
void tst_stocktaking::movedToTheServerWithItsScans() {
    if (!onServer()) QSKIP("a library moved from the file to the server: the server's run");
    // A stocktaking under way on the file ...
    TestDesk file;
    file.openLibrary(4);
    file.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2, HKN_ID, kashidashiF, haikiF) VALUES "
                                      "(1, 'あ', 1, 0, 0), (2, 'い', 1, 0, 0), (3, 'う', 1, 0, 0)"));
    // Works on the file directly, whatever engine the run was started with.
    engines::sqlite::SqliteLibrary onFile(file.desk->dm);
    core::Stocktaking there(onFile, file.desk->clock);
    QCOMPARE(there.start(QDate(2025, 6, 9), {}), core::Stocktaking::Start::Started);
    there.scan(*there.openOne(), QStringLiteral("1"));
    // Leaves an unknown label behind, which has to make the move along with the seen book.
    there.scan(*there.openOne(), QStringLiteral("777"));
    // ... goes on on the server after the move (kivo-library move).
    const std::shared_ptr<testpg::Database> db = testengines::databaseFor(file.desk->dm.libraryFile());
    // From here on the name means this library and hides the function of the same name used at the
    // top of the test.
    engines::postgres::PgLibrary onServer(file.desk->dm, db->address());
    core::Stocktaking here(onServer, file.desk->clock);
    const std::optional<core::StocktakingRecord> open = here.openOne();
    QVERIFY(open);
    QCOMPARE(open->started, QDate(2025, 6, 9));
    // Again and not Checked: the scan made on the file is known on the server.
    QCOMPARE(here.scan(*open, QStringLiteral("1")).result, core::StocktakingScan::Again);
    QCOMPARE(here.scan(*open, QStringLiteral("2")).result, core::StocktakingScan::Checked);
    // Books 1 and 2 are seen and 3 is missing; the 1 outside is the label 777 carried over from
    // the file.
    QCOMPARE(here.counts(*open), (core::StocktakingCounts{3, 2, 0, 1, 1}));
    // The numbering goes on after the copied rows.
    here.close(*open);
    QCOMPARE(here.start(QDate(2025, 6, 11), {}), core::Stocktaking::Start::Started);
    // Copied rows bring their own ids. A counter on the server that did not move past them would
    // give out an id already in use.
    QVERIFY(here.openOne()->id > open->id);
}

// No test here opens a window, so a core application is enough and the run needs no display.
QTEST_GUILESS_MAIN(tst_stocktaking)
#include "tst_stocktaking.moc"
