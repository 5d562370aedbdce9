// kivo-library import-books|import-users FILE.csv LIBRARY [--update]
// [--new-year] [--encoding=utf-8|cp932]: a school's catalogue or roster
// into a library file or a server database, with the checks of the desk's
// データ取り込み (core/Import.h) and its one write; the report on stdout.
// Nothing is written when any accepted row cannot be.
#include "Commands.h"
#include "Common.h"

#include <QDate>
#include <QFile>

#include "core/Imports.h"
#include "engines/postgres/PgDb.h"
#include "engines/postgres/PgSchema.h"
#include "engines/shared/ImportsSql.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Schema.h"
#include "engines/sqlite/SqliteDb.h"

namespace kivolibrary {

namespace imp = core::import;

namespace {

// Runs both import commands: reads the arguments, decodes and parses the CSV, opens the target,
// checks the rows against the numbers already in it, then hands the accepted rows to
// core::importChecked. Returns Usage for wrong arguments, Failed for a file, library or import
// that did not work, and Ok only when the result says it was written.
int importCommand(imp::Kind kind, const QStringList& args, QTextStream& out, QTextStream& err) {
    const char* name = kind == imp::Kind::Books ? "import-books" : "import-users";
    QStringList positional;
    imp::Mode mode = imp::Mode::Add;
    imp::Encoding encoding = imp::Encoding::Auto;
    bool newYear = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--update")) {
            if (mode == imp::Mode::Add) mode = imp::Mode::Update;
        } else if (a == QLatin1String("--new-year")) {
            newYear = true;
        } else if (a == QLatin1String("--encoding=utf-8")) {
            encoding = imp::Encoding::Utf8;
        } else if (a == QLatin1String("--encoding=cp932")) {
            encoding = imp::Encoding::Cp932;
        } else if (a.startsWith(QLatin1String("--"))) {
            // An unknown option empties the list and ends the loop, so the size test below fails
            // and the usage text is printed.
            positional.clear();
            break;
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2 || (newYear && kind == imp::Kind::Books)) {
        err << "usage: kivo-library " << name << " FILE.csv FILE|CONNINFO [--update]"
            << (kind == imp::Kind::Users ? " [--new-year]" : "") << " [--encoding=utf-8|cp932]\n";
        return Usage;
    }
    // Applied after the loop so that --new-year wins over --update whichever comes first on the
    // command line.
    if (newYear) mode = imp::Mode::NewYear;

    QFile csv(positional.at(0));
    if (!csv.open(QIODevice::ReadOnly)) {
        err << QStringLiteral("ファイルを読めません: %1\n").arg(positional.at(0));
        return Failed;
    }
    const QByteArray bytes = csv.readAll();
    // Detection runs only when no --encoding was given; a named encoding is used as it is.
    if (encoding == imp::Encoding::Auto) encoding = imp::detectEncoding(bytes);
    bool clean = true;
    // Characters that cannot be decoded lead to a notice only; the import goes on with the text as
    // decoded.
    const QString text = imp::decode(bytes, encoding, &clean);
    out << QStringLiteral("ファイル: %1（%2）\n").arg(positional.at(0), imp::encodingName(encoding));
    if (!clean) out << QStringLiteral("注意: %1 として読めない文字があります\n").arg(imp::encodingName(encoding));
    QVector<imp::Record> data = imp::parseCsv(text, imp::detectSeparator(text));
    // Must stay before takeFirst(), which may not be called on an empty list.
    if (data.isEmpty()) {
        err << QStringLiteral("見出しの行がありません\n");
        return Failed;
    }
    // Taking the header out leaves only the data rows for the check further down.
    const QStringList header = data.takeFirst().fields;
    // Maps a field's key to its column index in the header; the loop below turns each pair into
    // "label←heading" for the report.
    const QMap<QString, int> columns = imp::matchHeader(kind, header);
    QStringList read;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        read << QStringLiteral("%1←%2").arg(imp::field(kind, it.key())->label, header.at(it.value()));
    out << QStringLiteral("読む列: %1\n").arg(read.join(QStringLiteral("、")));

