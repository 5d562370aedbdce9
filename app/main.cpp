#include <QApplication>

#include "app/Desk.h"
#include "app/U_Main2.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Desk::applyFont();
    Desk desk;
    desk.create();
    desk.main->show();
    return app.exec();
}
