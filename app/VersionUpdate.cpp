/*
 * Fetches the update program into the running program's folder and starts it as a separate
 * process. After the user's Yes, run() reads the server address from the workstation database,
 * tests it, and fetches checksum, signature and program in that order. The program keeps a
 * temporary name until both checks hold. Causes of failure go to the log, while the user sees a
 * general message. A result of true tells the main window to close.
 */
#include "app/VersionUpdate.h"

#include "store/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QHostAddress>
#include <QProcess>
#include <QUrl>
#include <cctype>

#include "app/Download.h"
#include "app/UpdateSignature.h"
#include "store/Log.h"
#include "store/DeskAddresses.h"
#include "store/Sql.h"
#include "ui/Modal.h"

namespace VersionUpdate {
namespace {

// The published checksum: the hex SHA-256, alone or as the first word of
// a sha256sum line. Empty when the text holds none.
QByteArray parseChecksum(const QByteArray& published) {
    // Cutting at the first blank or tab leaves the digest of a line such as "<64 digits>  dload".
    const QByteArray word = published.trimmed().split(' ').value(0).split('\t').value(0).trimmed();
    if (word.size() != 64) return QByteArray();
    // fromHex would silently skip a foreign character and yield a shorter digest, so each
    // character is tested first.
    for (char c : word)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return QByteArray();
    return QByteArray::fromHex(word);
}

QString joinUrl(const QString& server, const QString& name) {
    // Trailing slashes go, so that exactly one separates the parts: "base//" and "dload" give
    // "base/dload".
    QString base = server.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QLatin1Char('/') + name;
}

// The update program only needs to run for its owner; it is not a file of
// the desk's own.
void makeExecutable(const QString& file) {
#ifndef Q_OS_WIN
    // Sets the whole permission set, not just the execute bit: the owner may also write, group and
    // others may read and run.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
#else
    Q_UNUSED(file);
#endif
}

// Shows the wait cursor for the length of a scope; the destructor restores it on every way out,
// exceptions included. Without a GUI application neither call is made, and since the test is done
// once, setting and restoring stay paired.
struct WaitCursor {
    bool on = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    WaitCursor() {
        if (on) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (on) QGuiApplication::restoreOverrideCursor();
    }
};

}  // namespace

// The file name also ends the address handed to the update program, so a renamed executable
// changes that argument.
ProgramPlace ProgramPlace::running() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return {QDir::toNativeSeparators(program.absolutePath()), program.fileName()};
}

QString updateProgramName() {
#ifdef Q_OS_WIN
    return QStringLiteral("dload.exe");
#else
    return QStringLiteral("dload");
#endif
}

const QString& questionText() {
    static const QString t = QStringLiteral("バージョンアップを実行しますか。");
    return t;
}
const QString& failureText() {
    static const QString t = QStringLiteral("バージョンアップが正常に出来ませんでした。");
    return t;
}
const QString& noServerText() {
    static const QString t = failureText() + QStringLiteral("\n更新サーバーのアドレスが設定されていません。");
    return t;
}

// The false keeps plain http refused, even for a server on this machine.
Trust Trust::builtIn() { return Trust{updatesig::builtInPublicKey(), false}; }

// https passes with any host. Plain http passes only when loopbackHttp is set and the host is
// localhost or a literal loopback address.
bool isTrustedServer(const QString& address, bool loopbackHttp) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http") || !loopbackHttp) return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost")) return true;
    // QHostAddress parses literals and looks no names up, so any other host name gives a null
    // address and is refused.
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

