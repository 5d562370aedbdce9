#include "ui/ScanInput.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "core/Log.h"

namespace ui {

namespace {

// A character a reader may type: printable text, no Ctrl, Alt or Meta
// (Shift comes with upper-case letters). A key held down is a person's;
// but the window system takes the same key pressed again within the same
// millisecond (a reader's "00" sent back to back) for one held down, so
// inside a burst a repeat is a character like any other.
bool isScanCharacter(const QKeyEvent* key, bool inBurst = false) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (key->isAutoRepeat() && !inBurst) return false;
    const QString text = key->text();
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (!c.isPrint()) return false;
    return true;
}

bool isEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           !(key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier));
}

// A key that only changes what the next key types (Shift around a
// capital, Caps Lock): inside a burst it belongs to the scan.
bool isModifierKey(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Kana_Lock:
    case Qt::Key_Kana_Shift:
    case Qt::Key_Eisu_Shift:
    case Qt::Key_Eisu_toggle: return true;
    default: return false;
    }
}

// A box a scan can be typed into.
bool isEntryBox(const QWidget* w) {
    const auto* box = qobject_cast<const QLineEdit*>(w);
    return box && !box->isReadOnly() && box->isEnabled() && box->isVisible();
}

}  // namespace

QList<QEvent*>& ScanInput::own() {
    static QList<QEvent*> events;
    return events;
}

ScanInput::ScanInput() {
    clock_.start();
    holdTimer_.setSingleShot(true);
    holdTimer_.setTimerType(Qt::PreciseTimer);
    connect(&holdTimer_, &QTimer::timeout, this, [this] { holdExpired(); });
}

ScanInput::~ScanInput() {
    if (installed_ && qApp) qApp->removeEventFilter(this);
}

void ScanInput::install() {
    if (installed_ || !qApp) return;
    qApp->installEventFilter(this);
    installed_ = true;
}

void ScanInput::setHomeBox(QWidget* window, std::function<QWidget*()> box) {
    removeHomeBox(window);
    homes_.append({QPointer<QWidget>(window), std::move(box)});
}

void ScanInput::removeHomeBox(QWidget* window) {
    for (int i = homes_.size() - 1; i >= 0; --i)
        if (!homes_.at(i).window || homes_.at(i).window == window) homes_.removeAt(i);
}

std::function<QWidget*()> ScanInput::homeOf(const QWidget* window) const {
    for (const Home& h : homes_)
        if (h.window && h.window == window) return h.box;
    return {};
}

bool ScanInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        // A window the desk waits for is on screen: a waiting scan may now
        // close it.
        if (!windows_.isEmpty() && watched == windows_.last().window) schedule();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click on the window under a notice or a question: nothing
        // under it acts, and the window on top gets the keyboard back.
        if (!blockedUnder(watched)) return false;
        bringUpFreeWindow();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu: return blockedUnder(watched);
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: break;
    default: return false;
    }
    if (!watched->isWidgetType() || own().contains(event)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // No shortcut of a window under a notice or a question fires.
        if (blockedUnder(watched)) {
            key->accept();
            return true;
        }
        // A character held back is no shortcut of the window it went to.
        if (isScanCharacter(key, inBurst(key)) &&
            !(held_.isEmpty() && passesStraight() && !awayFromScanBox(static_cast<QWidget*>(watched)))) {
            key->accept();
            return true;
        }
        return false;
    }
    return handleKey(static_cast<QWidget*>(watched), key);
}

qint64 ScanInput::stamp(const QKeyEvent* key) const {
    // The window system's time of the key where it gives one: keys that
    // waited while the desk was busy keep the gaps they were typed with.
    return key->timestamp() != 0 ? qint64(key->timestamp()) : clock_.elapsed();
}

bool ScanInput::inBurst(const QKeyEvent* key) const {
    return !held_.isEmpty() && stamp(key) - lastAt_ <= BurstGapMs;
}

