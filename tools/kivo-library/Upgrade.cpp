// kivo-library upgrade FILE|CONNINFO: brings the library to this desk's
// version of the schema for an administrator, whose user may change the
// tables where a desk's may not. A file gets what a desk's start gives it
// (the probes for the original's older layouts, then the numbered steps);
// a server database its missing tables and the steps above its version.
// Each step is applied whole with its version, so a failure leaves the
// library at the last version reached, never between two.
#include "Commands.h"
#include "Common.h"

#include <QDate>

#include "engines/postgres/PgDb.h"
#include "engines/postgres/PgSchema.h"
#include "engines/shared/Schema.h"
#include "engines/sqlite/SqliteDb.h"
#include "store/U_DM.h"
#include "store/U_MakeTable.h"

namespace kivolibrary {

namespace pg = engines::postgres;

namespace {

void report(int before, int after, QTextStream& out) {
    for (const engines::schema::Step& s : engines::schema::steps())
        if (s.version > before && s.version <= after)
            out << QStringLiteral("  版 %1: %2\n").arg(s.version).arg(QString::fromUtf8(s.what));
    if (after == before)
        out << QStringLiteral("図書館はすでに版 %1 です（この机の版 %2）。\n").arg(after).arg(engines::schema::deskVersion());
    else
        out << QStringLiteral("版 %1 から版 %2 に更新しました。\n").arg(before).arg(after);
}

int upgradeFile(const QString& file, QTextStream& out, QTextStream& err) {
    RunSettings settings;
    settings.workFolder = QFileInfo(file).absolutePath() + QLatin1Char('/');
    TDM dm(settings, [] { return QDate::currentDate(); });
    store::Connection& lib = dm.FDConnectionMain;
    lib.setBusyTimeout(20000);
    lib.setDatabase(file);
    lib.open();
    if (!lib.hasTable(QStringLiteral("Book"))) {
        err << QStringLiteral("図書館のファイルではありません（Book の表がありません）: %1\n").arg(file);
        return Failed;
    }
    engines::sqlite::SqliteDb db(lib);
    const int before = engines::schema::storedVersion(db);
    out << QStringLiteral("更新: %1（版 %2）\n").arg(file).arg(before);
    TMakeTable makeTable(dm);
    makeTable.showMessage = [&err](const QString& text) { err << text << '\n'; };
    engines::sqlite::addVersionedSteps(makeTable);
    makeTable.MakeTBL();
    report(before, engines::schema::storedVersion(db), out);
    return Ok;
}

int upgradeServer(const QString& conninfo, QTextStream& out, QTextStream& err) {
    auto server = openServer(conninfo);
    if (!pg::schema::holdsLibrary(*server)) {
        err << QStringLiteral("このデータベースには図書館の表がありません。ファイルの図書館は kivo-library move で移してください。\n");
        return Failed;
    }
    pg::PgDb db(*server);
    const int before = engines::schema::storedVersion(db);
    out << QStringLiteral("更新: %1（版 %2）\n").arg(server->address().describe()).arg(before);
    if (!pg::schema::missingTables(*server).isEmpty())
        pg::schema::prepare(*server, QString());
    else
        engines::schema::upgrade(db);
    report(before, engines::schema::storedVersion(db), out);
    return Ok;
}

}  // namespace

int upgrade(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: kivo-library upgrade FILE|CONNINFO\n";
        return Usage;
    }
    const QString target = args.first();
    try {
        return QFileInfo(target).isFile() ? upgradeFile(target, out, err) : upgradeServer(target, out, err);
    } catch (const core::LibraryError& e) {
        err << QStringLiteral("更新できませんでした（済んだ版まではそのままです）:\n%1\n").arg(e.message());
    } catch (const store::DbError& e) {
        err << QStringLiteral("更新できませんでした（済んだ版まではそのままです）:\n%1\n").arg(e.message());
    }
    return Failed;
}

}  // namespace kivolibrary
