// Every message box and every modal window of the desk is shown through
// this one place. In the program it runs the box or window modally; a test
// installs a script that records each message and answers it, and drives
// each window without a nested event loop.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include "ui/ScanInput.h"

class QDialog;
class QScreen;
class QWidget;

namespace ui {

class MessageStrip;
class Sounds;

enum class MsgKind { Information, Confirmation, Warning, Error };
// YesNoDefaultNo: はい/いいえ with いいえ as the default button, for a question
// whose careless Enter must not go on (lending to a borrower with overdue books).
enum class Buttons { Ok, YesNo, OkCancel, YesNoDefaultNo };
enum class Answer { Ok, Cancel, Yes, No };

// The window on top of the desk: a notice or a question that ui::Modal
// shows without blocking the windows under it, else the application's
// modal window (QApplication::activeModalWidget); none when none shows.
QWidget* windowOnTop();

class Modal {
public:
    struct Script {
        virtual ~Script() = default;
        virtual Answer onMessage(MsgKind kind, const QString& text, Buttons buttons) = 0;
        // The window has been shown (showEvent ran). Drive it: fill boxes,
        // click buttons. A window still open afterwards is closed as by its
        // close box.
        virtual void onWindow(QDialog* window) = 0;
        // What the barcode reader read while the box or window just shown
        // was open (a whole scan). Empty: nothing was read. The scan is
        // treated as the window's rule says (ui::ScanRule): it closes a
        // confirmation and is handled next, is refused by a refusal, waits
        // for a notice or a question.
        virtual QString typedWhileOpen() { return QString(); }
    };

    // A box with OK only says that something was not done (a refusal or an
    // error): it plays the refusal sound, and a scan read while it is open
    // is refused and applied nowhere; a person closes it. A question keeps
    // the scans waiting until it is answered.
    Answer message(QWidget* parent, MsgKind kind, const QString& text, Buttons buttons = Buttons::Ok);
    void info(QWidget* parent, const QString& text) { message(parent, MsgKind::Information, text); }
    // A confirmation that something was done ("予約が完了しました。"): a scan
    // closes it and is handled by the box the desk focuses next.
    void success(QWidget* parent, const QString& text);
    // An answer a person reads and closes (the loan check): no sound, and a
    // scan read while it is open is refused, so the answer never flashes past.
    void tell(QWidget* parent, const QString& text);
    void error(QWidget* parent, const QString& text) { message(parent, MsgKind::Error, text); }
    // A question with はい/いいえ; true only for Yes.
    bool ask(QWidget* parent, const QString& text, MsgKind kind = MsgKind::Confirmation) {
        return message(parent, kind, text, Buttons::YesNo) == Answer::Yes;
    }
    // The same with いいえ as the default button.
    bool askDefaultNo(QWidget* parent, const QString& text, MsgKind kind = MsgKind::Warning) {
        return message(parent, kind, text, Buttons::YesNoDefaultNo) == Answer::Yes;
    }

    // Shows a window modally and returns its result (QDialog::Accepted ...).
    // rule: what a scan read while it is open does (a working window takes
    // it as typed; the reservation notice and the preview keep it waiting).
    int exec(QDialog* window, ScanRule rule = ScanRule::Typed);
    // As exec, for a confirmation of success (the due date, a return): a
    // scan read while it is open closes it and is then handled by the box
    // the desk focuses once the handler that showed the window has finished.
    int execPassingScans(QDialog* window, QWidget* from = nullptr);

    // The counter's message strip of a desk window: its refusals, answers
    // and confirmations of success show there instead of in boxes of their
    // own while the window is on screen (questions and other windows stay
    // boxes). A script, when set, still sees every message.
    void setStrip(QWidget* window, MessageStrip* strip);
    // The confirmation of a lending or a return (U_kakunin) in the strip of
    // from's window; false when there is none and a window must show it.
    bool confirmInStrip(QWidget* from, const QString& text, const QColor& background, const QString& source);

    void setScript(Script* s) { script_ = s; }
    Script* script() const { return script_; }
    // The reader's input path and the desk's sounds (none: no scans are
    // tracked, nothing sounds).
    void setScanInput(ScanInput* input) { input_ = input; }
    ScanInput* scanInput() const { return input_; }
    void setSounds(Sounds* sounds) { sounds_ = sounds; }

    static QString caption(MsgKind kind);
    // The widest a line of a message is laid out before it wraps.
    static int messageLineRoom(const QScreen* screen);

private:
    Answer showMessage(QWidget* parent, MsgKind kind, const QString& text, Buttons buttons, ScanRule rule);
    // Runs a window under the input path's watch.
    int run(QDialog* window, ScanRule rule);

    MessageStrip* stripFor(QWidget* parent) const;
    void showInStrip(MessageStrip* strip, const QString& text, ScanRule rule, const QColor& background,
                     const QString& source = QString());

    Script* script_ = nullptr;
    QPointer<QWidget> stripWindow_;
    QPointer<MessageStrip> strip_;
    ScanInput* input_ = nullptr;
    Sounds* sounds_ = nullptr;
};

}  // namespace ui
