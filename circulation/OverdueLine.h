// The counter's red line above 未返図書 on the lending tab: "返却期限を過ぎた
// 本が n 冊あります。" while the borrower shown has books past their due
// date. It only informs: no message box, and a failure to count hides the
// line and goes to the desk's log, so the counter never stops for it.
#pragma once

#include <QLabel>

class DeskServices;

class OverdueLine : public QLabel {
    Q_OBJECT
public:
    explicit OverdueLine(DeskServices& desk, QWidget* parent = nullptr);

    // Counts the borrower's overdue books (due before today) and shows the
    // line when there are any; returns how many (0 when they could not be
    // counted).
    int showFor(const QString& nameId);
    void clearLine();

private:
    DeskServices& desk_;
};
