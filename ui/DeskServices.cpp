#include "ui/DeskServices.h"

#include <QDir>

#include "core/LibraryError.h"
#include "core/Log.h"
#include "ui/ExportGridToExcel.h"

DeskServices::DeskServices(const QString& workFolder) {
    settings.workFolder = workFolder;
    modal.setScanInput(&scans);
    modal.setSounds(&sounds);
    // A scan read over a refusal is refused aloud: the librarian scans it
    // again once the message is closed.
    scans.refused = [this](const QString&) { sounds.play(ui::Sounds::Refused); };
}

QString DeskServices::exportFolder() {
    QString chosen;
    try {
        if (library) chosen = library->options().exportFolder();
    } catch (const core::LibraryError& e) {
        core::log::write(QStringLiteral("出力"), QStringLiteral("保存先フォルダを読めませんでした: ") + e.message());
    }
    if (!chosen.isEmpty() && QDir(chosen).exists()) return chosen;
    if (!chosen.isEmpty())
        core::log::write(QStringLiteral("出力"), QStringLiteral("保存先フォルダがありません: %1（ドキュメントに保存します）").arg(chosen));
    return ui::documentsFolder();
}
