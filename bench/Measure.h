// One benchmark run over one library: the desk's handlers driven through
// the real tabs under the offscreen platform, each timed in-process, and
// the same SQL statements replayed through the SQLite C API as the floor.
#pragma once

#include <QString>
#include <QVector>

namespace bench {

struct Series {
    QString name;
    QVector<double> desk;   // milliseconds, one per run
    QVector<double> floor;  // milliseconds, one per run
    // Processor time of the same runs: on a machine shared with other work
    // the wall-clock figures also hold the time spent waiting for a core.
    QVector<double> deskCpu, floorCpu;
    // From the Enter of the scan to the window painted again (counter
    // actions only; empty for the others).
    QVector<double> painted;
    // Disk syncs (fsync, fdatasync) of the desk's handler, one per run.
    QVector<double> syncs;
    // Round trips to the server of the desk's handler, one per run (0 on
    // the file).
    QVector<double> roundTrips;
};

struct RunResult {
    qint64 ledgerRows = 0;
    QVector<Series> series;
    double peakRssMb = 0;
};

// A PostgreSQL database holding a copy of the library: the desk is then
// set up through its settings record to work on it (Head.PM2 = 3).
struct ServerPlace {
    QString host;  // the folder of the server's socket, or a host name
    int port = 5432;
    QString database;
    QString user;
    bool isSet() const { return !database.isEmpty(); }
};

// Runs every operation `runs` times (start-up and the month's list fewer
// times at the larger sizes) on a scratch copy of `library`, or on the
// server when one is given (the floor is then not measured: its statements
// run on the server). Throws std::runtime_error when an operation does not
// do what the desk does.
RunResult measure(const QString& library, qint64 ledgerRows, int runs, const ServerPlace& server = {});

}  // namespace bench
