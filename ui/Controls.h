// Small controls of the circulation windows: a radio group with an item
// index, a label that reports clicks and double-clicks, and the helpers
// that give entry boxes the desk's settings (colours, upper case, no input
// method, not a tab stop).
#pragma once

#include <QButtonGroup>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>

class QLineEdit;
class QRadioButton;

namespace ui {

// A titled group of radio buttons chosen by index (-1: none chosen).
// clicked() is emitted only when the librarian picks an item; setting the
// index from code is silent.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr,
               Qt::Orientation orientation = Qt::Horizontal);

    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* button(int index) const;
    int count() const;

signals:
    void clicked();

private:
    QButtonGroup* group_;
};

// A label (or coloured panel) that reports clicks and double-clicks.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// The background of an entry box (its palette's Base) and of a panel or
// label (Window, filled).
void setBoxColour(QWidget* box, const QColor& colour);
QColor boxColour(const QWidget* box);
void setPanelColour(QWidget* panel, const QColor& colour);
void setTextColour(QWidget* w, const QColor& colour);
void setBold(QWidget* w, bool bold = true);

// Entry box settings of the desk.
void setUpperCase(QLineEdit* box);     // typed and set text becomes upper case
void setInputMethodOff(QLineEdit* box);  // the barcode reader types ASCII; no IME
void setNoTabStop(QWidget* w);         // reached by click only, never by Tab
// A scan box: whatever it still holds when the focus comes back to it
// (after a message box or a modal window, or moved there by the desk) or
// stays in it after its own Enter is selected, so the next scan replaces
// it instead of being appended to it. Call after the box's Enter handler
// is connected. A click still places the cursor.
void setScanBox(QLineEdit* box);

// Common colours of the desk.
inline const QColor Silver{0xC0, 0xC0, 0xC0};
inline const QColor Navy{0x00, 0x00, 0x80};

}  // namespace ui
