// The desk's benchmark: times the handlers of the circulation window and
// the start-up on libraries of 10 000, 100 000 and 1 000 000 ledger rows,
// beside the same SQL run directly through the SQLite C API.
//
//   kivo_bench [--sizes 10000,100000,1000000] [--runs N] [--cache DIR]
//              [--results FILE] [--smoke]
//
// Each size runs in a process of its own, so that its peak resident memory
// is its own. Libraries are generated once into the cache folder and
// reused. --smoke runs the smallest size twice per operation and only
// checks that every operation does what the desk does.
#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Generate.h"
#include "Measure.h"
#include "Relay.h"
#include "app/Desk.h"
#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgCopy.h"
#include "store/Sql.h"

using namespace bench;

namespace {

double percentile(QVector<double> v, double p) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const int rank = qBound(1, int(std::ceil(p * v.size())), int(v.size()));
    return v.at(rank - 1);
}
// An empty series gives 0, so a floor that was not measured shows as 0 and does not stop the
// table. An even count takes the mean of the middle two: for 30 runs, indexes 14 and 15.
double median(const QVector<double>& v) {
    if (v.isEmpty()) return 0;
    QVector<double> s = v;
    std::sort(s.begin(), s.end());
    const int n = s.size();
    return n % 2 ? s.at(n / 2) : (s.at(n / 2 - 1) + s.at(n / 2)) / 2;
}

// Carries a result from the measuring child process to its parent. The keys must stay the same as
// in fromJson, which reads a missing key as 0 or an empty list and reports nothing.
QJsonObject toJson(const RunResult& r) {
    QJsonArray ops;
    for (const Series& s : r.series) {
        auto array = [](const QVector<double>& v) {
            QJsonArray a;
            for (double d : v) a.append(d);
            return a;
        };
        ops.append(QJsonObject{{"name", s.name},
                               {"desk", array(s.desk)},
                               {"floor", array(s.floor)},
                               {"deskCpu", array(s.deskCpu)},
                               {"floorCpu", array(s.floorCpu)},
                               {"painted", array(s.painted)},
                               {"syncs", array(s.syncs)},
                               {"roundTrips", array(s.roundTrips)}});
    }
    // JSON numbers are doubles, which hold whole row counts exactly up to 2^53.
    return {{"rows", double(r.ledgerRows)}, {"ops", ops}, {"rss", r.peakRssMb}};
}

// The inverse of toJson, run in the parent. A new field in Series has to be added in both, or it
// is lost between the processes.
RunResult fromJson(const QJsonObject& o) {
    RunResult r;
    r.ledgerRows = qint64(o.value("rows").toDouble());
    r.peakRssMb = o.value("rss").toDouble();
    for (const QJsonValue& v : o.value("ops").toArray()) {
        Series s;
        s.name = v.toObject().value("name").toString();
        for (const QJsonValue& d : v.toObject().value("desk").toArray()) s.desk << d.toDouble();
        for (const QJsonValue& d : v.toObject().value("floor").toArray()) s.floor << d.toDouble();
        for (const QJsonValue& d : v.toObject().value("deskCpu").toArray()) s.deskCpu << d.toDouble();
        for (const QJsonValue& d : v.toObject().value("floorCpu").toArray()) s.floorCpu << d.toDouble();
        for (const QJsonValue& d : v.toObject().value("painted").toArray()) s.painted << d.toDouble();
        for (const QJsonValue& d : v.toObject().value("syncs").toArray()) s.syncs << d.toDouble();
        for (const QJsonValue& d : v.toObject().value("roundTrips").toArray()) s.roundTrips << d.toDouble();
        r.series << s;
    }
    return r;
}

