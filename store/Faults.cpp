/*
 * Sorts SQLite failures into a few kinds and builds the Japanese messages and the log line for
 * them. kindOf turns an error's result codes into a Kind, and text turns that Kind into a message
 * naming the file. logLine works from the error itself, so it also covers failures that have no
 * kind.
 */
#include "store/Faults.h"

#include <sqlite3.h>

#include "store/Sql.h"

namespace store::faults {

Kind kindOf(const DbError& e) {
    // The extended code is tested first: both cases share the primary code SQLITE_READONLY, which
    // the second switch would leave as None.
    switch (e.extendedCode()) {
    // The folder of the file went away under the open connection (a share
    // unmounted, a folder moved): its journal cannot be made beside it.
    case SQLITE_READONLY_DBMOVED:
    case SQLITE_READONLY_DIRECTORY: return Kind::Unreachable;
    default: break;
    }
    // The low byte of a result code is its primary code, so SQLITE_IOERR_READ (266) is matched as
    // SQLITE_IOERR (10).
    switch (e.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Kind::Busy;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return Kind::Unreachable;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Kind::Damaged;
    case SQLITE_FULL: return Kind::Full;
    default: break;
    }
    return Kind::None;
}

QString text(Kind kind, const QString& file, const QString& latestBackup) {
    switch (kind) {
    case Kind::Unreachable:
        return QStringLiteral("データファイル %1 を読み書きできません。\n"
                              "共有フォルダーやネットワークの接続を確かめてから、もう一度操作してください。")
            .arg(file);
    case Kind::Damaged:
        return QStringLiteral("データファイル %1 は壊れています。これ以上書き込みません。\n"
                              "管理者に連絡して、バックアップから戻してください。\n%2")
            .arg(file, latestBackup.isEmpty() ? QStringLiteral("バックアップはまだありません。")
                                              : QStringLiteral("最新のバックアップ：%1").arg(latestBackup));
    case Kind::Full:
        return QStringLiteral("ディスクの空きがありません。\n%1 に書き込めませんでした。"
                              "空きを作ってから、もう一度操作してください。")
            .arg(file);
    // An empty result tells the caller that there is no text of the desk's own for this kind.
    case Kind::Busy:
    case Kind::None: break;
    }
    return QString();
}

QString missingLibraryText(const QString& file) {
    return QStringLiteral("図書データが見つかりません。\n%1").arg(file);
}

QString createHereQuestion() { return QStringLiteral("この場所に新しい図書データを作成しますか？"); }

QString logLine(const DbError& e, const QString& file) {
    QString line = QStringLiteral("%1: SQLite %2 (%3) %4")
                       .arg(file)
                       .arg(e.extendedCode())
                       .arg(QString::fromUtf8(sqlite3_errstr(e.extendedCode())), e.sqliteMessage());
    // The file already begins the line, so a statement equal to it is not repeated; longer SQL is
    // cut to 200 characters.
    if (!e.statement().isEmpty() && e.statement() != file) line += QStringLiteral(" | ") + e.statement().left(200);
    return line;
}

}  // namespace store::faults
