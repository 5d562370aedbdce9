// Sequences of scans at the counter of the real program, typed through a
// real display server by a keyboard-mode reader (DisplayDesk.h): each on a
// fresh demo library, at a reader's speed (2 ms a character) and back to
// back, with the ledger, the flags, the counts and what is left on screen
// checked afterwards.
#include <QJsonDocument>
#include <QtTest>
#include <cstring>
#include <sqlite3.h>
#include <cstdio>
#include <thread>

#include <X11/keysym.h>

#include "DisplayDesk.h"

namespace {

const QString OnLoanText = QStringLiteral("この本は現在、貸出中です。");
const QString AlreadyPickedText = QStringLiteral("既に選択しています。");
const QString OverLimitText = QStringLiteral("貸出数がオーバーしています。");

QString label(qint64 book) { return QStringLiteral("%1").arg(book, 7, 10, QLatin1Char('0')); }

// Collects what a sequence got wrong.
struct Faults {
    QStringList list;
    void check(bool ok, const QString& what) {
        if (!ok) list << what;
    }
    template <typename T>
    void same(const T& got, const T& want, const QString& what) {
        if (!(got == want)) list << QStringLiteral("%1: %2, expected %3").arg(what, QTest::toString(got), QTest::toString(want));
    }
};

QString books(const QList<qint64>& ids) {
    QStringList s;
    for (qint64 id : ids) s << QString::number(id);
    return s.join(QLatin1Char(','));
}

// The user's open loans are exactly these books, the books are flagged on
// loan and the user's count says as many.
void lentExactly(Faults& f, DisplayDesk& d, const QString& user, QList<qint64> want) {
    std::sort(want.begin(), want.end());
    f.same(d.loansOf(user).join(QLatin1Char(',')), books(want), QStringLiteral("loans of ") + user);
    f.same(d.heldCount(user), int(want.size()), QStringLiteral("count of ") + user);
    for (qint64 b : want) f.check(d.onLoanFlag(b), QStringLiteral("book %1 flagged on loan").arg(b));
}

void returned(Faults& f, DisplayDesk& d, qint64 book) {
    f.same(d.borrowerOf(book), QString(), QStringLiteral("open loan of book %1").arg(book));
    f.check(!d.onLoanFlag(book), QStringLiteral("book %1 flagged on loan").arg(book));
}

// Nothing is left waiting for a person, no refusal stands, and no scan
// is left half typed in a book box.
void nothingRefused(Faults& f, DisplayDesk& d) {
    f.check(!d.refusalShown(), QStringLiteral("a refusal is left on screen: ") + d.message());
    const QJsonObject boxes = d.state().value(QStringLiteral("boxes")).toObject();
    for (const char* box : {"Edit4", "Edit5"})
        f.same(boxes.value(QLatin1String(box)).toString(), QString(), QStringLiteral("left in ") + QLatin1String(box));
}

// The last confirmation is what is left on screen.
void confirmationLeft(Faults& f, DisplayDesk& d, const QString& part) {
    f.check(d.message().contains(part), QStringLiteral("the last confirmation left on screen: ") + d.message());
}

const QString ReturnedText = QStringLiteral("返却が正常に出来ました。");
const QString DueText = QStringLiteral("返却日は");

// The states a sequence is typed in: characters apart, back to back.
int gapOf(const QByteArray& speed) { return speed == "8ms" ? 8000 : speed == "2ms" ? 2000 : 0; }

}  // namespace

class tst_display : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusalThenScan_data();
    void refusalThenScan();
    void cancelThenNextPupil_data();
    void cancelThenNextPupil();
    void classOfTen_data();
    void classOfTen();
    void eightReturns_data();
    void eightReturns();
    void slowStep_data();
    void slowStep();
    void labelsWhileAnotherDeskReads_data();
    void labelsWhileAnotherDeskReads();
    void rushOfFive_data();
    void rushOfFive();
    void noticeHoldsTheReturnsBehindIt_data();
    void noticeHoldsTheReturnsBehindIt();
    void lendingNoticeHoldsTheLabelsBehindIt_data();
    void lendingNoticeHoldsTheLabelsBehindIt();
    void questionHoldsTheScansBehindIt_data();
    void questionHoldsTheScansBehindIt();

