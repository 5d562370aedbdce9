// The counter's red line above 未返図書 on the lending tab: "返却期限を過ぎた
// 本が n 冊あります。" while the borrower shown has books past their due
// date. It only informs: no message box, and a count that failed (logged
// where it was read, core::Circulation::findBorrower) shows no line, so the
// counter never stops for it.
#pragma once

#include <QLabel>

class DeskServices;

class OverdueLine : public QLabel {
    Q_OBJECT
public:
    explicit OverdueLine(DeskServices& desk, QWidget* parent = nullptr);

    // Shows the line for the borrower's overdue books (due before today),
    // counted with his other facts at the user scan, when there are any;
    // returns how many.
    int showCount(int overdueBooks);
    void clearLine();

private:
    DeskServices& desk_;
};
