#include "ui/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace ui {

namespace {

// While a box that only tells something is open, the barcode reader may
// already be reading the next label: its characters would be dropped and
// its Enter would close the box. The catcher keeps the characters typed
// into the box; the Enter that ends them closes the box, and the scan is
// passed on to the desk afterwards. An Enter with nothing before it closes
// the box as always.
class ScanCatcher : public QObject {
public:
    explicit ScanCatcher(QDialog* box) : box_(box) { qApp->installEventFilter(this); }
    ~ScanCatcher() override { qApp->removeEventFilter(this); }
    const QString& scan() const { return scan_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() != box_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (typed_.isEmpty()) return false;  // the box's own Enter
            scan_ = typed_;
            typed_.clear();
            box_->accept();
            return true;
        }
        const QString text = key->text();
        if (text.isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        for (const QChar c : text)
            if (!c.isPrint()) return false;
        typed_ += text;
        return true;
    }

private:
    QDialog* box_;
    QString typed_;
    QString scan_;
};

// The key code Qt gives a printable ASCII character (upper-case letters,
// digits and punctuation share their code points).
int keyOf(QChar c) {
    const ushort u = c.toUpper().unicode();
    return u < 0x80 ? int(u) : int(Qt::Key_unknown);
}

}  // namespace

void Modal::passScanOn(QWidget* deskWindow, const QString& scan) {
    if (scan.isEmpty()) return;
    QPointer<QWidget> target(deskWindow ? deskWindow->window() : nullptr);
    if (!target) return;
    // Queued: the handler that showed the box finishes first (clears its
    // boxes, moves the focus), as it would before the next scan arrived.
    QTimer::singleShot(0, target, [target, scan] {
        if (!target) return;
        // Another modal window opened meanwhile (a waiting list after a
        // return): the scan waits until it is closed.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != target) {
            QTimer::singleShot(20, target, [target, scan] { passScanOn(target, scan); });
            return;
        }
        QWidget* box = target->focusWidget();
        if (!box) return;
        QPointer<QWidget> guard(box);
        for (const QChar c : scan) {
            QKeyEvent press(QEvent::KeyPress, keyOf(c), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(box, &press);
            if (!guard) return;
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(box, &enter);
    });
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
    if (script_) {
        const Answer a = script_->onMessage(kind, text, buttons);
        if (buttons == Buttons::Ok) passScanOn(parent ? parent : QApplication::activeWindow(), script_->typedWhileOpen());
        return a;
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
        yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        break;
    }
    box.setDefaultButton(ok ? ok : yes);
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
    // A box with one answer passes a scan read while it is open on to the
    // desk; a question is the librarian's to answer and keeps its keys.
    if (buttons == Buttons::Ok) {
        ScanCatcher catcher(&box);
        box.exec();
        passScanOn(from, catcher.scan());
    } else {
        box.exec();
    }
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == yes) return Answer::Yes;
    if (clicked && clicked == ok) return Answer::Ok;
    if (buttons == Buttons::YesNo) return Answer::No;
    if (clicked && clicked == cancel) return Answer::Cancel;
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

int Modal::exec(QDialog* window) {
    if (!script_) return window->exec();
    window->setResult(QDialog::Rejected);
    window->show();
    script_->onWindow(window);
    if (window->isVisible()) window->reject();  // as by the close box
    return window->result();
}

int Modal::execPassingScans(QDialog* window, QWidget* from) {
    if (!from) from = QApplication::activeWindow();
    if (script_) {
        const int result = exec(window);
        passScanOn(from, script_->typedWhileOpen());
        return result;
    }
    ScanCatcher catcher(window);
    const int result = window->exec();
    passScanOn(from, catcher.scan());
    return result;
}

}  // namespace ui
