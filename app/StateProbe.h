// What the desk shows, told to a test that drives the real program through
// the display server (tests/display): the window on top and its text, the
// focus, the boxes and the header's dates of the counter, the scan box,
// the figures and the list of the stocktaking window, whether the reader's
// input path is idle, how many refusal sounds were played, and where a
// named control is on the screen so that the test can click it with the
// pointer. Only answers; it changes nothing. Started only by the
// command-line option --probe.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class Desk;

class StateProbe : public QObject {
public:
    // Listens on the local socket at path (a file the test chose).
    StateProbe(Desk& desk, const QString& path);

private:
    void answer(QLocalSocket* socket);
    QByteArray state() const;
    QByteArray where(const QString& name) const;

    Desk& desk_;
    QLocalServer* server_;
    int refusalSounds_ = 0;
    int doneSounds_ = 0;
};