private:
    static void speeds(const std::function<void(const QByteArray&)>& row) {
        for (const QByteArray& s : {QByteArray("2ms"), QByteArray("b2b")}) row(s);
    }
    void report(const Faults& f, DisplayDesk& d) {
        if (f.list.isEmpty()) return;
        const QString text = f.list.join(QLatin1Char('\n')) + QStringLiteral("\nscreen: ") +
                             QString::fromUtf8(QJsonDocument(d.state()).toJson(QJsonDocument::Compact));
        QFAIL(qPrintable(text));
    }
};

void tst_display::initTestCase() {
    if (!XServer::instance().ok()) QFAIL("Xvfb with the XTEST extension could not be started");
}

// ---- 1. a refusal is not closed by a scan --------------------------------

void tst_display::refusalThenScan_data() {
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("charGap");
    speeds([](const QByteArray& s) {
        for (const char* r : {"onLoan", "picked", "limit"})
            for (const char* w : {"ACTION", "CANCEL", "digits"}) {
                if (QByteArray(r) != "onLoan" && QByteArray(w) == "digits") continue;
                QTest::addRow("%s-%s-%s", r, w, s.constData()) << QString::fromLatin1(r) << QString::fromLatin1(w) << gapOf(s);
            }
    });
}

void tst_display::refusalThenScan() {
    QFETCH(QString, refusal);
    QFETCH(QString, then);
    QFETCH(int, charGap);
    DisplayDesk d({});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QString user = d.freeUsers(1).value(0);
    const QList<qint64> b = d.lendableBooks(8);
    const qint64 lent = d.returnableBooks(1).value(0);
    QList<qint64> picked{b[0]};

    r.scan(user);
    Reader::pause(80);
    r.scan(label(b[0]));
    Reader::pause(80);
    QString refusalText;
    if (refusal == QLatin1String("onLoan")) {
        r.scan(label(lent));
        refusalText = OnLoanText;
    } else if (refusal == QLatin1String("picked")) {
        r.scan(label(b[0]));
        refusalText = AlreadyPickedText;
    } else {
        for (int i = 1; i < 5; ++i) {
            r.scan(label(b[i]));
            picked << b[i];
            Reader::pause(60);
        }
        r.scan(label(b[5]));
        refusalText = OverLimitText;
    }
    Reader::pause(100);
    r.scan(then == QLatin1String("digits") ? label(b[6]) : then);
    QVERIFY(d.settle());

    Faults f;
    f.same(d.message(), refusalText, QStringLiteral("message left on screen"));
    f.check(d.refusalShown(), QStringLiteral("the refusal is still waiting for a person"));
    f.check(d.refusalSounds() >= 2, QStringLiteral("the refusal and the refused scan sounded (%1)").arg(d.refusalSounds()));
    lentExactly(f, d, user, {});
    f.check(!d.onLoanFlag(b[6]), QStringLiteral("the refused scan was applied"));

    // The librarian reads it and presses Enter; then commits.
    d.personEnter();
    QVERIFY(d.settle());
    nothingRefused(f, d);
    r.scan(QStringLiteral("ACTION"));
    QVERIFY(d.settle());
    lentExactly(f, d, user, picked);
    nothingRefused(f, d);
    report(f, d);
}

// ---- the cancel, by F2 or by the control word ----------------------------

void tst_display::cancelThenNextPupil_data() {
    QTest::addColumn<bool>("word");
    QTest::addColumn<int>("charGap");
    speeds([](const QByteArray& s) {
        QTest::addRow("F2-%s", s.constData()) << false << gapOf(s);
        QTest::addRow("CANCEL-%s", s.constData()) << true << gapOf(s);
    });
}

