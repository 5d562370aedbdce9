// The tab "予約状況" of the circulation window: the reservation list.
#pragma once

#include <QWidget>

class Desk;

class ReservationStatusTab : public QWidget {
    Q_OBJECT
public:
    explicit ReservationStatusTab(Desk& desk, QWidget* parent = nullptr);

    void openList();   // the tab has been selected
    void closeList();  // any tab change

private:
    Desk& desk_;
};
