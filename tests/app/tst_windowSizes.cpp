// Every window of the desk on a 1024×768 screen: opened as the program
// opens it, each button and each grid column lies inside the screen, and
// every column of a grid fits its view (nothing is cut at the right edge).
// The suite runs on the offscreen platform with one screen of exactly that
// size, and first checks that the platform reports it so.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "reports/U_CardPrint.h"

#include "admin/U_Calendar.h"

#include "app/U_Main2.h"
#include "admin/U_Head1.h"
#include "admin/U_SetPathName.h"
#include "app/U_PW.h"
#include "app/U_PassChk.h"
#include "circulation/CirculationFixture.h"
#include "circulation/U_Fgyoumu1.h"
#include "circulation/U_Name_Search.h"
#include "circulation/U_kakunin.h"
#include "printing/Preview.h"
#include "printing/U_SetRenge1.h"
#include "reports/U_Overdue.h"
#include "reports/U_Statistics.h"
#include "reports/U_Import.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "stocktaking/U_Tenken.h"
#include "support/Find.h"

namespace {

// Measures the desk's windows on a screen of one fixed size and reports whatever sticks out. main
// writes a screen description and names it in the environment before QApplication exists, so the
// tests run on that screen. Each window test builds its own Desks, shows one window through
// Desks::show, brings it into the state to be measured and passes it to offScreen. That function
// returns one line of text per offender, so an empty list means the window fits. Only visible
// widgets are measured, so a tab page has to be brought to the front before it can be checked.
const QRect Screen(0, 0, 1024, 768);

// The widget's own area in screen coordinates. For a top-level window this leaves out the title
// bar and frame, because (0, 0) maps to the client area.
QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// What of the window lies off the screen or is cut: buttons outside the
// screen or the window, grid columns past their view's right edge.
QStringList offScreen(QWidget* window) {
    QStringList out;
    const QRect win = globalRect(window);
    if (!Screen.contains(win))
        out << QStringLiteral("%1 at %2,%3 %4x%5").arg(window->objectName()).arg(win.x()).arg(win.y()).arg(win.width()).arg(win.height());
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // A button not laid out yet (no size) takes no room on the screen.
        if (!b->isVisible() || b->objectName().startsWith(QLatin1String("qt_")) || b->size().isEmpty()) continue;
        const QRect r = globalRect(b);
        // Both tests are needed: a button can lie on the screen and still be cut by the edge of a
        // window smaller than its contents.
        if (!Screen.contains(r) || !win.contains(r))
            out << QStringLiteral("button %1 「%2」 at %3,%4 %5x%6")
                       .arg(b->objectName(), b->text())
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
    }
    for (QHeaderView* h : window->findChildren<QHeaderView*>()) {
        if (!h->isVisible() || h->orientation() != Qt::Horizontal) continue;
        const QRect port = globalRect(h->viewport());
        if (!Screen.contains(port)) out << QStringLiteral("grid %1 off the screen").arg(h->parentWidget()->objectName());
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
            // Positions are relative to the viewport and follow its scrolling, so a column
            // scrolled out to the left has a negative start.
            const int left = h->sectionViewportPosition(i);
            const int right = left + h->sectionSize(i);
            // right is the first pixel after the column, so in a view 500 wide an exact fit ends
            // at 500. One pixel more is tolerated: 501 passes, 502 is reported.
            if (left < 0 || right > h->viewport()->width() + 1)
                out << QStringLiteral("column %1 「%2」 of %3 at %4..%5, view %6")
                           .arg(i)
                           .arg(h->model()->headerData(i, Qt::Horizontal).toString(),
                                h->parentWidget()->objectName())
                           .arg(left)
                           .arg(right)
                           .arg(h->viewport()->width());
        }
    }
    return out;
}

// A library with borrowers, loans, an overdue book and a reservation, so
// that every grid has rows and columns.
struct Desks : CirculationFixture {
    // The base constructor has already put in the users, books and loans, so the UPDATE statements
    // here find rows to change. Book 43, on loan to 000123, gets a reservation by 004567, and the
    // loan of book 42 is moved back to a due date in May.
    Desks() {
        t.lib().execute(QStringLiteral(
            "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (1, '1年1組'), (2, '1年2組'), (3, '教職員');"
            "UPDATE Name SET syozoku_ID=1;"
            "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, ISBN_ID, yoyakuDTime) "
            "VALUES (43, 1, '004567', '9784834000825', '2025-06-05 09:00:00');"
            "UPDATE kashibo SET henkyakuyotei='2025-05-01' WHERE BOOK_ID=42"));
        t.hm().execute(QStringLiteral("UPDATE Head SET meisyou='みどり小学校図書館'"));
    }

    // A QVERIFY that fails here leaves only this helper. The failure is recorded, but the calling
    // test goes on. The events are processed afterwards so that pending layout work is done before
    // anything is measured.
    void show(QWidget* w) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
    }
};

}  // namespace

class tst_windowSizes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theScreenIsSmall();
    void everyWindowFits_data();
    void everyWindowFits();
    void circulationTabsFit_data();
    void circulationTabsFit();
    void previewFits();
};

// Runs once before the other tests. Button and column widths depend on the font, so it has to be
// set before the first window is built.
void tst_windowSizes::initTestCase() { Desk::applyFont(); }

void tst_windowSizes::theScreenIsSmall() {
    QScreen* s = QGuiApplication::primaryScreen();
    QVERIFY(s);
    // The geometry must match exactly, since offScreen compares with the constant and not with the
    // real screen. The available area may be smaller, but must not reach outside it.
    QCOMPARE(s->geometry(), Screen);
    QVERIFY(Screen.contains(s->availableGeometry()));
}

