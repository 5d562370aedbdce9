/*
 * Collects the SQL that reaches SQLite through a trace callback attached to each connection as it
 * opens, then runs the collected list again on two connections of its own and times it. The
 * recorder has to be installed before the connections it should hear are opened. The flag and the
 * list are shared by the whole process, and the twin's connections carry the callback too, so a
 * replay belongs after stopRecording.
 */
#include "Trace.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>


namespace bench {

namespace {

bool recording = false;
QVector<Statement> recorded;

QString fileOf(sqlite3* db) {
    const char* f = sqlite3_db_filename(db, "main");
    return f ? QFileInfo(QString::fromUtf8(f)).fileName() : QString();
}

int onTrace(unsigned type, void*, void* p, void* x) {
    if (!recording || type != SQLITE_TRACE_STMT) return 0;
    const char* text = static_cast<const char*>(x);
    // SQLite announces the steps of a firing trigger as text starting with two dashes, with the
    // outer statement as the handle. Recording that would replay the outer statement twice; run
    // once, it fires the trigger on the twin by itself.
    if (text && text[0] == '-' && text[1] == '-') return 0;  // a trigger's body
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    char* expanded = sqlite3_expanded_sql(stmt);
    // The expansion is null when memory or the length limit runs out; the text with its unfilled
    // parameters is kept then.
    recorded.push_back({fileOf(sqlite3_db_handle(stmt)), QByteArray(expanded ? expanded : text)});
    sqlite3_free(expanded);
    return 0;
}

int onOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onTrace, nullptr);
    // The empty SQL marks the opening itself, so that replay can repeat its cost at the same place
    // in the order.
    if (recording) recorded.push_back({fileOf(db), QByteArray()});
    return SQLITE_OK;
}

}  // namespace

void installRecorder() { sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(onOpen)); }

void startRecording() {
    recorded.clear();
    recording = true;
}

QVector<Statement> stopRecording() {
    recording = false;
    QVector<Statement> out;
    out.swap(recorded);
    return out;
}

Twin::Twin(const QString& workstationFile, const QString& libraryFile) : hmPath_(workstationFile), libPath_(libraryFile) {
    reopen(hm_, hmPath_);
    reopen(lib_, libPath_);
}

Twin::~Twin() {
    sqlite3_close_v2(hm_);
    sqlite3_close_v2(lib_);
}

void Twin::reopen(sqlite3*& db, const QString& path) {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_busy_timeout(db, 5000);
}

sqlite3*& Twin::connectionFor(const QString& file) {
    return file.compare(QLatin1String("HM.db3"), Qt::CaseInsensitive) == 0 ? hm_ : lib_;
}

double Twin::replay(const QVector<Statement>& statements) {
    // KIVO_BENCH_SHOW_SLOW=1 names every statement of the floor that takes
    // more than 2 ms.
    static const bool showSlow = qEnvironmentVariableIsSet("KIVO_BENCH_SHOW_SLOW");
    QElapsedTimer timer;
    timer.start();
    for (const Statement& s : statements) {
        sqlite3*& db = connectionFor(s.file);
        if (s.sql.isEmpty()) {
            // Comparing addresses works because connectionFor returns a reference to the member
            // itself, which reopen then overwrites.
            reopen(db, &db == &hm_ ? hmPath_ : libPath_);
            continue;
        }
        QElapsedTimer one;
        one.start();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, s.sql.constData(), int(s.sql.size()), &st, nullptr) != SQLITE_OK || !st) {
            sqlite3_finalize(st);
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: (void)sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: (void)sqlite3_column_double(st, c); break;
                case SQLITE_NULL: break;
                default: (void)sqlite3_column_text(st, c); (void)sqlite3_column_bytes(st, c); break;
                }
            }
        }
        sqlite3_finalize(st);
        if (showSlow && one.nsecsElapsed() > 2000000)
            std::fprintf(stderr, "  floor %.1f ms: %.150s\n", double(one.nsecsElapsed()) / 1e6, s.sql.constData());
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace bench
