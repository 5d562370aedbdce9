/*
 * Carries out the back-up, restore and reset-code commands. Each checks its arguments first, then
 * decides by isConnInfo whether it was given a server or a file: back-up sends a server to pg_dump
 * and a file through the backup functions, while the other two refuse a server. Database errors
 * are caught here and become a message and a status of 1. Results go to standard output,
 * complaints and prompts to standard error. Restore and reset-code write a log entry only after
 * they have succeeded.
 */
#include "SafetyCommands.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

#include "store/AccessCodes.h"
#include "store/Backup.h"
#include "store/Files.h"
#include "store/Log.h"
#include "store/Mylib.h"
#include "store/Sql.h"

namespace {

void say(const QString& text) { QTextStream(stdout) << text << Qt::endl; }
void complain(const QString& text) { QTextStream(stderr) << text << Qt::endl; }

// A PostgreSQL connection string ("host=… dbname=…" or a postgresql:// address)
// rather than a library file.
bool isConnInfo(const QString& arg) {
    // The two URI prefixes decide at once. Otherwise "host=db dbname=kivo" counts as a connection
    // string because it has an equals sign and no such path exists, while an existing file called
    // "a=b.db3" stays a file.
    return arg.startsWith(QLatin1String("postgres://")) || arg.startsWith(QLatin1String("postgresql://")) ||
           (arg.contains(QLatin1Char('=')) && !QFileInfo::exists(arg));
}

// pg_dump's "permission denied for table X" in the desk's words: which
// right the role lacks, and who has it.
QString lackingRight(const QString& said) {
    // Matches the English wording only; for other text the function returns an empty string and
    // the caller shows pg_dump's own message alone.
    static const QRegularExpression denied(QStringLiteral("permission denied for (table|sequence|schema|database|relation) (\\S+)"));
    const QRegularExpressionMatch m = denied.match(said);
    if (!m.hasMatch()) return QString();
    // Has an entry for each of the five words the pattern accepts, so the lookup below finds a
    // name. A new word in the pattern needs one here too.
    static const QHash<QString, QString> kinds{{QStringLiteral("table"), QStringLiteral("表")},
                                               {QStringLiteral("relation"), QStringLiteral("表")},
                                               {QStringLiteral("sequence"), QStringLiteral("シーケンス")},
                                               {QStringLiteral("schema"), QStringLiteral("スキーマ")},
                                               {QStringLiteral("database"), QStringLiteral("データベース")}};
    return QStringLiteral("このロールには%1「%2」を読む権限（SELECT / USAGE）がありません。バックアップは図書館の"
                          "所有者のロール（窓口用ロールではなく）で行ってください。\n")
        .arg(kinds.value(m.captured(1)), m.captured(2));
}

// The server's copy: pg_dump in its own format into a temporary name,
// renamed once complete.
int backUpServer(const QString& conninfo, const QString& folder) {
    // The name holds only the date, as in KivoData-20250401.dump, so a second dump on the same day
    // replaces the first.
    const QString target =
        QDir(folder).filePath(QStringLiteral("KivoData-%1.dump").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    const QString part = target + QStringLiteral(".part");
    QProcess dump;
    // The arguments go as a list without a shell, so spaces and quotes in the connection string
    // reach pg_dump unchanged.
    dump.start(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file=") + part,
                                           QStringLiteral("--dbname=") + conninfo});
    // -1 means no time limit; a large library may take long to dump.
    if (!dump.waitForStarted(-1)) {
        complain(QStringLiteral("バックアップできませんでした: pg_dump を起動できません（PostgreSQL のクライアント"
                                "（postgresql-client）を入れてください）。\n") + dump.errorString());
        return 1;
    }
    // A crash and a non-zero exit both count as failure, and the partial file is removed so that
    // no half dump stays behind.
    if (!dump.waitForFinished(-1) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        QFile::remove(part);
        const QString said = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        complain(QStringLiteral("バックアップできませんでした（pg_dump）。\n") + lackingRight(said) + said);
        return 1;
    }
    // Done on the temporary file, so the dump never appears under its final name before this call.
    store::files::restrict(part);
    // QFile::rename refuses to replace an existing file, so an earlier dump of the same day has to
    // go first.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        complain(QStringLiteral("%1 に保存できませんでした。").arg(target));
        return 1;
    }
    say(QStringLiteral("バックアップしました：%1").arg(target));
    return 0;
}

