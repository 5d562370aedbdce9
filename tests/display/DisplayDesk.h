// The real desk under a real display server, driven as a librarian and a
// barcode reader drive it.
//
// XServer starts Xvfb (the display given in KIVO_TEST_DISPLAY, or the
// first free one from :200 on) and a window manager (openbox), as on a
// desktop. DisplayDesk makes
// a fresh demo library in a temporary folder (tools/make_demo), starts the
// built program there with --probe, answers the access code, opens
// "貸出・返却" (or "蔵書点検") with the pointer, and then types through the server with
// XTEST as a keyboard-mode reader does: each character a key press and a
// key release, Shift pressed around a capital, the Enter in the same burst.
// Another desk reading or writing the library is another process holding
// a lock on KivoData.db3 for a while (run as `tst_display --hold ...`).
// Afterwards the test reads the ledger, the flags and the counts from the
// library, and what the desk leaves on screen through its probe.
#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct _XDisplay;

class XServer {
public:
    // Starts the server and the window manager once for the whole run.
    static XServer& instance();
    bool ok() const { return display_ != nullptr; }
    QString name() const { return name_; }
    _XDisplay* display() const { return display_; }
    ~XServer();

private:
    XServer();
    QProcess server_;
    QProcess wm_;
    QString name_;
    _XDisplay* display_ = nullptr;
};

// The keyboard-mode reader and the librarian's own keys and clicks.
class Reader {
public:
    explicit Reader(_XDisplay* display) : dpy_(display) {}
    // Microseconds between the characters of a scan; 0: back to back.
    int charGapUs = 2000;
    // Types a scan: its characters and Enter.
    void scan(const QString& text);
    // Each scan in turn, gapMs after the previous one's Enter.
    void scanAll(const QStringList& scans, int gapMs);
    // A person's key, alone: Return, F1, F2.
    void key(unsigned long keysym);
    // A person types digits or letters, gapMs apart, without Enter.
    void type(const QString& text, int gapMs);
    void click(int x, int y);
    static void pause(int ms);

private:
    void stroke(unsigned long keysym, bool shift, bool flush);
    _XDisplay* dpy_;
};

class DisplayDesk {
public:
    struct Options {
        bool confirmLending = false;
        bool confirmReturn = false;
        // 延滞者への貸出: 警告する (a borrower with overdue books is asked about).
        bool warnOverdue = false;
        // The library's fixed due date, this many days before today (0: none).
        int fixedDueDaysAgo = 0;
        // "蔵書点検" is opened from the main window instead of the counter,
        // with a stocktaking of the whole library started today unless the
        // librarian is to start it there.
        bool stocktaking = false;
        bool stocktakingStarted = true;
    };
    explicit DisplayDesk(const Options& options);
    ~DisplayDesk();

    // Empty when the desk is at the counter; otherwise why not.
    QString startError() const { return error_; }
    Reader& reader() { return reader_; }

    // The desk's answer to "state" (see app/StateProbe).
    QJsonObject state();
    // Waits until nothing changes on screen and in the input path for
    // settleMs; false after timeoutMs.
    bool settle(int settleMs = 600, int timeoutMs = 20000);
    // The text of the message on top (a message box, the confirmation or
    // the counter's message strip), empty when none.
    QString message();
    // True when what is left on screen is a refusal waiting for a person.
    bool refusalShown();
    int refusalSounds() { return state().value(QStringLiteral("refusalSounds")).toInt(); }
    // The person's Enter alone, typed after a pause.
    void personEnter();
    // The desk's state satisfies done within timeoutMs.
    bool waitFor(const std::function<bool(const QJsonObject&)>& done, int timeoutMs);
    // The window named is on top within timeoutMs.
    bool windowOnTop(const QString& name, int timeoutMs);
    // A person clicks the control named, on the window on top first.
    bool click(const QString& name);

    // Another desk holds a read (SHARED) or write (EXCLUSIVE) lock on the
    // library for ms milliseconds; returns once the lock is held.
    void hold(bool write, int ms);

    // The library.
    QString libraryFile() const;
    qint64 number(const QString& sql) const;
    void exec(const QString& sql) const;
    // Open ledger rows of a user / of a book.
    QStringList loansOf(const QString& nameId) const;
    QString borrowerOf(qint64 bookId) const;
    bool onLoanFlag(qint64 bookId) const;
    int heldCount(const QString& nameId) const;
    // Users with nothing on loan; books that can be lent at once (no loan,
    // no reservation, not barred, discarded or new); books on loan whose
    // return opens no notice.
    QStringList freeUsers(int n) const;
    QList<qint64> lendableBooks(int n) const;
    QList<qint64> returnableBooks(int n) const;
    // A copy of a lendable book under the number id, lent to nameId.
    void addLoan(qint64 id, const QString& nameId) const;
    void addBook(qint64 id) const;
    // The same, due days ago: the borrower has an overdue book.
    void addOverdueLoan(qint64 id, const QString& nameId, int days) const;
    // The copy, on no loan, kept on the hold shelf for nameId's reservation.
    void addHold(qint64 bookId, const QString& nameId) const;
    QString holderOf(qint64 bookId) const;
    QString nameOf(const QString& nameId) const;
    // The first column of what sql selects.
    QStringList column(const QString& sql) const;
    // The books and the unknown numbers the open stocktaking has seen.
    QList<qint64> seenBooks() const;
    QList<qint64> unknownNumbers() const;

    QString log() const;

private:
    bool start();
    QPoint where(const QString& name);
    QByteArray ask(const QByteArray& line);

    QTemporaryDir dir_;
    QString folder_;
    QString probe_;
    QProcess desk_;
    Reader reader_;
    QString error_;
    QString deskLog_;
    bool stocktaking_ = false;
    bool stocktakingStarted_ = true;
};
