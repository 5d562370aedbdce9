// The test side of the modal seam: records every message and answers it
// from a queue, and hands every modal window to a handler registered for
// its object name.
#pragma once

#include <QDialog>
#include <QHash>
#include <QQueue>
#include <QStringList>
#include <functional>

#include "ui/Modal.h"

struct ScriptedModal : ui::Modal::Script {
    struct Message {
        ui::MsgKind kind;
        QString text;
        ui::Buttons buttons;
    };
    QVector<Message> messages;       // every message shown, in order
    QQueue<ui::Answer> answers;
    // The answer to a question whose default is いいえ when none is queued:
    // No, as an Enter gives; a test whose librarian means はい sets Yes.
    ui::Answer carefulAnswer = ui::Answer::No;      // answers to give; when empty: OK, Yes for a question, No for one whose default is No
    QStringList windows;             // object names of the windows shown, in order
    QHash<QString, std::function<void(QDialog*)>> onWindowNamed;
    // Scans the reader reads while a box or window is open, one per box or
    // window in the order they open; an empty string: nothing read over
    // that one. The input path treats each as the window's rule says
    // (ui::ScanRule): over a confirmation of success it is typed into the
    // box the desk focuses afterwards, once the test lets the event loop
    // run (QCoreApplication::processEvents); over a refusal it is refused
    // with the refusal sound; over a notice or a question it waits. Tests
    // of the real boxes under their own event loops use
    // tests/circulation/ScanReader.h instead.
    QQueue<QString> scansWhileOpen;

    ui::Answer onMessage(ui::MsgKind kind, const QString& text, ui::Buttons buttons) override {
        messages.push_back({kind, text, buttons});
        if (!answers.isEmpty()) return answers.dequeue();
        if (buttons == ui::Buttons::YesNoDefaultNo) return carefulAnswer;
        return buttons == ui::Buttons::YesNo ? ui::Answer::Yes : ui::Answer::Ok;
    }
    void onWindow(QDialog* w) override {
        windows << w->objectName();
        auto it = onWindowNamed.find(w->objectName());
        if (it != onWindowNamed.end()) it.value()(w);
    }

    QString typedWhileOpen() override { return scansWhileOpen.isEmpty() ? QString() : scansWhileOpen.dequeue(); }

    QStringList texts() const {
        QStringList t;
        for (const auto& m : messages) t << m.text;
        return t;
    }
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    void clear() {
        messages.clear();
        windows.clear();
    }
};
