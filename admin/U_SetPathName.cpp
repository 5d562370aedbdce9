#include "admin/U_SetPathName.h"

#include "app/Desk.h"

TSetPathName::TSetPathName(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("SetPathName"));
}