// The targets at 1 000 000 rows. A value of 0 (or below) sets no target.
struct Target {
    // Compared with the start of a series' name, so one entry can cover several variants of an
    // operation.
    const char* prefix;
    double ms;          // desk median, wall clock
    double cpuMs;       // desk median processor time
    // Unlike in the other fields, 0 is a real target here: it demands that the median run makes no
    // sync at all. Only a negative value switches the check off.
    double syncs;       // disk syncs of one run (-1: no target)
    // Checks growth, not speed: 1.2 lets the median at the large size be at most a fifth above
    // that of the smallest size in the same run.
    double ofSmallest;  // median within this factor of the smallest size's
    double ofFloor;     // median within this factor of the floor
};
// The first entry whose prefix fits is used, so a longer prefix must stand before a shorter one
// that it begins with. The comma in "stocktaking scan," keeps that entry from also catching
// "stocktaking scanner file". Read "lending commit" as: no wall-clock limit, 10 ms of processor
// time, 4 syncs, no growth limit, 1.2 times the floor.
const Target kTargets[] = {
    {"user scan", 2, 0, 0, 1.2, 0},
    {"book scan, refused", 2, 0, 0, 1.2, 0},
    {"book scan, picked", 2, 0, 0, 0, 0},
    {"lending commit", 0, 10, 4, 0, 1.2},
    {"reservation entry", 0, 2, -1, 0, 0},
    {"reservation deletion", 0, 2, -1, 0, 0},
    {"return", 0, 0, 4, 0, 1.2},
    {"lending cancellation", 0, 0, 4, 0, 1.2},
    {"renewal", 0, 0, 4, 0, 1.2},
    {"daily lending list", 300, 0, -1, 0, 0},
    {"overdue list", 200, 0, -1, 0, 0},
    {"school year statistics", 1000, 0, -1, 0, 0},
    {"start-up", 500, 0, -1, 1.2, 0},
    {"stocktaking scan,", 0, 5, 4, 0, 0},
    {"stocktaking scanner file", 5000, 0, -1, 0, 0},
    {"stocktaking missing list", 1000, 0, -1, 0, 0},
    {"stocktaking figures", 200, 0, -1, 0, 0},
};
// Returns a pointer into the static table, or nullptr for an operation without targets, which is
// then listed without these checks.
const Target* targetOf(const QString& name) {
    for (const Target& t : kTargets)
        if (name.startsWith(QLatin1String(t.prefix))) return &t;
    return nullptr;
}
// The counter's repaint: at most this much after the handler itself.
constexpr double kPaintMs = 16;

// What one disk sync costs on a network share: a round trip to the server.
constexpr double kShareSyncMs = 10;

// A district's server at a distance: each packet held this long each way
// by the relay (bench/Relay.h).
constexpr int kDistanceMs = 10;

// Keeps about three significant digits: 1.234 becomes 1.23, 12.34 becomes 12.3 and 123.4 becomes
// 123.
QString ms(double v) { return v >= 100 ? QString::number(v, 'f', 0) : QString::number(v, 'f', v >= 10 ? 1 : 2); }
// Inserts from the right so that the positions still to come do not shift: 1000000 becomes "1000
// 000", then "1 000 000". Stopping at i > 0 keeps 100000 from getting a leading blank.
QString rowsText(qint64 n) {
    QString s = QString::number(n);
    for (int i = s.size() - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(' '));
    return s;
}