bool ScanInput::handleKey(QWidget* widget, QKeyEvent* key) {
    if (isScanCharacter(key, inBurst(key))) {
        const qint64 at = stamp(key);
        // A pause a reader never makes: what was held was typed by a person.
        if (!held_.isEmpty() && at - lastAt_ > BurstGapMs) releaseHeld();
        // Nothing waits and nothing is open over the desk: the key goes to
        // its box at once, as typed.
        // (A box of a window that has just closed is no box to type into,
        // and neither is a date box, a button or a grid of a window with a
        // scan box: the key waits to be placed.)
        if (held_.isEmpty() && passesStraight() && !inClosedFreeWindow(widget) && !awayFromScanBox(widget)) return false;
        held_.append({key->key(), key->text(), QPointer<QWidget>(widget)});
        lastAt_ = at;
        holdSince_.restart();
        holdTimer_.start(PersonAfterMs);
        key->accept();
        return true;
    }
    // Shift, Caps Lock and the like type nothing themselves: a scan's
    // capitals come with them, and they never end a burst.
    if (isModifierKey(key)) return false;
    if (isEnter(key)) {
        const bool alone = held_.isEmpty();
        if (!held_.isEmpty()) {
            if (stamp(key) - lastAt_ <= BurstGapMs && held_.size() >= MinScanLength) {
                Scan scan{held_, QPointer<QWidget>(widget)};
                held_.clear();
                holdTimer_.stop();
                scanRead(scan);
                key->accept();
                return true;
            }
            releaseHeld();
        }
        // A person's Enter to the window under a notice or a question
        // does nothing there, as the toolkit drops it under a modal box.
        if (blockedUnder(widget)) {
            key->accept();
            return true;
        }
        // A person's Enter takes the message strip's message away; Enter
        // alone does nothing else, as it closed a box. After a person's
        // typing it goes on to the box, unless it had a refusal to close.
        if (stripOnTop()) {
            const bool refusal = strip_.rule == ScanRule::Refused;
            closeStrip();
            if (alone || refusal) {
                key->accept();
                return true;
            }
        }
        // Enter alone, or after a person's typing: it does what it does,
        // and what it starts counts as a handler running.
        passEnter(widget, key);
        key->accept();
        return true;
    }
    // Any other key of a person (arrows, Tab, F1, F2, Esc): what was held
    // before it goes first.
    if (!held_.isEmpty()) releaseHeld();
    if (blockedUnder(widget)) {
        key->accept();
        return true;
    }
    if (refusalStands() && stripOnTop() && personsKeyOverRefusal(key)) {
        key->accept();
        return true;
    }
    return false;
}

bool ScanInput::personsKeyOverRefusal(QKeyEvent* key) {
    // Esc closes the refusal as it closed a box; a function key (F1 貸出実行,
    // F2 取消) does nothing while it stands, and says so aloud.
    if (key->key() == Qt::Key_Escape) {
        closeStrip();
        return true;
    }
    if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35) {
        core::log::write(QStringLiteral("scan"), QStringLiteral("key refused while a refusal was shown"));
        if (refused) refused(QString());
        return true;
    }
    return false;
}

const ScanInput::Window* ScanInput::topVisibleWindow() const {
    const Window* w = topWindow();
    return w && w->window->isVisible() ? w : nullptr;
}

void ScanInput::stripShown(QWidget* window, ScanRule rule, std::function<void()> close) {
    strip_ = {QPointer<QWidget>(window), rule, std::move(close)};
}

bool ScanInput::stripOnTop() const {
    if (!strip_.close || !strip_.window || !strip_.window->isVisible()) return false;
    // No window over the one the strip is in.
    const Window* w = topVisibleWindow();
    return !w || w->window == strip_.window;
}

void ScanInput::stripClosed() {
    strip_ = Strip();
    if (!queue_.isEmpty()) schedule();
}

bool ScanInput::closeStrip() {
    if (!strip_.close) return false;
    const std::function<void()> close = strip_.close;
    strip_ = Strip();
    close();
    return true;
}

void ScanInput::passEnter(QWidget* widget, QKeyEvent* key) {
    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    ++depth_;
    send(widget, &copy);
    --depth_;
    if (!queue_.isEmpty()) schedule();
}

void ScanInput::send(QWidget* to, QKeyEvent* event) {
    own().append(event);
    QCoreApplication::sendEvent(to, event);
    own().removeOne(event);
}

