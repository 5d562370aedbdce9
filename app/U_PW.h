// The access code window: asks for the four-digit start-up code. Edit1
// starts with the desk's default code, so that a desk without a code of
// its own starts with OK (or even the close box).
#pragma once

#include <QDialog>

class Desk;
class QLabel;
class QLineEdit;
class QPushButton;

class TPW : public QDialog {
    Q_OBJECT
public:
    explicit TPW(Desk& desk, QWidget* parent = nullptr);
    // The longest code the box takes: a library's master code of any
    // reasonable length.
    static constexpr int MaxCodeLength = 64;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    Desk& desk_;
};
