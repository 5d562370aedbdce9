// The schema form: creation scripts of both databases and the operations
// that create, seed and upgrade them at every start.
#pragma once

#include <QString>
#include <functional>

class TDM;

class TMakeTable {
public:
    explicit TMakeTable(TDM& dm);

    // Shows a plain message ("問題が発生しました。"); the program routes it to
    // the modal seam, the store knows no widget.
    std::function<void(const QString&)> showMessage;

    static QString workstationScript();  // chk, wk, Head, Regist
    static QString libraryScript();      // every library table and its indexes

    void MakeHead();  // workstation database
    void MakeTBL();   // library database at settings.dataPath

private:
    TDM& dm_;
};
