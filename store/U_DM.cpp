#include "store/U_DM.h"

#include "store/Log.h"
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include "store/Backup.h"
#include "store/Faults.h"
#include "store/FileSystem.h"
#include "store/HeadRecord.h"
#include "store/Log.h"
#include "store/Mylib.h"
#include "store/U_MakeTable.h"

using store::DbError;
using store::Params;
using store::Rows;

TDM::TDM(RunSettings& s, std::function<QDate()> t) : settings(s), today(std::move(t)) { watchConnections(); }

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
        // A library on a PostgreSQL server (Head.PM2 = 3) has no file to
        // open: the composition root's engine connects to it.
        settings.dbKind = HeadRecord::text(FDConnectionHM, QStringLiteral("PM2")).trimmed() ==
                                  QString::number(RunSettings::ServerKind)
                              ? RunSettings::ServerKind
                              : 0;
        if (settings.onServer()) {
            FDConnectionMain.close();
            store::log::write(QStringLiteral("起動"), QStringLiteral("図書データはデータベースサーバーにあります"));
            return first;
        }
        try {
            FDConnectionMain.setDatabase(libraryFile());
            FDConnectionMain.open();
            store::log::write(QStringLiteral("起動"), QStringLiteral("図書データを開きました: ") + libraryFile());
            return first;
        } catch (const DbError& e) {
            FDConnectionMain.close();
            // Another desk is writing: the path is right, nothing to mend.
            if (e.isBusy()) throw;
            first = false;
            // A missing library is never made here (an empty mount point
            // would get a new, empty library): the librarian is told and
            // chooses in the dialog. A file that is there but cannot be
            // read is named as such.
            if (!QFileInfo::exists(libraryFile())) {
                store::log::write(QStringLiteral("起動"), QStringLiteral("図書データなし: ") + libraryFile());
                if (showError) showError(store::faults::missingLibraryText(libraryFile()));
            } else if (QFileInfo(libraryFile()).isFile() && showError) {
                showError(QStringLiteral("データファイル %1 が壊れているか、読み込めません。\n").arg(libraryFile()) +
                          e.sqliteMessage());
            }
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

// ---------------------------------------------------------------- safety

void TDM::watchConnections() {
    FDConnectionMain.forbidCreation();
    FDConnectionMain.onFailure = [this](DbError& e) { connectionFailed(FDConnectionMain, e, true); };
    FDConnectionMain.afterOpen = [this] { libraryOpened(); };
    FDConnectionHM.onFailure = [this](DbError& e) { connectionFailed(FDConnectionHM, e, false); };
}

void TDM::permitNewLibrary(const QString& folder) {
    QString f = folder;
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\'))) f += QDir::separator();
    FDConnectionMain.permitCreationOf(f + dbFileName());
    store::log::write(QStringLiteral("起動"), QStringLiteral("新しい図書データの作成を許可: ") + f + dbFileName());
}

QString TDM::takeFaultMessage() {
    QString text;
    text.swap(lastFault_);
    return text;
}

void TDM::connectionFailed(store::Connection& c, DbError& e, bool library) {
    using store::faults::Kind;
    lastFault_.clear();
    Kind kind = store::faults::kindOf(e);
    const QString file = c.database();
    // Every write on a library found damaged fails as read-only: the
    // librarian reads why, not SQLite's word.
    if (kind == Kind::None && library && libraryDamaged() && (e.code() & 0xff) == SQLITE_READONLY)
        kind = Kind::Damaged;
    if (kind == Kind::None) return;
    store::log::write(QStringLiteral("DB"), store::faults::logLine(e, file));
    if (kind == Kind::Busy) return;  // the callers' own message says so
    // The working folder's file is explained only when the disk is full;
    // its other failures keep SQLite's text (the start-up names the file).
    if (!library && kind != Kind::Full) return;
    if (library && kind == Kind::Damaged && !libraryDamaged()) {
        damagedFile_ = file;
        store::log::write(QStringLiteral("DB"), QStringLiteral("図書データが壊れています。以後は読み取りのみ: ") + file);
    }
    if (library && kind == Kind::Unreachable) checkAtOpen_ = true;
    // The next action opens the file again: a share that came back works.
    c.close();
    e.setMessage(store::faults::text(kind, file, library ? backup::latest(settings.dataPath) : QString()) +
                 QLatin1Char('\n') + e.sqliteMessage());
    lastFault_ = e.message();
}

void TDM::libraryOpened() {
    if (checkAtOpen_) {
        checkAtOpen_ = false;
        checkLibrary();
    }
    // Nothing more is written to a damaged library.
    if (libraryDamaged()) FDConnectionMain.execute(QStringLiteral("PRAGMA query_only=1"));
}

bool TDM::checkLibrary() {
    const QString answer = store::Row::asText(FDConnectionMain.scalar(QStringLiteral("PRAGMA quick_check")));
    if (answer == QLatin1String("ok")) return true;
    if (!libraryDamaged())
        store::log::write(QStringLiteral("DB"),
                          QStringLiteral("quick_check: %1: %2").arg(FDConnectionMain.database(), answer.left(300)));
    damagedFile_ = FDConnectionMain.database();
    FDConnectionMain.execute(QStringLiteral("PRAGMA query_only=1"));
    return false;
}

QString TDM::dailyCare() {
    const QDate day = today();
    const bool copied = QFileInfo::exists(backup::folderOf(settings.dataPath) + backup::fileNameFor(day));
    // Two PCs whose locks do not reach each other damage the file between
    // two starts of one day: on such a file system every start checks.
    if (copied && store::filesystem::networkKind(settings.dataPath).isEmpty()) return QString();
    bool sound = false;
    try {
        sound = checkLibrary();
    } catch (const DbError&) {
        // SQLite itself found the damage while checking.
        if (!libraryDamaged()) throw;
    }
    if (!sound)
        return store::faults::text(store::faults::Kind::Damaged, libraryFile(), backup::latest(settings.dataPath));
    if (copied) return QString();
    try {
        const QString written = backup::daily(FDConnectionMain, settings.dataPath, day);
        if (!written.isEmpty()) store::log::write(QStringLiteral("バックアップ"), written);
    } catch (const DbError& e) {
        // A failed copy does not stop the counter; the log says why.
        store::log::write(QStringLiteral("バックアップ"),
                          QStringLiteral("失敗: ") + store::faults::logLine(e, libraryFile()));
    }
    return QString();
}
