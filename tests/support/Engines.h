// The library engine that the tests of core run against, chosen here and
// nowhere else: KIVO_TEST_ENGINE names it ("sqlite", the default, or
// "postgres"). The tests stay as they are: they seed the test desk's
// library file, and read and write it for their checks through
// CoreDesk::sql(), which reaches whatever holds the library.
//
// On the server, each library file becomes a database of its own in the
// throwaway cluster (one per test process, support/PgTestServer.h): the
// file is copied over as `kivo-library move` copies it, at the first
// action of the first desk on it, so a fixture's seeds made before that
// are on the server too; a second desk on the same file uses the same
// database.
#pragma once

#include <QTextStream>
#include <map>
#include <memory>

#include "core/Circulation.h"
#include "core/Reservations.h"
#include "engines/postgres/PgCopy.h"
#include "engines/postgres/PgLibrary.h"
#include "engines/sqlite/SqliteDb.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "support/PgTestServer.h"
#include "support/TestDesk.h"

inline QString testEngine() { return qEnvironmentVariable("KIVO_TEST_ENGINE", QStringLiteral("sqlite")); }
inline bool onServer() { return testEngine() == QLatin1String("postgres"); }

namespace testengines {

// The cluster of this test process.
inline testpg::Cluster& cluster() {
    static testpg::Cluster c;
    if (!c.ok()) qFatal("no PostgreSQL server for the tests: %s", qPrintable(c.error()));
    return c;
}

// The database that holds a library file on the server, made and filled
// from the file when first asked for; dropped when no desk uses it.
inline std::shared_ptr<testpg::Database> databaseFor(const QString& libraryFile) {
    static std::map<QString, std::weak_ptr<testpg::Database>> made;
    if (auto db = made[libraryFile].lock()) return db;
    auto db = std::make_shared<testpg::Database>(cluster());
    store::Connection file;
    file.setReadOnly(true);
    file.setDatabase(libraryFile);
    file.open();
    engines::postgres::Connection server(db->address());
    QString notes;
    QTextStream out(&notes);
    {
        engines::postgres::Transaction t(server);
        engines::postgres::copyLibrary(file, server, out);
        t.commit();
    }
    made[libraryFile] = db;
    return db;
}

// A PgLibrary made at the first action, once the fixture has seeded the file.
class ServerLibrary : public core::Library {
public:
    explicit ServerLibrary(TestDesk& t) : t_(t) {}
    engines::postgres::PgLibrary& real() {
        if (!real_) {
            db_ = databaseFor(t_.desk->dm.libraryFile());
            real_ = std::make_unique<engines::postgres::PgLibrary>(t_.desk->dm, db_->address());
        }
        return *real_;
    }
    std::unique_ptr<core::WriteSession> beginWrite(WriteStart start) override { return real().beginWrite(start); }
    core::Borrowers& borrowers() override { return real().borrowers(); }
    core::Books& books() override { return real().books(); }
    core::Loans& loans() override { return real().loans(); }
    core::ReservationBook& reservations() override { return real().reservations(); }
    core::DailyLists& dailyLists() override { return real().dailyLists(); }
    core::Options& options() override { return real().options(); }
    core::WorkList& workList() override { return real().workList(); }
    core::SettingsRecord& settingsRecord() override { return real().settingsRecord(); }
    core::Renewals& renewals() override { return real().renewals(); }
    core::Overdue& overdue() override { return real().overdue(); }
    core::Statistics& statistics() override { return real().statistics(); }
    core::Imports& imports() override { return real().imports(); }
    core::StocktakingRecords& stocktaking() override { return real().stocktaking(); }
    core::LendingRules& lendingRules() override { return real().lendingRules(); }
    core::HoldShelf& holdShelf() override { return real().holdShelf(); }
    void readAhead(const std::function<void()>& reads) override { real().readAhead(reads); }

private:
    TestDesk& t_;
    std::shared_ptr<testpg::Database> db_;  // before real_: the database outlives its connection
    std::unique_ptr<engines::postgres::PgLibrary> real_;
};

}  // namespace testengines

// The library of a test desk through the chosen engine.
inline std::unique_ptr<core::Library> engineFor(TestDesk& t) {
    if (testEngine() == QLatin1String("sqlite")) return std::make_unique<engines::sqlite::SqliteLibrary>(t.desk->dm);
    if (onServer()) return std::make_unique<testengines::ServerLibrary>(t);
    qFatal("no such library engine: %s", qPrintable(testEngine()));
}

// Core's services of a test desk over the chosen engine, with the desk's
// run-time settings and clock; and the library's tables for the test's
// own seeds and checks, on the file or on the server.
struct CoreDesk {
    explicit CoreDesk(TestDesk& desk)
        : desk_(desk),
          library(engineFor(desk)),
          circulation(*library, desk.desk->settings, desk.desk->clock),
          reservations(*library, desk.desk->settings, desk.desk->clock) {}

    // Statements that read the same on both engines.
    void execute(const QString& sql) {
        if (onServer())
            server().execute(sql);
        else
            desk_.lib().execute(sql);
    }
    store::Rows query(const QString& sql) { return onServer() ? server().query(sql) : desk_.lib().query(sql); }
    QVariant scalar(const QString& sql) {
        const store::Rows rows = query(sql);
        return rows.isEmpty() || rows.first().size() == 0 ? QVariant() : rows.first().value(0);
    }
    // Whether the desk's library connection is inside a transaction.
    bool inTransaction() { return onServer() ? server().inTransaction() : desk_.lib().inTransaction(); }
    // How long the desk waits for another desk's write lock.
    void setBusyTimeout(int ms) {
        if (onServer()) {
            engines::postgres::Timeouts t = server().timeouts();
            t.busyMs = ms;
            server().setTimeouts(t);
        } else {
            desk_.lib().setBusyTimeout(ms);
        }
    }

    // The library as the groups written once for both engines use it.
    engines::Db& db() {
        if (onServer()) return static_cast<testengines::ServerLibrary&>(*library).real().db();
        if (!fileDb_) fileDb_ = std::make_unique<engines::sqlite::SqliteDb>(desk_.lib());
        return *fileDb_;
    }

private:
    std::unique_ptr<engines::sqlite::SqliteDb> fileDb_;
    engines::postgres::Connection& server() {
        return static_cast<testengines::ServerLibrary&>(*library).real().connection();
    }
    TestDesk& desk_;

public:
    std::unique_ptr<core::Library> library;
    core::Circulation circulation;
    core::Reservations reservations;
};
