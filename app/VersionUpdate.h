// バージョンアップ: fetches the update program from the update server into
// the program's folder and starts it with the address of the newest
// installer; the main window then closes and the update program replaces
// the desk on its own.
//
// Downloaded code is run only when we signed it: the update program is
// fetched under a temporary name and takes its name only when its Ed25519
// signature (<update program>.sig) verifies against the public key built
// into the desk, and its SHA-256 matches the checksum published beside it
// (<update program>.sha256). The server's address and its answers decide
// nothing: whoever can write the settings or answer at the address cannot
// make the desk run a program. Only https; plain http to this machine only
// where a test says so. Every refusal is logged with its cause.
#pragma once

#include <QString>

class QWidget;
namespace store { class Connection; }
namespace ui { class Modal; }

namespace VersionUpdate {

// Where the running program lives and the name it was delivered under.
struct ProgramPlace {
    QString folder;    // the folder of the program file (not the working folder)
    QString fileName;  // "kivodesk.exe" on Windows, "kivodesk" elsewhere
    static ProgramPlace running();
};

// "dload.exe" where programs carry the extension, "dload" elsewhere.
QString updateProgramName();

const QString& questionText();  // バージョンアップを実行しますか。
const QString& failureText();   // バージョンアップが正常に出来ませんでした。
const QString& noServerText();  // the failure, with the reason: no update server is set

// What an update must satisfy: the public key of the signatures (32 raw
// bytes) and whether plain http to this machine is accepted (tests only).
struct Trust {
    QByteArray publicKey;
    bool loopbackHttp = false;
    static Trust builtIn();  // the build's key, https only
};

// True when the address may serve the update: https, or, when allowed,
// http on this machine.
bool isTrustedServer(const QString& address, bool loopbackHttp = false);

// Asks, downloads, checks and starts the update program. True when it has
// started (the caller closes the main window). Every failure shows the
// failure message and leaves the desk running; no update program that
// failed its checks is left behind.
bool run(QWidget* parent, ui::Modal& modal, store::Connection& hm, const ProgramPlace& place,
         const Trust& trust = Trust::builtIn(), int timeoutMs = 30000);

}  // namespace VersionUpdate
