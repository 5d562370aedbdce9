#include "app/U_PassChk.h"

#include <QLineEdit>

#include "app/Desk.h"
#include "app/U_PW.h"
#include "store/AccessCodes.h"

bool TPassChk::StartInt2() {
    store::Connection& hm = desk_.dm.FDConnectionHM;
    AccessCodes::ensure(hm);

    // Whatever closed the window, its box holds the entered code.
    desk_.modal.exec(desk_.pw.get());
    const QString entered = desk_.pw->Edit1->text();

    store::Rows head = hm.query(QStringLiteral("SELECT PM5 FROM Head ORDER BY rowid LIMIT 1"));
    const qint64 pm5 = head.isEmpty() ? 0 : head.first().integer(0);
    QString stored = QString::asprintf("%.4lld", static_cast<long long>(pm5));
    // No code set, or the marker for "the default applies".
    if (stored == QLatin1String("0000") || pm5 == AccessCodes::kDefaultMarker)
        stored = AccessCodes::defaultCode(hm);

    return entered == stored || AccessCodes::isMasterCode(hm, entered);
}