// The table of all sizes: one line per operation and size.
// On the server the floor is not measured and the desk's process makes no
// disk sync of the library: those columns and the file's targets are left out.
QString table(const QVector<RunResult>& results, bool markdown, bool server = false,
              const QVector<RunResult>& distant = {}) {
    // The order here must match the order in which each line is filled below, and the server table
    // picks its columns from it by index.
    QStringList head{"operation",    "ledger rows",     "runs",         "desk median ms", "desk p90 ms",
                     "desk CPU ms",  "floor median ms", "floor p90 ms", "floor CPU ms",   "desk / floor",
                     "syncs",        "on a share ms",   "painted ms",   "target"};
    QVector<QStringList> lines;
    // Relies on the results being in ascending order of size, which main ensures by sorting the
    // sizes before it measures.
    const RunResult* smallest = results.isEmpty() ? nullptr : &results.first();
    // Operations in the order they first appear at any size, so that one absent at the smallest
    // size still gets its lines.
    QStringList order;
    for (const RunResult& r : results)
        for (const Series& s : r.series)
            if (!order.contains(s.name)) order << s.name;
    for (const QString& name : order) {
        for (const RunResult& r : results) {
            const Series* s = nullptr;
            for (const Series& x : r.series)
                if (x.name == name) s = &x;
            if (!s) continue;
            const double dm = median(s->desk), fm = median(s->floor);
            QString target;
            // The targets are stated for 1 000 000 rows, so smaller sizes leave the target cell
            // empty.
            if (r.ledgerRows >= 1000000) {
                QStringList checks;
                auto check = [&](const QString& what, bool met) { checks << what + (met ? ": met" : ": MISSED"); };
                if (const Target* t = targetOf(name)) {
                    if (t->ms > 0) {
                        check(QStringLiteral("≤ %1 ms").arg(t->ms), dm <= t->ms);
                        // The note is appended to the entry check() has just added, so it must
                        // follow that call directly. With a limit of 2 ms, a desk median of 3.1
                        // and a floor of 2.4, the cell reads "≤ 2 ms: MISSED (bounded: its SQL
                        // statements alone take 2.40 ms)".
                        if (dm > t->ms && fm > t->ms)
                            checks.last() += QStringLiteral(" (bounded: its SQL statements alone take %1 ms)").arg(ms(fm));
                    }
                    if (t->cpuMs > 0) {
                        check(QStringLiteral("≤ %1 ms CPU").arg(t->cpuMs), median(s->deskCpu) <= t->cpuMs);
                        // What bounds a miss: the same statements alone, run
                        // on the twin, already take more than the target.
                        if (median(s->deskCpu) > t->cpuMs && median(s->floorCpu) > t->cpuMs)
                            checks.last() += QStringLiteral(" (bounded: its SQL statements alone take %1 ms CPU)")
                                                 .arg(ms(median(s->floorCpu)));
                    }
                    if (t->syncs == 0) check(QStringLiteral("no sync"), median(s->syncs) == 0);
                    if (t->syncs > 0)
                        check(QStringLiteral("≤ %1 syncs").arg(t->syncs), median(s->syncs) <= t->syncs);
                    if (t->ofFloor > 0) {
                        // The 1e-9 stands in for a floor of 0, here and in the divisions below, so
                        // that no ratio divides by zero. With a floor of 5 ms and a factor of 1.2
                        // the desk may take up to 6 ms.
                        check(QStringLiteral("≤ %1× floor").arg(t->ofFloor), dm <= t->ofFloor * std::max(fm, 1e-9));
                        // What bounds a miss: the desk's own processor time
                        // above its statements' (the window, the checks).
                        if (dm > t->ofFloor * std::max(fm, 1e-9))
                            checks.last() += QStringLiteral(" (the desk's own work above its SQL: %1 ms CPU)")
                                                 .arg(ms(median(s->deskCpu) - median(s->floorCpu)));
                    }
                    // Skipped when the smallest size is this one, as in a run of 1 000 000 rows
                    // alone, where there is nothing to compare with.
                    if (t->ofSmallest > 0 && smallest && smallest->ledgerRows < r.ledgerRows)
                        for (const Series& x : smallest->series)
                            if (x.name == name) {
                                // For example 1.3 ms here against 1.1 ms at 10 000 rows gives
                                // "×1.18 of 10 000 rows: met" under a factor of 1.2.
                                const double ratio = dm / std::max(median(x.desk), 1e-9);
                                check(QStringLiteral("×%1 of %2 rows").arg(QString::number(ratio, 'f', 2),
                                                                           rowsText(smallest->ledgerRows)),
                                      ratio <= t->ofSmallest);
                                if (ratio > t->ofSmallest)
                                    checks.last() += QStringLiteral(" (%1 ms more)").arg(ms(dm - median(x.desk)));
                            }
                }
                // painted is timed from the Enter of the scan and so includes the handler; the
                // desk median is taken off to leave the repaint. Medians of 12 ms painted and 1.5
                // ms for the handler count as 10.5 ms.
                if (!s->painted.isEmpty())
                    check(QStringLiteral("painted ≤ %1 ms after").arg(kPaintMs),
                          median(s->painted) - dm <= kPaintMs);
                target = checks.join(QStringLiteral("; "));
            }
            // The share column is a calculation, not a measurement: a median of 8 ms with 4 syncs
            // is shown as 8 + 4 × 10 = 48 ms.
            lines << QStringList{name,
                                 rowsText(r.ledgerRows),
                                 QString::number(s->desk.size()),
                                 ms(dm),
                                 ms(percentile(s->desk, 0.9)),
                                 ms(median(s->deskCpu)),
                                 ms(fm),
                                 ms(percentile(s->floor, 0.9)),
                                 ms(median(s->floorCpu)),
                                 QString::number(dm / std::max(fm, 1e-9), 'f', 1),
                                 QString::number(median(s->syncs), 'f', 0),
                                 ms(dm + kShareSyncMs * median(s->syncs)),
                                 s->painted.isEmpty() ? QString() : ms(median(s->painted)),
                                 target};
            if (server) {
                // The round trips of one run, and the desk's median through
                // the relay that holds every packet kDistanceMs each way.
                QString far;
                // The distant run is paired by row count and operation name. Without a partner the
                // cell stays empty, so it cannot be mistaken for a measured 0.
                for (const RunResult& d : distant)
                    if (d.ledgerRows == r.ledgerRows)
                        for (const Series& x : d.series)
                            if (x.name == name) far = ms(median(x.desk));
                // Appended as columns 14 and 15, behind the target, in the order in which the head
                // gets its two extra titles below.
                lines.last() << QString::number(s->roundTrips.isEmpty() ? 0 : median(s->roundTrips), 'f', 0) << far;
            }
        }
    }
    if (server) {
        head << "round trips" << QStringLiteral("at %1 ms each way ms").arg(kDistanceMs);
        // Drops 6 to 11 (floor, ratio, syncs, share) and 13 (target); 14 and 15 are the two server
        // columns added above. A column inserted into the head shifts these numbers.
        const QList<int> keep{0, 1, 2, 3, 4, 5, 12, 14, 15};
        auto only = [&](const QStringList& l) {
            QStringList k;
            for (int i : keep) k << l.value(i);
            return k;
        };
        // Head and lines go through the same selection, so the titles stay above their values.
        head = only(head);
        for (QStringList& l : lines) l = only(l);
    }
    QStringList out;
    if (markdown) {
        out << "| " + head.join(" | ") + " |";
        QStringList rule;
        // Numbers are aligned right. The first column is text, and so is the last one in the
        // file's table (the target), while the server table ends in a number.
        for (int i = 0; i < head.size(); ++i) rule << (i == 0 || (!server && i == head.size() - 1) ? "---" : "---:");
        out << "| " + rule.join(" | ") + " |";
        for (const QStringList& l : lines) out << "| " + l.join(" | ") + " |";
        out << "";
        out << "| ledger rows | peak resident memory | target |";
        out << "| ---: | ---: | --- |";
        for (const RunResult& r : results)
            out << QStringLiteral("| %1 | %2 MB | ≤ 150 MB: %3 |")
                       .arg(rowsText(r.ledgerRows), QString::number(r.peakRssMb, 'f', 0), r.peakRssMb <= 150 ? "met" : "MISSED");
    } else {
        // Two passes: first the widest cell of each column, title included, then the padding of
        // every cell to that width.
        QVector<int> width(head.size(), 0);
        auto measureLine = [&](const QStringList& l) {
            for (int i = 0; i < l.size(); ++i) width[i] = std::max(width[i], int(l.at(i).size()));
        };
        measureLine(head);
        for (const QStringList& l : lines) measureLine(l);
        auto format = [&](const QStringList& l) {
            QString s;
            for (int i = 0; i < l.size(); ++i)
                s += (i == 0 || (!server && i == l.size() - 1) ? l.at(i).leftJustified(width[i]) : l.at(i).rightJustified(width[i])) +
                     QStringLiteral("  ");
            // Removes the blanks that padding leaves at the end of the line.
            return s.trimmed();
        };
        out << format(head);
        for (const QStringList& l : lines) out << format(l);
        out << "";
        for (const RunResult& r : results)
            out << QStringLiteral("peak resident memory at %1 rows: %2 MB (target ≤ 150 MB: %3)")
                       .arg(rowsText(r.ledgerRows), QString::number(r.peakRssMb, 'f', 0), r.peakRssMb <= 150 ? "met" : "MISSED");
    }
    return out.join("\n") + "\n";
}

