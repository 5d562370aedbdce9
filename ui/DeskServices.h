// The services every window of the desk uses: run-time settings, the
// clock, the modal seam, the library and the place of its file. The program's
// composition root (app/Desk) is one; a test builds its own over temporary
// folders. Windows take this and never the composition root, so no window
// depends on the program that owns it.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/Library.h"
#include "core/ServerSettings.h"

#include "core/Clock.h"
#include "store/RunSettings.h"
#include "ui/Modal.h"
#include "ui/ScanInput.h"
#include "ui/Sounds.h"

class DeskServices {
public:
    // workFolder: where HM.db3 and NDC.CSV live; the current directory when empty.
    explicit DeskServices(const QString& workFolder = QString());
    DeskServices(const DeskServices&) = delete;
    DeskServices& operator=(const DeskServices&) = delete;

    RunSettings settings;
    Clock clock;
    ui::Modal modal;
    // The reader's input path (app/ installs it as the application's event
    // filter) and the counter's sounds.
    ui::ScanInput scans;
    ui::Sounds sounds;
    // The library's operations, through the engine the composition root
    // chose (app/Desk).
    std::unique_ptr<core::Library> library;
    // The connection test of a database server (初期設定), through the
    // engine the composition root knows; empty in a desk without one.
    std::function<core::ServerProbe(const core::ServerSettings&)> probeServer;

    // Where the library file lives, for 初期設定 and the data path dialog:
    // the folder offered when none is set, the file's name, the question
    // before a new library is made in a folder, and making one there once
    // the librarian agreed (the folder levels, then the permission to create
    // the file at the next open). The composition root fills it from the
    // data module; the windows never see the data module itself.
    struct LibraryPlace {
        std::function<QString()> defaultFolder;
        QString fileName;
        QString createHereQuestion;
        std::function<bool(const QString& folder)> createFolders;
        std::function<void(const QString& folder)> permitNew;
    } libraryPlace;

    // The desk guide installed beside the program (案内 of the circulation
    // window), filled by the composition root.
    QString installedGuide;
    // The one folder every export and saved print goes to: this desk's
    // 保存先フォルダ when it names a folder that exists, else the documents
    // folder (ui::documentsFolder). Never the temporary folder.
    QString exportFolder();
    // Applies the kind of library the settings record names (Head.PM2;
    // settings.dbKind follows): the library file, or a database server at
    // the record's address, connected and made ready by the engine's schema
    // step. Throws core::LibraryError (the Japanese first line above the
    // server's text) when the server does not answer; the desk then stays
    // on the engine it had. Filled by the composition root.
    std::function<void()> chooseLibrary;
    // Where the library is, for the main window: the file, or the server's
    // address (never a password).
    std::function<QString()> libraryShown;
};