void ScanInput::releaseHeld() {
    QList<Key> keys;
    keys.swap(held_);
    holdTimer_.stop();
    for (const Key& k : keys) {
        if (!k.receiver) continue;
        if (blockedUnder(k.receiver)) {
            // A person's typing aimed under a notice or a question: not
            // typed there, as under a modal box.
            core::log::write(QStringLiteral("scan"), QStringLiteral("key typed under an open window not applied"));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
        send(k.receiver, &press);
    }
}

void ScanInput::holdExpired() {
    // Late: the desk was busy, and keys typed meanwhile may still be on
    // their way. They come first; the decision waits one more round.
    if (holdSince_.elapsed() > PersonAfterMs + 40) {
        holdSince_.restart();
        holdTimer_.start(PersonAfterMs);
        return;
    }
    releaseHeld();
}

QWidget* ScanInput::windowOnTop() const {
    const Window* w = topVisibleWindow();
    return w ? w->window.data() : nullptr;
}

bool ScanInput::blockedUnder(const QObject* watched) const {
    if (!watched || !watched->isWidgetType()) return false;
    const Window* free = nullptr;
    for (int i = windows_.size() - 1; i >= 0 && !free; --i)
        if (windows_.at(i).window && windows_.at(i).free) free = &windows_.at(i);
    if (!free) return false;
    const QWidget* window = static_cast<const QWidget*>(watched)->window();
    // A modal window opened over it (a file dialog) and popups (a menu, a
    // list opened from a box) go their own way.
    if (window->windowModality() != Qt::NonModal || window->isModal()) return false;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen: return false;
    default: break;
    }
    for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == free->window) return false;
    return true;
}

bool ScanInput::awayFromScanBox(const QWidget* widget) const {
    if (!widget || isEntryBox(widget)) return false;
    const auto home = homeOf(widget->window());
    return home && home() != nullptr;
}

bool ScanInput::inClosedFreeWindow(const QWidget* widget) const {
    return closedFree_ && widget->window() == closedFree_ && !closedFree_->isVisible();
}