// The work of a child process. args begins with the command, as the program name and --child are
// already cut off; a thrown error becomes exit code 1 in main, which the parent sees through
// runChild.
int child(const QStringList& args) {
    const QString command = args.value(0);
    if (command == "--generate") {
        LibraryShape shape;
        shape.ledgerRows = args.value(1).toLongLong();
        const QString file = args.value(2);
        // Generated under another name and moved only when complete. main takes an existing file
        // as finished, so an interrupted run must not leave half a library under the final name.
        const QString part = file + ".part";
        generateLibrary(part, shape);
        // QFile::rename does not overwrite, so a file already in that place has to go first.
        QFile::remove(file);
        if (!QFile::rename(part, file)) throw std::runtime_error("cannot move the library into the cache");
        return 0;
    }
    if (command == "--measure") {
        ServerPlace server;
        // The command, rows, file and runs make four arguments; host, port, database and user make
        // eight. With fewer, server stays unset and the library file itself is measured.
        if (args.size() >= 8) server = {args.value(4), args.value(5).toInt(), args.value(6), args.value(7)};
        const RunResult r = measure(args.value(2), args.value(1).toLongLong(), args.value(3).toInt(), server);
        // Compact JSON fits on one line, and the parent reads only the last line of the output.
        // Anything printed to standard output before it does no harm, but nothing may be printed
        // after it.
        QTextStream(stdout) << QJsonDocument(toJson(r)).toJson(QJsonDocument::Compact) << "\n";
        return 0;
    }
    throw std::runtime_error("unknown child command");
}