// Reads one line from standard input (the new code).
QString readCode(const QString& prompt) {
    // The prompt goes to standard error, which keeps standard output for the result.
    QTextStream(stderr) << prompt << Qt::flush;
    // One stream for every line: a second stream would miss what the first
    // one buffered.
    static QTextStream in(stdin);
    // Gives an empty string at the end of input as well as for a blank line.
    return in.readLine().trimmed();
}

}  // namespace

int backUp(const QStringList& args) {
    if (args.size() != 2) {
        complain(QStringLiteral("使い方: kivo-library back-up FILE|CONNINFO FOLDER"));
        return 2;
    }
    const QString source = args.at(0);
    const QString folder = QDir::cleanPath(args.at(1));
    if (!QFileInfo(folder).isDir() && !CreateFolderLevels(folder + QLatin1Char('/'))) {
        complain(QStringLiteral("フォルダー %1 を作れません。").arg(folder));
        return 1;
    }
    // Must come before the file test below, which would report a connection string as a missing
    // file.
    if (isConnInfo(source)) return backUpServer(source, folder);
    if (!QFileInfo(source).isFile()) {
        complain(QStringLiteral("図書データが見つかりません。\n%1").arg(source));
        return 1;
    }
    const QString target = QDir(folder).filePath(backup::fileNameFor(QDate::currentDate()));
    try {
        store::Connection library;
        // A back-up may neither create nor change its source, so both limits are set before copy
        // receives the connection.
        library.forbidCreation();
        library.setReadOnly(true);
        library.setDatabase(source);
        backup::copy(library, target);
    } catch (const store::DbError& e) {
        complain(QStringLiteral("バックアップできませんでした。\n") + e.message());
        return 1;
    }
    // Success is reported only after the finished copy has passed this check; an empty string
    // means no problem was found.
    const QString problem = backup::check(target);
    if (!problem.isEmpty()) {
        complain(problem);
        return 1;
    }
    say(QStringLiteral("バックアップしました：%1").arg(target));
    return 0;
}

int restore(const QStringList& args) {
    if (args.size() != 2) {
        complain(QStringLiteral("使い方: kivo-library restore BACKUP FILE"));
        return 2;
    }
    if (isConnInfo(args.at(1))) {
        complain(QStringLiteral("サーバーへの復元は pg_restore で行ってください。"));
        return 2;
    }
    try {
        backup::restore(args.at(0), args.at(1));
    } catch (const store::DbError& e) {
        complain(QStringLiteral("復元できませんでした。図書データは元のままです。\n") + e.message());
        return 1;
    }
    store::log::write(QStringLiteral("復元"), QStringLiteral("%1 → %2").arg(args.at(0), args.at(1)));
    say(QStringLiteral("復元しました：%1 → %2").arg(args.at(0), args.at(1)));
    return 0;
}

int resetCode(const QStringList& args) {
    if (args.size() != 1) {
        complain(QStringLiteral("使い方: kivo-library reset-code FILE|CONNINFO"));
        return 2;
    }
    if (isConnInfo(args.at(0))) {
        complain(QStringLiteral("サーバーのコードはこの版では設定できません。"));
        return 2;
    }
    if (!QFileInfo(args.at(0)).isFile()) {
        complain(QStringLiteral("図書データが見つかりません。\n%1").arg(args.at(0)));
        return 1;
    }
    // Both lines come through the one stream in readCode, so they can also be piped in together.
    const QString code = readCode(QStringLiteral("新しいマスターコード: "));
    const QString again = readCode(QStringLiteral("もう一度: "));
    if (code != again) {
        complain(QStringLiteral("二つのコードが一致しません。"));
        return 1;
    }
    // Tested on the trimmed code, which is the same text that is stored below.
    if (!AccessCodes::acceptableMasterCode(code)) {
        complain(AccessCodes::masterCodeRule());
        return 1;
    }
    try {
        store::Connection library;
        // The file must already exist, but unlike in backUp the connection is not made read-only,
        // because the code is written to it.
        library.forbidCreation();
        library.setDatabase(args.at(0));
        AccessCodes::setLibraryCode(library, code);
    } catch (const store::DbError& e) {
        complain(QStringLiteral("コードを設定できませんでした。\n") + e.message());
        return 1;
    }
    // Records which library was changed, not the code itself.
    store::log::write(QStringLiteral("コード"), QStringLiteral("マスターコードを再設定: ") + args.at(0));
    say(QStringLiteral("マスターコードを設定しました。"));
    return 0;
}
