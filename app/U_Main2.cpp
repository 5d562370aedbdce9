#include "app/U_Main2.h"

#include "app/Desk.h"

TMain2::TMain2(Desk& desk, QWidget* parent) : QWidget(parent), desk_(desk) {
    setObjectName(QStringLiteral("Main2"));
}
