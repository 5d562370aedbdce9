// The data module: both connections of a desk, opening them, and the
// run-time settings. The desk's work on the files is the SQLite engine's
// (engines/sqlite); the data module keeps no result between two calls.
#pragma once

#include <QDate>
#include <functional>

#include "store/RunSettings.h"
#include "store/Sql.h"

class TDM {
public:
    // today: the desk's today (its clock), for the day's first check and copy.
    TDM(RunSettings& settings, std::function<QDate()> today);

    RunSettings& settings;
    std::function<QDate()> today;

    store::Connection FDConnectionHM;    // HM.db3 in the working folder
    store::Connection FDConnectionMain;  // <data path>KivoData.db3

    // Seams filled by the program: the data path dialog shown when the
    // library database cannot be opened, and the end of the run after the
    // quit request.
    std::function<void()> showDataPathDialog;
    std::function<void()> terminateApp;
    // Shows an error text (the program routes it to the modal seam).
    std::function<void(const QString&)> showError;

    // Opens HM.db3 in the working folder (the process's current directory
    // unless the caller set settings.workFolder first) and creates the
    // workstation tables, so that a fresh desk can start.
    void DataModuleCreate();

    // Resolves the data path from Head.PathName1 (the default folder when
    // empty, stored back) and opens the library database, showing the data
    // path dialog and retrying while that fails (a library file that is
    // there but cannot be read is named through showError first). True when the first attempt
    // succeeded. Returns false at once after the quit request.
    bool SetDatabase();

    static QString defaultDataPath();
    static QString dbFileName() { return QStringLiteral("KivoData.db3"); }
    QString libraryFile() const { return settings.dataPath + dbFileName(); }

    // DROP TABLE on the workstation connection; false on any failure.
    bool DropTable(const QString& TBLname);

    // ---- Keeping the library safe -------------------------------------------
    //
    // The library is opened, never created, except where the librarian asked
    // for a new one (permitNewLibrary, then the next open). A failure the
    // desk recognises (the file out of reach, damaged, a full disk) is
    // logged with SQLite's extended code, closes the connection so that the
    // next action opens the file again, and carries the desk's Japanese text
    // in place of SQLite's. A damaged library (a corrupt file, or PRAGMA
    // quick_check failing at the first start of a day, at any start on a
    // network file system, or at the first open after such a failure) is
    // opened for reading only from then on.
    void permitNewLibrary(const QString& folder);
    // The desk's text for the latest failure when the desk recognised it,
    // once; empty otherwise (the caller shows its own message).
    QString takeFaultMessage();
    bool libraryDamaged() const { return !damagedFile_.isEmpty() && damagedFile_ == FDConnectionMain.database(); }
    // At start-up: once a day (the day's backup not there yet) the library
    // is checked and, when sound, copied into its backup folder; a library
    // on a network or FUSE file system, where another PC's locks may not
    // reach this one, is checked at every start. Returns the fault text
    // when the check failed; a failed copy is logged only.
    QString dailyCare();
    // quick_check of the open library; a failure marks it damaged.
    bool checkLibrary();

private:
    static bool isNumber(const QString& s);
    void watchConnections();
    void connectionFailed(store::Connection& c, store::DbError& e, bool library);
    void libraryOpened();
    QString damagedFile_;  // the library file found damaged (another path is a fresh start)
    bool checkAtOpen_ = false;
    QString lastFault_;
};
