#include "admin/MarcPassword.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>
#include <qt6keychain/keychain.h>

namespace marc {
namespace {

const QString kService = QStringLiteral("kivodesk");
const QString kKey = QStringLiteral("nissyoren-marc-password");

// A job run to its end. A keyring that does not answer (a prompt nobody
// sees) gives up after a while instead of holding the window.
bool run(QKeychain::Job& job, QString* error) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) loop.exec();
    if (!finished) {
        if (error) *error = QStringLiteral("キーリングが応答しません。");
        return false;
    }
    if (job.error() != QKeychain::NoError) {
        if (error) *error = job.errorString();
        return false;
    }
    return true;
}

}  // namespace

bool keyringRuns() {
    // A connection of its own: the session bus may have come or gone since
    // the last look, and nothing is started on the bus's behalf.
    // The bus is named by its address (the bus type would be looked up
    // once per program and kept).
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) return false;
    const QString name = QStringLiteral("kivodesk-keyring-") + QUuid::createUuid().toString(QUuid::Id128);
    bool runs = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (bus.isConnected() && bus.interface())
            runs = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
    }
    QDBusConnection::disconnectFromBus(name);
    return runs;
}

bool keep(const QString& password, QString* error) {
    if (!keyringRuns()) {
        if (error) *error = notKeptNote();
        return false;
    }
    QKeychain::WritePasswordJob job(kService);
    job.setKey(kKey);
    job.setTextData(password);
    return run(job, error);
}

std::optional<QString> kept(QString* error) {
    if (!keyringRuns()) return std::nullopt;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(kKey);
    if (!run(job, error)) return std::nullopt;
    return job.textData();
}

QString keptNote() {
    return QStringLiteral("パスワードはこの端末のキーリングに保存します（貸出・返却では使いません）。");
}

QString notKeptNote() {
    return QStringLiteral("この端末にはキーリングがないため、パスワードは保存しません（貸出・返却では使いません）。");
}

}  // namespace marc
