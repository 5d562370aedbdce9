#include "app/U_PassChk.h"

#include <QFileInfo>
#include <QLineEdit>

#include "app/Desk.h"
#include "app/U_PW.h"
#include "store/AccessCodes.h"
#include "store/Sql.h"

bool TPassChk::StartInt2() {
    store::Connection& hm = desk_.dm.FDConnectionHM;

    // Whatever closed the window, its box holds the entered code.
    desk_.modal.exec(desk_.pw.get());
    const QString entered = desk_.pw->Edit1->text();

    // Reading the codes writes nothing, so a file the desk may not change
    // cannot stop the question, nor skip it.
    if (AccessCodes::isDeskCode(hm, entered) || AccessCodes::isMasterCode(hm, entered)) return true;
    // The library's master code opens any desk of the library. It has
    // eight characters or more; a shorter code is never looked up there.
    if (!AccessCodes::acceptableMasterCode(entered)) return false;
    try {
        if (desk_.settings.onServer()) {
            if (desk_.chooseLibrary) desk_.chooseLibrary();
            return AccessCodes::matchesSlowHash(desk_.library->options().libraryCodeHash(), entered);
        }
        const QString file = desk_.dm.libraryFile();
        if (!QFileInfo(file).isFile()) return false;
        store::Connection library;
        library.forbidCreation();
        library.setReadOnly(true);
        library.setDatabase(file);
        library.open();
        return AccessCodes::isLibraryCode(library, entered);
    } catch (const std::exception&) {
        // A library that cannot be read (a file or a server's error)
        // opens nothing with its code; the start goes on to say what is
        // wrong with it.
        return false;
    }
}
