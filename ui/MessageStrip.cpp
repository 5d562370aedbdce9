/*
 * Keeps one message band in one of three states: empty, confirmation or refusal. showDone and
 * showRefusal set the label, colours and OK button for the state and then emit shown; clear undoes
 * all of it and calls cleared. The OK button and a click on a refusal both end in clear, so every
 * way of closing reaches that callback.
 */
#include "ui/MessageStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ui {

namespace {
const QColor Quiet{0xF0, 0xF0, 0xF0};
const QColor RefusalRed{0xC0, 0x00, 0x00};
}  // namespace

MessageStrip::MessageStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("MessageStrip"));
    setFrameShape(QFrame::StyledPanel);
    // Without this the Window colour that paint sets would not fill the band.
    setAutoFillBackground(true);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("MessageStripText"));
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    QFont f = label_->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    label_->setFont(f);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("MessageStripOk"));
    // The scan box keeps the keyboard; OK is for the mouse.
    ok_->setFocusPolicy(Qt::NoFocus);
    ok_->setAutoDefault(false);
    ok_->setMinimumSize(100, 36);
    ok_->hide();
    connect(ok_, &QPushButton::clicked, this, [this] { clear(); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->addWidget(label_, 1);
    layout->addWidget(ok_);
    setMinimumHeight(52);
    paint(Quiet, Qt::black);
}

void MessageStrip::paint(const QColor& background, const QColor& text) {
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    setPalette(p);
    QPalette lp = label_->palette();
    lp.setColor(QPalette::WindowText, text);
    label_->setPalette(lp);
}

void MessageStrip::showDone(const QString& text, const QColor& background, const QString& source) {
    // The confirmation's own line breaks ("貸出確認　\r\n返却日は…") become one line.
    const QString line = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("　"));
    // State, red colours and OK stay as they are and background goes unused: "A" followed by "B"
    // reads "A\nB", while shown carries only "B".
    if (state_ == Refusal) {
        label_->setText(label_->text() + QLatin1Char('\n') + line);
    } else {
        state_ = Done;
        label_->setText(line);
        ok_->hide();
        paint(background, Qt::black);
    }
    emit shown(line, false, source);
}

void MessageStrip::showRefusal(const QString& text) {
    // Replaces whatever stood before, an earlier refusal included.
    state_ = Refusal;
    label_->setText(text);
    ok_->show();
    paint(RefusalRed, Qt::white);
    emit shown(text, true, QString());
}

void MessageStrip::clear() {
    // An empty strip must not call cleared again.
    if (state_ == Empty) return;
    state_ = Empty;
    label_->clear();
    ok_->hide();
    paint(Quiet, Qt::black);
    // Called last, so the callback already finds showing() false.
    if (cleared) cleared();
}

void MessageStrip::mousePressEvent(QMouseEvent* e) {
    QFrame::mousePressEvent(e);
    // A click leaves a confirmation standing.
    if (state_ == Refusal) clear();
}

QString MessageStrip::text() const { return state_ == Empty ? QString() : label_->text(); }

}  // namespace ui
