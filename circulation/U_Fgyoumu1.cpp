#include "circulation/U_Fgyoumu1.h"

#include "app/Desk.h"

TFgyoumu1::TFgyoumu1(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Fgyoumu1"));
}
