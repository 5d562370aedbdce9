// kivo-library: one command for the library as a whole, beside the desk.
// Each command is one row of the table below (name, arguments, what it
// does, the function that runs it).
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include "engines/postgres/PgConnection.h"
#include "store/Log.h"

#include "Commands.h"
#include "SafetyCommands.h"

namespace {

// The safety commands print their own answers.
int backUpCommand(const QStringList& a, QTextStream&, QTextStream&) { return backUp(a); }
int restoreCommand(const QStringList& a, QTextStream&, QTextStream&) { return restore(a); }
int resetCodeCommand(const QStringList& a, QTextStream&, QTextStream&) { return resetCode(a); }

// One row of the command table. main finds it by name, uses library to choose the place of the
// log, and calls run.
struct Command {
    const char* name;
    const char* arguments;
    const char* what;
    // Receives the arguments after the command's name; its return value becomes the exit status of
    // the program.
    int (*run)(const QStringList& args, QTextStream& out, QTextStream& err);
    // Counted from 0 after the command's name. Rows that leave it out name the library first;
    // restore and the two imports have it second and set 1.
    int library = 0;  // the argument that names the library file (its folder holds the log); -1: none
};

// The order here is the order in the usage text. A new command needs only a row, with library set
// when the library is not its first argument.
const Command Commands[] = {
    {"move", "FILE CONNINFO", "copies a whole KivoData.db3 into an empty PostgreSQL database", kivolibrary::move},
    {"refresh-catalogue", "FILE CONNINFO",
     "brings books, users, code tables and NDC names from a catalogue file into the server", kivolibrary::refreshCatalogue},
    {"check", "FILE|CONNINFO", "checks the library's invariants (and integrity_check on a file)", kivolibrary::check},
    {"upgrade", "FILE|CONNINFO", "brings the library's tables to this version's schema (for a desk whose user may not)",
     kivolibrary::upgrade},
    {"back-up", "FILE|CONNINFO FOLDER", "copies the library into FOLDER (a file through SQLite's backup, a server through pg_dump)",
     backUpCommand},
    {"restore", "BACKUP FILE", "puts a backup back in place of FILE after checking it", restoreCommand, 1},
    {"reset-code", "FILE|CONNINFO", "sets a new master code of the library", resetCodeCommand},
    {"grant-desk-role", "CONNINFO ROLE",
     "gives ROLE the desks' rights on the library's database and no other (circulation only; AccessCode read only)",
     kivolibrary::grantDeskRole, -1},
    {"import-books", "FILE.csv FILE|CONNINFO [--update] [--encoding=utf-8|cp932]",
     "adds (and with --update updates) books from a catalogue CSV, every row checked", kivolibrary::importBooks, 1},
    {"import-users", "FILE.csv FILE|CONNINFO [--update] [--new-year] [--encoding=utf-8|cp932]",
     "adds or updates users from a roster CSV; --new-year also marks those missing as left", kivolibrary::importUsers, 1},
};

// The caller chooses the stream: standard output when help was asked for, standard error after a
// mistake.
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
    // A call without a command prints the same text as --help but counts as an error, so a script
    // that forgot the command does not see success.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? kivolibrary::Usage : kivolibrary::Ok;
    }
    // Taken out of the list so that run and the library index see only the command's own
    // arguments.
    const QString name = args.takeFirst();
    for (const Command& c : Commands)
        if (name == QLatin1String(c.name)) {
            // The log goes beside the library file the command names, or
            // to standard error: never into whatever folder the command
            // was run from.
            const QString library = c.library >= 0 ? args.value(c.library) : QString();
            // Set before run, whose commands may write to the log. A missing argument gives an
            // empty string from args.value, and a connection string is no file, so both send the
            // log to standard error.
            if (!library.isEmpty() && QFileInfo(library).isFile())
                store::log::setFolder(QFileInfo(library).absolutePath());
            else
                store::log::setStandardError(true);
            // Only arguments that could be a connection string are examined. The warning does not
            // stop the command; run still gets the arguments unchanged.
            for (const QString& a : args)
                if (a.contains(QLatin1Char('=')) || a.contains(QLatin1String("://")))
                    if (engines::postgres::conninfoHasPassword(a))
                        err << QStringLiteral("警告: 接続文字列にパスワードが書かれています。コマンド行は同じコンピューターの"
                                              "他の利用者からも見えます。パスワードは ~/.pgpass（または PGPASSFILE）に書き、"
                                              "接続文字列からは外してください。\n")
                            << Qt::flush;
            const int code = c.run(args, out, err);
            out.flush();
            err.flush();
            return code;
        }
    // Reached only when no row had this name, since a match returns from inside the loop.
    err << "kivo-library: unknown command " << name << '\n';
    usage(err);
    return kivolibrary::Usage;
}
