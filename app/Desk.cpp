#include "app/Desk.h"

#include <QApplication>

#include "admin/U_Head1.h"
#include "admin/U_SetPathName.h"
#include "app/U_Main2.h"
#include "app/U_PW.h"
#include "app/U_PassChk.h"
#include "circulation/U_Fgyoumu1.h"
#include "circulation/U_Name_Search.h"
#include "circulation/U_kakunin.h"
#include "app/LibraryChoice.h"
#include "engines/postgres/PgLibrary.h"
#include "engines/postgres/PgProbe.h"
#include "engines/postgres/PgSchema.h"
#include "core/Log.h"
#include "store/DeskAddresses.h"
#include "store/Faults.h"
#include "store/HeadRecord.h"
#include "store/Log.h"
#include "store/Mylib.h"
#include "engines/shared/Schema.h"
#include "engines/sqlite/SqliteDb.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "printing/U_SetRenge1.h"
#include "reports/U_Overdue.h"
#include "reports/U_Statistics.h"
#include "reports/U_Import.h"
#include "stocktaking/U_Tenken.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "ui/Guard.h"

Desk::Desk(const QString& workFolder) : DeskServices(workFolder) {
    // The data module and the log's file as the services give them to the
    // windows: the schema form's messages, the library file's place, the
    // installed guide, core's log lines.
    makeTable.showMessage = [this](const QString& text) { modal.info(nullptr, text); };
    libraryPlace.defaultFolder = [] { return TDM::defaultDataPath(); };
    libraryPlace.fileName = TDM::dbFileName();
    libraryPlace.createHereQuestion = store::faults::createHereQuestion();
    libraryPlace.createFolders = [](const QString& folder) { return CreateFolderLevels(folder); };
    libraryPlace.permitNew = [this](const QString& folder) { dm.permitNewLibrary(folder); };
    installedGuide = DeskAddresses::installedGuideFile();
    core::log::setWriter([](const QString& category, const QString& text) { store::log::write(category, text); });

    // The engine the settings record names (Head.PM2) is chosen here, and
    // nowhere else: the SQLite file until the record is read at start-up,
    // then the kind it names (applyLibraryKind).
    auto choice = std::make_unique<LibraryChoice>(std::make_unique<engines::sqlite::SqliteLibrary>(dm));
    choice_ = choice.get();
    library = std::move(choice);
    chooseLibrary = [this] { applyLibraryKind(); };
    libraryShown = [this] { return settings.onServer() ? serverPlace_ : dm.libraryFile(); };
    // The numbered steps of the versioned schema (the desk's own tables
    // among them), over the tables of the first pass.
    engines::sqlite::addVersionedSteps(makeTable);
    probeServer = [this](const core::ServerSettings& s) { return engines::postgres::probe(s, settings.workFolder); };
}

void Desk::applyLibraryKind() {
    const store::Rows head = HeadRecord::read(dm.FDConnectionHM, {QStringLiteral("PM2"), QStringLiteral("HostName"),
                                                                  QStringLiteral("portNo"), QStringLiteral("DataBaseName"),
                                                                  QStringLiteral("UserName"), QStringLiteral("PM8"),
                                                                  QStringLiteral("PathName2")});
    const store::Row r = head.isEmpty() ? store::Row() : head.first();
    const bool server = !head.isEmpty() && r.integer(QStringLiteral("PM2")) == RunSettings::ServerKind;
    if (!server) {
        settings.dbKind = 0;
        if (!dynamic_cast<engines::sqlite::SqliteLibrary*>(&choice_->engine()))
            choice_->use(std::make_unique<engines::sqlite::SqliteLibrary>(dm));
        return;
    }
    // No password: libpq reads it from its password file (pgpass in the
    // working folder when only its owner may read it, or the user's own).
    engines::postgres::ServerAddress a;
    a.host = r.text(QStringLiteral("HostName"));
    a.port = int(r.integer(QStringLiteral("portNo")));
    a.database = r.text(QStringLiteral("DataBaseName"));
    a.user = r.text(QStringLiteral("UserName"));
    // 初期設定's "暗号化": PM8 1 is しない; the CA file in PathName2.
    a.verifyServer = r.integer(QStringLiteral("PM8")) != 1;
    a.caFile = r.text(QStringLiteral("PathName2"));
    engines::postgres::applyWorkFolderPassFile(a, settings.workFolder);
    auto engine = std::make_unique<engines::postgres::PgLibrary>(dm, a);
    // The server's counterpart of the file's schema step: tables, indexes,
    // the option rows, the seeds of a new library, when any is missing.
    const int keyLength = engines::postgres::schema::openLibrary(engine->connection(), settings.workFolder);
    // The library file is not the library any more: nothing opens it.
    dm.FDConnectionMain.close();
    settings.isbnKeyLength = keyLength;
    settings.dbKind = RunSettings::ServerKind;
    serverPlace_ = a.describe();
    choice_->use(std::move(engine));
}

Desk::~Desk() {
    // Windows go before the data module they use.
    overdue.reset();
    statistics.reset();
    importWindow.reset();
    tenken.reset();
    setRenge1.reset();
    nameSearch.reset();
    setPathName.reset();
    pw.reset();
    passChk.reset();
    kakunin.reset();
    head1.reset();
    fgyoumu1W2.reset();
    fgyoumu1.reset();
    main.reset();
}

void Desk::create() {
    // Every key passes the reader's input path before any window sees it.
    scans.install();
    ui::guard(modal, nullptr, [&] { dm.DataModuleCreate(); });
    dm.showError = [this](const QString& text) { modal.error(main.get(), text); };
    dm.showDataPathDialog = [this] {
        TSetPathName dialog(*this, main.get());
        modal.exec(&dialog);
    };
    // The program ends by closing its main window; the application quits
    // when its last window has closed.
    dm.terminateApp = [this] {
        if (main) main->endProgram();
        else QCoreApplication::exit(0);
    };
    main = std::make_unique<TMain2>(*this);
    fgyoumu1 = std::make_unique<TFgyoumu1>(*this);
    fgyoumu1W2 = std::make_unique<TFgyoumu1_W2>(*this);
    head1 = std::make_unique<THead1>(*this);
    kakunin = std::make_unique<Tkakunin>(*this);
    passChk = std::make_unique<TPassChk>(*this);
    pw = std::make_unique<TPW>(*this);
    setPathName = std::make_unique<TSetPathName>(*this);
    nameSearch = std::make_unique<TName_Search>(*this);
    setRenge1 = std::make_unique<TSetRenge1>(*this);
    overdue = std::make_unique<TOverdue>(*this);
    statistics = std::make_unique<TStatistics>(*this);
    importWindow = std::make_unique<TImport>(*this);
    tenken = std::make_unique<TTenken>(*this);
    fgyoumu1->setDialogs(kakunin.get(), nameSearch.get(), fgyoumu1W2.get(), setRenge1.get());
}

void Desk::applyFont() {
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")});
    f.setPointSize(10);
    QApplication::setFont(f);
}
