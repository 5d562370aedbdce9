/*
 * Connects the schema form's messages, the library file's place, the guide and core's logging to
 * the desk's own objects. Lambdas capturing the desk look up its members when called, so it must
 * outlive them.
 */
#include "app/Desk.h"

#include "core/Log.h"
#include "store/DeskAddresses.h"
#include "store/Faults.h"
#include "store/Log.h"
#include "store/Mylib.h"

Desk::Wiring::Wiring(Desk& desk) {
    desk.makeTable.showMessage = [&desk](const QString& text) { desk.modal.info(nullptr, text); };
    desk.libraryPlace.defaultFolder = [] { return TDM::defaultDataPath(); };
    desk.libraryPlace.fileName = TDM::dbFileName();
    desk.libraryPlace.createHereQuestion = store::faults::createHereQuestion();
    desk.libraryPlace.createFolders = [](const QString& folder) { return CreateFolderLevels(folder); };
    // Agreement given in the path dialog reaches the data module through this call.
    desk.libraryPlace.permitNew = [&desk](const QString& folder) { desk.dm.permitNewLibrary(folder); };
    desk.installedGuide = DeskAddresses::installedGuideFile();
    // The lines of the layers above the files go to the desk's log file.
    core::log::setWriter([](const QString& category, const QString& text) { store::log::write(category, text); });
}
