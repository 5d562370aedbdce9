// The counter's messages inside the circulation window: the confirmation
// of a lending or a return and every refusal, in a band above the tabs
// instead of a box of their own. The keyboard never leaves the scan box,
// so no key of the reader is lost while a window would open or close, and
// the message stays in sight.
//
// A confirmation is taken away by the next scan, which is then handled. A
// refusal shows in red with an OK button and stays until a person closes
// it (Enter alone, Esc, OK); every scan meanwhile is refused aloud and
// applied nowhere (ui::ScanInput). ui::Modal shows its boxes here for the
// window the strip belongs to.
#pragma once

#include <QColor>
#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;

namespace ui {

class MessageStrip : public QFrame {
    Q_OBJECT
public:
    explicit MessageStrip(QWidget* parent = nullptr);

    // A confirmation. Over a refusal that still stands (a commit that lent
    // some books and refused others) it is added below the refusal, which
    // stays for a person. source: the window it stands for (U_kakunin's
    // name), empty for a message.
    void showDone(const QString& text, const QColor& background, const QString& source = QString());
    void showRefusal(const QString& text);
    // Takes the message away (the next scan, a person's key, OK).
    void clear();

    bool showing() const { return state_ != Empty; }
    bool refusing() const { return state_ == Refusal; }
    QString text() const;

    // Told whenever the message is taken away.
    std::function<void()> cleared;

signals:
    void shown(const QString& text, bool refusal, const QString& source);

protected:
    // A click anywhere on a refusal closes it, as on its OK.
    void mousePressEvent(QMouseEvent* e) override;

private:
    enum State { Empty, Done, Refusal };
    void paint(const QColor& background, const QColor& text);

    State state_ = Empty;
    QLabel* label_;
    QPushButton* ok_;
};

}  // namespace ui
