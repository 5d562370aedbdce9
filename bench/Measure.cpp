#include "Measure.h"

#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QDialog>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "SyncCount.h"
#include "Trace.h"
#include "app/Desk.h"
#include "app/U_Main2.h"
#include "printing/Preview.h"
#include "printing/U_SetRenge1.h"
#include "reports/U_Statistics.h"
#include "stocktaking/U_Tenken.h"
#include <QLabel>
#include <QListWidget>
#include "engines/postgres/PgConnection.h"
#include "support/TestDesk.h"

namespace bench {

namespace {

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }
void expect(bool ok, const QString& what) {
    if (!ok) fail(what);
}

template <class T>
T* child(QWidget* parent, const char* name) {
    T* w = parent ? parent->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!w) fail(QStringLiteral("control %1 not found").arg(QLatin1String(name)));
    return w;
}

QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name)) return w;
    fail(QStringLiteral("window %1 not found").arg(QLatin1String(name)));
}

QAbstractButton* radio(QWidget* group, const QString& text) {
    for (QRadioButton* b : group->findChildren<QRadioButton*>())
        if (b->text() == text) return b;
    fail(QStringLiteral("radio button %1 not found").arg(text));
}

// The table view inside a result grid.
QTableView* tableOf(QWidget* grid) {
    auto* v = grid->findChild<QTableView*>();
    if (!v) fail(QStringLiteral("%1 has no table").arg(grid->objectName()));
    return v;
}

int gridRows(QWidget* grid) { return tableOf(grid)->model()->rowCount(); }

double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Times {
    double desk, floor, deskCpu, floorCpu;
    double painted;  // negative: not a counter action
    double syncs;
    double roundTrips;
};

// Counts the paint events of one window's widgets, so that the benchmark
// knows the window has been painted again after a handler.
struct PaintWatch : QObject {
    QWidget* window = nullptr;
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && window && o->isWidgetType() &&
            (o == window || window->isAncestorOf(static_cast<QWidget*>(o))))
            ++paints;
        return false;
    }
};

// Runs f with the desk's statements recorded; returns the desk's time and
// replays the statements on the twin, which gives the floor's time.
struct Timer {
    explicit Timer(Twin* t) : twin(t) {}
    Twin* twin;
    QElapsedTimer clock;
    double cpu0 = 0, cutDesk = -1, cutCpu = -1;
    // Ends the timed part inside f (e.g. when a window the handler opens
    // appears); what f does after it is not timed, its statements are
    // still replayed.
    void cut() {
        if (cutDesk >= 0) return;
        cutDesk = double(clock.nsecsElapsed()) / 1e6;
        cutCpu = cpuMs() - cpu0;
    }
    // The window whose repaint ends a counter action (none: not timed).
    PaintWatch* paint = nullptr;
    Times operator()(const std::function<void()>& f) {
        startRecording();
        cutDesk = cutCpu = -1;
        const std::uint64_t syncs0 = diskSyncs();
        const quint64 trips0 = engines::postgres::Connection::roundTrips();
        cpu0 = cpuMs();
        clock.start();
        f();
        const double desk = cutDesk >= 0 ? cutDesk : double(clock.nsecsElapsed()) / 1e6;
        const double deskCpu = cutCpu >= 0 ? cutCpu : cpuMs() - cpu0;
        const double syncs = double(diskSyncs() - syncs0);
        const double trips = double(engines::postgres::Connection::roundTrips() - trips0);
        // The window painted again: the posted update requests handled, as
        // the event loop does right after the handler returns.
        double painted = -1;
        if (paint) {
            paint->paints = 0;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            painted = paint->paints > 0 ? double(clock.nsecsElapsed()) / 1e6 : desk;
        }
        const QVector<Statement> statements = stopRecording();
        if (qEnvironmentVariableIsSet("KIVO_BENCH_SHOW_SQL"))
            for (const Statement& s : statements)
                std::fprintf(stderr, "  %s: %s\n", qPrintable(s.file), s.sql.isEmpty() ? "(opened)" : s.sql.constData());
        const double cpu1 = cpuMs();
        const double floor = twin->replay(statements);
        return {desk, floor, deskCpu, cpuMs() - cpu1, painted, syncs, trips};
    }
    // Steps that only prepare a measurement: recorded and replayed so that
    // the twin stays in step with the desk's files, not timed.
    void untimed(const std::function<void()>& f) { (*this)(f); }
};