void tst_display::cancelThenNextPupil() {
    QFETCH(bool, word);
    QFETCH(int, charGap);
    DisplayDesk d({true, false});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(2);
    const QList<qint64> b = d.lendableBooks(3);
    r.scan(u[0]);
    Reader::pause(60);
    r.scan(label(b[0]));
    Reader::pause(60);
    if (word)
        r.scan(QStringLiteral("CANCEL"));
    else
        r.key(XK_F2);
    Reader::pause(60);
    r.scan(u[1]);
    Reader::pause(60);
    r.scan(label(b[1]));
    Reader::pause(60);
    r.scan(label(b[2]));
    Reader::pause(60);
    if (word)
        r.scan(QStringLiteral("ACTION"));
    else
        r.key(XK_F1);
    QVERIFY(d.settle());
    Faults f;
    lentExactly(f, d, u[0], {});
    lentExactly(f, d, u[1], {b[1], b[2]});
    nothingRefused(f, d);
    report(f, d);
}

// ---- 2. a class of ten with the confirmation on, then returns -------------

void tst_display::classOfTen_data() {
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("word");
    QTest::addColumn<int>("charGap");
    speeds([](const QByteArray& s) {
        for (int gap : {150, 50}) {
            QTest::addRow("F1-%dms-%s", gap, s.constData()) << gap << false << gapOf(s);
            QTest::addRow("ACTION-%dms-%s", gap, s.constData()) << gap << true << gapOf(s);
        }
    });
}

void tst_display::classOfTen() {
    QFETCH(int, gap);
    QFETCH(bool, word);
    QFETCH(int, charGap);
    DisplayDesk d({true, true});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(10);
    const QList<qint64> b = d.lendableBooks(20);
    QCOMPARE(u.size(), 10);
    QCOMPARE(b.size(), 20);
    for (int i = 0; i < 10; ++i) {
        r.scan(u[i]);
        Reader::pause(60);
        r.scan(label(b[2 * i]));
        Reader::pause(60);
        r.scan(label(b[2 * i + 1]));
        Reader::pause(60);
        if (word)
            r.scan(QStringLiteral("ACTION"));
        else
            r.key(XK_F1);
        Reader::pause(gap);
    }
    // The first pupil brings both books back at once.
    r.scan(QStringLiteral("RETURN"));
    Reader::pause(gap);
    r.scan(label(b[0]));
    Reader::pause(gap);
    r.scan(label(b[1]));
    QVERIFY(d.settle());
    Faults f;
    lentExactly(f, d, u[0], {});
    returned(f, d, b[0]);
    returned(f, d, b[1]);
    for (int i = 1; i < 10; ++i) lentExactly(f, d, u[i], {b[2 * i], b[2 * i + 1]});
    nothingRefused(f, d);
    confirmationLeft(f, d, ReturnedText);
    f.same(d.state().value(QStringLiteral("tab")).toInt(), 1, QStringLiteral("tab"));
    report(f, d);
}

// ---- 3. returns 50 ms apart with the confirmation on ----------------------

void tst_display::eightReturns_data() {
    QTest::addColumn<int>("charGap");
    speeds([](const QByteArray& s) { QTest::addRow("%s", s.constData()) << gapOf(s); });
}

void tst_display::eightReturns() {
    QFETCH(int, charGap);
    DisplayDesk d({false, true});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(2);
    QList<qint64> back;
    for (int i = 0; i < 8; ++i) {
        d.addLoan(801 + i, u[i % 2]);
        back << 801 + i;
    }
    r.scan(QStringLiteral("RETURN"));
    Reader::pause(150);
    for (qint64 id : back) {
        r.scan(label(id));
        Reader::pause(50);
    }
    QVERIFY(d.settle());
    Faults f;
    for (qint64 id : back) returned(f, d, id);
    lentExactly(f, d, u[0], {});
    lentExactly(f, d, u[1], {});
    nothingRefused(f, d);
    confirmationLeft(f, d, ReturnedText);
    report(f, d);
}

// ---- 4. another desk reads or writes during a commit or a return ----------

void tst_display::slowStep_data() {
    QTest::addColumn<bool>("lending");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("word");
    QTest::addColumn<int>("charGap");
    speeds([](const QByteArray& s) {
        const int g = gapOf(s);
        QTest::addRow("lend-read200-ACTION-%s", s.constData()) << true << false << 200 << true << g;
        QTest::addRow("lend-read600-F1-%s", s.constData()) << true << false << 600 << false << g;
        QTest::addRow("lend-write400-ACTION-%s", s.constData()) << true << true << 400 << true << g;
        QTest::addRow("return-read400-%s", s.constData()) << false << false << 400 << true << g;
        QTest::addRow("return-write600-%s", s.constData()) << false << true << 600 << true << g;
    });
}

