#include <QApplication>

#include "app/Desk.h"
#include "app/Translations.h"
#include "app/U_Main2.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without the file the toolkit's own texts stay English; the desk runs.
    translations::loadJapanese(app);
    Desk::applyFont();
    Desk desk;
    desk.create();
    desk.main->show();
    return app.exec();
}
