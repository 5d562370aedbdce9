// A real PostgreSQL server for the tests: the throwaway cluster that CTest
// starts before the suites that include this header and stops after them
// (KIVO_PG_TEST_DIR, tools/pg-cluster.sh), or one of the suite's own in a
// temporary folder, for a suite run by hand or a test that stops and
// restarts its server. Each test takes a fresh database of its own.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "engines/postgres/PgConnection.h"

namespace testpg {

class Cluster {
public:
    // ownCluster: start a cluster of this test's own even under CTest.
    explicit Cluster(bool ownCluster = false);
    ~Cluster();
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString folder() const { return folder_; }  // the socket's folder
    QString conninfo(const QString& database = QStringLiteral("postgres")) const;
    engines::postgres::ServerAddress address(const QString& database) const;
    // tools/pg-cluster.sh restart|halt|resume on this cluster; false with
    // error() on failure.
    bool control(const QString& action);

private:
    bool script(const QStringList& args);
    std::unique_ptr<QTemporaryDir> own_;
    QString folder_;
    QString error_;
};

// A database of its own in the cluster, dropped afterwards.
class Database {
public:
    explicit Database(Cluster& cluster);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    QString name() const { return name_; }
    QString conninfo() const { return cluster_.conninfo(name_); }
    engines::postgres::ServerAddress address() const { return cluster_.address(name_); }

private:
    Cluster& cluster_;
    QString name_;
};

}  // namespace testpg
