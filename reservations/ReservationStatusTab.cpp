#include "reservations/ReservationStatusTab.h"

#include "app/Desk.h"

ReservationStatusTab::ReservationStatusTab(Desk& desk, QWidget* parent) : QWidget(parent), desk_(desk) {
    setObjectName(QStringLiteral("TabSheet4"));
}

void ReservationStatusTab::openList() {}
void ReservationStatusTab::closeList() {}
