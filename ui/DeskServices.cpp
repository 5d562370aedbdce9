#include "ui/DeskServices.h"

DeskServices::DeskServices(const QString& workFolder) : dm(settings, clock), makeTable(dm) {
    settings.workFolder = workFolder;
    makeTable.showMessage = [this](const QString& text) { modal.info(nullptr, text); };
}
