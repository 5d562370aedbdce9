// The one input path of the barcode reader. A reader types a burst of
// characters, a few milliseconds apart, ending in Enter; a person types
// slower. Installed as the application's event filter, this unit sees every
// key before any window does, tells the two apart by their timing alone,
// and hands each scan on whole, in the order read, to the box the desk
// focuses once the previous scan has been handled completely (including a
// window its handler opened and a person closed). What a person types keeps
// its meaning; while the desk is idle it goes straight to its box.
//
// The windows the desk opens through ui::Modal say how they treat a scan
// read while they are on top (ScanRule).
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace ui {

// What an open window does with a whole scan read while it is on top.
enum class ScanRule {
    Typed,    // a working window: the scan is typed into its focused box
    Closes,   // a confirmation of success: the scan closes it and is handled next
    Refused,  // a refusal or an error: the scan is refused with the refusal
              // sound and applied nowhere; the window stays for a person
    Waits,    // a notice or a question: the scan waits until it is closed
};

class ScanInput : public QObject {
    Q_OBJECT
public:
    // A reader's characters follow each other, and its Enter follows the
    // last one, within this many milliseconds; a person's keys are further
    // apart. At least MinScanLength characters make a scan.
    static constexpr int BurstGapMs = 40;
    static constexpr int MinScanLength = 2;
    // A character held back while the desk is busy goes to its box as a
    // person's once nothing has followed it for this long.
    static constexpr int PersonAfterMs = 60;

    ScanInput();
    ~ScanInput() override;

    // The application's event filter (app/ installs it; a desk without
    // windows has none).
    void install();
    bool installed() const { return installed_; }

    // A window shown modally through ui::Modal: from just before it is
    // shown until its exec has returned. free: shown without the toolkit
    // blocking the windows under it (a notice, a question), so that the
    // reader's keys sent while it opens or takes the focus reach this path
    // instead of being dropped; this path then keeps the windows under it
    // from acting on any key or click until it has closed.
    void windowOpening(QWidget* window, ScanRule rule, bool free = false);
    void windowClosed(QWidget* window);
    // A scan that the scripted modal seam reports as read while a window of
    // this rule was open (tests without nested event loops).
    void readWhileOpen(ScanRule rule, const QString& text);

    // A message shown inside the desk window rather than in a window of its
    // own (ui::MessageStrip): a confirmation (Closes) is taken away by the
    // next scan, which is then handled; a refusal (Refused) refuses every
    // scan until a person's Enter alone, Esc or the strip's OK takes it
    // away. close takes the message away; stripClosed is told when it has
    // gone, however.
    void stripShown(QWidget* window, ScanRule rule, std::function<void()> close);
    void stripClosed();
    bool refusalStands() const { return strip_.rule == ScanRule::Refused && bool(strip_.close); }

    // Where the scans of a desk window go when its focus is on no entry
    // box (a button, a grid, a date picker), and where the focus goes back
    // whenever a window over it closes: the scan box of the current tab.
    void setHomeBox(QWidget* window, std::function<QWidget*()> box);
    void removeHomeBox(QWidget* window);

    // Called with the text of every scan refused by an open refusal.
    std::function<void(const QString&)> refused;

    // No scan is held, waiting or being handled, and nothing stands in the
    // way of the next one.
    bool idle() const;
    // Idle, and no message in the strip: a key goes to its box as typed.
    bool passesStraight() const;
    // The window shown through ui::Modal that is on screen on top, if any.
    QWidget* windowOnTop() const;
    int waiting() const { return int(queue_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        int key = 0;
        QString text;
        QPointer<QWidget> receiver;
    };
    struct Scan {
        QList<Key> keys;
        QPointer<QWidget> receiver;
    };
    struct Window {
        QPointer<QWidget> window;
        ScanRule rule = ScanRule::Typed;
        int depth = 0;  // deliveries running when it opened
        bool free = false;  // not blocking the windows under it by itself
    };

    bool handleKey(QWidget* widget, QKeyEvent* key);
    // The key follows a held character as closely as a reader's do.
    bool inBurst(const QKeyEvent* key) const;
    void passEnter(QWidget* widget, QKeyEvent* key);
    void releaseHeld();
    void holdExpired();
    void scanRead(const Scan& scan);
    void refuse(const Scan& scan);
    void schedule();
    void dispatch();
    bool ready() const;
    void deliver(const Scan& scan);
    void send(QWidget* to, QKeyEvent* event);
    const Window* topWindow() const;
    const Window* topVisibleWindow() const;
    // The widget is in a window under a window shown free: it must not act.
    bool blockedUnder(const QObject* watched) const;
    void bringUpFreeWindow();
    // The widget is in the notice or question that closed last, no longer
    // on screen: the window system may still send it a key or two.
    bool inClosedFreeWindow(const QWidget* widget) const;
    // The widget has the focus but is no entry box (a date box the
    // librarian clicked, a button, a grid) of a window whose scans have a
    // scan box: a scan typed there goes to that box, whole, and only a
    // person's typing goes where it was typed.
    bool awayFromScanBox(const QWidget* widget) const;
    QPointer<QWidget> closedFree_;
    QWidget* deskWindow(const QWidget* receiver) const;
    QWidget* targetBox(const Scan& scan) const;
    void restoreFocus();
    qint64 stamp(const QKeyEvent* key) const;
    static void closeWindow(QWidget* window);
    static QString textOf(const Scan& scan);

    struct Strip {
        QPointer<QWidget> window;
        ScanRule rule = ScanRule::Typed;
        std::function<void()> close;
    };
    Strip strip_;  // the message strip's message, while one shows
    bool closeStrip();
    bool stripOnTop() const;
    bool personsKeyOverRefusal(QKeyEvent* key);

    bool installed_ = false;
    QList<Key> held_;             // characters not yet known to be a scan
    qint64 lastAt_ = 0;           // when the last held character was typed
    QElapsedTimer clock_;
    QTimer holdTimer_;
    QElapsedTimer holdSince_;
    QQueue<Scan> queue_;          // whole scans waiting their turn
    QList<Window> windows_;       // windows shown through ui::Modal, innermost last
    int depth_ = 0;               // keys being handed on (nested handlers)
    // Events an input path is sending itself; shared, so that a second desk
    // in the same process (tests) lets them pass too.
    static QList<QEvent*>& own();
    bool dispatchPosted_ = false;
    struct Home {
        QPointer<QWidget> window;
        std::function<QWidget*()> box;
    };
    QList<Home> homes_;
    std::function<QWidget*()> homeOf(const QWidget* window) const;
};

}  // namespace ui
