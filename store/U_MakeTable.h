// The schema form: creation scripts of both databases and the operations
// that create, seed and upgrade them at every start.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

#include "store/LedgerDates.h"

class TDM;
namespace store { class Connection; }

class TMakeTable {
public:
    explicit TMakeTable(TDM& dm);

    // Shows a plain message ("問題が発生しました。"); the program routes it to
    // the modal seam, the store knows no widget.
    std::function<void(const QString&)> showMessage;

    // The steps of the library's engine (tables it owns, made with CREATE
    // ... IF NOT EXISTS), run at the end of MakeTBL on the library file.
    // The composition root adds them with the engine.
    std::vector<std::function<void(store::Connection&)>> engineSteps;

    static QString workstationScript();  // chk, wk, Head, Regist
    static QString libraryScript();      // every library table and its indexes
    // Runs the workstation script; a file that lacks tables gets them in one transaction.
    static void createWorkstationTables(store::Connection& hm);

    void MakeHead();  // workstation database
    void MakeTBL();   // library database at settings.dataPath

    // The 21 colours seeded into ColorTbl, by ID 0 to 20.
    static const qint64* colorTable();

    // The lines of NDC.CSV as text. A byte-order mark decides between UTF-8
    // and UTF-16; without one the file is UTF-8 when its bytes are valid
    // UTF-8, otherwise Shift_JIS (CP932), the code page the catalogue tools
    // write on Japanese Windows.
    static QStringList readNdcLines(const QString& file);
    static QStringList decodeNdcText(const QByteArray& bytes);
    // The NDC class number of a line's first piece; DbError when it is none.
    static double ndcNumber(const QString& piece);

    // Inserts into the code table HKN, ZAIGEN or UKEIRE of the library only
    // while it holds fewer than 20 rows; true when a row was written.
    bool insertCodeRow(const QString& table, qint64 id, const QString& name);

private:
    void seed();
    void upgrade();

    TDM& dm_;
    store::LedgerDates ledgerDates_;
};
