#include "store/U_DM.h"

#include "store/Log.h"

#include <QDir>
#include <QFileInfo>

#include "store/HeadRecord.h"
#include "store/Mylib.h"
#include "store/U_MakeTable.h"

using store::DbError;
using store::Params;
using store::Rows;

TDM::TDM(RunSettings& s, Clock& c) : settings(s), clock(c) {}

QString TDM::defaultDataPath() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\KivoBook\\");
#else
    return QDir::homePath() + QStringLiteral("/KivoBook/");
#endif
}

void TDM::DataModuleCreate() {
    if (settings.workFolder.isEmpty()) settings.workFolder = QDir::currentPath();
    settings.workFolder = QDir::toNativeSeparators(settings.workFolder);
    if (!settings.workFolder.endsWith(QDir::separator())) settings.workFolder += QDir::separator();
    FDConnectionMain.close();
    FDConnectionHM.setDatabase(settings.workFolder + QStringLiteral("HM.db3"));
    settings.isbnKeyLength = 12;
    FDConnectionHM.open();
    // A fresh workstation has no Head yet; the start-up reads it before the
    // schema step, so the workstation tables are made here.
    TMakeTable::createWorkstationTables(FDConnectionHM);
}

bool TDM::SetDatabase() {
    bool first = true;
    for (;;) {
        if (settings.quitRequest) {
            if (terminateApp) terminateApp();
            return false;
        }
        settings.dataPath = HeadRecord::text(FDConnectionHM, QStringLiteral("PathName1"));
        if (settings.dataPath.isEmpty()) {
            settings.dataPath = defaultDataPath();
            HeadRecord::setText(FDConnectionHM, QStringLiteral("PathName1"), settings.dataPath);
        }
        settings.dbKind = 0;
        try {
            FDConnectionMain.setDatabase(libraryFile());
            if (settings.dataPath == defaultDataPath()) CreateFolderLevels(settings.dataPath);
            FDConnectionMain.open();
            store::log::write(QStringLiteral("起動"), QStringLiteral("図書データを開きました: ") + libraryFile());
            return first;
        } catch (const DbError& e) {
            FDConnectionMain.close();
            // Another desk is writing: the path is right, nothing to mend.
            if (e.isBusy()) throw;
            first = false;
            // A file that is there but cannot be read is named as such:
            // the dialog alone would only say that the path is wrong.
            if (QFileInfo(libraryFile()).isFile() && showError)
                showError(QStringLiteral("データファイル %1 が壊れているか、読み込めません。\n").arg(libraryFile()) +
                          e.message());
            if (showDataPathDialog) {
                showDataPathDialog();
            } else {
                // Without a dialog nobody can mend the path: give up.
                settings.quitRequest = true;
            }
        }
    }
}

bool TDM::DropTable(const QString& TBLname) {
    // Only plain table names are accepted: the name becomes part of the
    // statement text.
    for (QChar c : TBLname)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
    if (TBLname.isEmpty()) return false;
    try {
        FDConnectionHM.execute(QStringLiteral("DROP TABLE ") + TBLname);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool TDM::insertCodeRow(const QString& table, qint64 id, const QString& name) {
    static const QStringList allowed{QStringLiteral("HKN"), QStringLiteral("ZAIGEN"), QStringLiteral("UKEIRE")};
    const QString t = table.toUpper();
    if (!allowed.contains(t)) throw DbError(QStringLiteral("no such code table: %1").arg(table));
    if (FDConnectionMain.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toLongLong() >= 20) return false;
    FDConnectionMain.execute(QStringLiteral("INSERT INTO %1 (%1_ID, %1) VALUES (:id, :name)").arg(t),
                             {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return true;
}
