#include "admin/U_Head1.h"

#include "app/Desk.h"

THead1::THead1(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Head1"));
}
