/*
 * Starts or borrows a PostgreSQL server for a test and gives each test a database inside it. Work
 * on the server goes through one helper that runs tools/pg-cluster.sh, and certificate work
 * through another that runs openssl; both report failure as false plus a text kept for error().
 * The owned temporary folder decides the rest: when it is null the cluster is shared, so it is
 * neither stopped nor given TLS here. TLS setup has to come before client certificates, CA paths
 * or the TLS address are asked for, since it fills the certificate folder and changes the port.
 */
#include "support/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>

namespace testpg {

namespace {
QString scriptPath() { return QStringLiteral(KIVO_SOURCE_DIR "/tools/pg-cluster.sh"); }
}  // namespace

// Does not throw when the script fails: the failure only shows in ok(), so a test checks that
// before it opens a Database.
Cluster::Cluster(bool ownCluster) {
    const QString shared = qEnvironmentVariable("KIVO_PG_TEST_DIR");
    if (!ownCluster && !shared.isEmpty()) {
        folder_ = shared;
        return;
    }
    // A short folder: a socket's path may not be longer than 107 bytes.
    own_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kivo-pg-XXXXXX"));
    // The server's system user must reach the folder.
    QFile::setPermissions(own_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // The cluster gets a subfolder because serveTls() puts certs beside it. The path stays short:
    // 19 characters for the temporary folder and 2 for /c, leaving ample room for the socket's
    // file name.
    folder_ = own_->path() + QStringLiteral("/c");
    script({QStringLiteral("start"), folder_});
}

Cluster::~Cluster() {
    // Runs before the members are destroyed, so the server has stopped when QTemporaryDir removes
    // the files under it.
    if (own_) script({QStringLiteral("stop"), folder_});
}

// Waits up to two minutes. A script that cannot start, overruns, crashes or exits non-zero counts
// as failed, and the merged channels put its stderr into error_ too. A later success leaves error_
// as it is.
bool Cluster::script(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(scriptPath(), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("pg-cluster.sh %1: %2").arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAll()));
        return false;
    }
    return true;
}

bool Cluster::control(const QString& action) { return script({action, folder_}); }

// The host is a folder, which libpq takes as the place of a Unix socket. The port still matters
// there, as it is part of the socket's file name. With the default port:
// host=/tmp/kivo-pg-XXXXXX/c port=5432 user=postgres dbname=postgres.
QString Cluster::conninfo(const QString& database) const {
    return QStringLiteral("host=%1 port=%3 user=postgres dbname=%2").arg(folder_, database).arg(port_);
}

engines::postgres::ServerAddress Cluster::address(const QString& database) const {
    engines::postgres::ServerAddress a;
    a.host = folder_;
    a.port = port_;
    a.database = database;
    a.user = QStringLiteral("postgres");
    return a;
}

// Port 0 lets the system choose. The probe closes on return, which frees the number for the server
// to bind; 0 means that listening failed.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// Runs inside certs_, so callers pass bare file names such as ca.crt; the folder must exist first.
bool Cluster::openssl(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(certs_);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("openssl %1: %2").arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAll()));
        return false;
    }
    return true;
}

// base.key and base.crt, signed by the CA.
bool Cluster::signedCertificate(const QString& base, const QString& subject, const QString& extensions) {
    // The extensions go through a file because x509 -req takes them from -extfile. It is closed
    // before openssl starts so that the buffered text is on disk.
    const QString ext = base + QStringLiteral(".ext");
    QFile f(QDir(certs_).filePath(ext));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(extensions.toUtf8());
    f.close();
    // Three steps, each needing the one before: a key with its request, the CA's signature, then
    // owner-only rights on the key, since PostgreSQL refuses a private key that others can read.
    // -nodes leaves the key without a passphrase, so nothing prompts.
    return openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    base + QStringLiteral(".key"), QStringLiteral("-out"), base + QStringLiteral(".csr"),
                    QStringLiteral("-subj"), subject}) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), base + QStringLiteral(".csr"),
                    QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-out"),
                    base + QStringLiteral(".crt"), QStringLiteral("-extfile"), ext}) &&
           QFile::setPermissions(QDir(certs_).filePath(base + QStringLiteral(".key")), QFile::ReadOwner | QFile::WriteOwner);
}

