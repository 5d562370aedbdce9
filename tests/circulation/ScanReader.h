// A barcode reader and a librarian for tests of the real circulation
// window, with the real message boxes and windows opening and closing under
// the event loop.
//
// The reader types on a clock of its own: each scan's characters a few
// milliseconds apart, its Enter, and the next scan a set gap after that
// Enter. Each key goes where the keyboard would send it at that moment: the
// focused control of the modal window on top, or of the desk window. Keys
// whose time came while the desk was busy (a commit waiting for a lock) are
// typed as soon as the event loop runs again, in order, with the times they
// were typed at, as a window system queues them.
//
// The librarian reads each message box or window for a while, then closes
// it (Enter alone on a message box or the confirmation, a button of the
// reservation notice, the close box of a preview), never in the middle of
// a scan.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "circulation/U_kakunin.h"
#include "ui/MessageStrip.h"
#include "ui/Modal.h"

class ScanReader : public QObject {
public:
    explicit ScanReader(QWidget* desk) : desk_(desk) {
        clock_.start();
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    // Queues scans after what is queued: gapMs after the previous Enter
    // (or from now), the characters charGapMs apart. beforeFirst runs just
    // before the first character of the first of them is typed.
    void read(const QStringList& scans, int gapMs, int charGapMs = 3, std::function<void()> beforeFirst = {}) {
        qint64 at = qMax(clock_.elapsed(), last_ + gapMs);
        for (const QString& scan : scans) {
            for (int i = 0; i < scan.size(); ++i) {
                strokes_.append({at, keyOf(scan.at(i)), QString(scan.at(i)), i == 0, std::move(beforeFirst)});
                beforeFirst = nullptr;
                at += charGapMs;
            }
            strokes_.append({at, int(Qt::Key_Return), QStringLiteral("\r"), false, {}});
            last_ = at;
            at += gapMs;
        }
        schedule();
    }
    bool finished() const { return next_ >= strokes_.size(); }
    // Between the first character of a scan and its Enter.
    bool typing() const { return next_ < strokes_.size() && !strokes_.at(next_).first; }

private:
    struct Stroke {
        qint64 at;
        int key;
        QString text;
        bool first;  // the first character of a scan
        std::function<void()> action;
    };

    static int keyOf(QChar c) {
        const ushort u = c.toUpper().unicode();
        return u < 0x80 ? int(u) : int(Qt::Key_unknown);
    }

    void schedule() {
        if (next_ >= strokes_.size()) return;
        timer_.start(int(qMax<qint64>(0, strokes_.at(next_).at - clock_.elapsed())));
    }

    void tick() {
        while (next_ < strokes_.size() && strokes_.at(next_).at <= clock_.elapsed()) {
            const Stroke s = strokes_.at(next_++);
            // A nested event loop opened by this key keeps the reader typing.
            schedule();
            if (s.action) s.action();
            type(s);
        }
        schedule();
    }

    void type(const Stroke& s) {
        QWidget* top = ui::windowOnTop();
        if (!top || !top->isVisible()) top = desk_;
        if (!top) return;
        QWidget* to = top->focusWidget() ? top->focusWidget() : top;
        QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier, s.text);
        press.setTimestamp(quint64(100000 + s.at));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, s.key, Qt::NoModifier, s.text);
        release.setTimestamp(quint64(100000 + s.at));
        if (to) QApplication::sendEvent(to, &release);
    }

    QPointer<QWidget> desk_;
    QElapsedTimer clock_;
    QTimer timer_;
    QList<Stroke> strokes_;
    int next_ = 0;
    qint64 last_ = 0;
};

class Librarian : public QObject {
public:
    explicit Librarian(const ScanReader& reader) : reader_(reader) {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start(5);
        qApp->installEventFilter(this);
        // The circulation window's message strip: a message there is read
        // as a box is (a refusal closed with Enter alone); the lending or
        // return confirmation there counts as its window shown.
        for (QWidget* top : QApplication::topLevelWidgets())
            for (ui::MessageStrip* s : top->findChildren<ui::MessageStrip*>()) {
                strips_ << s;
                connect(s, &ui::MessageStrip::shown, this, [this](const QString& text, bool, const QString& source) {
                    if (source.isEmpty())
                        messages << text;
                    else
                        windows << source;
                });
            }
    }

    int readMs = 150;          // how long each box is read before closing it
    bool lendOnNotice = true;  // the reservation notice during lending: "貸出する"
    QStringList messages;      // texts of the message boxes, in the order they opened
    QStringList windows;       // object names of the other windows, in order

    // Nothing is open and nothing is being read.
    bool done() const { return !ui::windowOnTop() && !stripRefusal(); }

protected:
    // Every box and window shown is seen, also one a scan closes at once.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                messages << box->text();
            else if (qobject_cast<QDialog*>(watched))
                windows << watched->objectName();
        }
        return false;
    }

private:
    ui::MessageStrip* stripRefusal() const {
        for (ui::MessageStrip* s : strips_)
            if (s && s->refusing() && s->isVisible()) return s;
        return nullptr;
    }

    void look() {
        QWidget* top = ui::windowOnTop();
        if (!top || !top->isVisible()) top = stripRefusal();
        if (!top) {
            current_ = nullptr;
            return;
        }
        if (top != current_) {
            current_ = top;
            since_.start();
        }
        if (since_.elapsed() < readMs || reader_.typing()) return;
        close(top);
    }

    void close(QWidget* top) {
        if (qobject_cast<ui::MessageStrip*>(top)) {
            // Enter alone, where the keyboard is: the scan box.
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : top->window();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(to, &enter);
            return;
        }
        if (top->objectName() == QLatin1String("Fgyoumu1_W2")) {
            auto* lend = top->findChild<QPushButton*>(QStringLiteral("Button1"));
            auto* close = top->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
            (lendOnNotice && lend->isVisible() ? lend : close)->click();
            return;
        }
        if (qobject_cast<QMessageBox*>(top) || qobject_cast<Tkakunin*>(top)) {
            // Enter alone, where the keyboard is.
            QWidget* to = top->focusWidget() ? top->focusWidget() : top;
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(to, &enter);
            return;
        }
        if (auto* d = qobject_cast<QDialog*>(top)) d->reject();  // the close box
    }

    const ScanReader& reader_;
    QTimer timer_;
    QPointer<QWidget> current_;
    QList<QPointer<ui::MessageStrip>> strips_;
    QElapsedTimer since_;
};
