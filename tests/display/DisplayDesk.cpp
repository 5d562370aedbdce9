/*
 * Runs the desk program on a private X display, sends it keys and clicks through XTEST, and reads
 * the outcome from the SQLite library and the program's probe socket. The DisplayDesk constructor
 * needs the display first, then builds the demo library, writes the options into it and only then
 * starts the program. After that, input goes through Reader to the X server, while state(),
 * where() and the waiting methods poll the probe. Sending a key or click does not tell whether the
 * desk has acted on it, so a wait belongs between input and any check. The database methods open a
 * connection per call and keep no lock in between.
 */
#include "DisplayDesk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPoint>
#include <QThread>
#include <chrono>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#ifndef KIVO_DESK_PROGRAM
#define KIVO_DESK_PROGRAM "kivodesk"
#endif
#ifndef KIVO_DEMO_PROGRAM
#define KIVO_DEMO_PROGRAM "make_demo"
#endif

// ---- the display server -------------------------------------------------

XServer& XServer::instance() {
    // Built on the first call, so a process started with --hold, which returns from main before
    // asking for it, starts no server of its own.
    static XServer server;
    return server;
}

// Each early return leaves display_ null, and that is what ok() reports. The steps depend on each
// other: the server must run before a connection can open, and XTEST must answer before the window
// manager is worth starting.
XServer::XServer() {
    QString number = qEnvironmentVariable("KIVO_TEST_DISPLAY");
    QStringList args{QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")};
    // The variable may be given with or without the colon: ":7" becomes "7" here and ":7" again in
    // the arguments and in name_.
    if (number.startsWith(QLatin1Char(':'))) number.remove(0, 1);
    // Without one given, the first display from :200 on that nobody uses,
    // well away from the desktops' and the usual test displays.
    for (int n = 200; number.isEmpty() && n < 300; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            number = QString::number(n);
    args.prepend(QLatin1Char(':') + number);
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments(args);
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    if (!server_.waitForStarted(5000)) return;
    name_ = QLatin1Char(':') + number;
    // A started process does not yet accept connections, so opening is retried up to 100 times, 50
    // ms apart, about five seconds in all.
    for (int i = 0; i < 100 && !display_ && server_.state() == QProcess::Running; ++i) {
        display_ = XOpenDisplay(name_.toLatin1().constData());
        if (!display_) QThread::msleep(50);
    }
    if (!display_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTEST no key or click can be sent. The connection is closed and set to null, so ok()
    // is false and the destructor does not close it a second time.
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child process alone; the window manager then manages this display and not the
    // one the tests were started from.
    env.insert(QStringLiteral("DISPLAY"), name_);
    wm_.setProcessEnvironment(env);
    wm_.setProgram(QStringLiteral("openbox"));
    wm_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm_.start();
    wm_.waitForStarted(5000);
    QThread::msleep(700);  // the window manager takes the screen
}

// The order runs from client to server: this process's own connection, the window manager, then
// Xvfb, on which both depend. Each process gets three seconds to end by itself before it is
// killed.
XServer::~XServer() {
    if (display_) XCloseDisplay(display_);
    for (QProcess* p : {&wm_, &server_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(3000)) p->kill();
        p->waitForFinished(1000);
    }
}

// ---- the reader ---------------------------------------------------------

void Reader::pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The gap is counted from the moment scan() returns, when the server has processed the Enter. It
// follows the last scan too.
void Reader::scanAll(const QStringList& scans, int gapMs) {
    for (const QString& text : scans) {
        scan(text);
        if (gapMs > 0) pause(gapMs);
    }
}

// XTEST presses keys, not characters, so the keysym is turned into the keycode of its key and
// Shift is pressed separately around it. A caller therefore passes the unshifted symbol; a
// character found only on the shifted level of a key would come out as that key's unshifted one.
// With flush false the events stay in Xlib's buffer.
void Reader::stroke(unsigned long keysym, bool shift, bool flush) {
    const KeyCode shiftCode = XKeysymToKeycode(dpy_, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(dpy_, keysym);
    if (shift) XTestFakeKeyEvent(dpy_, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(dpy_, shiftCode, False, CurrentTime);
    if (flush) XFlush(dpy_);
}

void Reader::scan(const QString& text) {
    for (const QChar c : text) {
        const char ch = c.toLatin1();
        const bool upper = ch >= 'A' && ch <= 'Z';
        // A capital is sent as its small letter with Shift: 'C' gives XK_a + 2, which is XK_c. For
        // other printable Latin-1 characters the keysym equals the character code, so '0' is
        // passed as 0x30.
        const unsigned long sym = upper ? XK_a + (ch - 'A') : (unsigned long)(unsigned char)ch;
        // With no gap the characters are left in the buffer, and the flush after Return sends them
        // together with it as one burst. With a gap each must leave at once, or the sleep below
        // would not space them.
        stroke(sym, upper, charGapUs > 0);
        if (charGapUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(charGapUs));
    }
    stroke(XK_Return, false, true);
    // Waits until the server has processed the events; the desk may still have them unread in its
    // own queue.
    XSync(dpy_, False);
}

void Reader::type(const QString& text, int gapMs) {
    for (const QChar c : text) {
        const char ch = c.toLatin1();
        const bool upper = ch >= 'A' && ch <= 'Z';
        stroke(upper ? XK_a + (ch - 'A') : (unsigned long)(unsigned char)ch, upper, true);
        // Synchronised after each character, so gapMs is a true distance between keys at the
        // server, independent of charGapUs.
        XSync(dpy_, False);
        pause(gapMs);
    }
}

void Reader::key(unsigned long keysym) {
    stroke(keysym, false, true);
    XSync(dpy_, False);
}

void Reader::click(int x, int y) {
    // Screen -1 means the one the pointer is on, and x and y count from its root window. The pause
    // below gives the window under the pointer time to notice it before the button goes down.
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XFlush(dpy_);
    pause(60);
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XSync(dpy_, False);
}

// ---- the desk -----------------------------------------------------------

DisplayDesk::DisplayDesk(const Options& options) : reader_(XServer::instance().display()) {
    // reader_ has already been given the display pointer, which is null when the server failed, so
    // nothing may be typed before this check.
    if (!XServer::instance().ok()) {
        error_ = QStringLiteral("no display server (Xvfb with XTEST)");
        return;
    }
    folder_ = dir_.path() + QStringLiteral("/demo");
    QProcess demo;
    // Both output channels are merged so that the error text below also carries what the demo
    // program wrote to standard error.
    demo.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment denv = QProcessEnvironment::systemEnvironment();
    denv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(denv);
    demo.start(QStringLiteral(KIVO_DEMO_PROGRAM), {folder_});
    // waitForFinished() is also false when the program could not be started, so a missing program
    // and a timeout end here as well as a failing one.
    if (!demo.waitForFinished(60000) || demo.exitCode() != 0) {
        error_ = QStringLiteral("make_demo failed: ") + QString::fromUtf8(demo.readAll());
        return;
    }
    // The desk's own options: the two confirmations (0 shows them).
    sqlite3* hm = nullptr;
    // These options live in HM.db3, not in the library file, so exec() cannot write them.
    sqlite3_open((folder_ + QStringLiteral("/HM.db3")).toUtf8().constData(), &hm);
    // The INSERT makes sure row 50 exists before the UPDATE and leaves a row already there alone.
    // The values are inverted: confirmLending true and confirmReturn false give P2=0 and P3=1.
    const QByteArray sql = QStringLiteral("INSERT OR IGNORE INTO Regist (ID) VALUES (50);"
                                          "UPDATE Regist SET P1=1, P2=%1, P3=%2 WHERE ID=50;")
                               .arg(options.confirmLending ? 0 : 1)
                               .arg(options.confirmReturn ? 0 : 1)
                               .toUtf8();
    sqlite3_exec(hm, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(hm);
    // With 3 the date becomes three days before today in local time, the calendar the tests
    // compute their expected dates in. With 0 the demo library's own setting stays.
    if (options.fixedDueDaysAgo > 0)
        exec(QStringLiteral("UPDATE Reg SET N2=1, D2=date('now','localtime','-%1 days') WHERE ID=2").arg(options.fixedDueDaysAgo));
    if (options.stocktaking && options.stocktakingStarted)
        exec(QStringLiteral("INSERT INTO Tenken (tenkenbi, scope, openF) VALUES (date('now','localtime'), '', 1)"));
    // Kept as members because start(), called below, does not receive the options.
    stocktaking_ = options.stocktaking;
    stocktakingStarted_ = options.stocktakingStarted;
    if (options.warnOverdue)
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS KashiSettei (koumoku TEXT PRIMARY KEY, atai INTEGER);"
                            "INSERT OR REPLACE INTO KashiSettei (koumoku, atai) VALUES ('entai_kashidashi', 1);"));
    // start() describes most failures itself; this general text covers those where it returns
    // false without one, such as a button whose position the probe did not give.
    if (!start() && error_.isEmpty()) error_ = QStringLiteral("the desk did not reach the counter");
    if (!error_.isEmpty()) error_ += QStringLiteral("\n") + log();
}

// The program is stopped and waited for here, before the members are destroyed, so it is gone when
// dir_ removes the folder it works in.
DisplayDesk::~DisplayDesk() {
    if (desk_.state() != QProcess::NotRunning) {
        desk_.kill();
        desk_.waitForFinished(5000);
    }
}

QString DisplayDesk::log() const {
    QFile f(folder_ + QStringLiteral("/kivodesk.log"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll().right(4000));
}

// Every key and click waits for the probe to report the expected window first, since XTEST input
// goes to whatever has the focus at that moment. The short pauses after each wait leave time for
// the focus to settle. On failure the last state is put into error_, so the report shows where the
// program stopped.
bool DisplayDesk::start() {
    // Inside this desk's own temporary folder, so two desks do not share a socket.
    probe_ = dir_.path() + QStringLiteral("/probe");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), XServer::instance().name());
    // Replaces any inherited platform: under "offscreen" the program would open no window on Xvfb
    // and receive no keys.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("0"));
    env.remove(QStringLiteral("QT_ACCESSIBILITY"));
    env.insert(QStringLiteral("KIVO_NO_SOUND"), QStringLiteral("1"));
    desk_.setProcessEnvironment(env);
    // The arguments name only the probe, so the working directory is what points the program to
    // the demo library.
    desk_.setWorkingDirectory(folder_);
    desk_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    desk_.setStandardOutputFile(QProcess::nullDevice());
    // KIVO_TEST_DESK: another build of the program to measure (an earlier one).
    const QString program = qEnvironmentVariable("KIVO_TEST_DESK", QStringLiteral(KIVO_DESK_PROGRAM));
    desk_.start(program, {QStringLiteral("--probe"), probe_});
    if (!desk_.waitForStarted(10000)) return false;

    // The access code is filled in: the librarian presses Enter.
    if (!waitFor([](const QJsonObject& s) { return s.value(QStringLiteral("modal")).toObject().value(QStringLiteral("name")) == QLatin1String("PW"); },
                 20000)) {
        error_ = QStringLiteral("no access code window: ") + QString::fromUtf8(QJsonDocument(state()).toJson());
        return false;
    }
    Reader::pause(300);
    reader_.key(XK_Return);
    // The main window, then 実行 with the pointer.
    if (!waitFor([](const QJsonObject& s) { return !s.contains(QStringLiteral("modal")) && s.value(QStringLiteral("active")) == QLatin1String("Main2"); },
                 20000)) {
        error_ = QStringLiteral("the main window is not ready: ") + QString::fromUtf8(QJsonDocument(state()).toJson());
        return false;
    }
    Reader::pause(300);
    if (stocktaking_) {
        const QPoint open = where(QStringLiteral("BtnTenken"));
        if (open.isNull()) return false;
        reader_.click(open.x(), open.y());
        const bool started = stocktakingStarted_;
        // The reported open flag must equal what was prepared: true when a row was put into Tenken
        // beforehand, false when the librarian is still to start it. The focus is part of the
        // condition because the first scan is typed blindly.
        if (!waitFor([started](const QJsonObject& s) { return s.value(QStringLiteral("focus")) == QLatin1String("Edit1") && s.value(QStringLiteral("active")) == QLatin1String("Tenken") &&
                                                              s.value(QStringLiteral("stocktaking")).toObject().value(QStringLiteral("open")).toBool() == started; },
                     20000)) {
            error_ = QStringLiteral("the stocktaking window is not ready: ") + QString::fromUtf8(QJsonDocument(state()).toJson());
            return false;
        }
        Reader::pause(300);
        return true;
    }
    const QPoint run = where(QStringLiteral("Button2"));
    if (run.isNull()) return false;
    reader_.click(run.x(), run.y());
    if (!waitFor([](const QJsonObject& s) { return s.value(QStringLiteral("focus")) == QLatin1String("Edit3") && s.value(QStringLiteral("active")) == QLatin1String("Fgyoumu1"); },
                 20000)) {
        error_ = QStringLiteral("the counter is not ready: ") + QString::fromUtf8(QJsonDocument(state()).toJson());
        return false;
    }
    Reader::pause(500);
    return true;
}

// One connection per question, one line each way. No connection within 2 seconds or no full line
// within about 15 gives an empty array, which callers take as no answer.
QByteArray DisplayDesk::ask(const QByteArray& line) {
    QLocalSocket s;
    s.connectToServer(probe_);
    if (!s.waitForConnected(2000)) return QByteArray();
    s.write(line + '\n');
    s.flush();
    QElapsedTimer t;
    t.start();
    while (!s.canReadLine() && t.elapsed() < 15000) s.waitForReadyRead(100);
    return s.readLine().trimmed();
}

// A missing or unparsable answer becomes an empty object: waitFor() ignores it and asks again,
// settle() gives up on it.
QJsonObject DisplayDesk::state() { return QJsonDocument::fromJson(ask("state")).object(); }

// Expects "x y", so "412 305" becomes (412, 305). Any other number of parts gives a null point,
// which callers treat as not found; a control at exactly 0,0 would look the same.
QPoint DisplayDesk::where(const QString& name) {
    const QList<QByteArray> xy = ask("where " + name.toUtf8()).split(' ');
    if (xy.size() != 2) return QPoint();
    return QPoint(xy.at(0).toInt(), xy.at(1).toInt());
}

// The time limit is checked between questions, so one slow answer can carry the wait past
// timeoutMs. done is not called on an empty state, which is normal while the program is still
// opening its probe.
bool DisplayDesk::waitFor(const std::function<bool(const QJsonObject&)>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (desk_.state() == QProcess::NotRunning) return false;
        const QJsonObject s = state();
        if (!s.isEmpty() && done(s)) return true;
        Reader::pause(50);
    }
    return false;
}

// Compares whole snapshots about 50 ms apart, and any difference restarts the quiet time. With
// settleMs 600 and the last change seen at 1000 ms, the first equal snapshot at or after 1600 ms
// returns true. timeoutMs must therefore be larger than settleMs. An empty answer ends the wait
// with false at once.
bool DisplayDesk::settle(int settleMs, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    QJsonObject last;
    QElapsedTimer same;
    same.start();
    while (t.elapsed() < timeoutMs) {
        QJsonObject s = state();
        if (s.isEmpty()) return false;
        // Idle, or held by a window that waits for a person: nothing moves.
        if (s != last) {
            last = s;
            same.restart();
        } else if (same.elapsed() >= settleMs) {
            return true;
        }
        Reader::pause(50);
    }
    return false;
}

// A window on top that has no text does not hide the strip: its text is returned then.
QString DisplayDesk::message() {
    const QJsonObject s = state();
    const QJsonObject modal = s.value(QStringLiteral("modal")).toObject();
    if (!modal.value(QStringLiteral("text")).toString().isEmpty()) return modal.value(QStringLiteral("text")).toString();
    return s.value(QStringLiteral("strip")).toString();
}

// A QMessageBox on top counts whatever it says, a question included, so callers must know which
// kind they expect. Otherwise the probe's flag for the strip decides.
bool DisplayDesk::refusalShown() {
    const QJsonObject s = state();
    const QJsonObject modal = s.value(QStringLiteral("modal")).toObject();
    if (modal.value(QStringLiteral("class")) == QLatin1String("QMessageBox")) return true;
    return s.value(QStringLiteral("stripRefusal")).toBool();
}

void DisplayDesk::personEnter() {
    Reader::pause(400);
    reader_.key(XK_Return);
    Reader::pause(200);
}

bool DisplayDesk::windowOnTop(const QString& name, int timeoutMs) {
    return waitFor([&](const QJsonObject& s) { return s.value(QStringLiteral("modal")).toObject().value(QStringLiteral("name")) == name; },
                   timeoutMs);
}

// True means the click was sent, not that the control reacted; follow it with settle() or
// waitFor().
bool DisplayDesk::click(const QString& name) {
    const QPoint p = where(name);
    if (p.isNull()) return false;
    reader_.click(p.x(), p.y());
    return true;
}

// Runs this same executable again, for example as "--hold FILE write 400", the form main()
// recognises by its five arguments. The first line it prints tells that the lock is taken, and
// that is waited for up to five seconds. The process object is on the heap because the lock
// outlasts this call.
void DisplayDesk::hold(bool write, int ms) {
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--hold"), libraryFile(), write ? QStringLiteral("write") : QStringLiteral("read"), QString::number(ms)});
    QElapsedTimer t;
    t.start();
    while (!p->canReadLine() && t.elapsed() < 5000) p->waitForReadyRead(20);
    // The process ends by itself once the time is over.
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
}

QString DisplayDesk::libraryFile() const { return folder_ + QStringLiteral("/data/KivoData.db3"); }

namespace {

// One connection for the object's lifetime. rows() returns copies of the texts, so a result can be
// used after a temporary Db is gone.
struct Db {
    // The desk or a holding process may have the file locked; the timeout makes SQLite retry for
    // up to ten seconds instead of failing at once.
    explicit Db(const QString& file) { sqlite3_open(file.toUtf8().constData(), &db); sqlite3_busy_timeout(db, 10000); }
    ~Db() { sqlite3_close(db); }
    // Runs a single statement; only the first would be compiled. SQL NULL becomes an empty string.
    // A failing statement gives a warning and an empty list, which callers cannot tell from a
    // query without rows.
    QList<QStringList> rows(const QString& sql) const {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning("SQL %s: %s", qPrintable(sql), sqlite3_errmsg(db));
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << r;
        }
        // Must come before the connection is closed, as sqlite3_close() refuses while a statement
        // is still open.
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* db = nullptr;
};

}  // namespace

// No row, NULL and text that is no number all give 0, so a test that needs an existing row has to
// check for a value above 0.
qint64 DisplayDesk::number(const QString& sql) const {
    const auto r = Db(libraryFile()).rows(sql);
    return r.isEmpty() ? 0 : r.first().value(0).toLongLong();
}

// Accepts several statements separated by semicolons. The first failure is only logged and stops
// the rest, while statements already run stay in effect unless sql opens a transaction.
void DisplayDesk::exec(const QString& sql) const {
    Db d(libraryFile());
    char* err = nullptr;
    if (sqlite3_exec(d.db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        qWarning("SQL %s: %s", qPrintable(sql), err);
        sqlite3_free(err);
    }
}

// toInt() reduces the number to its plain form, "0012" to '12', before it is compared. The order
// matters: tests join this list and compare it with a sorted one.
QStringList DisplayDesk::loansOf(const QString& nameId) const {
    QStringList out;
    for (const QStringList& r : Db(libraryFile()).rows(
             QStringLiteral("SELECT BOOK_ID FROM kashibo WHERE kashiFlg='1' AND NAME_ID='%1' ORDER BY BOOK_ID").arg(nameId.toInt())))
        out << r.value(0);
    return out;
}

QString DisplayDesk::borrowerOf(qint64 bookId) const {
    const auto r = Db(libraryFile()).rows(QStringLiteral("SELECT NAME_ID FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=%1").arg(bookId));
    return r.isEmpty() ? QString() : r.first().value(0);
}

bool DisplayDesk::onLoanFlag(qint64 bookId) const {
    return number(QStringLiteral("SELECT COALESCE(kashidashiF,0) FROM Book WHERE BOOK_ID=%1").arg(bookId)) != 0;
}

// The count stored with the user, not one taken from the ledger, so a test can hold the two
// against each other.
int DisplayDesk::heldCount(const QString& nameId) const {
    return int(number(QStringLiteral("SELECT COALESCE(mihenkyakuSU,0) FROM Name WHERE NAME_ID='%1'").arg(nameId.toInt())));
}

// Stored count and ledger must both show nothing on loan. Nothing is set aside: a second call
// returns the same users, and fewer than n come back when the library has no more.
QStringList DisplayDesk::freeUsers(int n) const {
    QStringList out;
    for (const QStringList& r :
         Db(libraryFile()).rows(QStringLiteral("SELECT NAME_ID FROM Name WHERE COALESCE(mihenkyakuSU,0)=0 AND NOT EXISTS "
                                               "(SELECT 1 FROM kashibo k WHERE k.NAME_ID=Name.NAME_ID AND k.kashiFlg='1') "
                                               "AND NOT EXISTS (SELECT 1 FROM yoyaku y WHERE y.Name_ID=Name.NAME_ID) "
                                               "ORDER BY NAME_ID LIMIT %1")
                                    .arg(n)))
        out << r.value(0);
    return out;
}

namespace {
// COALESCE lets an unset flag count as 0. A reservation excludes a book by its copy number or by
// its ISBN. The text is inserted with arg() before the limit is, so it must not contain a percent
// sign followed by a digit.
const QString Lendable = QStringLiteral(
    "COALESCE(kashidashiF,0)=0 AND COALESCE(kintaiF,0)=0 AND COALESCE(haikiF,0)=0 AND COALESCE(yoyakuF,0)=0 "
    "AND tourokubi < date('now','-120 days') AND BOOK_ID < 1000 "
    "AND NOT EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=Book.BOOK_ID OR y.ISBN_ID=Book.ISBN)");
}

QList<qint64> DisplayDesk::lendableBooks(int n) const {
    QList<qint64> out;
    for (const QStringList& r : Db(libraryFile()).rows(
             QStringLiteral("SELECT BOOK_ID FROM Book WHERE %1 ORDER BY BOOK_ID LIMIT %2").arg(Lendable).arg(n)))
        out << r.value(0).toLongLong();
    return out;
}

QList<qint64> DisplayDesk::returnableBooks(int n) const {
    QList<qint64> out;
    for (const QStringList& r : Db(libraryFile()).rows(
             QStringLiteral("SELECT k.BOOK_ID FROM kashibo k JOIN Book b ON b.BOOK_ID=k.BOOK_ID WHERE k.kashiFlg='1' "
                            "AND NOT EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=b.BOOK_ID OR y.ISBN_ID=b.ISBN) "
                            "ORDER BY k.BOOK_ID LIMIT %1")
                 .arg(n)))
        out << r.value(0).toLongLong();
    return out;
}

// Copies a whole row without naming its columns, changing only the number and the ISBN; with ISBN
// NULL, no reservation by ISBN matches the copy. The temporary table belongs to one connection, so
// all four statements have to stay in one exec(). id must be unused, and without a lendable book
// to copy nothing is added.
void DisplayDesk::addBook(qint64 id) const {
    const qint64 model = lendableBooks(1).value(0);
    exec(QStringLiteral("CREATE TEMP TABLE c AS SELECT * FROM Book WHERE BOOK_ID=%1; UPDATE c SET BOOK_ID=%2, ISBN=NULL;"
                        "INSERT INTO Book SELECT * FROM c; DROP TABLE c;")
             .arg(model)
             .arg(id));
}

// Minus seven days overdue: due in 7 days and lent 7 days ago.
void DisplayDesk::addLoan(qint64 id, const QString& nameId) const { addOverdueLoan(id, nameId, -7); }

// The loan always spans 14 days: with days 3 it was due 3 days ago and lent 17 days ago. Ledger
// row, book flag and user count are changed together, because the tests check that all three
// agree.
void DisplayDesk::addOverdueLoan(qint64 id, const QString& nameId, int days) const {
    addBook(id);
    exec(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, henkyakuyotei, kashiFlg, seitoNo, kashidashibi) "
                        "SELECT %1, NAME_ID, date('now','%3 days'), '1', seito_No, date('now','%4 days') FROM Name WHERE NAME_ID='%2';"
                        "UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=%1;"
                        "UPDATE Name SET mihenkyakuSU=COALESCE(mihenkyakuSU,0)+1 WHERE NAME_ID='%2';")
             .arg(id)
             .arg(nameId.toInt())
             .arg(-days)
             .arg(-days - 14));
}

// Writes the reservation, the shelf entry and the book's flag together. Afterwards the book no
// longer counts as lendable nor the user as free, so pick both before calling this.
void DisplayDesk::addHold(qint64 bookId, const QString& nameId) const {
    exec(QStringLiteral("INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID, yoyakuDTime, Memo) "
                        "SELECT b.BOOK_ID, 1, n.NAME_ID, n.seito_No, n.NAME, date('now','localtime','-3 days'), '', "
                        "datetime('now','localtime','-3 days'), '' FROM Book b, Name n WHERE b.BOOK_ID=%1 AND n.NAME_ID='%2';"
                        "INSERT INTO torioki (BOOK_ID, yoyakuBook_ID, yoyaku_No, NAME_ID, toriokibi, kigen) "
                        "SELECT %1, %1, 1, NAME_ID, date('now','localtime','-1 day'), date('now','localtime','+6 days') "
                        "FROM Name WHERE NAME_ID='%2';"
                        "UPDATE Book SET yoyakuF=1 WHERE BOOK_ID=%1;")
             .arg(bookId)
             .arg(nameId.toInt()));
}

QString DisplayDesk::holderOf(qint64 bookId) const {
    return column(QStringLiteral("SELECT NAME_ID FROM torioki WHERE BOOK_ID=%1").arg(bookId)).value(0);
}

QString DisplayDesk::nameOf(const QString& nameId) const {
    return column(QStringLiteral("SELECT NAME FROM Name WHERE NAME_ID='%1'").arg(nameId.toInt())).value(0);
}

QStringList DisplayDesk::column(const QString& sql) const {
    QStringList out;
    for (const QStringList& r : Db(libraryFile()).rows(sql)) out << r.value(0);
    return out;
}

// There is no DISTINCT, so a book recorded twice would appear twice and show up in a comparison.
QList<qint64> DisplayDesk::seenBooks() const {
    QList<qint64> out;
    for (const QString& id : column(QStringLiteral("SELECT s.BOOK_ID FROM TenkenSeen s JOIN Tenken t ON t.tenken_ID=s.tenken_ID "
                                                   "WHERE t.openF=1 ORDER BY s.BOOK_ID")))
        out << id.toLongLong();
    return out;
}

QList<qint64> DisplayDesk::unknownNumbers() const {
    QList<qint64> out;
    for (const QString& code : column(QStringLiteral("SELECT u.code FROM TenkenUnknown u JOIN Tenken t ON t.tenken_ID=u.tenken_ID "
                                                     "WHERE t.openF=1")))
        out << code.toLongLong();
    // Sorted after conversion, so the order is numeric however the codes are stored: 500000 comes
    // before 9999991.
    std::sort(out.begin(), out.end());
    return out;
}