// Runs this program again with the arguments; returns its standard output.
QByteArray runChild(const QStringList& args, bool& ok) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setReadChannel(QProcess::StandardOutput);
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
    // No time limit, since generating or measuring a large library can take far longer than the
    // default 30 seconds. QProcess goes on collecting both output channels while it waits, so a
    // talkative child does not block on a full pipe.
    p.waitForFinished(-1);
    QTextStream(stderr) << p.readAllStandardError();
    ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

// A fresh database on the server holding the whole library file, in one
// transaction (what `kivo-library move` does).
void copyToServer(const QString& file, const QString& host, const QString& database) {
    // The administrative connection goes to the postgres database because PostgreSQL refuses to
    // drop the database a session is connected to.
    engines::postgres::ServerAddress admin;
    admin.host = host;
    admin.port = 5432;
    admin.database = QStringLiteral("postgres");
    admin.user = QStringLiteral("postgres");
    {
        // These two statements run outside the transaction below, as PostgreSQL does not allow
        // either inside one. The name is put into the SQL unquoted, so it must be a plain
        // lower-case identifier such as kivo_bench_10000.
        engines::postgres::Connection c(admin);
        c.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database);
        c.execute(QStringLiteral("CREATE DATABASE ") + database);
    }
    engines::postgres::ServerAddress target = admin;
    target.database = database;
    engines::postgres::Connection server(target);
    store::Connection library;
    library.setDatabase(file);
    // copyLibrary writes its notes to a stream; they are collected here and dropped.
    QString notes;
    QTextStream noteStream(&notes);
    engines::postgres::Transaction t(server);
    engines::postgres::copyLibrary(library, server, noteStream);
    t.commit();
    // Freshly filled tables have no planner statistics until autovacuum reaches them. Gathering
    // them now keeps the query plans from changing in the middle of a measurement.
    server.execute(QStringLiteral("ANALYZE"));
}

