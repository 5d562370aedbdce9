// The composition root: the desk's services (ui/DeskServices) and the
// long-lived windows, created once by main (or by a test over its own
// temporary folders). Windows get the services, and the other windows they
// show, from here; none of them includes this header. No hidden globals.
#pragma once

#include <QString>
#include <memory>

#include "store/U_DM.h"
#include "store/U_MakeTable.h"
#include "ui/DeskServices.h"

class LibraryChoice;

class TMain2;
class TFgyoumu1;
class TFgyoumu1_W2;
class THead1;
class Tkakunin;
class TPassChk;
class TPW;
class TSetPathName;
class TName_Search;
class TSetRenge1;
class TOverdue;
class TStatistics;
class TImport;
class TTenken;

class Desk : public DeskServices {
public:
    // workFolder: where HM.db3 and NDC.CSV live; the current directory when empty.
    explicit Desk(const QString& workFolder = QString());
    ~Desk();

    // The data module (both SQLite files) and the schema form: the
    // composition root's own. Windows reach the library through `library`
    // and the library file's place through `libraryPlace`; the program's
    // own windows (app/) and the tests use these directly.
    TDM dm{settings, [this] { return clock.today(); }};
    TMakeTable makeTable{dm};

    // Created by createWindows(), in the program's order.
    std::unique_ptr<TMain2> main;
    std::unique_ptr<TFgyoumu1> fgyoumu1;
    std::unique_ptr<TFgyoumu1_W2> fgyoumu1W2;
    std::unique_ptr<THead1> head1;
    std::unique_ptr<Tkakunin> kakunin;
    std::unique_ptr<TPassChk> passChk;
    std::unique_ptr<TPW> pw;
    std::unique_ptr<TSetPathName> setPathName;
    std::unique_ptr<TName_Search> nameSearch;
    std::unique_ptr<TSetRenge1> setRenge1;
    std::unique_ptr<TOverdue> overdue;  // 延滞・督促
    std::unique_ptr<TStatistics> statistics;  // 貸出統計
    std::unique_ptr<TImport> importWindow;  // データ取り込み (with カード・ラベル印刷)
    std::unique_ptr<TTenken> tenken;  // 蔵書点検

    // Creates the data module's connections (DataModuleCreate) and then the
    // windows, all hidden.
    void create();

    // The library the settings record names (DeskServices::chooseLibrary).
    void applyLibraryKind();

    // The desk's Japanese face for every window (IPAex Gothic, Noto Sans
    // CJK JP as fallback). Call after the QApplication exists.
    static void applyFont();

private:
    LibraryChoice* choice_ = nullptr;  // the library windows hold, owned by DeskServices::library
    QString serverPlace_;              // the server's address once on a server
};
