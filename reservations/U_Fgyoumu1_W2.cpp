#include "reservations/U_Fgyoumu1_W2.h"

#include "app/Desk.h"

TFgyoumu1_W2::TFgyoumu1_W2(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Fgyoumu1_W2"));
}

void TFgyoumu1_W2::setup(qint64 PM1, const QString& PM2, bool) {
    pm1_ = PM1;
    pm2_ = PM2;
}

int TFgyoumu1_W2::showModal() { return desk_.modal.exec(this); }
