#include "ui/DeskServices.h"

DeskServices::DeskServices(const QString& workFolder) : dm(settings, clock), makeTable(dm) {
    settings.workFolder = workFolder;
    modal.setScanInput(&scans);
    modal.setSounds(&sounds);
    // A scan read over a refusal is refused aloud: the librarian scans it
    // again once the message is closed.
    scans.refused = [this](const QString&) { sounds.play(ui::Sounds::Refused); };
    makeTable.showMessage = [this](const QString& text) { modal.info(nullptr, text); };
}
