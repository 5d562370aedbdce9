#include "circulation/U_Name_Search.h"

#include "app/Desk.h"

TName_Search::TName_Search(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Name_Search"));
}
