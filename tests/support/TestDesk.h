// A desk over its own temporary working and data folders, with the
// scripted modal seam installed and the clock set.
#pragma once

#include "store/Log.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "app/Desk.h"
#include "support/ScriptedModal.h"

struct TestDesk {
    QTemporaryDir dir;
    ScriptedModal script;
    std::unique_ptr<Desk> desk;

    QString workFolder() const { return QDir::toNativeSeparators(dir.path() + QStringLiteral("/work/")); }
    QString dataFolder() const { return QDir::toNativeSeparators(dir.path() + QStringLiteral("/data/")); }

    // Creates the folders and the desk (data module only; no windows).
    // The clock stands at 2025-06-10 12:00 unless the test moves it.
    explicit TestDesk(bool withWindows = false) {
        QDir().mkpath(workFolder());
        QDir().mkpath(dataFolder());
        // The desk's log goes to the working folder of this desk.
        store::log::setFolder(workFolder());
        desk = std::make_unique<Desk>(workFolder());
        desk->modal.setScript(&script);
        desk->clock.set(QDateTime(QDate(2025, 6, 10), QTime(12, 0)));
        if (withWindows)
            desk->create();
        else
            desk->dm.DataModuleCreate();
    }

    // Points the desk at the data folder and runs both schema steps, as the
    // start-up does, with user-number scheme 4.
    void openLibrary(int userScheme = 4) {
        Desk& d = *desk;
        d.makeTable.MakeHead();
        d.dm.FDConnectionHM.execute(QStringLiteral("UPDATE Head SET PathName1=:p"), {{QStringLiteral("p"), dataFolder()}});
        d.settings.dataPath = dataFolder();
        d.dm.permitNewLibrary(dataFolder());  // a test's library is made on purpose
        d.dm.FDConnectionMain.setDatabase(d.dm.libraryFile());
        d.makeTable.MakeTBL();
        d.settings.userScheme = userScheme;
    }

    store::Connection& lib() { return desk->dm.FDConnectionMain; }
    store::Connection& hm() { return desk->dm.FDConnectionHM; }
};
