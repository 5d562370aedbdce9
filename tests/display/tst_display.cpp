// Sequences of scans at the counter and in the stocktaking window of the
// real program, typed through a real display server by a keyboard-mode
// reader (DisplayDesk.h): each on a fresh demo library, at a reader's speed
// (2 ms a character) and back to back, with the ledger, the flags, the
// counts, the stocktaking's records and what is left on screen checked
// afterwards.
#include <QJsonArray>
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
    void stocktakingShelves_data();
    void stocktakingShelves();
    void heldCopyRefusesWhatFollows_data();
    void heldCopyRefusesWhatFollows();
    void pastDueQuestionHoldsTheNextPupil_data();
    void pastDueQuestionHoldsTheNextPupil();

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

// ---- shelf after shelf into the stocktaking window -------------------------

namespace {

const QString CheckedText = QStringLiteral("点検しました。");
const QString AgainText = QStringLiteral("この本は点検済みです。");
const QString NotRegisteredText = QStringLiteral("この本は登録されていません。");
const QString DiscardedCopyText = QStringLiteral("この本は「廃棄図書」です。");

int figure(const QJsonObject& stocktaking, const char* name) { return stocktaking.value(QLatin1String(name)).toInt(); }

}  // namespace

void tst_display::stocktakingShelves_data() {
    QTest::addColumn<int>("charGap");
    QTest::addColumn<int>("scanGap");  // -1: 0 to 150 ms, varying
    QTest::addColumn<int>("lock");     // 0 none, 1 another desk reads, 2 writes
    QTest::addColumn<bool>("byButton");  // started with 点検開始, the first shelf read while it asks
    QTest::addRow("b2b-0ms") << 0 << 0 << 0 << false;
    QTest::addRow("2ms-varying-read") << 2000 << -1 << 1 << false;
    QTest::addRow("b2b-varying-write") << 0 << -1 << 2 << false;
    QTest::addRow("2ms-0ms-started-by-button") << 2000 << 0 << 0 << true;
}

