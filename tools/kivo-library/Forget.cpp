// kivo-library forget-readers LIBRARY [--before DATE]: the returned ledger
// rows whose return day lies before DATE (without it: before today less
// the library's 貸出記録の保存期間) forget their borrower, as the desk does
// at the first start of a day. Open loans and reservations are never
// touched; the year's figures stay as they were.
#include "Commands.h"
#include "Common.h"

#include "engines/postgres/PgDb.h"
#include "engines/shared/HoldShelfSql.h"
#include "engines/shared/Schema.h"
#include "engines/sqlite/SqliteDb.h"

#include "core/Holds.h"
#include "core/LibraryError.h"

namespace kivolibrary {

namespace {

int forgetOn(engines::Db& db, const QDate& asked, QTextStream& out, QTextStream& err) {
    engines::schema::upgrade(db);
    engines::HoldShelfSql shelf(db);
    const QDate today = QDate::currentDate();
    QDate before = asked;
    if (!before.isValid()) {
        const std::optional<int> keep = shelf.keepDays();
        if (!keep) {
            err << QStringLiteral("貸出記録の保存期間が設定されていません（初期設定）。--before で日付を指定してください。\n");
            return Usage;
        }
        before = core::forgetBefore(today, *keep);
    }
    core::Forgotten done;
    db.transaction([&] {
        done = shelf.forget(before, today);
        shelf.storeForgottenOn(today);
    });
    out << QStringLiteral("%1 より前に返却された貸出記録 %2 件の利用者を消去しました。\n")
               .arg(before.toString(Qt::ISODate))
               .arg(done.rows);
    return Ok;
}

}  // namespace

int forgetReaders(const QStringList& args, QTextStream& out, QTextStream& err) {
    QDate before;
    QStringList rest = args;
    const int flag = rest.indexOf(QStringLiteral("--before"));
    if (flag >= 0) {
        if (flag + 1 >= rest.size()) {
            err << "usage: kivo-library forget-readers FILE|CONNINFO [--before YYYY-MM-DD]\n";
            return Usage;
        }
        before = QDate::fromString(rest.at(flag + 1), Qt::ISODate);
        if (!before.isValid()) {
            err << QStringLiteral("日付が読めません: %1（YYYY-MM-DD）\n").arg(rest.at(flag + 1));
            return Usage;
        }
        rest.remove(flag, 2);
    }
    if (rest.size() != 1) {
        err << "usage: kivo-library forget-readers FILE|CONNINFO [--before YYYY-MM-DD]\n";
        return Usage;
    }
    const QString target = rest.first();
    try {
        if (QFileInfo(target).isFile()) {
            store::Connection file;
            file.setBusyTimeout(20000);
            file.setDatabase(target);
            file.open();
            engines::sqlite::SqliteDb db(file);
            return forgetOn(db, before, out, err);
        }
        auto server = openServer(target);
        engines::postgres::PgDb db(*server);
        return forgetOn(db, before, out, err);
    } catch (const core::LibraryError& e) {
        err << QStringLiteral("消去できませんでした:\n%1\n").arg(e.message());
    } catch (const store::DbError& e) {
        err << QStringLiteral("消去できませんでした:\n%1\n").arg(e.message());
    }
    return Failed;
}

}  // namespace kivolibrary
