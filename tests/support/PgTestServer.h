// A real PostgreSQL server for the tests: the throwaway cluster that CTest
// starts before the suites that include this header and stops after them
// (KIVO_PG_TEST_DIR, tools/pg-cluster.sh), or one of the suite's own in a
// temporary folder, for a suite run by hand or a test that stops and
// restarts its server. Each test takes a fresh database of its own.
//
// A cluster of a test's own can also serve TCP on 127.0.0.1 with TLS, as a
// district server does: a throwaway CA made here with openssl signs the
// server's certificate (for the name localhost only) and the desks'
// client certificates, and pg_hba.conf is the test's.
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
    int port() const { return port_; }
    QString conninfo(const QString& database = QStringLiteral("postgres")) const;
    engines::postgres::ServerAddress address(const QString& database) const;
    // tools/pg-cluster.sh restart|halt|resume on this cluster; false with
    // error() on failure.
    bool control(const QString& action);

    // Serves TCP on 127.0.0.1 (a free port) with TLS and these pg_hba.conf
    // lines; the local socket stays trusted. Only for a cluster of the
    // test's own.
    bool serveTls(const QString& hbaLines);
    QString caFile() const;              // the throwaway CA's certificate
    QString otherCaFile() const;         // a CA that signed nothing of this server
    // A client certificate and key for the role `name`, signed by the CA.
    bool makeClientCertificate(const QString& name, QString* certFile, QString* keyFile);
    // The server over TCP by its host name, verified against the CA.
    engines::postgres::ServerAddress tlsAddress(const QString& database, const QString& user) const;

private:
    bool script(const QStringList& args);
    bool openssl(const QStringList& args);
    bool signedCertificate(const QString& base, const QString& subject, const QString& extensions);
    std::unique_ptr<QTemporaryDir> own_;
    QString folder_;
    QString certs_;
    int port_ = 5432;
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

// A free TCP port on 127.0.0.1 at the moment of asking.
int freePort();

}  // namespace testpg
