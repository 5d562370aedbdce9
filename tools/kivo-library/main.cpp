// kivo-library: one command for the library as a whole, beside the desk.
// Each command is one row of the table below (name, arguments, what it
// does, the function that runs it).
#include <QCoreApplication>
#include <QTextStream>

#include "Commands.h"
#include "SafetyCommands.h"

namespace {

// The safety commands print their own answers.
int backUpCommand(const QStringList& a, QTextStream&, QTextStream&) { return backUp(a); }
int restoreCommand(const QStringList& a, QTextStream&, QTextStream&) { return restore(a); }
int resetCodeCommand(const QStringList& a, QTextStream&, QTextStream&) { return resetCode(a); }

struct Command {
    const char* name;
    const char* arguments;
    const char* what;
    int (*run)(const QStringList& args, QTextStream& out, QTextStream& err);
};

const Command Commands[] = {
    {"move", "FILE CONNINFO", "copies a whole KivoData.db3 into an empty PostgreSQL database", kivolibrary::move},
    {"refresh-catalogue", "FILE CONNINFO",
     "brings books, users, code tables and NDC names from a catalogue file into the server", kivolibrary::refreshCatalogue},
    {"check", "FILE|CONNINFO", "checks the library's invariants (and integrity_check on a file)", kivolibrary::check},
    {"upgrade", "FILE|CONNINFO", "brings the library's tables to this version's schema (for a desk whose user may not)",
     kivolibrary::upgrade},
    {"back-up", "FILE|CONNINFO FOLDER", "copies the library into FOLDER (a file through SQLite's backup, a server through pg_dump)",
     backUpCommand},
    {"restore", "BACKUP FILE", "puts a backup back in place of FILE after checking it", restoreCommand},
    {"reset-code", "FILE|CONNINFO", "sets a new master code of the library", resetCodeCommand},
};

void usage(QTextStream& err) {
    err << "usage: kivo-library COMMAND ARGUMENTS\n";
    for (const Command& c : Commands) err << "  " << c.name << ' ' << c.arguments << "\n      " << c.what << '\n';
    err << "CONNINFO is a libpq connection string or URI (host=... dbname=... user=...); the password comes from\n"
           "libpq's password file (~/.pgpass or PGPASSFILE), never from the command line.\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? kivolibrary::Usage : kivolibrary::Ok;
    }
    const QString name = args.takeFirst();
    for (const Command& c : Commands)
        if (name == QLatin1String(c.name)) {
            const int code = c.run(args, out, err);
            out.flush();
            err.flush();
            return code;
        }
    err << "kivo-library: unknown command " << name << '\n';
    usage(err);
    return kivolibrary::Usage;
}