// Keeps only the part of the answer before the first blank, leaving out any build details. When
// the server cannot be asked the result is empty, so the report is still written, just without the
// number.
QString serverVersion(const QString& host) {
    engines::postgres::ServerAddress a;
    a.host = host;
    a.port = 5432;
    a.database = QStringLiteral("postgres");
    a.user = QStringLiteral("postgres");
    try {
        engines::postgres::Connection c(a);
        return c.scalar(QStringLiteral("SHOW server_version")).toString().section(QLatin1Char(' '), 0, 0);
    } catch (const std::exception&) {
        return QString();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object exists, because Qt chooses its platform plugin
    // then. A value already in the environment wins, and the children inherit the result.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Checked before the option parser, which does not know --child and would end the program.
    // Only the child builds a QApplication, which the desk's widgets need; the parent gets by with
    // QCoreApplication.
    if (argc > 1 && QByteArray(argv[1]) == "--child") {
        QApplication app(argc, argv);
        Desk::applyFont();
        try {
            return child(app.arguments().mid(2));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kivo_bench: %s\n", e.what());
            return 1;
        }
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Benchmark of the lending and returns desk");
    parser.addHelpOption();
    parser.addOption({"sizes", "Ledger rows, comma-separated.", "list", "10000,100000,1000000"});
    parser.addOption({"runs", "Runs of each operation.", "n", "30"});
    parser.addOption({"cache", "Folder of the generated libraries.", "dir", "bench-cache"});
    parser.addOption({"results", "Markdown file of the table (empty: none).", "file", ""});
    parser.addOption({"smoke", "Smallest size, two runs, only check that every operation completes."});
    parser.addOption({"pg-host",
                      "Also measure the desk on the PostgreSQL server whose socket is in this folder (user postgres); "
                      "each size is copied into a database of its own there.",
                      "folder", ""});
    parser.process(app);

    const bool smoke = parser.isSet("smoke");
    QList<qint64> sizes;
    for (const QString& s : parser.value("sizes").split(',', Qt::SkipEmptyParts)) sizes << s.trimmed().toLongLong();
    // table() takes the first result as the smallest size, and the smoke run takes the first
    // entry.
    std::sort(sizes.begin(), sizes.end());
    if (smoke) sizes = {sizes.value(0, 10000)};
    // At least two runs, also when the option is not a number, since toInt then gives 0.
    const int runs = smoke ? 2 : std::max(2, parser.value("runs").toInt());
    const QDir cache(QFileInfo(parser.value("cache")).absoluteFilePath());
    QDir().mkpath(cache.path());

    QTextStream out(stdout);
    QVector<RunResult> results, serverResults, distantResults;
    const QString pgHost = parser.value("pg-host");
    for (qint64 rows : sizes) {
        const QString file = cache.filePath(QStringLiteral("library-%1.db3").arg(rows));
        bool ok = true;
        // Only the file's existence is checked. After a change to the generator the cached
        // libraries must be deleted by hand, or the old ones go on being measured.
        if (!QFile::exists(file)) {
            out << "generating a library of " << rowsText(rows) << " ledger rows into " << file << " ..." << Qt::endl;
            runChild({"--generate", QString::number(rows), file}, ok);
            if (!ok) {
                out << "kivo_bench: generating failed" << Qt::endl;
                return 1;
            }
        }
        out << "measuring at " << rowsText(rows) << " ledger rows ..." << Qt::endl;
        // The argument order is the one child() reads by position: rows, file, runs.
        const QByteArray json = runChild({"--measure", QString::number(rows), file, QString::number(runs)}, ok);
        if (!ok) {
            out << "kivo_bench: measuring at " << rows << " rows failed" << Qt::endl;
            return 1;
        }
        results << fromJson(QJsonDocument::fromJson(json.trimmed().split('\n').last()).object());
        // Everything below in the loop needs the server; without --pg-host the next size follows.
        if (pgHost.isEmpty()) continue;

        // The same library copied into a database of its own on the server.
        const QString database = QStringLiteral("kivo_bench_%1").arg(rows);
        out << "copying it to the server (database " << database << ") ..." << Qt::endl;
        try {
            copyToServer(file, pgHost, database);
        } catch (const std::exception& e) {
            out << "kivo_bench: cannot copy the library to the server: " << e.what() << Qt::endl;
            return 1;
        }
        out << "measuring at " << rowsText(rows) << " ledger rows on the server ..." << Qt::endl;
        // The same library file is passed as before; the four further arguments make child() work
        // on the server's database.
        const QByteArray serverJson = runChild({"--measure", QString::number(rows), file, QString::number(runs), pgHost,
                                                QStringLiteral("5432"), database, QStringLiteral("postgres")},
                                               ok);
        if (!ok) {
            out << "kivo_bench: measuring at " << rows << " rows on the server failed" << Qt::endl;
            return 1;
        }
        serverResults << fromJson(QJsonDocument::fromJson(serverJson.trimmed().split('\n').last()).object());

        // Again at a distance, on a fresh copy of the library: the desk
        // reaches the server through the relay.
        const QString farDatabase = database + QStringLiteral("_far");
        // The run just finished worked on the first database itself, not on a scratch copy, so its
        // changes would make the two runs start from different data.
        try {
            copyToServer(file, pgHost, farDatabase);
        } catch (const std::exception& e) {
            out << "kivo_bench: cannot copy the library to the server: " << e.what() << Qt::endl;
            return 1;
        }
        // Its threads work in this process while runChild blocks on the child. It must stay in
        // scope until the child has ended; it is then torn down at the end of the loop's turn, and
        // the next size gets a new one, usually on another port.
        Relay relay(pgHost, 5432, kDistanceMs);
        if (relay.port() == 0) {
            out << "kivo_bench: the relay cannot listen" << Qt::endl;
            return 1;
        }
        out << "measuring at " << rowsText(rows) << " ledger rows on the server at " << kDistanceMs << " ms each way ..."
            << Qt::endl;
        const QByteArray distantJson =
            runChild({"--measure", QString::number(rows), file, QString::number(runs), QStringLiteral("127.0.0.1"),
                      QString::number(relay.port()), farDatabase, QStringLiteral("postgres")},
                     ok);
        if (!ok) {
            out << "kivo_bench: measuring at " << rows << " rows at a distance failed" << Qt::endl;
            return 1;
        }
        distantResults << fromJson(QJsonDocument::fromJson(distantJson.trimmed().split('\n').last()).object());
    }

    // Reached only when each child has succeeded, since a failure above returns 1. Two runs are
    // too few for figures, so no table is printed and no results file is written.
    if (smoke) {
        out << "smoke run: every operation completed at " << rowsText(sizes.first()) << " ledger rows" << Qt::endl;
        return 0;
    }

    out << "\n" << table(results, false);
    if (!serverResults.isEmpty()) out << "\nthe library on a PostgreSQL server:\n" << table(serverResults, false, true, distantResults);
    const QString resultsFile = parser.value("results");
    if (!resultsFile.isEmpty()) {
        QFile f(resultsFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out << "kivo_bench: cannot write " << resultsFile << Qt::endl;
            return 1;
        }
        QTextStream md(&f);
        // This text is fixed and repeats values set elsewhere: the 10 ms per sync is kShareSyncMs.
        // A change to that constant has to be made here as well.
        md << "# Benchmark results\n\n"
           << "Written by `./tools/run-bench.sh` on " << QDateTime::currentDateTime().toString(Qt::ISODate) << " ("
           << QSysInfo::prettyProductName() << ", " << QSysInfo::currentCpuArchitecture() << ", " << runs
           << " runs per operation; start-up and the month's list 5 at 1 000 000 rows).\n\n"
           << "Times are wall-clock milliseconds of the desk's handler, driven through the real tab under the "
              "offscreen platform; the floor is the same SQL statements, with the same values, run directly "
              "through the SQLite C API on a twin of the desk's files. The month's daily lending list is "
              "貸出日報印刷 (Button3) pressed with the range dialog answered (2025/05/01 ～ 2025/05/31), timed up "
              "to the report prepared, when its preview opens; its floor is the people count, the list and the "
              "library's name.\n\n"
              "syncs is the median count of disk syncs (fsync and fdatasync calls of the process, counted by the "
              "benchmark) of one run of the desk's handler; on a share ms adds 10 ms per sync to the desk's "
              "median, what each round trip to the server costs a desk whose library is on a network share; "
              "painted ms is the counter action from the Enter of the scan to the circulation window painted "
              "again (offscreen).\n\n"
           << table(results, true);
        // The server's table goes under a heading of its own because its columns differ; the
        // relay's delay in the text comes from kDistanceMs and follows it.
        if (!serverResults.isEmpty())
            md << "\n## The library on a PostgreSQL server\n\n"
               << "The same operations with the desk set up on a PostgreSQL " << serverVersion(pgHost)
               << " server on this machine (a local socket, fsync on), the same library copied into a database of "
                  "its own at each size. The work list and the settings stay in the workstation file. The floor is "
                  "not measured and the disk syncs are the server's, not the desk's process's; the targets above are "
                  "the file's.\n\n"
               << QStringLiteral("round trips is the median count of the desk's round trips to the server in one run "
                                 "(each statement sent and its answer read); at %1 ms each way ms is the desk's median "
                                 "with the server reached through a relay in the benchmark that holds every packet "
                                 "%1 ms in each direction, as a district's network between a school and its server.\n\n")
                      .arg(kDistanceMs)
               << table(serverResults, true, true, distantResults);
    }
    return 0;
}