void tst_display::slowStep() {
    QFETCH(bool, lending);
    QFETCH(bool, write);
    QFETCH(int, holdMs);
    QFETCH(bool, word);
    QFETCH(int, charGap);
    DisplayDesk d({true, true});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(3);
    const QList<qint64> b = d.lendableBooks(4);
    Faults f;
    if (lending) {
        r.scan(u[0]);
        Reader::pause(60);
        r.scan(label(b[0]));
        Reader::pause(60);
        r.scan(label(b[1]));
        Reader::pause(60);
        d.hold(write, holdMs);
        if (word)
            r.scan(QStringLiteral("ACTION"));
        else
            r.key(XK_F1);
        Reader::pause(80);
        r.scan(u[1]);
        Reader::pause(60);
        r.scan(label(b[2]));
        Reader::pause(60);
        r.scan(QStringLiteral("ACTION"));
        QVERIFY(d.settle());
        lentExactly(f, d, u[0], {b[0], b[1]});
        lentExactly(f, d, u[1], {b[2]});
        confirmationLeft(f, d, DueText);
    } else {
        for (int i = 0; i < 3; ++i) d.addLoan(801 + i, u[2]);
        r.scan(QStringLiteral("RETURN"));
        Reader::pause(150);
        d.hold(write, holdMs);
        r.scan(label(801));
        Reader::pause(80);
        r.scan(label(802));
        Reader::pause(80);
        r.scan(label(803));
        QVERIFY(d.settle());
        for (qint64 id : {801, 802, 803}) returned(f, d, id);
        lentExactly(f, d, u[2], {});
        confirmationLeft(f, d, ReturnedText);
    }
    nothingRefused(f, d);
    report(f, d);
}

// ---- 5. labels returned while another desk reads ---------------------------

void tst_display::labelsWhileAnotherDeskReads_data() {
    QTest::addColumn<int>("charGap");
    speeds([](const QByteArray& s) { QTest::addRow("%s", s.constData()) << gapOf(s); });
    QTest::addRow("8ms") << 8000;
}

void tst_display::labelsWhileAnotherDeskReads() {
    QFETCH(int, charGap);
    DisplayDesk d({false, true});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(2);
    // The labels, and books whose numbers are their tails, all on loan.
    const QList<qint64> labels{1234564, 1234565, 1234566, 1234567, 1234568};
    const QList<qint64> tails{234564, 234565, 234566, 234567, 234568, 34564, 34565, 34566, 34567, 34568,
                              4564, 4565, 4566, 4567, 4568, 564, 565, 566, 567, 568};
    for (qint64 id : labels) d.addLoan(id, u[0]);
    for (qint64 id : tails) d.addLoan(id, u[1]);
    const qint64 before = d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'"));
    r.scan(QStringLiteral("RETURN"));
    Reader::pause(150);
    int ms = 170;
    for (qint64 id : labels) {
        d.hold(false, ms);
        ms = ms == 190 ? 170 : ms + 10;
        r.scan(QString::number(id));
        Reader::pause(100);
    }
    QVERIFY(d.settle());
    Faults f;
    for (qint64 id : labels) returned(f, d, id);
    QList<qint64> sorted = tails;
    lentExactly(f, d, u[1], sorted);
    f.same(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1'")), before - labels.size(),
           QStringLiteral("open loans"));
    nothingRefused(f, d);
    confirmationLeft(f, d, ReturnedText);
    report(f, d);
}

// ---- a rush of five pupils with a refusal in the middle --------------------

void tst_display::rushOfFive_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("charGap");
    speeds([](const QByteArray& s) {
        QTest::addRow("confirmation-%s", s.constData()) << true << gapOf(s);
        QTest::addRow("none-%s", s.constData()) << false << gapOf(s);
    });
}

