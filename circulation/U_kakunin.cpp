#include "circulation/U_kakunin.h"

#include "app/Desk.h"

Tkakunin::Tkakunin(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("kakunin"));
}

void Tkakunin::showMessage(const QString&, const QColor&) { desk_.modal.exec(this); }
