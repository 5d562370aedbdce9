// The schema form: creation scripts of both databases and the operations
// that create, seed and upgrade them at every start.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include "store/LedgerDates.h"

class TDM;
namespace store { class Connection; }

class TMakeTable {
public:
    explicit TMakeTable(TDM& dm);

    // Shows a plain message ("問題が発生しました。"); the program routes it to
    // the modal seam, the store knows no widget.
    std::function<void(const QString&)> showMessage;

    // The tables the engine keeps in the library file for the desk's own
    // features (reminders ...), created by MakeTBL right after the library
    // script. The composition root sets it from the engine it chose; the
    // store knows no engine.
    std::function<void(store::Connection&)> engineTables;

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

private:
    void seed();
    void upgrade();

    TDM& dm_;
    store::LedgerDates ledgerDates_;
};