void tst_display::rushOfFive() {
    QFETCH(bool, confirm);
    QFETCH(int, charGap);
    DisplayDesk d({confirm, false});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(5);
    const QList<qint64> b = d.lendableBooks(10);
    const qint64 lent = d.returnableBooks(1).value(0);
    const QString lentTo = d.borrowerOf(lent);
    const int lentToCount = d.heldCount(lentTo);
    auto pupil = [&](int i, bool refused) {
        r.scan(u[i]);
        Reader::pause(10);
        r.scan(label(b[2 * i]));
        Reader::pause(10);
        r.scan(label(refused ? lent : b[2 * i + 1]));
        Reader::pause(10);
        r.scan(QStringLiteral("ACTION"));
        Reader::pause(20);
    };
    for (int i = 0; i < 5; ++i) pupil(i, i == 2);
    QVERIFY(d.settle());
    Faults f;
    f.same(d.message(), OnLoanText, QStringLiteral("message left on screen"));
    f.check(d.refusalShown(), QStringLiteral("the refusal waits for a person"));
    // Everything read over the refusal was refused aloud: ACTION, and the
    // last two pupils' eight scans.
    f.check(d.refusalSounds() >= 2, QStringLiteral("refused scans sounded (%1)").arg(d.refusalSounds()));
    lentExactly(f, d, u[0], {b[0], b[1]});
    lentExactly(f, d, u[1], {b[2], b[3]});
    for (int i = 2; i < 5; ++i) lentExactly(f, d, u[i], {});
    f.same(d.borrowerOf(lent), lentTo, QStringLiteral("the book on loan stays with its borrower"));
    f.same(d.heldCount(lentTo), lentToCount, QStringLiteral("count of its borrower"));

    // The librarian closes the refusal; the third pupil lends the one
    // book, the last two scan again.
    d.personEnter();
    QVERIFY(d.settle());
    r.scan(QStringLiteral("ACTION"));
    Reader::pause(40);
    pupil(3, false);
    pupil(4, false);
    QVERIFY(d.settle());
    lentExactly(f, d, u[2], {b[4]});
    lentExactly(f, d, u[3], {b[6], b[7]});
    lentExactly(f, d, u[4], {b[8], b[9]});
    nothingRefused(f, d);
    report(f, d);
}

// ---- a notice holds the scans read while it is open -----------------------

void tst_display::noticeHoldsTheReturnsBehindIt_data() {
    QTest::addColumn<int>("charGap");
    QTest::addColumn<int>("scanGap");
    QTest::addColumn<QString>("closeBy");
    // 50 ms between labels, and none at all: the labels read while the
    // notice opens and takes the focus are held as well as those read
    // while it is open. The librarian closes it with the mouse or the
    // keyboard (Enter or Esc: 閉じる).
    speeds([](const QByteArray& s) {
        for (int gap : {50, 0})
            for (const char* by : {"click", "Enter", "Esc"})
                QTest::addRow("%s-%dms-%s", s.constData(), gap, by) << gapOf(s) << gap << QString::fromLatin1(by);
    });
}

