/*
 * Runs tools/pg-cluster.sh to start, control and stop a PostgreSQL cluster, and creates and drops
 * databases inside it. The folder chosen at construction is the base of both connection forms, the
 * conninfo string and the ServerAddress. A Database keeps a reference to its Cluster and connects
 * through it again when destroyed, so the Cluster must outlive it. A failed script does not throw;
 * its output is kept for error().
 */
#include "support/PgTestServer.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace testpg {

namespace {
QString scriptPath() { return QStringLiteral(KIVO_SOURCE_DIR "/tools/pg-cluster.sh"); }
}  // namespace

Cluster::Cluster(bool ownCluster) {
    const QString shared = qEnvironmentVariable("KIVO_PG_TEST_DIR");
    if (!ownCluster && !shared.isEmpty()) {
        // own_ stays null here, which keeps the destructor from stopping a cluster that others
        // share.
        folder_ = shared;
        return;
    }
    // A short folder: a socket's path may not be longer than 107 bytes.
    own_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kivo-pg-XXXXXX"));
    // The server's system user must reach the folder.
    QFile::setPermissions(own_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    folder_ = own_->path() + QStringLiteral("/c");
    script({QStringLiteral("start"), folder_});
}

Cluster::~Cluster() {
    if (own_) script({QStringLiteral("stop"), folder_});
}

bool Cluster::script(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(scriptPath(), args);
    // A script that cannot start, runs over two minutes, crashes or exits non-zero counts as
    // failed.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("pg-cluster.sh %1: %2").arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAll()));
        return false;
    }
    return true;
}

bool Cluster::control(const QString& action) { return script({action, folder_}); }

QString Cluster::conninfo(const QString& database) const {
    return QStringLiteral("host=%1 port=5432 user=postgres dbname=%2").arg(folder_, database);
}

engines::postgres::ServerAddress Cluster::address(const QString& database) const {
    engines::postgres::ServerAddress a;
    a.host = folder_;
    a.port = 5432;
    a.database = database;
    a.user = QStringLiteral("postgres");
    return a;
}

Database::Database(Cluster& cluster) : cluster_(cluster) {
    // Zero padding gives 16 digits each time: 5 becomes kivo_t0000000000000005.
    name_ = QStringLiteral("kivo_t%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    engines::postgres::Connection admin(cluster_.address(QStringLiteral("postgres")));
    // The name is made here of hex digits; a database name cannot be bound.
    admin.execute(QStringLiteral("CREATE DATABASE ") + name_);
}

Database::~Database() {
    // A destructor must not throw, and the server may already be stopped.
    try {
        engines::postgres::Connection admin(cluster_.address(QStringLiteral("postgres")));
        // FORCE ends sessions still open on the database, which would otherwise block the drop.
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    } catch (...) {
    }
}

}  // namespace testpg