void ScanInput::bringUpFreeWindow() {
    for (int i = windows_.size() - 1; i >= 0; --i) {
        QWidget* w = windows_.at(i).window;
        if (w && windows_.at(i).free && w->isVisible()) {
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

const ScanInput::Window* ScanInput::topWindow() const {
    for (int i = windows_.size() - 1; i >= 0; --i)
        if (windows_.at(i).window) return &windows_.at(i);
    return nullptr;
}

bool ScanInput::ready() const {
    const Window* w = topWindow();
    if (!w) return depth_ == 0;
    // Being opened, or closed while its exec has not yet returned to the
    // handler that opened it.
    if (!w->window->isVisible()) return false;
    if (w->rule != ScanRule::Typed) return false;
    // A working window opened by the handler now running takes scans; a
    // handler still running under it does not.
    return w->depth == depth_;
}

bool ScanInput::idle() const { return held_.isEmpty() && queue_.isEmpty() && ready() && !(refusalStands() && stripOnTop()); }

bool ScanInput::passesStraight() const {
    // A message in the strip is taken away by a whole scan only: what is
    // typed waits until it is known to be one.
    return idle() && !strip_.close;
}

void ScanInput::scanRead(const Scan& scan) {
    if (stripOnTop()) {
        // The message strip's message: a refusal refuses the scan, a
        // confirmation goes and the scan is handled.
        if (strip_.rule == ScanRule::Refused) {
            refuse(scan);
            return;
        }
        closeStrip();
    }
    if (const Window* w = topWindow(); w && w->window->isVisible()) {
        switch (w->rule) {
        case ScanRule::Refused: refuse(scan); return;
        case ScanRule::Closes:
            queue_.enqueue(scan);
            closeWindow(w->window);
            return;
        case ScanRule::Waits: queue_.enqueue(scan); return;
        case ScanRule::Typed: break;
        }
    }
    queue_.enqueue(scan);
    dispatch();
}

void ScanInput::readWhileOpen(ScanRule rule, const QString& text) {
    if (text.isEmpty()) return;
    Scan scan;
    for (const QChar c : text) {
        const ushort u = c.toUpper().unicode();
        scan.keys.append({u < 0x80 ? int(u) : int(Qt::Key_unknown), QString(c), {}});
    }
    if (rule == ScanRule::Refused) {
        refuse(scan);
        return;
    }
    queue_.enqueue(scan);
    schedule();
}

void ScanInput::refuse(const Scan& scan) {
    const QString text = textOf(scan);
    core::log::write(QStringLiteral("scan"), QStringLiteral("refused while a message was open: %1").arg(text));
    if (refused) refused(text);
}

void ScanInput::closeWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->accept();
    else
        window->close();
}

void ScanInput::schedule() {
    if (dispatchPosted_) return;
    dispatchPosted_ = true;
    QTimer::singleShot(0, this, [this] { dispatch(); });
}

void ScanInput::dispatch() {
    dispatchPosted_ = false;
    while (!queue_.isEmpty()) {
        // A scan waiting behind a window closes a confirmation as a scan
        // read over it does; it is handled once the window's handler is done.
        if (const Window* w = topWindow(); w && w->window->isVisible() && w->rule == ScanRule::Closes) {
            closeWindow(w->window);
            return;
        }
        if (!ready()) return;
        // A refusal shown by the handler of an earlier scan refuses what
        // was read behind it.
        if (refusalStands() && stripOnTop()) {
            refuse(queue_.dequeue());
            continue;
        }
        if (stripOnTop()) closeStrip();
        deliver(queue_.dequeue());
    }
}

QWidget* ScanInput::deskWindow(const QWidget* receiver) const {
    if (const Window* w = topWindow(); w && w->window->isVisible()) return w->window;
    if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible()) return m;
    if (QWidget* a = QApplication::activeWindow(); a && a->isVisible()) return a;
    for (const QWidget* r = receiver; r; r = r->parentWidget())
        if (r->isVisible()) return r->window();
    for (const Home& h : homes_)
        if (h.window && h.window->isVisible()) return h.window;
    return nullptr;
}

QWidget* ScanInput::targetBox(const Scan& scan) const {
    QWidget* window = deskWindow(scan.receiver);
    if (!window) return scan.receiver;
    QWidget* focus = window->focusWidget();
    if (isEntryBox(focus)) return focus;
    // The focus is on a button, a grid or a read-only box: the scan goes to
    // the scan box of what the window shows.
    if (const auto home = homeOf(window)) {
        if (QWidget* box = home()) return box;
    }
    return focus ? focus : window;
}

void ScanInput::deliver(const Scan& scan) {
    QWidget* box = targetBox(scan);
    if (!box) {
        // Nowhere to type it: refused aloud, never dropped without a word.
        core::log::write(QStringLiteral("scan"), QStringLiteral("no window to take the scan %1").arg(textOf(scan)));
        if (refused) refused(textOf(scan));
        return;
    }
    if (box->window()->focusWidget() != box && box->focusPolicy() != Qt::NoFocus) box->setFocus(Qt::OtherFocusReason);
    ++depth_;
    QPointer<QWidget> guard(box);
    for (const Key& k : scan.keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
        send(box, &press);
        if (!guard) break;
    }
    if (guard) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        send(box, &enter);
    }
    --depth_;
    if (!queue_.isEmpty()) schedule();
}

void ScanInput::windowOpening(QWidget* window, ScanRule rule, bool free) {
    windows_.append({QPointer<QWidget>(window), rule, depth_, free});
    if (!queue_.isEmpty()) schedule();
}

void ScanInput::windowClosed(QWidget* window) {
    for (int i = windows_.size() - 1; i >= 0; --i) {
        if (windows_.at(i).window == window || !windows_.at(i).window) {
            const bool found = windows_.at(i).window == window;
            if (found && windows_.at(i).free) closedFree_ = window;
            windows_.removeAt(i);
            if (found) break;
        }
    }
    restoreFocus();
    if (!queue_.isEmpty()) schedule();
}

void ScanInput::restoreFocus() {
    QWidget* window = deskWindow(nullptr);
    if (!window) return;
    const auto home = homeOf(window);
    if (!home) return;
    QWidget* box = home();
    if (box && window->focusWidget() != box) box->setFocus(Qt::OtherFocusReason);
}

QString ScanInput::textOf(const Scan& scan) {
    QString text;
    for (const Key& k : scan.keys) text += k.text;
    return text;
}

}  // namespace ui
