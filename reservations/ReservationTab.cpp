#include "reservations/ReservationTab.h"

#include "app/Desk.h"
#include "circulation/WorkValues.h"

ReservationTab::ReservationTab(Desk& desk, WorkValues& work, QWidget* parent)
    : QWidget(parent), desk_(desk), work_(work) {
    setObjectName(QStringLiteral("TabSheet3"));
}

void ReservationTab::clearEntry() {}
void ReservationTab::clearUserNumber() {}
void ReservationTab::clearUser() {}
void ReservationTab::applyScheme(int) {}
