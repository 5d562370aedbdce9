#include "reservations/U_Fgyoumu1_W2.h"

#include "app/Desk.h"

TFgyoumu1_W2::TFgyoumu1_W2(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Fgyoumu1_W2"));
}
