// The confirmation window shown after a lending (due date) and after a
// return or cancellation.
#pragma once

#include <QColor>
#include <QDialog>

class Desk;

class Tkakunin : public QDialog {
    Q_OBJECT
public:
    explicit Tkakunin(Desk& desk, QWidget* parent = nullptr);

    // Sets Label1's text and the background, then shows the window modally.
    void showMessage(const QString& text, const QColor& background);

private:
    Desk& desk_;
};