bool Cluster::serveTls(const QString& hbaLines) {
    if (!own_) {
        error_ = QStringLiteral("TLS only on a cluster of the test's own");
        return false;
    }
    certs_ = own_->path() + QStringLiteral("/certs");
    QDir().mkpath(certs_);
    // Makes a self-signed certificate and its key. It runs twice, so that a test can also hold a
    // CA that the server's certificate does not chain to.
    auto ca = [&](const QString& base, const QString& name) {
        return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), base + QStringLiteral(".key"), QStringLiteral("-out"),
                        base + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=") + name});
    };
    if (!ca(QStringLiteral("ca"), QStringLiteral("kivo test CA")) || !ca(QStringLiteral("other-ca"), QStringLiteral("kivo other CA")))
        return false;
    // The server's name is localhost and nothing else: 127.0.0.1 is a
    // wrong host for verify-full.
    if (!signedCertificate(QStringLiteral("server"), QStringLiteral("/CN=localhost"),
                           QStringLiteral("subjectAltName=DNS:localhost\n")))
        return false;
    QFile hba(QDir(certs_).filePath(QStringLiteral("pg_hba.conf")));
    if (!hba.open(QIODevice::WriteOnly)) return false;
    // The first matching line of pg_hba.conf wins, so this one keeps socket logins working
    // whatever hbaLines say; address() and Database depend on it.
    hba.write("local all all trust\n");
    hba.write(hbaLines.toUtf8());
    hba.close();
    const int port = freePort();
    if (!script({QStringLiteral("tls"), folder_, certs_, QStringLiteral("127.0.0.1"), QString::number(port)})) return false;
    // Stored only after the script succeeded, so after a failure conninfo() and address() still
    // name the old port.
    port_ = port;
    return true;
}

QString Cluster::caFile() const { return QDir(certs_).filePath(QStringLiteral("ca.crt")); }
QString Cluster::otherCaFile() const { return QDir(certs_).filePath(QStringLiteral("other-ca.crt")); }

// The role name becomes the certificate's CN, which PostgreSQL's certificate login compares with
// the user. Both paths are written only on success.
bool Cluster::makeClientCertificate(const QString& name, QString* certFile, QString* keyFile) {
    const QString base = QStringLiteral("client-") + name;
    if (!signedCertificate(base, QStringLiteral("/CN=") + name, QStringLiteral("extendedKeyUsage=clientAuth\n"))) return false;
    *certFile = QDir(certs_).filePath(base + QStringLiteral(".crt"));
    *keyFile = QDir(certs_).filePath(base + QStringLiteral(".key"));
    return true;
}

engines::postgres::ServerAddress Cluster::tlsAddress(const QString& database, const QString& user) const {
    engines::postgres::ServerAddress a;
    a.host = QStringLiteral("localhost");
    a.port = port_;
    a.database = database;
    a.user = user;
    a.caFile = caFile();
    return a;
}

Database::Database(Cluster& cluster) : cluster_(cluster) {
    // 64 random bits padded to 16 hex digits, so 255 would give kivo_t00000000000000ff. Suites
    // sharing a cluster thus do not collide, and the lower-case name needs no quotes.
    name_ = QStringLiteral("kivo_t%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    engines::postgres::Connection admin(cluster_.address(QStringLiteral("postgres")));
    // The name is made here of hex digits; a database name cannot be bound.
    admin.execute(QStringLiteral("CREATE DATABASE ") + name_);
}

Database::~Database() {
    // An exception leaving a destructor would end the test program, so a server already halted
    // only leaves the database behind.
    try {
        engines::postgres::Connection admin(cluster_.address(QStringLiteral("postgres")));
        // FORCE ends sessions still connected to the database, which would otherwise make the
        // server refuse the drop.
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    } catch (...) {
    }
}

}  // namespace testpg
