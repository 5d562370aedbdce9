#include "ui/DateBox.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace ui {

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    setFocusPolicy(Qt::ClickFocus);
    before_ = date();
    connect(this, &QDateEdit::dateChanged, this, &DateBox::changed);
}

void DateBox::changed() {
    // Only a change the librarian makes is an entry: the box has the focus
    // or its calendar is open. The desk's own settings pass unannounced.
    const bool byHand = committing_ || hasFocus() || (calendarWidget() && calendarWidget()->isVisible());
    if (restoring_ || !byHand) {
        before_ = date();
        return;
    }
    emit entered();
    before_ = date();
}

void DateBox::restore() {
    restoring_ = true;
    setDate(before_);
    restoring_ = false;
    typed_.clear();
    showTyped();
}

QDate DateBox::parse(const QString& typed, int year) {
    const QString t = typed.trimmed();
    static const QRegularExpression eight(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression three(QStringLiteral("^(\\d{2}|\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})$"));
    static const QRegularExpression two(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})$"));
    QRegularExpressionMatch m = eight.match(t);
    if (!m.hasMatch()) m = three.match(t);
    if (m.hasMatch()) {
        int y = m.captured(1).toInt();
        if (m.captured(1).size() == 2) y += 2000;
        return QDate(y, m.captured(2).toInt(), m.captured(3).toInt());
    }
    m = two.match(t);
    if (m.hasMatch()) return QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
    return QDate();
}

void DateBox::showTyped() {
    // The editor shows the characters as typed; the box keeps its date
    // until they are taken.
    // The editor's own checks read the text by its sections and would
    // change it while a date is typed whole: they rest until it is taken.
    const QSignalBlocker block(lineEdit());
    if (!typed_.isEmpty() && lineEdit()->validator()) {
        validator_ = lineEdit()->validator();
        lineEdit()->setValidator(nullptr);
    }
    if (typed_.isEmpty() && validator_) {
        lineEdit()->setValidator(validator_);
        validator_ = nullptr;
    }
    lineEdit()->setText(typed_.isEmpty() ? date().toString(displayFormat()) : typed_);
    lineEdit()->setCursorPosition(lineEdit()->text().size());
}

void DateBox::commitTyped() {
    if (typed_.isEmpty()) return;
    const QString typed = typed_;
    typed_.clear();
    showTyped();
    const QDate d = parse(typed, date().year());
    if (d.isValid() && d >= minimumDate() && d <= maximumDate()) {
        committing_ = true;
        setDate(d);
        committing_ = false;
    }
    showTyped();
    if (!d.isValid()) emit notADate(typed);
}

void DateBox::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    const bool dateChar = text.size() == 1 && (text.at(0).isDigit() || QStringLiteral("/-.").contains(text.at(0))) &&
                          !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (dateChar) {
        typed_ += text;
        showTyped();
        e->accept();
        return;
    }
    if (!typed_.isEmpty()) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // The typed date is the entry; the editor has nothing to read.
            commitTyped();
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Backspace) {
            typed_.chop(1);
            showTyped();
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            typed_.clear();
            showTyped();
            e->accept();
            return;
        }
        commitTyped();
    }
    QDateEdit::keyPressEvent(e);
}

void DateBox::focusInEvent(QFocusEvent* e) {
    QDateEdit::focusInEvent(e);
    typed_.clear();
    before_ = date();
    switch (e->reason()) {
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason: break;
    default: emit strayFocus(); break;
    }
}

void DateBox::focusOutEvent(QFocusEvent* e) {
    // Typed characters are taken before the editor reads its text back.
    if (e->reason() != Qt::PopupFocusReason) commitTyped();
    QDateEdit::focusOutEvent(e);
}

}  // namespace ui
