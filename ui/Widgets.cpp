/*
 * Creates labels that can carry an object name, and masks line edits through a per-box proxy style
 * that overrides one hint.
 */
#include "ui/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>

namespace ui {

namespace {
class StarEcho : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        // Every other hint goes to the base style, so only the mask character changes.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
}  // namespace

QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

void setStarEcho(QLineEdit* box) {
    auto* echo = new StarEcho;
    // QWidget::setStyle takes no ownership; as parent, the box deletes its style.
    echo->setParent(box);
    box->setStyle(echo);
    box->setEchoMode(QLineEdit::Password);
}

}  // namespace ui
