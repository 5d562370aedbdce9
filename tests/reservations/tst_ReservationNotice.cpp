// The reservation notice window: the waiting list of a title for the
// lending and return steps, and its result.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "ReservationFixture.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "ui/ResultGrid.h"

namespace {

// Fixture with one window that a case may show several times, which lets showingState() look for
// leftovers. The library comes first because the window is built from its desk.
struct Notice {
    ReservationLibrary library;
    TFgyoumu1_W2 window;

    // 101 and 102 are copies with one ISBN, 103 has another, and 104 and 105 have none. The scheme
    // decides which user number the window lists.
    explicit Notice(int scheme = 4) : library(scheme), window(library.desk()) {
        library.book(101, QStringLiteral("こころ"), QStringLiteral("9784003101018"));
        library.book(102, QStringLiteral("こころ（二冊目）"), QStringLiteral("9784003101018"));
        library.book(103, QStringLiteral("別の本"), QStringLiteral("9784000000000"));
        library.book(104, QStringLiteral("ISBNなし"));
        library.book(105, QStringLiteral("ISBNなし（別）"));
        library.user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木"));
        library.user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上"));
        library.user(QStringLiteral("000003"), QStringLiteral("10103"), QStringLiteral("上田"));
        const QString key = QStringLiteral("9784003101018");
        // Stored out of time order, 06-03 before 06-01, so a list that is oldest first cannot come
        // from the storage order.
        library.reservation(102, 1, QStringLiteral("000002"), QStringLiteral("2025-06-03 10:00:00"), key,
                            QStringLiteral("電話連絡済"));
        library.reservation(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"), key);
        library.reservation(101, 2, QStringLiteral("000003"), QStringLiteral("2025-06-05 10:00:00"), key);
        // Another title, with a time between two of こころ's: it would show up in the middle of the
        // list if the key were ignored.
        library.reservation(103, 1, QStringLiteral("000003"), QStringLiteral("2025-06-02 10:00:00"),
                            QStringLiteral("9784000000000"));
        // 104 and 105 both carry an empty key. Matching by key alone would join these two
        // unrelated books.
        library.reservation(104, 1, QStringLiteral("000002"), QStringLiteral("2025-06-04 10:00:00"), QString());
        library.reservation(105, 1, QStringLiteral("000001"), QStringLiteral("2025-06-02 10:00:00"), QString());
    }

    ScriptedModal& script() { return library.t.script; }
    template <class T>
    T* child(const char* name) { return window.findChild<T*>(QLatin1String(name)); }

    // Shows the window as a caller does and returns the rows it listed.
    QStringList show(qint64 book, const QString& key, bool lend, int* result = nullptr,
                     std::function<void(QDialog*)> act = nullptr) {
        QStringList listed;
        // Runs while the window is open and refers to the locals of this call. Each call therefore
        // sets its own callback before showing the window.
        script().onWindowNamed[QStringLiteral("Fgyoumu1_W2")] = [&](QDialog* w) {
            auto* grid = w->findChild<ui::ResultGrid*>(QStringLiteral("LibxGrid1"));
            // The rows are read here because the grid is emptied when the window closes.
            for (int r = 0; r < grid->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < grid->columnCount(); ++c) cells << grid->displayText(r, c);
                // An empty memo leaves a bar at the end, as in "2025-06-01 10:00:00|10101|青木|".
                listed << cells.join(QLatin1Char('|'));
            }
            // Comes after the reading, since the action may close the window.
            if (act) act(w);
        };
        // The book, its key and the step have to be set before the window is shown.
        window.setup(book, key, lend);
        const int r = window.showModal();
        if (result) *result = r;
        return listed;
    }
};

}  // namespace

class tst_ReservationNotice : public QObject {
    Q_OBJECT
private slots:
    void listsTheTitlesWaitingListOldestFirst_data();
    void listsTheTitlesWaitingListOldestFirst();
    void bookWithoutIsbnListsOnlyItsOwn();
    void resultAndLendButton();
    void showingState();
};

// Same rows and same order under both schemes; only the user number changes, 10101 under scheme 4
// and 000001 under scheme 5.
void tst_ReservationNotice::listsTheTitlesWaitingListOldestFirst_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("scheme 4") << 4
                              << QStringList{QStringLiteral("2025-06-01 10:00:00|10101|青木|"),
                                             QStringLiteral("2025-06-03 10:00:00|10102|井上|電話連絡済"),
                                             QStringLiteral("2025-06-05 10:00:00|10103|上田|")};
    QTest::newRow("scheme 5") << 5
                              << QStringList{QStringLiteral("2025-06-01 10:00:00|000001|青木|"),
                                             QStringLiteral("2025-06-03 10:00:00|000002|井上|電話連絡済"),
                                             QStringLiteral("2025-06-05 10:00:00|000003|上田|")};
}