void tst_windowSizes::everyWindowFits_data() {
    QTest::addColumn<QString>("window");
    // Each name must also be a key of the hash in everyWindowFits. A name missing there yields a
    // null pointer and fails the row, while a key missing here is simply not tested.
    for (const char* w : {"main", "overdue", "statistics", "head1", "setPathName", "nameSearch", "setRenge1", "kakunin",
                          "notice", "pw", "import", "tenken", "cardPrint", "calendar"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

void tst_windowSizes::everyWindowFits() {
    QFETCH(QString, window);
    Desks f;
    Desk& d = *f.t.desk;
    const QHash<QString, QWidget*> windows{{"main", static_cast<QWidget*>(d.main.get())},
                                           {"overdue", static_cast<QWidget*>(d.overdue.get())},
                                           {"statistics", static_cast<QWidget*>(d.statistics.get())},
                                           {"head1", static_cast<QWidget*>(d.head1.get())},
                                           {"setPathName", static_cast<QWidget*>(d.setPathName.get())},
                                           {"nameSearch", static_cast<QWidget*>(d.nameSearch.get())},
                                           {"setRenge1", static_cast<QWidget*>(d.setRenge1.get())},
                                           {"kakunin", static_cast<QWidget*>(d.kakunin.get())},
                                           {"notice", static_cast<QWidget*>(d.fgyoumu1W2.get())},
                                           {"pw", static_cast<QWidget*>(d.pw.get())},
                                           {"import", static_cast<QWidget*>(d.importWindow.get())},
                                           {"tenken", static_cast<QWidget*>(d.tenken.get())},
                                           {"cardPrint", static_cast<QWidget*>(d.importWindow->cardPrint())},
                                           {"calendar", static_cast<QWidget*>(d.head1->Calendar)}
                                          };
    // value() returns a null pointer for an unknown key, which the next line turns into a failure.
    QWidget* w = windows.value(window);
    QVERIFY(w);
    f.show(w);
    if (window == QLatin1String("statistics")) {
        // The figures of the year, with the chart beside or below them.
        d.statistics->Nendo->setValue(2025);
        // The fixture's loans are dated May and June 2025, so the year is set first and the button
        // then counts a year that has loans in it.
        d.statistics->BtnSum->click();
        QApplication::processEvents();
        // Only the page in front counts as visible to offScreen, so the tabs are brought forward
        // one by one, with the events processed to let each page take its layout.
        for (int i = 0; i < d.statistics->Tables->count(); ++i) {
            d.statistics->Tables->setCurrentIndex(i);
            QApplication::processEvents();
            QCOMPARE(offScreen(w).join(QLatin1Char('\n')), QString());
        }
    }
    // Comparing the joined text with an empty string, rather than checking a flag, makes a failure
    // print the offending buttons and columns.
    QCOMPARE(offScreen(w).join(QLatin1Char('\n')), QString());
    const QString keep = qEnvironmentVariable("KIVO_KEEP_PDF");
    // Reached only when the comparison above passed, since a failing QCOMPARE returns from the
    // test. A window that does not fit therefore leaves no picture.
    if (!keep.isEmpty()) w->grab().save(QDir(keep).filePath(window + QStringLiteral("-1024.png")));
    w->hide();
}

void tst_windowSizes::circulationTabsFit_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("貸出") << int(TFgyoumu1::TabLending);
    QTest::newRow("返却") << int(TFgyoumu1::TabReturns);
    QTest::newRow("予約") << int(TFgyoumu1::TabReservation);
    QTest::newRow("予約状況") << int(TFgyoumu1::TabReservationStatus);
    QTest::newRow("取り置き") << int(TFgyoumu1::TabHoldShelf);
}

void tst_windowSizes::circulationTabsFit() {
    QFETCH(int, tab);
    Desks f;
    f.show(&f.w());
    f.w().selectTab(tab);
    QApplication::processEvents();
    if (tab == TFgyoumu1::TabLending) {
        // With the dates set by hand, their red line shows too.
        f.w().DateEdit1->setDate(QDate(2025, 6, 1));
        // The card of 000123 fills the tab with a user who has three open loans, so the grid is
        // measured with rows in it.
        CirculationFixture::scan(child(f.lending(), "Edit3"), QStringLiteral("000123"));
        // Makes sure the red line really is part of the layout. Without this check the test could
        // pass on a tab that never showed it.
        QVERIFY(child<QLabel>(f.lending(), "LabelDates")->isVisible());
    }
    QApplication::processEvents();
    QCOMPARE(offScreen(&f.w()).join(QLatin1Char('\n')), QString());
    const QString keep = qEnvironmentVariable("KIVO_KEEP_PDF");
    if (!keep.isEmpty()) f.w().grab().save(QDir(keep).filePath(QStringLiteral("circulation-%1-1024.png").arg(tab)));
}

void tst_windowSizes::previewFits() {
    Desks f;
    report::Report r;
    r.title = QStringLiteral("延滞図書一覧");
    // Declared after the fixture, so the preview is destroyed first, while the desk whose modal it
    // was given still exists.
    TPreview p(f.t.desk->modal, r, QString());
    f.show(&p);
    QCOMPARE(offScreen(&p).join(QLatin1Char('\n')), QString());
}

// Written out instead of using QTEST_MAIN because the platform is chosen when QApplication is
// constructed, and the variable must be set by then. The temporary directory is declared first, so
// it outlives the application.
int main(int argc, char** argv) {
    // One screen of 1024×768 on the offscreen platform.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return 2;
    // With logical and base DPI both 96 and a dpr of 1, one widget pixel is one screen pixel, so
    // sizes can be compared directly with 1024×768.
    f.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": true,
               "screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing writes out the buffered text, which the platform plugin reads when QApplication
    // starts.
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    tst_windowSizes t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_windowSizes.moc"
