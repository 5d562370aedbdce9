#include "ui/DeskServices.h"

DeskServices::DeskServices(const QString& workFolder) {
    settings.workFolder = workFolder;
    modal.setScanInput(&scans);
    modal.setSounds(&sounds);
    // A scan read over a refusal is refused aloud: the librarian scans it
    // again once the message is closed.
    scans.refused = [this](const QString&) { sounds.play(ui::Sounds::Refused); };
}