bool run(QWidget* parent, ui::Modal& modal, store::Connection& hm, const ProgramPlace& place, const Trust& trust,
         int timeoutMs) {
    const auto refuse = [&](const QString& cause) {
        store::log::write(QStringLiteral("更新"), QStringLiteral("失敗: ") + cause);
        modal.info(parent, failureText());
        return false;
    };
    // 1. Anything but Yes ends here.
    if (modal.message(parent, ui::MsgKind::Information, questionText(), ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;

    // Each step and the cause of a failure go to the desk's log.
    auto logged = [](const QString& text) { store::log::write(QStringLiteral("更新"), text); };
    logged(QStringLiteral("バージョンアップを始めます"));
    QString server;
    // Only database errors are handled here; other exceptions pass on to the caller.
    try {
        server = DeskAddresses::updateServer(hm);
    } catch (const store::DbError& e) {
        logged(QStringLiteral("失敗: 更新サーバーのアドレスを読めません（%1）").arg(e.message()));
        modal.info(parent, failureText());
        return false;
    }
    if (server.isEmpty()) {
        logged(QStringLiteral("失敗: 更新サーバーのアドレスが設定されていません"));
        modal.info(parent, noServerText());
        return false;
    }
    if (!isTrustedServer(server, trust.loopbackHttp))
        return refuse(QStringLiteral("更新サーバー %1 は https ではありません").arg(server));
    if (place.folder.isEmpty() || place.fileName.isEmpty()) return refuse(QStringLiteral("プログラムの場所が不明です"));

    // 2. The update program, under a temporary name until its checksum and
    // its signature hold; a failed transfer or check leaves no file and
    // keeps an older copy as it was.
    const QString name = updateProgramName();
    const QString target = QDir(place.folder).filePath(name);
    // In the same folder as the target, so that the later rename need not copy between file
    // systems.
    const QString fetched = target + QStringLiteral(".new");
    const QString programUrl = joinUrl(server, name);
    QString cause;
    {
        // The block ends before any failure message is shown, so the normal cursor is back by
        // then.
        WaitCursor wait;
        const std::optional<QByteArray> published =
            download::toBytes(QUrl(programUrl + QStringLiteral(".sha256")), 4096, timeoutMs);
        const QByteArray expected = published ? parseChecksum(*published) : QByteArray();
        const std::optional<QByteArray> sig = download::toBytes(QUrl(programUrl + QStringLiteral(".sig")), 4096, timeoutMs);
        const QByteArray signature = sig ? updatesig::parse(*sig) : QByteArray();
        // Both small files are judged before the program is fetched, so a missing checksum or
        // signature costs no large download.
        if (expected.isEmpty()) {
            cause = QStringLiteral("チェックサム（.sha256）がないか、読めません");
        } else if (signature.isEmpty()) {
            cause = QStringLiteral("署名（.sig）がないか、読めません");
        } else {
            download::Options options;
            options.timeoutMs = timeoutMs;
            options.expectedSha256 = expected;
            if (!download::toFile(QUrl(programUrl), fetched, options))
                cause = QStringLiteral("%1 を取得できないか、チェックサムが一致しません").arg(programUrl);
            else
                cause = updatesig::refusal(fetched, signature, trust.publicKey);
        }
    }
    if (cause.isEmpty()) {
        // QFile::rename does not overwrite, so an older copy has to go first; that happens only
        // here, after both checks have passed.
        QFile::remove(target);
        if (!QFile::rename(fetched, target)) cause = QStringLiteral("%1 に保存できません").arg(target);
    }
    if (!cause.isEmpty()) {
        // Also reached when nothing was fetched; removing a file that does not exist merely
        // returns false.
        QFile::remove(fetched);
        return refuse(cause);
    }
    store::log::write(QStringLiteral("更新"), QStringLiteral("署名を確認: ") + target);
    // Must come before the start: outside Windows a file without execute permission cannot be
    // launched.
    makeExecutable(target);
    logged(QStringLiteral("保存: %1（チェックサム一致）").arg(target));

    // 3. Started on its own, with the installer address in double quotes
    // and an empty second argument: "<server>/<program file>" "".
    const QStringList arguments{joinUrl(server, place.fileName), QString()};
    QProcess process;
    process.setProgram(target);
#ifdef Q_OS_WIN
    // Passed on verbatim, because setArguments would put quotes only around arguments that need
    // them, leaving an address without blanks bare.
    process.setNativeArguments(QLatin1Char('"') + arguments.first() + QStringLiteral("\" \"\""));
#else
    process.setArguments(arguments);
#endif
    // 4. A program that cannot be started: the message; the file stays.
    if (!process.startDetached()) return refuse(QStringLiteral("%1 を起動できません").arg(target));
    // 5. The caller closes the main window.
    logged(QStringLiteral("起動: %1").arg(target));
    // The detached process does not depend on this one, so the desk can close while it runs.
    return true;
}

}  // namespace VersionUpdate