// Returns 50 ms apart; the third book is reserved, so the notice of the
// waiting list opens after its return, and the two labels read meanwhile
// wait for the librarian to close it, then are returned whole.
void tst_display::noticeHoldsTheReturnsBehindIt() {
    QFETCH(int, charGap);
    QFETCH(int, scanGap);
    QFETCH(QString, closeBy);
    DisplayDesk d({false, true});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(1);
    const qint64 reserved = d.number(QStringLiteral("SELECT k.BOOK_ID FROM kashibo k JOIN yoyaku y ON y.Book_ID=k.BOOK_ID "
                                                    "WHERE k.kashiFlg='1' ORDER BY k.BOOK_ID LIMIT 1"));
    QVERIFY(reserved > 0);
    const QString reservedTo = d.borrowerOf(reserved);
    for (int i = 0; i < 4; ++i) d.addLoan(801 + i, u[0]);
    r.scan(QStringLiteral("RETURN"));
    Reader::pause(150);
    for (qint64 id : {qint64(801), qint64(802), reserved, qint64(803), qint64(804)}) {
        r.scan(label(id));
        if (scanGap > 0) Reader::pause(scanGap);
    }
    QVERIFY2(d.windowOnTop(QStringLiteral("Fgyoumu1_W2"), 10000),
             qPrintable(QStringLiteral("the notice did not open: ") + QString::fromUtf8(QJsonDocument(d.state()).toJson(QJsonDocument::Compact))));
    Faults f;
    // Behind the notice nothing more is returned yet, and the screen under
    // it shows no label half typed.
    Reader::pause(400);
    f.check(!d.borrowerOf(803).isEmpty(), QStringLiteral("803 returned while the notice was open"));
    f.check(!d.borrowerOf(804).isEmpty(), QStringLiteral("804 returned while the notice was open"));
    // (The reserved book's label stays in the box while its notice shows.)
    f.same(d.state().value(QStringLiteral("boxes")).toObject().value(QStringLiteral("Edit5")).toString(), label(reserved),
           QStringLiteral("the return box under the notice"));
    if (closeBy == QLatin1String("click"))
        QVERIFY(d.click(QStringLiteral("BitBtn2")));
    else if (closeBy == QLatin1String("Enter"))
        d.personEnter();
    else {
        Reader::pause(300);
        r.key(XK_Escape);
    }
    QVERIFY(d.settle());
    for (qint64 id : {qint64(801), qint64(802), reserved, qint64(803), qint64(804)}) returned(f, d, id);
    lentExactly(f, d, u[0], {});
    f.same(d.heldCount(reservedTo), int(d.loansOf(reservedTo).size()), QStringLiteral("count of ") + reservedTo);
    nothingRefused(f, d);
    confirmationLeft(f, d, ReturnedText);
    report(f, d);
}

// ---- the notice during lending, labels back to back behind it -------------

void tst_display::lendingNoticeHoldsTheLabelsBehindIt_data() {
    QTest::addColumn<int>("charGap");
    QTest::addColumn<QString>("closeBy");
    speeds([](const QByteArray& s) {
        for (const char* by : {"lend", "Enter", "Esc"})
            QTest::addRow("%s-%s", s.constData(), by) << gapOf(s) << QString::fromLatin1(by);
    });
}

// The pupil's second label is a book another pupil has reserved: the
// notice opens with "貸出する", and the two labels read back to back after
// it wait. "貸出する" (a click): all four books are picked and lent; Enter
// or Esc (閉じる): the reserved book is not lent, the other three are.
void tst_display::lendingNoticeHoldsTheLabelsBehindIt() {
    QFETCH(int, charGap);
    QFETCH(QString, closeBy);
    DisplayDesk d({});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(2);
    const QList<qint64> b = d.lendableBooks(4);
    // b[1] is waited for by the other pupil.
    d.exec(QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID, yoyakuDTime, Memo) "
                          "SELECT b.BOOK_ID, 1, n.NAME_ID, n.seito_No, n.NAME, date('now','-1 day'), b.ISBN, datetime('now','-1 day'), '' "
                          "FROM Book b, Name n WHERE b.BOOK_ID=%1 AND n.NAME_ID='%2';"
                          "UPDATE Book SET yoyakuF=1 WHERE BOOK_ID=%1;")
               .arg(b[1])
               .arg(u[1].toInt()));
    r.scan(u[0]);
    Reader::pause(80);
    for (qint64 id : b) r.scan(label(id));
    QVERIFY2(d.windowOnTop(QStringLiteral("Fgyoumu1_W2"), 10000),
             qPrintable(QStringLiteral("the notice did not open: ") + QString::fromUtf8(QJsonDocument(d.state()).toJson(QJsonDocument::Compact))));
    Reader::pause(400);
    Faults f;
    f.same(d.state().value(QStringLiteral("scansWaiting")).toInt(), 2, QStringLiteral("labels waiting behind the notice"));
    if (closeBy == QLatin1String("lend"))
        QVERIFY(d.click(QStringLiteral("Button1")));
    else if (closeBy == QLatin1String("Enter"))
        d.personEnter();
    else {
        Reader::pause(300);
        r.key(XK_Escape);
    }
    QVERIFY(d.settle());
    r.scan(QStringLiteral("ACTION"));
    QVERIFY(d.settle());
    if (closeBy == QLatin1String("lend"))
        lentExactly(f, d, u[0], b);
    else
        lentExactly(f, d, u[0], {b[0], b[2], b[3]});
    lentExactly(f, d, u[1], {});
    nothingRefused(f, d);
    report(f, d);
}