void tst_ReservationNotice::listsTheTitlesWaitingListOldestFirst() {
    QFETCH(int, scheme);
    QFETCH(QStringList, expected);
    Notice n(scheme);
    QString title;
    // Copy 102 is lent: the reservations made on 101 are found through the key.
    QCOMPARE(n.show(102, QStringLiteral("9784003101018"), true, nullptr,
                    [&](QDialog* w) { title = w->findChild<QLabel*>(QStringLiteral("DBText1"))->text(); }),
             expected);
    // The title is the one stored for 101, the book of the oldest reservation, although 102 with
    // its own title こころ（二冊目） was passed in.
    QCOMPARE(title, QStringLiteral("こころ"));
}

// 105 has no ISBN either and an earlier reservation, so it would head the list if the empty key
// were used for the search.
void tst_ReservationNotice::bookWithoutIsbnListsOnlyItsOwn() {
    Notice n;
    QCOMPARE(n.show(104, QString(), false), QStringList{QStringLiteral("2025-06-04 10:00:00|10102|井上|")});
}

void tst_ReservationNotice::resultAndLendButton() {
    Notice n;
    // -1 is neither Accepted (1) nor Rejected (0), so the first comparison cannot pass on an unset
    // value.
    int result = -1;
    n.show(101, QStringLiteral("9784003101018"), true, &result,
           [](QDialog* w) { w->findChild<QPushButton*>(QStringLiteral("Button1"))->click(); });
    QCOMPARE(result, int(QDialog::Accepted));

    n.show(101, QStringLiteral("9784003101018"), true, &result,
           [](QDialog* w) { w->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click(); });
    QCOMPARE(result, int(QDialog::Rejected));

    // Closing the window by its frame counts as the cancel button does: QDialog turns a close into
    // a rejection.
    n.show(101, QStringLiteral("9784003101018"), true, &result, [](QDialog* w) { w->close(); });
    QCOMPARE(result, int(QDialog::Rejected));
}

// Shows the same window twice, first for lending and then for a return, and compares what is
// visible each time.
void tst_ReservationNotice::showingState() {
    Notice n;
    bool lendShown = false, noteShown = false, groupFocused = false, printsEnabled = false;
    // Visibility and focus mean something only while the window is open, so they are copied into
    // the flags from inside the callback.
    auto look = [&](QDialog* w) {
        lendShown = w->findChild<QPushButton*>(QStringLiteral("Button1"))->isVisible();
        noteShown = w->findChild<QLabel*>(QStringLiteral("Label2"))->isVisible();
        auto* group = w->findChild<QGroupBox*>(QStringLiteral("RadioGroup1"));
        // The focus sits on a button inside the group, not on the group itself, hence the ancestor
        // test. A window without a focus widget gives false.
        groupFocused = w->focusWidget() && group->isAncestorOf(w->focusWidget());
        printsEnabled = w->findChild<QPushButton*>(QStringLiteral("Button2"))->isEnabled() &&
                        w->findChild<QPushButton*>(QStringLiteral("Button3"))->isEnabled();
    };
    // During lending, then after a return: nothing carries over.
    n.show(101, QStringLiteral("9784003101018"), true, nullptr, look);
    QVERIFY(lendShown);
    QVERIFY(noteShown);
    QVERIFY(groupFocused);
    QVERIFY(printsEnabled);
    QVERIFY(n.window.printTitle());
    // The second call overwrites all four flags, so the checks below see the return step only.
    n.show(101, QStringLiteral("9784003101018"), false, nullptr, look);
    QVERIFY(!lendShown);
    QVERIFY(!noteShown);
    QVERIFY(groupFocused);

    // The query is closed with the window.
    QCOMPARE(n.child<ui::ResultGrid>("LibxGrid1")->rowCount(), 0);
    // An empty result would also have no rows; this tells a closed query from an empty one.
    QVERIFY(!n.child<ui::ResultGrid>("LibxGrid1")->isOpen());
    QCOMPARE(n.window.windowTitle(), QStringLiteral("Fgyoumu1_W2"));
    QVERIFY(n.script().messages.isEmpty());
}

QTEST_MAIN(tst_ReservationNotice)
#include "tst_ReservationNotice.moc"
