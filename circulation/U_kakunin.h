// The confirmation window shown after a lending (due date) and after a
// return or cancellation. It stays until the librarian presses "はい(&Y)"
// (a scanner's Enter on the focused button does it).
#pragma once

#include <QColor>
#include <QDialog>

class DeskServices;
class QLabel;
class QPushButton;

class Tkakunin : public QDialog {
    Q_OBJECT
public:
    explicit Tkakunin(DeskServices& desk, QWidget* parent = nullptr);

    // At the counter (from is a control of the circulation window, nothing
    // open over it) the text shows in the window's message strip in this
    // background, and the next scan takes it away (ui::MessageStrip).
    // Otherwise sets Label1's text and the background, then shows the
    // window modally; a scan read while it is open is typed into the box
    // that `from`'s window focuses after it.
    void showMessage(const QString& text, const QColor& background, QWidget* from = nullptr);

    QLabel* Label1;
    QPushButton* BitBtn1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    DeskServices& desk_;
};
