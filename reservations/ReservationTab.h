// The tab "予約" of the circulation window: reservation entry.
#pragma once

#include <QWidget>

class Desk;
struct WorkValues;

class ReservationTab : public QWidget {
    Q_OBJECT
public:
    ReservationTab(Desk& desk, WorkValues& work, QWidget* parent = nullptr);

    // The tab has been selected: Edit11, Edit8, Edit15 and Edit10 cleared,
    // the list closed.
    void clearEntry();
    // Clears the user number box Edit8 (every tab change).
    void clearUserNumber();
    // Clears Edit8 and Edit10 (a failed return).
    void clearUser();
    // Under user-number scheme 5 the column 予約者 of DBGrid5 is hidden.
    void applyScheme(int scheme);

private:
    Desk& desk_;
    WorkValues& work_;
};
