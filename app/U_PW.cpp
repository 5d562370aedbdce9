#include "app/U_PW.h"

#include "app/Desk.h"

TPW::TPW(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("PW"));
}
