// Every message box and every modal window of the desk is shown through
// this one place. In the program it runs the box or window modally; a test
// installs a script that records each message and answers it, and drives
// each window without a nested event loop.
#pragma once

#include <QString>

class QDialog;
class QScreen;
class QWidget;

namespace ui {

enum class MsgKind { Information, Confirmation, Warning, Error };
enum class Buttons { Ok, YesNo, OkCancel };
enum class Answer { Ok, Cancel, Yes, No };

class Modal {
public:
    struct Script {
        virtual ~Script() = default;
        virtual Answer onMessage(MsgKind kind, const QString& text, Buttons buttons) = 0;
        // The window has been shown (showEvent ran). Drive it: fill boxes,
        // click buttons. A window still open afterwards is closed as by its
        // close box.
        virtual void onWindow(QDialog* window) = 0;
        // What the barcode reader typed while the box or window just shown
        // was open (a scan's characters; its Enter closed the box). Empty:
        // nothing was typed. Asked only of the boxes that pass a scan on.
        virtual QString typedWhileOpen() { return QString(); }
    };

    Answer message(QWidget* parent, MsgKind kind, const QString& text, Buttons buttons = Buttons::Ok);
    void info(QWidget* parent, const QString& text) { message(parent, MsgKind::Information, text); }
    void error(QWidget* parent, const QString& text) { message(parent, MsgKind::Error, text); }
    // A question with はい/いいえ; true only for Yes.
    bool ask(QWidget* parent, const QString& text, MsgKind kind = MsgKind::Confirmation) {
        return message(parent, kind, text, Buttons::YesNo) == Answer::Yes;
    }

    // Shows a window modally and returns its result (QDialog::Accepted ...).
    int exec(QDialog* window);
    // As exec, for a window that only tells something and is closed by
    // Enter (the confirmations): a scan read while it is open is not lost.
    // Its characters close the window with their Enter and are then typed,
    // with that Enter, into the box the desk window of `from` has focused
    // once the handler that showed the window has finished.
    int execPassingScans(QDialog* window, QWidget* from);

    void setScript(Script* s) { script_ = s; }
    Script* script() const { return script_; }

    static QString caption(MsgKind kind);
    // The widest a line of a message is laid out before it wraps.
    static int messageLineRoom(const QScreen* screen);

private:
    // Types a scan read while a box was open into the box that has the
    // focus in deskWindow, once control is back in the event loop and no
    // other modal window is open.
    static void passScanOn(QWidget* deskWindow, const QString& scan);

    Script* script_ = nullptr;
};

}  // namespace ui