QString bookNumber(qint64 id) { return QStringLiteral("%1").arg(id, 7, 10, QLatin1Char('0')); }

}  // namespace

// The library's rows for the benchmark's own checks: the file, or the
// server the desk works on.
struct LibraryReads {
    store::Connection* file = nullptr;
    std::unique_ptr<engines::postgres::Connection> server;
    store::Rows query(const QString& sql, const store::Params& p = {}) {
        return server ? server->query(sql, p) : file->query(sql, p);
    }
    QVariant scalar(const QString& sql, const store::Params& p = {}) {
        return server ? server->scalar(sql, p) : file->scalar(sql, p);
    }
};

RunResult measure(const QString& library, qint64 ledgerRows, int runs, const ServerPlace& server) {
    RunResult result;
    result.ledgerRows = ledgerRows;
    auto series = [&](const QString& name) -> Series& {
        for (Series& s : result.series)
            if (s.name == name) return s;
        result.series.push_back({name, {}, {}, {}, {}, {}, {}, {}});
        return result.series.last();
    };
    auto add = [&](const QString& name, const Times& t) {
        // With the server's trace on, each action's round trips are named
        // after them.
        if (qEnvironmentVariableIsSet("KIVO_PG_TRACE")) std::fprintf(stderr, "== %s\n", qPrintable(name));
        Series& s = series(name);
        s.desk << t.desk;
        s.floor << t.floor;
        s.deskCpu << t.deskCpu;
        s.floorCpu << t.floorCpu;
        if (t.painted >= 0) s.painted << t.painted;
        s.syncs << t.syncs;
        s.roundTrips << t.roundTrips;
    };

    installRecorder();

    // The desk over scratch folders, the library copied in; loan limit 10,
    // loan period 14 days, the clock at 2025-06-10 12:00.
    TestDesk t(true);
    const QString dataFile = t.dataFolder() + QStringLiteral("KivoData.db3");
    expect(QFile::copy(library, dataFile), QStringLiteral("cannot copy %1").arg(library));
    t.openLibrary(4);
    t.hm().execute(QStringLiteral("UPDATE Head SET kashisuu=10, PM1=14"));
    LibraryReads lib;
    lib.file = &t.lib();
    const store::Params serverFields{{QStringLiteral("h"), server.host},
                                     {QStringLiteral("p"), server.port},
                                     {QStringLiteral("d"), server.database},
                                     {QStringLiteral("u"), server.user}};
    const QString onServerSql =
        QStringLiteral("UPDATE Head SET PM2=3, HostName=:h, portNo=:p, DataBaseName=:d, UserName=:u, PM8=1");
    if (server.isSet()) {
        // As 初期設定 leaves a desk on a server; the start-up applies it. The
    // relay at a distance is on this machine and carries no TLS (PM8=1: the
    // server's certificate not verified, TLS only where offered).
        t.hm().execute(onServerSql, serverFields);
        t.desk->chooseLibrary();
        engines::postgres::ServerAddress a;
        a.host = server.host;
        a.port = server.port;
        a.database = server.database;
        a.user = server.user;
        a.verifyServer = false;
        lib.server = std::make_unique<engines::postgres::Connection>(a);
    }
    ScriptedModal& script = t.script;

    // Users and books for the operations, read before anything changes.
    auto ids = [&](const QString& sql, int column = 0) {
        QStringList out;
        for (const store::Row& r : lib.query(sql)) out << r.text(column);
        return out;
    };
    const QStringList holders = ids(QStringLiteral("SELECT NAME_ID FROM Name WHERE mihenkyakuSU>0 ORDER BY NAME_ID"));
    const QStringList free = ids(QStringLiteral("SELECT NAME_ID FROM Name WHERE mihenkyakuSU=0 ORDER BY NAME_ID"));
    const QStringList holderSeito = ids(QStringLiteral("SELECT seito_No FROM Name WHERE mihenkyakuSU>0 ORDER BY NAME_ID"));
    const QStringList books = ids(QStringLiteral(
        "SELECT BOOK_ID FROM Book WHERE kashidashiF=0 AND yoyakuF=0 AND kintaiF=0 AND haikiF=0 ORDER BY BOOK_ID DESC"));
    const QStringList lent = ids(QStringLiteral("SELECT BOOK_ID FROM Book WHERE kashidashiF=1 ORDER BY BOOK_ID"));
    expect(holders.size() >= 10 && free.size() >= runs && books.size() >= 8 * runs + 10 && !lent.isEmpty(),
           QStringLiteral("the library is too small for %1 runs").arg(runs));

    // The twin of the desk's two files, copied while no transaction is open.
    QTemporaryDir twinDir;
    const QString twinHm = twinDir.path() + QStringLiteral("/HM.db3");
    const QString twinLib = twinDir.path() + QStringLiteral("/KivoData.db3");
    expect(QFile::copy(t.workFolder() + QStringLiteral("HM.db3"), twinHm) && QFile::copy(dataFile, twinLib),
           QStringLiteral("cannot make the twin"));
    Twin twin(twinHm, twinLib);
    Timer time{&twin};

    // The circulation window, opened as the main window opens it.
    auto* window = qobject_cast<QDialog*>(topLevel("Fgyoumu1"));
    expect(window != nullptr, QStringLiteral("Fgyoumu1 is no dialog"));
    time.untimed([&] {
        window->show();
        QApplication::setActiveWindow(window);
        window->activateWindow();
    });
    expect(QTest::qWaitForWindowActive(window), QStringLiteral("the circulation window did not become active"));
    // Counter actions are also timed up to the window painted again.
    PaintWatch paintWatch;
    paintWatch.window = window;
    qApp->installEventFilter(&paintWatch);
    auto* tabs = child<QTabWidget>(window, "PageControl1");
    QWidget* lending = child<QWidget>(window, "TabSheet1");
    QWidget* returns = child<QWidget>(window, "TabSheet2");
    QWidget* reservation = child<QWidget>(window, "TabSheet3");
    QWidget* status = child<QWidget>(window, "TabSheet4");
    auto* userBox = child<QLineEdit>(lending, "Edit3");
    auto* bookBox = child<QLineEdit>(lending, "Edit4");
    auto* nameBox = child<QLineEdit>(lending, "Edit6");
    QWidget* loansGrid = child<QWidget>(lending, "DBGrid3");

    // What a barcode reader does: the text, then Enter. Only Enter, which
    // runs the handler, is timed.
    auto type = [](QLineEdit* box, const QString& text) {
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, text);
    };
    auto enter = [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_Return); };
    auto scanUser = [&](const QString& card) {
        time.untimed([&] {
            type(userBox, card);
            enter(userBox);
        });
    };
    auto openLoans = [&](const QString& nameId) {
        return lib
            .scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND NAME_ID=:n"), {{QStringLiteral("n"), nameId}})
            .toInt();
    };

    time.paint = &paintWatch;

    // ---- User scan: 6-digit, 5-digit and 13-digit card, up to the list.
    for (int k = 0; k < runs; ++k) {
        const int u = (k * 7) % holders.size();
        const QString cards[3][2] = {{QStringLiteral("user scan, 6-digit fixed number"), holders.at(u)},
                                     {QStringLiteral("user scan, 5-digit number"), holderSeito.at(u)},
                                     {QStringLiteral("user scan, 13-digit card"), QStringLiteral("2900000") + holders.at(u)}};
        for (const auto& c : cards) {
            time.untimed([&] { type(userBox, c[1]); });
            if (qEnvironmentVariableIsSet("KIVO_BENCH_SHOW_SQL")) std::fprintf(stderr, "%s\n", qPrintable(c[0]));
        add(c[0], time([&] { enter(userBox); }));
            expect(userBox->text() == holders.at(u) && !nameBox->text().isEmpty() && gridRows(loansGrid) > 0,
                   QStringLiteral("%1: user %2 not shown with the loans").arg(c[0], c[1]));
        }
    }

    // ---- Book scan on the lending tab: picked, and one refused.
    for (int k = 0; k < runs; ++k) {
        scanUser(free.at(k));
        const QString book = books.at(k);
        time.untimed([&] { type(bookBox, bookNumber(book.toLongLong())); });
        add(QStringLiteral("book scan, picked"), time([&] { enter(bookBox); }));
        expect(t.hm().scalar(QStringLiteral("SELECT COUNT(*) FROM WK01")).toInt() == 1,
               QStringLiteral("book %1 not picked").arg(book));
        script.clear();
        time.untimed([&] { type(bookBox, bookNumber(lent.at(k % lent.size()).toLongLong())); });
        add(QStringLiteral("book scan, refused (on loan)"), time([&] { enter(bookBox); }));
        expect(script.lastText() == QStringLiteral("この本は現在、貸出中です。"), QStringLiteral("lent book not refused"));
    }

    // ---- Lending commit of 5 books (F1 in the book box).
    QStringList committed;
    for (int k = 0; k < runs; ++k) {
        const QString user = free.at(k);
        scanUser(user);
        for (int b = 0; b < 5; ++b) {
            const QString book = books.at(runs + 5 * k + b);
            committed << book;
            time.untimed([&] {
                type(bookBox, bookNumber(book.toLongLong()));
                enter(bookBox);
            });
        }
        add(QStringLiteral("lending commit, 5 books"), time([&] { QTest::keyClick(bookBox, Qt::Key_F1); }));
        expect(openLoans(user) == 5, QStringLiteral("lending to %1 not on the ledger").arg(user));
    }

    // ---- Returns tab: a return, a cancellation, the loan check.
    time.untimed([&] { tabs->setCurrentWidget(returns); });
    auto* returnBox = child<QLineEdit>(returns, "Edit5");
    auto* checkBox = child<QLineEdit>(returns, "Edit20");
    QWidget* mode = child<QWidget>(returns, "RadioGroup2");
    // Today's ledger rows of the book: "returned" when its one row is closed.
    auto ledgerState = [&](const QString& book) {
        const store::Rows rows =
            lib.query(QStringLiteral("SELECT COALESCE(kashiFlg,'') FROM kashibo WHERE BOOK_ID=:b AND kashidashibi='2025-06-10'"),
                      {{QStringLiteral("b"), book.toLongLong()}});
        return rows.size() == 1 && rows.first().text(0).isEmpty() ? QStringLiteral("returned") : QStringLiteral("not returned");
    };
    for (int k = 0; k < runs; ++k) {
        const QString back = committed.at(5 * k);
        time.untimed([&] { type(returnBox, bookNumber(back.toLongLong())); });
        add(QStringLiteral("return"), time([&] { enter(returnBox); }));
        expect(ledgerState(back) == QStringLiteral("returned"), QStringLiteral("book %1 not returned").arg(back));

        const QString cancelled = committed.at(5 * k + 1);
        time.untimed([&] {
            radio(mode, QStringLiteral("貸出取消"))->click();
            type(returnBox, bookNumber(cancelled.toLongLong()));
        });
        add(QStringLiteral("lending cancellation"), time([&] { enter(returnBox); }));
        expect(lib.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=:b AND kashiFlg='1'"),
                              {{QStringLiteral("b"), cancelled.toLongLong()}})
                       .toInt() == 0,
               QStringLiteral("lending of %1 not cancelled").arg(cancelled));

        script.clear();
        time.untimed([&] { type(checkBox, committed.at(5 * k + 2)); });
        add(QStringLiteral("loan check"), time([&] { enter(checkBox); }));
        expect(script.lastText().endsWith(QStringLiteral("さんに貸出中です。")), QStringLiteral("loan check: ") + script.lastText());

        // 延長: RENEW, then the book; only the book's Enter is timed.
        const QString renewed = committed.at(5 * k + 3);
        script.clear();
        time.untimed([&] {
            type(returnBox, QStringLiteral("RENEW"));
            enter(returnBox);
            type(returnBox, bookNumber(renewed.toLongLong()));
        });
        add(QStringLiteral("renewal"), time([&] { enter(returnBox); }));
        expect(lib.scalar(QStringLiteral("SELECT COUNT(*) FROM enchou WHERE AutoID IN "
                                             "(SELECT AutoID FROM kashibo WHERE BOOK_ID=:b AND kashiFlg='1')"),
                              {{QStringLiteral("b"), renewed.toLongLong()}})
                       .toInt() == 1,
               QStringLiteral("book %1 not renewed: %2").arg(renewed, script.lastText()));
    }

    // ---- Reservation entry: the book, then the user (written).
    time.untimed([&] { tabs->setCurrentWidget(reservation); });
    auto* reserveBook = child<QLineEdit>(reservation, "Edit11");
    auto* reserveUser = child<QLineEdit>(reservation, "Edit8");
    for (int k = 0; k < runs; ++k) {
        const QString book = books.at(6 * runs + k);
        time.untimed([&] { type(reserveBook, bookNumber(book.toLongLong())); });
        add(QStringLiteral("reservation entry, book"), time([&] { enter(reserveBook); }));
        script.clear();
        time.untimed([&] { type(reserveUser, holders.at(k % holders.size())); });
        add(QStringLiteral("reservation entry, user (written)"), time([&] { enter(reserveUser); }));
        expect(script.lastText() == QStringLiteral("予約が完了しました。"), QStringLiteral("reservation: ") + script.lastText());
    }

    time.paint = nullptr;

    // ---- Reservation list: すべて表示する, and a title click.
    time.untimed([&] { tabs->setCurrentWidget(status); });
    QWidget* list = child<QWidget>(status, "XDBGrid1");
    QAbstractButton* all = radio(child<QWidget>(status, "RadioGroup3"), QStringLiteral("すべて表示する"));
    QHeaderView* header = tableOf(list)->horizontalHeader();
    const int reservations = lib.scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku")).toInt();
    for (int k = 0; k < runs; ++k) {
        add(QStringLiteral("reservation list, すべて表示する"), time([&] { all->click(); }));
        expect(gridRows(list) == reservations, QStringLiteral("reservation list shows %1 of %2").arg(gridRows(list)).arg(reservations));
        // The title 書名 (column 1): ascending, descending, back to the
        // reservation time, one step per click.
        add(QStringLiteral("reservation list, title click"), time([&] {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(1) + 5, 5));
            }));
        expect(gridRows(list) == reservations, QStringLiteral("sorted list lost rows"));
    }

    // ---- 予約削除: the book searched (図書で検索), the first reservation
    // of its list chosen, the button pressed and the question answered yes;
    // the click is timed, with the list shown again after it.
    auto* searchBook = child<QLineEdit>(status, "Edit14");
    auto* deleteButton = child<QPushButton>(status, "Button5");
    for (int k = 0; k < runs; ++k) {
        const QString book = books.at(6 * runs + k);
        auto reservationsOf = [&] {
            return lib
                .scalar(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Book_ID=:b"), {{QStringLiteral("b"), book.toLongLong()}})
                .toInt();
        };
        const int before = reservationsOf();
        time.untimed([&] {
            radio(child<QWidget>(status, "RadioGroup3"), QStringLiteral("図書で検索"))->click();
            type(searchBook, bookNumber(book.toLongLong()));
            enter(searchBook);
            tableOf(list)->selectRow(0);
        });
        script.clear();
        add(QStringLiteral("reservation deletion (予約削除)"), time([&] { deleteButton->click(); }));
        expect(before > 0 && reservationsOf() == before - 1,
               QStringLiteral("reservation of %1 not deleted (%2 before): %3").arg(book).arg(before).arg(script.lastText()));
    }
    time.untimed([&] { tabs->setCurrentWidget(lending); });

    // ---- The month's daily lending list: 貸出日報印刷 (Button3) pressed,
    // the range dialog answered with May 2025, timed up to the report
    // prepared (the preview window appearing, its list read and laid out
    // as a report); the preview is then closed untimed. The floor runs the
    // same statements: the people count, the list and the library's name.
    auto* printButton = child<QPushButton>(window, "Button3");
    script.onWindowNamed[QStringLiteral("SetRenge1")] = [](QDialog* d) {
        auto* range = qobject_cast<TSetRenge1*>(d);
        if (!range) return;
        range->DateEdit1->setDate(QDate(2025, 5, 1));
        range->DateEdit2->setDate(QDate(2025, 5, 31));
        range->Button1->click();
    };
    QString previewTitle;
    script.onWindowNamed[QStringLiteral("Preview")] = [&](QDialog* d) {
        time.cut();
        previewTitle = d->windowTitle();
        if (auto* preview = qobject_cast<TPreview*>(d)) preview->Close->click();
    };
    const int heavy = ledgerRows >= 1000000 ? qMin(runs, 5) : runs;
    expect(lib.scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE DATE(kashidashibi) BETWEEN '2025-05-01' AND "
                                         "'2025-05-31'")).toInt() > 0,
           QStringLiteral("no lending in May 2025"));
    for (int k = 0; k < heavy; ++k) {
        script.clear();
        previewTitle.clear();
        add(QStringLiteral("daily lending list, one month"), time([&] { printButton->click(); }));
        expect(script.windows == QStringList({QStringLiteral("SetRenge1"), QStringLiteral("Preview")}) &&
                   script.messages.isEmpty() && previewTitle.contains(QStringLiteral("貸出図書一覧表")),
               QStringLiteral("daily list: windows %1, messages %2")
                   .arg(script.windows.join(QLatin1Char(',')), script.texts().join(QLatin1Char(','))));
    }
    script.onWindowNamed.remove(QStringLiteral("SetRenge1"));
    script.onWindowNamed.remove(QStringLiteral("Preview"));

    // ---- The overdue list (延滞・督促): 表示 pressed, every class, one day
    // overdue or more, timed up to the grid filled.
    auto* overdue = qobject_cast<QDialog*>(topLevel("Overdue"));
    expect(overdue != nullptr, QStringLiteral("Overdue is no dialog"));
    time.untimed([&] { overdue->show(); });
    auto* showOverdue = child<QPushButton>(overdue, "Button1");
    QWidget* overdueGrid = child<QWidget>(overdue, "DBGrid1");
    const int overdueLoans =
        lib
            .scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND henkyakuyotei < '2025-06-10'"))
            .toInt();
    expect(overdueLoans > 0, QStringLiteral("no overdue loan in the library"));
    for (int k = 0; k < runs; ++k) {
        add(QStringLiteral("overdue list, every class"), time([&] { showOverdue->click(); }));
        expect(gridRows(overdueGrid) == overdueLoans,
               QStringLiteral("overdue list shows %1 of %2").arg(gridRows(overdueGrid)).arg(overdueLoans));
    }
    time.untimed([&] { overdue->hide(); });
    // ---- 貸出統計: the school year 2024 (April 2024 to March 2025), 集計
    // pressed in the window, timed up to the four tables and the chart
    // filled and the window painted. The floor runs the same statements.
    {
        TStatistics& stats = *t.desk->statistics;
        time.untimed([&] {
            stats.show();
            stats.Nendo->setValue(2024);
            QCoreApplication::processEvents();
        });
        const qint64 yearLoans =
            lib
                .scalar(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE DATE(kashidashibi) BETWEEN '2024-04-01' AND "
                                       "'2025-03-31'"))
                .toLongLong();
        expect(yearLoans > 0, QStringLiteral("no lending in the school year 2024"));
        for (int k = 0; k < heavy; ++k) {
            script.clear();
            add(QStringLiteral("school year statistics (集計)"), time([&] {
                    stats.BtnSum->click();
                    QCoreApplication::processEvents();
                }));
            expect(stats.figures() && stats.figures()->total() == yearLoans && script.messages.isEmpty() &&
                       stats.GridClass->rowCount() > 1 && stats.GridNdc->rowCount() == 12,
                   QStringLiteral("statistics: %1 of %2 loans, messages %3")
                       .arg(stats.figures() ? stats.figures()->total() : -1)
                       .arg(yearLoans)
                       .arg(script.texts().join(QLatin1Char(','))));
        }
        time.untimed([&] { stats.hide(); });
    }

    // ---- 蔵書点検 over the whole catalogue (50 000 copies): a stocktaking
    // started in its window; the scan of a book label, a label seen
    // already, the missing list (表示, nearly every book still missing),
    // and a handheld scanner's file of 50 000 lines loaded.
    {
        TTenken& tenken = *t.desk->tenken;
        time.untimed([&] {
            tenken.show();
            script.clear();
            tenken.BtnStart->click();
        });
        expect(tenken.current().has_value(), QStringLiteral("stocktaking not started: ") + script.texts().join(QLatin1Char(',')));
        const int copies = lib.scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toInt();
        for (int k = 0; k < runs; ++k) {
            const QString book = books.at(books.size() - 1 - k);
            time.untimed([&] { type(tenken.Edit1, bookNumber(book.toLongLong())); });
            add(QStringLiteral("stocktaking scan, new"), time([&] { enter(tenken.Edit1); }));
            expect(tenken.LabelMessage->text() == QStringLiteral("点検しました。"),
                   QStringLiteral("stocktaking scan of %1: %2").arg(book, tenken.LabelMessage->text()));
            time.untimed([&] { type(tenken.Edit1, bookNumber(book.toLongLong())); });
            add(QStringLiteral("stocktaking scan, seen already"), time([&] { enter(tenken.Edit1); }));
            expect(tenken.LabelMessage->text() == QStringLiteral("この本は点検済みです。"),
                   QStringLiteral("stocktaking repeat of %1: %2").arg(book, tenken.LabelMessage->text()));
        }
        // The figures read again, as the window does every few seconds for
        // the other desks' scans.
        for (int k = 0; k < runs; ++k) {
            add(QStringLiteral("stocktaking figures read again"), time([&] { tenken.refreshCounts(); }));
            expect(tenken.counts().target > copies / 2 && tenken.counts().checked == runs,
                   QStringLiteral("stocktaking figures: %1 of %2 checked").arg(tenken.counts().checked).arg(tenken.counts().target));
        }
        QWidget* missingGrid = child<QWidget>(&tenken, "DBGrid1");
        for (int k = 0; k < heavy; ++k) {
            add(QStringLiteral("stocktaking missing list"), time([&] { tenken.BtnList->click(); }));
            expect(gridRows(missingGrid) == tenken.counts().missing && gridRows(missingGrid) > copies / 2,
                   QStringLiteral("missing list shows %1 of %2").arg(gridRows(missingGrid)).arg(tenken.counts().missing));
        }
        // The scanner's file: every copy once in a shuffled order, with a
        // blank line and an unknown label now and then; loaded again, every
        // line is a repeat.
        QTemporaryDir fileDir;
        const QString scanner = fileDir.filePath(QStringLiteral("handy.txt"));
        {
            QFile f(scanner);
            expect(f.open(QIODevice::WriteOnly), QStringLiteral("cannot write the scanner's file"));
            QByteArray content;
            for (int i = 0; i < 50000; ++i) {
                const qint64 id = 1 + (qint64(i) * 7919) % copies;
                content += bookNumber(id).toLatin1() + ",2025/06/10 10:00:00\r\n";
                if (i % 5000 == 0) content += "\r\n9999999\r\n";
            }
            f.write(content);
        }
        tenken.chooseFile = [scanner](QWidget*) { return scanner; };
        for (int k = 0; k < heavy; ++k) {
            script.clear();
            add(QStringLiteral("stocktaking scanner file, 50 000 lines"), time([&] { tenken.BtnFile->click(); }));
            expect(script.lastText().contains(QStringLiteral("ファイルを読み込みました（50010件）")),
                   QStringLiteral("scanner file: ") + script.lastText());
        }
        expect(copies != 50000 || tenken.counts().missing == 0,
               QStringLiteral("after the scanner's file %1 books are still missing").arg(tenken.counts().missing));
        time.untimed([&] { tenken.hide(); });
    }

    // ---- Start-up: data module, connections, both schema passes, up to
    // the idle main window, on a workstation folder of its own that points
    // at the same library.
    QTemporaryDir startDir;
    const QString startWork = QDir::toNativeSeparators(startDir.path() + QStringLiteral("/"));
    {
        Desk d(startWork);
        d.dm.DataModuleCreate();
        d.dm.FDConnectionHM.execute(QStringLiteral("INSERT INTO Head (ID, meisyou, PathName1) VALUES (1, 'ベンチマーク', :p)"),
                                    {{QStringLiteral("p"), t.dataFolder()}});
        if (server.isSet()) d.dm.FDConnectionHM.execute(onServerSql, serverFields);
    }
    QFile::remove(twinDir.path() + QStringLiteral("/start-HM.db3"));
    expect(QFile::copy(startWork + QStringLiteral("HM.db3"), twinDir.path() + QStringLiteral("/start-HM.db3")),
           QStringLiteral("cannot copy the start-up settings"));
    Twin startTwin(twinDir.path() + QStringLiteral("/start-HM.db3"), twinLib);
    Timer startTime{&startTwin};
    for (int k = 0; k < heavy; ++k) {
        ScriptedModal startScript;
        startScript.onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) {
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
        std::unique_ptr<Desk> d;
        add(QStringLiteral("start-up to the idle main window"), startTime([&] {
                d = std::make_unique<Desk>(startWork);
                d->modal.setScript(&startScript);
                d->clock.set(QDateTime(QDate(2025, 6, 10), QTime(12, 0)));
                d->create();
                d->main->show();
                d->main->FormActivate();
                QCoreApplication::processEvents();
            }));
        expect(!d->main->programEnded() && d->settings.userScheme == 4 && startScript.messages.isEmpty(),
               QStringLiteral("start-up did not reach the idle main window"));
        d.reset();
    }

    result.peakRssMb = peakRssMb();
    return result;
}

}  // namespace bench