// ---- a question holds the scans read while it opens ------------------------

void tst_display::questionHoldsTheScansBehindIt_data() {
    QTest::addColumn<int>("charGap");
    QTest::addColumn<int>("scanGap");
    QTest::addColumn<bool>("lend");
    speeds([](const QByteArray& s) {
        for (int gap : {10, 0}) {
            QTest::addRow("%s-%dms-yes", s.constData(), gap) << gapOf(s) << gap << true;
            QTest::addRow("%s-%dms-no", s.constData(), gap) << gapOf(s) << gap << false;
        }
    });
}

// 延滞者への貸出 is 警告する: the card of a pupil with an overdue book opens
// the question "返却期限を過ぎた本が …"; the pupil's two labels and ACTION,
// read while it opens, wait for the librarian's answer. はい (a click): the
// two books are lent to that pupil. いいえ (Enter, the default): nobody is
// lent anything, the labels are refused aloud or left to no one, and no
// label is left in a box.
void tst_display::questionHoldsTheScansBehindIt() {
    QFETCH(int, charGap);
    QFETCH(int, scanGap);
    QFETCH(bool, lend);
    DisplayDesk::Options o;
    o.warnOverdue = true;
    DisplayDesk d(o);
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QString user = d.freeUsers(1).value(0);
    const QList<qint64> b = d.lendableBooks(2);
    d.addOverdueLoan(901, user, 3);
    r.scan(user);
    for (qint64 id : b) {
        if (scanGap > 0) Reader::pause(scanGap);
        r.scan(label(id));
    }
    if (scanGap > 0) Reader::pause(scanGap);
    r.scan(QStringLiteral("ACTION"));
    QVERIFY2(d.waitFor([](const QJsonObject& s) {
        return s.value(QStringLiteral("modal")).toObject().value(QStringLiteral("text")).toString().contains(
            QStringLiteral("返却期限を過ぎた本が"));
    }, 10000), qPrintable(QStringLiteral("the question did not open: ") + QString::fromUtf8(QJsonDocument(d.state()).toJson(QJsonDocument::Compact))));
    Faults f;
    Reader::pause(400);
    // Nothing is picked or lent behind the question.
    lentExactly(f, d, user, {901});
    f.same(d.state().value(QStringLiteral("boxes")).toObject().value(QStringLiteral("Edit4")).toString(), QString(),
           QStringLiteral("typed into the book box under the question"));
    if (lend)
        QVERIFY(d.click(QStringLiteral("Yes")));
    else
        d.personEnter();
    QVERIFY(d.settle());
    if (lend) {
        lentExactly(f, d, user, {901, b[0], b[1]});
        nothingRefused(f, d);
    } else {
        lentExactly(f, d, user, {901});
        for (qint64 id : b) f.check(!d.onLoanFlag(id), QStringLiteral("book %1 lent after いいえ").arg(id));
        const QJsonObject boxes = d.state().value(QStringLiteral("boxes")).toObject();
        for (const char* box : {"Edit3", "Edit4"})
            f.same(boxes.value(QLatin1String(box)).toString(), QString(), QStringLiteral("left in ") + QLatin1String(box));
    }
    report(f, d);
}

// `tst_display --hold FILE read|write MS`: another desk holding the
// library for a while.
static int hold(const char* file, bool write, int ms) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK) return 1;
    sqlite3_busy_timeout(db, 10000);
    if (write) {
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
    } else {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Book", -1, &st, nullptr);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 5 && !std::strcmp(argv[1], "--hold")) return hold(argv[2], !std::strcmp(argv[3], "write"), std::atoi(argv[4]));
    QCoreApplication app(argc, argv);
    tst_display t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_display.moc"
