// バージョンアップ: fetches the update program from the update server into
// the program's folder and starts it with the address of the newest
// installer; the main window then closes and the update program replaces
// the desk on its own.
//
// Downloaded code is run only when it is what the server published: the
// update program is stored only when its SHA-256 matches the checksum
// published beside it (<update program>.sha256), and only over https (plain
// http is accepted for a server on this machine). The update server is a
// workstation setting (DeskAddresses); without one nothing is fetched.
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

// True when the address may serve code to run: https, or http on this machine.
bool isTrustedServer(const QString& address);

// Asks, downloads, checks and starts the update program. True when it has
// started (the caller closes the main window). Every failure shows the
// failure message and leaves the desk running; no update program that
// failed its checks is left behind.
bool run(QWidget* parent, ui::Modal& modal, store::Connection& hm, const ProgramPlace& place,
         int timeoutMs = 30000);

}  // namespace VersionUpdate
