/*
 * Gives Qt's stock widgets the behaviour the desk needs, mostly without subclassing them.
 * RadioGroup maps button ids to list positions, and ClickLabel turns mouse events into signals.
 * The colour and font helpers copy the widget's palette or font, change one aspect and set it
 * back, so other settings stay. The entry box helpers attach a validator, an event filter or a
 * connection that lives as long as the box.
 */
#include "ui/Controls.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QValidator>

namespace ui {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent,
                       Qt::Orientation orientation)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    QBoxLayout* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                       : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    layout->setContentsMargins(8, 4, 8, 4);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        // The id is the item's position, which lets itemIndex(), setItemIndex() and button() use
        // the group's ids directly; with nothing checked, checkedId() is -1.
        group_->addButton(b, i);
        layout->addWidget(b);
    }
    layout->addStretch();
    // idClicked follows a click and not setChecked(), which is what keeps setItemIndex() silent.
    connect(group_, &QButtonGroup::idClicked, this, [this] { emit clicked(); });
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

// An index outside 0 to count() - 1, not just -1, clears the choice.
void RadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < count()) {
        group_->button(index)->setChecked(true);
        return;
    }
    // No item chosen: an exclusive group cannot uncheck its checked button.
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
    group_->setExclusive(true);
}

QRadioButton* RadioGroup::button(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }
int RadioGroup::count() const { return group_->buttons().size(); }

// Releasing outside the label cancels the click. Qt sends a second release after a double-click,
// so a double-click emits clicked(), doubleClicked() and clicked() again.
void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit doubleClicked();
}

void setBoxColour(QWidget* box, const QColor& colour) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

QColor boxColour(const QWidget* box) { return box->palette().color(QPalette::Base); }

void setPanelColour(QWidget* panel, const QColor& colour) {
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
    // Without this a child widget leaves its background to the parent, and the Window colour would
    // not show.
    panel->setAutoFillBackground(true);
}

// Labels draw with WindowText and entry boxes with Text, so setting both serves either kind.
void setTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

void setBold(QWidget* w, bool bold) {
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

namespace {
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Always Acceptable, so the validator rewrites the input but never rejects a key or holds back
    // returnPressed.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
}  // namespace

// setValidator() does not take ownership; the box as parent deletes the validator.
void setUpperCase(QLineEdit* box) { box->setValidator(new UpperCaseValidator(box)); }

void setInputMethodOff(QLineEdit* box) {
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
}

void setNoTabStop(QWidget* w) { w->setFocusPolicy(Qt::ClickFocus); }

namespace {

// Install on a QLineEdit only, since the watched object is cast unchecked. Returning false lets
// the box still handle the focus event itself.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            auto* box = static_cast<QLineEdit*>(watched);
            if (!box->text().isEmpty()) box->selectAll();
        }
        return false;
    }
};

}  // namespace

void setScanBox(QLineEdit* box) {
    box->installEventFilter(new SelectOnFocus(box));
    // Connected after the box's handler, so this runs once it has finished.
    QObject::connect(box, &QLineEdit::returnPressed, box, [box] {
        // If the Enter handler moved the focus to another widget, the text is left alone. The
        // window's focusWidget() is asked instead of hasFocus(), so the test also holds while the
        // window is inactive.
        if (box->window()->focusWidget() == box && !box->text().isEmpty()) box->selectAll();
    });
}

}  // namespace ui
