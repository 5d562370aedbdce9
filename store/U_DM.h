// The data module: both connections of a desk, the run-time settings,
// the record finders and the small rules the circulation windows share.
#pragma once

#include <functional>

#include "store/Clock.h"
#include "store/RunSettings.h"
#include "store/Sql.h"

class TDM {
public:
    TDM(RunSettings& settings, Clock& clock);

    RunSettings& settings;
    Clock& clock;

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

    // Finders: true when at least one row was found; the rows stay in the
    // result query until the next search. Numbers are bound, never pasted.
    bool BookFind(const QString& book_ID);
    bool nameFind(const QString& num);
    bool hknFind(const QString& hkn_ID);
    bool kashiFind(const QString& Book_ID);
    bool yoyakuBook(const QString& Book_ID);
    store::Rows bookFQry, nameFQry, hknFQry, kashiboFQry, yoyakuAddQry;

    // DROP TABLE on the workstation connection; false on any failure.
    bool DropTable(const QString& TBLname);

    // The displayed user number (利用者番号) by the user-number scheme:
    // seito_No under 4, NAME_ID under 5, empty otherwise.
    static QString userNumber(int scheme, const QString& seitoNo, const QString& nameId);
    QString userNumber(const store::Row& nameRow) const;

    // Inserts into HKN, ZAIGEN or UKEIRE only while the table holds fewer
    // than 20 rows; true when a row was written.
    bool insertCodeRow(const QString& table, qint64 id, const QString& name);

    // The reservation finder: reservations of a copy or of any copy with
    // the same non-empty ISBN key, oldest first.
    static const QString YoyakuFindSql;
    store::Rows yoyakuFind(qint64 bookId, const QString& isbnKey);
    // The outstanding loans of one user (NAME_ID), earliest due date first.
    static const QString OutstandingLoansSql;
    store::Rows outstandingLoans(const QString& nameId);

    // ---- Keeping the library safe -------------------------------------------
    //
    // The library is opened, never created, except where the librarian asked
    // for a new one (permitNewLibrary, then the next open). A failure the
    // desk recognises (the file out of reach, damaged, a full disk) is
    // logged with SQLite's extended code, closes the connection so that the
    // next action opens the file again, and carries the desk's Japanese text
    // in place of SQLite's. A damaged library (a corrupt file, or PRAGMA
    // quick_check failing at the first start of a day or at the first open
    // after such a failure) is opened for reading only from then on.
    void permitNewLibrary(const QString& folder);
    // The desk's text for the latest failure when the desk recognised it,
    // once; empty otherwise (the caller shows its own message).
    QString takeFaultMessage();
    bool libraryDamaged() const { return !damagedFile_.isEmpty() && damagedFile_ == FDConnectionMain.database(); }
    // At start-up: once a day (the day's backup not there yet) the library
    // is checked and, when sound, copied into its backup folder. Returns the
    // fault text when the check failed; a failed copy is logged only.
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