// A pupil scans three shelves of twelve labels: new books, a book on loan
// (found on the shelf), a label read a second time (at once and a shelf
// later), a discarded copy and labels the catalogue does not know (one of
// them twice). Every book is recorded once, each unknown label refused
// with the refusal sound and nothing else lost; the labels are numbers
// whose parts are books too ("0000123": "00001" and "23"), so a label
// split in two would record books nobody scanned. Started with 点検開始,
// the first shelf is read while the question "…の蔵書点検を始めますか？"
// is open, waits, and is recorded once the librarian has answered はい.
void tst_display::stocktakingShelves() {
    QFETCH(int, charGap);
    QFETCH(int, scanGap);
    QFETCH(int, lock);
    QFETCH(bool, byButton);
    DisplayDesk::Options o;
    o.stocktaking = true;
    o.stocktakingStarted = !byButton;
    DisplayDesk d(o);
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    QList<qint64> s;
    for (const QString& id : d.column(QStringLiteral("SELECT BOOK_ID FROM Book WHERE BOOK_ID BETWEEN 100 AND 999 "
                                                     "AND COALESCE(haikiF,0)=0 AND COALESCE(kashidashiF,0)=0 ORDER BY BOOK_ID LIMIT 29")))
        s << id.toLongLong();
    QCOMPARE(s.size(), 29);
    const qint64 onLoan = d.number(QStringLiteral("SELECT BOOK_ID FROM Book WHERE BOOK_ID >= 100 AND kashidashiF=1 ORDER BY BOOK_ID"));
    const qint64 discarded = d.number(QStringLiteral("SELECT BOOK_ID FROM Book WHERE haikiF=1 ORDER BY BOOK_ID"));
    const qint64 unknown1 = 9999991, unknown2 = 500000;
    QVERIFY(onLoan > 0 && discarded > 0);
    QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM Book WHERE BOOK_ID IN (%1, %2)").arg(unknown1).arg(unknown2)), qint64(0));
    // The pieces a split label would make are books of the catalogue.
    QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM Book WHERE BOOK_ID IN (1, 23, 12, 3)")), qint64(4));

    const QList<QList<qint64>> shelves{
        {s[0], s[1], s[2], s[3], s[4], onLoan, s[5], s[6], s[7], s[8], s[9], unknown1},
        {s[10], s[11], s[12], s[13], s[14], s[3], s[15], s[16], s[17], s[18], discarded, s[19]},
        {s[20], s[21], s[22], s[23], unknown2, s[24], s[24], s[25], s[26], s[27], unknown1, s[28]}};
    // What the list beside the figures says about each scan that was not a
    // new book, newest first.
    const QList<QPair<QString, qint64>> aside{{NotRegisteredText, unknown1}, {AgainText, s[24]}, {NotRegisteredText, unknown2},
                                              {DiscardedCopyText, discarded}, {AgainText, s[3]}, {NotRegisteredText, unknown1}};
    // The whole library but its discarded copies; those on loan are not
    // expected on the shelves.
    const int target = int(d.number(QStringLiteral("SELECT COUNT(*) FROM Book WHERE COALESCE(haikiF,0)=0")));
    const int lent = int(d.number(QStringLiteral("SELECT COUNT(*) FROM Book WHERE COALESCE(haikiF,0)=0 AND COALESCE(kashidashiF,0)<>0")));
    if (byButton) {
        QVERIFY(d.click(QStringLiteral("BtnStart")));
        QVERIFY2(d.waitFor([](const QJsonObject& st) {
            return st.value(QStringLiteral("modal")).toObject().value(QStringLiteral("text")).toString().contains(
                QStringLiteral("の蔵書点検を始めますか？"));
        }, 10000), qPrintable(QStringLiteral("the question did not open: ") + QString::fromUtf8(QJsonDocument(d.state()).toJson(QJsonDocument::Compact))));
    }

    Faults f;
    int i = 0;
    for (int shelf = 0; shelf < shelves.size(); ++shelf) {
        if (lock != 0 && shelf > 0) d.hold(lock == 2, shelf == 1 ? 300 : 500);
        for (qint64 id : shelves.at(shelf)) {
            r.scan(label(id));
            const int gap = scanGap >= 0 ? scanGap : (i * 37) % 151;
            if (gap > 0) Reader::pause(gap);
            ++i;
        }
        if (byButton && shelf == 0) {
            // Nothing is recorded behind the question; the librarian answers はい.
            Reader::pause(300);
            f.same(d.state().value(QStringLiteral("scansWaiting")).toInt(), int(shelves.at(0).size()),
                   QStringLiteral("labels waiting behind the question"));
            f.same(books(d.seenBooks()), QString(), QStringLiteral("books seen before the start"));
            QVERIFY(d.click(QStringLiteral("Yes")));
        }
        // The pupil walks to the next shelf.
        Reader::pause(150);
    }
    QVERIFY(d.settle());

    QList<qint64> seen = s;
    seen << onLoan << discarded;
    std::sort(seen.begin(), seen.end());
    f.same(books(d.seenBooks()), books(seen), QStringLiteral("books the stocktaking saw"));
    f.same(books(d.unknownNumbers()), books({unknown2, unknown1}), QStringLiteral("unknown labels recorded"));
    const QJsonObject st = d.state();
    const QJsonObject now = st.value(QStringLiteral("stocktaking")).toObject();
    // One sound for every scan: the refusal for the three unknown labels.
    f.same(st.value(QStringLiteral("refusalSounds")).toInt(), 3, QStringLiteral("refusal sounds"));
    f.same(st.value(QStringLiteral("doneSounds")).toInt(), i - 3, QStringLiteral("other sounds"));
    f.same(figure(now, "target"), target, QStringLiteral("対象冊数"));
    f.same(figure(now, "checked"), 30, QStringLiteral("点検済み"));
    f.same(figure(now, "onLoan"), lent - 1, QStringLiteral("貸出中"));
    f.same(figure(now, "missing"), target - 30 - (lent - 1), QStringLiteral("不明"));
    f.same(figure(now, "outside"), 3, QStringLiteral("点検外の読み取り"));
    const QJsonArray list = now.value(QStringLiteral("aside")).toArray();
    f.same(int(list.size()), int(aside.size()), QStringLiteral("scans listed aside"));
    for (int k = 0; k < qMin(int(list.size()), int(aside.size())); ++k) {
        const QString line = list.at(k).toString();
        f.check(line.contains(aside.at(k).first) && line.contains(label(aside.at(k).second)),
                QStringLiteral("aside line %1: %2, expected %3 %4").arg(k).arg(line, aside.at(k).first, label(aside.at(k).second)));
    }
    // The last label is the one shown, whole, and nothing waits.
    f.same(now.value(QStringLiteral("box")).toString(), label(s[28]), QStringLiteral("the scan box"));
    f.same(now.value(QStringLiteral("message")).toString(), CheckedText, QStringLiteral("the last scan's message"));
    f.check(st.value(QStringLiteral("scanIdle")).toBool(), QStringLiteral("the input path is idle"));
    f.same(st.value(QStringLiteral("modal")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Tenken"),
           QStringLiteral("the window on top"));
    report(f, d);
}

// ---- a copy on the hold shelf for another pupil ---------------------------

void tst_display::heldCopyRefusesWhatFollows_data() {
    QTest::addColumn<int>("charGap");
    QTest::addColumn<int>("scanGap");
    QTest::addColumn<bool>("holderNext");
    QTest::addRow("2ms-50ms-books") << 2000 << 50 << false;
    QTest::addRow("b2b-0ms-books") << 0 << 0 << false;
    QTest::addRow("2ms-0ms-holder") << 2000 << 0 << true;
    QTest::addRow("b2b-150ms-holder") << 0 << 150 << true;
}

// The pupil's second label is a copy kept for another pupil: refused with
// that pupil's name. What is read behind it (the pupil's next books and
// ACTION, or the pupil the copy is kept for with her card, the copy and
// ACTION) is refused whole, aloud, and lent to nobody, until the librarian
// closes the refusal; then the first pupil lends the books read again and
// the copy goes to its own pupil.
void tst_display::heldCopyRefusesWhatFollows() {
    QFETCH(int, charGap);
    QFETCH(int, scanGap);
    QFETCH(bool, holderNext);
    DisplayDesk d({});
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(2);
    const QList<qint64> b = d.lendableBooks(4);
    const qint64 held = b[3];
    d.addHold(held, u[1]);
    QCOMPARE(d.holderOf(held), u[1]);
    const QStringList behind = holderNext ? QStringList{u[1], label(held), QStringLiteral("ACTION")}
                                          : QStringList{label(b[1]), label(b[2]), QStringLiteral("ACTION")};
    r.scanAll(QStringList{u[0], label(b[0]), label(held)} + behind, scanGap);
    QVERIFY(d.settle());

    Faults f;
    f.same(d.message(), QStringLiteral("この本は%1さんの取り置き本です。").arg(d.nameOf(u[1])), QStringLiteral("message left on screen"));
    f.check(d.refusalShown(), QStringLiteral("the refusal waits for a person"));
    f.same(d.refusalSounds(), 1 + int(behind.size()), QStringLiteral("the refusal and each scan read behind it sounded"));
    lentExactly(f, d, u[0], {});
    lentExactly(f, d, u[1], {});
    f.same(d.holderOf(held), u[1], QStringLiteral("the copy is kept for"));
    const QJsonObject boxes = d.state().value(QStringLiteral("boxes")).toObject();
    f.same(boxes.value(QStringLiteral("Edit3")).toString(), u[0], QStringLiteral("the pupil shown"));
    f.same(boxes.value(QStringLiteral("Edit4")).toString(), QString(), QStringLiteral("the book box"));

    d.personEnter();
    QVERIFY(d.settle());
    r.scanAll({label(b[1]), QStringLiteral("ACTION"), u[1], label(held), QStringLiteral("ACTION")}, scanGap);
    QVERIFY(d.settle());
    lentExactly(f, d, u[0], {b[0], b[1]});
    lentExactly(f, d, u[1], {held});
    f.same(d.holderOf(held), QString(), QStringLiteral("the copy left the hold shelf with its pupil"));
    f.check(!d.onLoanFlag(b[2]), QStringLiteral("a book refused behind the refusal was lent"));
    nothingRefused(f, d);
    report(f, d);
}

// ---- the question about a due date before today ----------------------------

void tst_display::pastDueQuestionHoldsTheNextPupil_data() {
    QTest::addColumn<int>("charGap");
    QTest::addColumn<int>("scanGap");
    QTest::addColumn<bool>("lend");
    QTest::addRow("2ms-50ms-yes") << 2000 << 50 << true;
    QTest::addRow("b2b-0ms-yes") << 0 << 0 << true;
    QTest::addRow("2ms-0ms-no") << 2000 << 0 << false;
    QTest::addRow("b2b-150ms-no") << 0 << 150 << false;
}

// The librarian records lendings of ten days ago with the library's fixed
// due date, three days ago: the commit asks "返却日が今日より前です。…".
// The next pupil's card, book and ACTION, read while it opens, wait for the
// answer. はい (a click): the first pupil's two books are lent with those
// dates, then the next pupil's book after her own question. いいえ (Enter,
// the default): nothing is lent, the next pupil's card is refused as the
// previous lending is not finished, and her book never joins the first
// pupil's list.
void tst_display::pastDueQuestionHoldsTheNextPupil() {
    QFETCH(int, charGap);
    QFETCH(int, scanGap);
    QFETCH(bool, lend);
    DisplayDesk::Options o;
    o.fixedDueDaysAgo = 3;
    DisplayDesk d(o);
    QVERIFY2(d.startError().isEmpty(), qPrintable(d.startError()));
    Reader& r = d.reader();
    r.charGapUs = charGap;
    const QStringList u = d.freeUsers(2);
    const QList<qint64> b = d.lendableBooks(3);
    const QDate today = QDate::currentDate();
    const QString lendingDay = today.addDays(-10).toString(QStringLiteral("yyyy-MM-dd"));
    const QString dueDay = today.addDays(-3).toString(QStringLiteral("yyyy-MM-dd"));

    // The lending date typed by hand into the header.
    QVERIFY(d.click(QStringLiteral("DateEdit1")));
    Reader::pause(200);
    r.type(today.addDays(-10).toString(QStringLiteral("yyyyMMdd")), 90);
    r.key(XK_Return);
    QVERIFY(d.settle());
    const QJsonObject dates = d.state().value(QStringLiteral("dates")).toObject();
    QCOMPARE(dates.value(QStringLiteral("lending")).toString(), lendingDay);
    QCOMPARE(dates.value(QStringLiteral("due")).toString(), dueDay);

    auto questionOpen = [&] {
        return d.waitFor([](const QJsonObject& s) {
            return s.value(QStringLiteral("modal")).toObject().value(QStringLiteral("text")).toString().startsWith(
                QStringLiteral("返却日が今日より前です。"));
        }, 10000);
    };
    r.scanAll({u[0], label(b[0]), label(b[1]), QStringLiteral("ACTION"), u[1], label(b[2]), QStringLiteral("ACTION")}, scanGap);
    QVERIFY2(questionOpen(), qPrintable(QStringLiteral("the question did not open: ") +
                                        QString::fromUtf8(QJsonDocument(d.state()).toJson(QJsonDocument::Compact))));
    Reader::pause(400);
    Faults f;
    // Behind the question nothing moves.
    lentExactly(f, d, u[0], {});
    lentExactly(f, d, u[1], {});
    f.same(d.state().value(QStringLiteral("scansWaiting")).toInt(), 3, QStringLiteral("scans waiting behind the question"));
    f.same(d.state().value(QStringLiteral("boxes")).toObject().value(QStringLiteral("Edit3")).toString(), u[0],
           QStringLiteral("the pupil under the question"));
    const auto dueOf = [&](qint64 book) {
        return d.column(QStringLiteral("SELECT kashidashibi || ' ' || henkyakuyotei FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=%1")
                            .arg(book))
            .value(0);
    };
    if (lend) {
        QVERIFY(d.click(QStringLiteral("Yes")));
        // The next pupil's commit asks in turn.
        QVERIFY2(questionOpen(), qPrintable(QStringLiteral("the next pupil's question did not open: ") +
                                            QString::fromUtf8(QJsonDocument(d.state()).toJson(QJsonDocument::Compact))));
        Reader::pause(300);
        lentExactly(f, d, u[0], {b[0], b[1]});
        lentExactly(f, d, u[1], {});
        f.same(d.state().value(QStringLiteral("boxes")).toObject().value(QStringLiteral("Edit3")).toString(), u[1],
               QStringLiteral("the pupil under the second question"));
        QVERIFY(d.click(QStringLiteral("Yes")));
        QVERIFY(d.settle());
        lentExactly(f, d, u[1], {b[2]});
        for (qint64 id : b) f.same(dueOf(id).left(21), lendingDay + QLatin1Char(' ') + dueDay, QStringLiteral("dates of book %1").arg(id));
        nothingRefused(f, d);
    } else {
        d.personEnter();
        QVERIFY(d.settle());
        f.same(d.message(), QStringLiteral("前の利用者の貸出が終わっていません。貸出実行（ACTION）か取消（CANCEL）をしてください。"),
               QStringLiteral("message left on screen"));
        f.check(d.refusalShown(), QStringLiteral("the refusal of the next card waits for a person"));
        lentExactly(f, d, u[0], {});
        lentExactly(f, d, u[1], {});
        // The librarian closes it and commits again, answering はい.
        d.personEnter();
        QVERIFY(d.settle());
        r.scanAll({QStringLiteral("ACTION")}, scanGap);
        QVERIFY(questionOpen());
        Reader::pause(300);
        QVERIFY(d.click(QStringLiteral("Yes")));
        QVERIFY(d.settle());
        lentExactly(f, d, u[0], {b[0], b[1]});
        lentExactly(f, d, u[1], {});
        f.check(!d.onLoanFlag(b[2]), QStringLiteral("the next pupil's book was lent"));
        nothingRefused(f, d);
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
