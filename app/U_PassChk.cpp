#include "app/U_PassChk.h"

#include <QLineEdit>

#include "app/Desk.h"
#include "app/U_PW.h"
#include "store/AccessCodes.h"

bool TPassChk::StartInt2() {
    store::Connection& hm = desk_.dm.FDConnectionHM;

    // Whatever closed the window, its box holds the entered code.
    desk_.modal.exec(desk_.pw.get());
    const QString entered = desk_.pw->Edit1->text();

    // Reading the codes writes nothing, so a file the desk may not change
    // cannot stop the question, nor skip it.
    return AccessCodes::isDeskCode(hm, entered) || AccessCodes::isMasterCode(hm, entered);
}
