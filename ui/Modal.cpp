#include "ui/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ui/MessageStrip.h"
#include "ui/Sounds.h"

namespace ui {

namespace {

// The notices and questions shown free, innermost last.
QList<QPointer<QWidget>>& freeWindows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// A notice or a question is shown without the toolkit blocking the windows
// under it: a blocked window loses the reader's keys the window system still
// sends it while the new one opens and takes the focus, before any filter
// sees them. The input path holds those keys instead, and keeps the windows
// under it from acting on a key or a click until it has closed. The window
// runs its own event loop, as exec would; its result is exec's.
int runFree(QDialog* window) {
    QPointer<QDialog> guard(window);
    const Qt::WindowModality was = window->windowModality();
    window->setWindowModality(Qt::NonModal);
    window->setResult(0);
    // A window of its own (the long-lived notice) over a window that is
    // itself modal (the circulation window) would be blocked by it: it is
    // shown as that window's own.
    QWidget* over = QApplication::activeModalWidget();
    QPointer<QWindow> transient;
    if (over && over != window && !over->isAncestorOf(window)) {
        window->winId();
        transient = window->windowHandle();
        if (transient) transient->setTransientParent(over->window()->windowHandle());
    }
    QEventLoop loop;
    QObject::connect(window, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    freeWindows().append(window);
    window->show();
    window->raise();
    window->activateWindow();
    if (window->isVisible()) loop.exec(QEventLoop::DialogExec);
    freeWindows().removeAll(guard);
    freeWindows().removeAll(nullptr);
    if (!guard) return QDialog::Rejected;
    if (window->isVisible()) window->hide();
    if (transient) transient->setTransientParent(nullptr);
    window->setWindowModality(was);
    return window->result();
}

}  // namespace

QWidget* windowOnTop() {
    QWidget* modal = QApplication::activeModalWidget();
    for (int i = freeWindows().size() - 1; i >= 0; --i) {
        QWidget* w = freeWindows().at(i);
        if (!w || !w->isVisible()) continue;
        // A modal box opened over the notice is on top of it.
        if (modal && modal->isVisible() && modal != w && w->isAncestorOf(modal)) return modal;
        return w;
    }
    return modal && modal->isVisible() ? modal : nullptr;
}

QString Modal::caption(MsgKind kind) {
    switch (kind) {
    case MsgKind::Information: return QStringLiteral("情報");
    case MsgKind::Confirmation: return QStringLiteral("確認");
    case MsgKind::Warning: return QStringLiteral("警告");
    case MsgKind::Error: return QStringLiteral("エラー");
    }
    return QString();
}

int Modal::messageLineRoom(const QScreen* screen) {
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // The widest a message box grows (Qt's own limit), less the icon and
    // the margins beside the text.
    const int boxLimit = screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
    return qBound(200, boxLimit - 140, 900);
}

Answer Modal::message(QWidget* parent, MsgKind kind, const QString& text, Buttons buttons) {
    // A box with one answer tells what was not done; a question waits.
    const ScanRule rule = buttons == Buttons::Ok ? ScanRule::Refused : ScanRule::Waits;
    if (buttons == Buttons::Ok && sounds_) sounds_->play(Sounds::Refused);
    return showMessage(parent, kind, text, buttons, rule);
}

void Modal::success(QWidget* parent, const QString& text) {
    showMessage(parent, MsgKind::Information, text, Buttons::Ok, ScanRule::Closes);
}

void Modal::tell(QWidget* parent, const QString& text) {
    showMessage(parent, MsgKind::Information, text, Buttons::Ok, ScanRule::Refused);
}

void Modal::setStrip(QWidget* window, MessageStrip* strip) {
    stripWindow_ = window;
    strip_ = strip;
    if (strip)
        strip->cleared = [this] {
            if (input_) input_->stripClosed();
        };
}

MessageStrip* Modal::stripFor(QWidget* parent) const {
    if (script_ || !strip_ || !parent || parent->window() != stripWindow_ || !stripWindow_->isVisible()) return nullptr;
    // A box or window over the desk window: the message goes over it too.
    if (QWidget* top = windowOnTop(); top && top != stripWindow_) return nullptr;
    return strip_;
}

void Modal::showInStrip(MessageStrip* strip, const QString& text, ScanRule rule, const QColor& background,
                        const QString& source) {
    if (rule == ScanRule::Closes)
        strip->showDone(text, background, source);
    else
        strip->showRefusal(text);
    // A confirmation added below a refusal leaves the refusal standing.
    if (input_) input_->stripShown(strip->window(), strip->refusing() ? ScanRule::Refused : ScanRule::Closes,
                                   [strip] { strip->clear(); });
}

bool Modal::confirmInStrip(QWidget* from, const QString& text, const QColor& background, const QString& source) {
    MessageStrip* strip = stripFor(from);
    if (!strip) return false;
    showInStrip(strip, text, ScanRule::Closes, background, source);
    return true;
}

Answer Modal::showMessage(QWidget* parent, MsgKind kind, const QString& text, Buttons buttons, ScanRule rule) {
    if (script_) {
        const Answer a = script_->onMessage(kind, text, buttons);
        if (input_) input_->readWhileOpen(rule, script_->typedWhileOpen());
        return a;
    }
    if (buttons == Buttons::Ok) {
        if (MessageStrip* strip = stripFor(parent)) {
            showInStrip(strip, text, rule, QColor(0x80, 0xFF, 0x80));
            return Answer::Ok;
        }
    }
    QWidget* from = parent ? parent : QApplication::activeWindow();

    QMessageBox box(from);
    box.setWindowTitle(caption(kind));
    box.setText(text);
    switch (kind) {
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    }
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    switch (buttons) {
    case Buttons::Ok: ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole); break;
    case Buttons::OkCancel:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        break;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        break;
    }
    box.setDefaultButton(ok ? ok : buttons == Buttons::YesNoDefaultNo ? no : yes);
    // Named, so that the desk's probe can point at them.
    for (auto [button, name] : {std::pair{ok, "OK"}, std::pair{cancel, "Cancel"}, std::pair{yes, "Yes"}, std::pair{no, "No"}})
        if (button) button->setObjectName(QLatin1String(name));
    // The box would wrap any line wider than half the screen, anywhere in a
    // Japanese sentence; each line of a message stays whole instead, as far
    // as the screen allows. A longer line (a long title in an answer) wraps
    // inside the box rather than running past its right edge.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
        label->setMinimumWidth(qMin(widest + 8, messageLineRoom(box.screen())));
    }
    const bool free = rule == ScanRule::Waits && input_ && input_->installed();
    if (input_) input_->windowOpening(&box, rule, free);
    if (free)
        runFree(&box);
    else
        box.exec();
    if (input_) input_->windowClosed(&box);
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == yes) return Answer::Yes;
    if (clicked && clicked == ok) return Answer::Ok;
    if (buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo) return Answer::No;
    if (clicked && clicked == cancel) return Answer::Cancel;
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

int Modal::exec(QDialog* window, ScanRule rule) {
    if (!script_) return run(window, rule);
    window->setResult(QDialog::Rejected);
    window->show();
    script_->onWindow(window);
    if (window->isVisible()) window->reject();  // as by the close box
    if (input_) input_->readWhileOpen(rule, script_->typedWhileOpen());
    return window->result();
}

int Modal::run(QDialog* window, ScanRule rule) {
    const bool free = rule == ScanRule::Waits && input_ && input_->installed();
    if (input_) input_->windowOpening(window, rule, free);
    const int result = free ? runFree(window) : window->exec();
    if (input_) input_->windowClosed(window);
    return result;
}

int Modal::execPassingScans(QDialog* window, QWidget*) { return exec(window, ScanRule::Closes); }

}  // namespace ui
