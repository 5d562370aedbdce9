// The floor of every measured operation: the SQL statements the desk ran,
// recorded as they reached SQLite (with their bound values), replayed
// through the SQLite C API on a twin of the desk's two database files.
// Replaying every recorded statement in order keeps the twin in the same
// state as the desk's files.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct sqlite3;

namespace bench {

struct Statement {
    QString file;    // file name of the connection: HM.db3 or KivoData.db3
    QByteArray sql;  // with its values written in; empty for a connection opened
};

// Installs the recorder on every SQLite connection opened from now on.
void installRecorder();
// Records the statements of the desk between start and stop.
void startRecording();
QVector<Statement> stopRecording();

// Two connections on copies of the desk's files.
class Twin {
public:
    Twin(const QString& workstationFile, const QString& libraryFile);
    ~Twin();
    Twin(const Twin&) = delete;
    Twin& operator=(const Twin&) = delete;

    // Runs the statements, each prepared, stepped to its last row with
    // every column read, and finalized; a connection opened by the desk is
    // opened again. Returns the elapsed milliseconds.
    double replay(const QVector<Statement>& statements);

private:
    sqlite3*& connectionFor(const QString& file);
    void reopen(sqlite3*& db, const QString& path);

    QString hmPath_, libPath_;
    sqlite3* hm_ = nullptr;
    sqlite3* lib_ = nullptr;
};

}  // namespace bench