    const QString target = positional.at(1);
    try {
        std::unique_ptr<store::Connection> file;
        std::unique_ptr<engines::postgres::Connection> server;
        // Declared after the two connections, so it is destroyed before the one it was built on.
        std::unique_ptr<engines::Db> db;
        // An existing file is opened as SQLite; anything else, a mistyped path included, goes to
        // openServer as a connection string.
        if (QFileInfo(target).isFile()) {
            file = std::make_unique<store::Connection>();
            file->setBusyTimeout(20000);
            file->setDatabase(target);
            file->open();
            db = std::make_unique<engines::sqlite::SqliteDb>(*file);
            // Tested before the schema upgrade below, which would otherwise work on an SQLite file
            // that is no library.
            if (!db->hasTable(QStringLiteral("Book")) || !db->hasTable(QStringLiteral("Name"))) {
                err << QStringLiteral("図書館のファイルではありません: %1\n").arg(target);
                return Failed;
            }
            out << QStringLiteral("図書館: %1\n").arg(target);
        } else {
            server = openServer(target);
            // Missing tables end the import here; the upgrade command is the one that prepares
            // them.
            const QStringList missing = engines::postgres::schema::missingTables(*server);
            if (!missing.isEmpty()) {
                err << QStringLiteral("図書館の表がありません: %1\n").arg(missing.join(QStringLiteral(", ")));
                return Failed;
            }
            db = std::make_unique<engines::postgres::PgDb>(*server);
            out << QStringLiteral("図書館: %1\n").arg(server->address().describe());
        }
        // Comes before the first read through ImportsSql, so the queries meet the current schema.
        // It stands outside the import's own transaction.
        engines::schema::upgrade(*db);
        engines::ImportsSql imports(*db);
        // The numbers are read once into a set, so the check looks up each row in memory instead
        // of asking the database.
        const QSet<QString> known = kind == imp::Kind::Books ? imports.bookNumbers() : imports.fixedNumbers();
        const QHash<QString, QString> seito = kind == imp::Kind::Users ? imports.seitoNumbers() : QHash<QString, QString>();
        // The second lookup gives an empty string for a number the library does not hold.
        const imp::Check checked = imp::check(kind, data, columns, mode,
                                              {[&known](const QString& k) { return known.contains(k); },
                                               [&seito](const QString& s) { return seito.value(s); }});
        if (!checked.missingFields.isEmpty()) {
            err << QStringLiteral("見出しに %1 がないので読めません\n").arg(checked.missingFields.join(QStringLiteral("、")));
            return Failed;
        }
        // Runs the body it is given in one transaction. On a server the lock comes first and
        // PostgreSQL releases it by itself at commit or rollback.
        auto whole = [&](const std::function<void()>& body) {
            db->transaction([&] {
                // The desks' write lock on the server, as a desk's write session takes it.
                if (db->onServer()) db->execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kivodesk library write'))"));
                body();
            });
        };
        // 予約簿調整: the reservations take their users' new numbers.
        auto adjust = [&] { db->transaction([&] { db->execute(engines::sql::AdjustSql); }); };
        const core::ImportResult result =
            core::importChecked(imports, whole, kind, checked, mode, QDate::currentDate(), adjust);
        out << core::importReport(checked, result);
        // The report goes to stdout in either case; only the exit status tells a script that
        // nothing was written.
        return result.written ? Ok : Failed;
    } catch (const core::LibraryError& e) {
        err << QStringLiteral("取り込みできませんでした:\n%1\n").arg(e.message());
        return Failed;
    } catch (const store::DbError& e) {
        err << QStringLiteral("取り込みできませんでした:\n%1\n").arg(e.message());
        return Failed;
    }
}

}  // namespace

int importBooks(const QStringList& args, QTextStream& out, QTextStream& err) {
    return importCommand(imp::Kind::Books, args, out, err);
}
int importUsers(const QStringList& args, QTextStream& out, QTextStream& err) {
    return importCommand(imp::Kind::Users, args, out, err);
}

}  // namespace kivolibrary
