/*
 * Keeps a desk's addresses and export folder as columns of one settings row: the getters and
 * setters only name a column, and one shared reader and one shared writer do the SQL.
 */
#include "store/DeskAddresses.h"

#include <QCoreApplication>
#include <QDir>

#include "store/AccessCodes.h"
#include "store/Sql.h"

namespace DeskAddresses {
namespace {
store::Params rowParam() { return {{QStringLiteral("ID"), qint64(AccessCodes::kRegistRow)}}; }

// The column name is spliced into the SQL because a placeholder cannot stand for an identifier, so
// pass only fixed names.
QString read(store::Connection& hm, const char* column) {
    store::Rows r = hm.query(QStringLiteral("SELECT %1 FROM Regist WHERE ID=:ID").arg(QLatin1String(column)), rowParam());
    return r.isEmpty() ? QString() : r.first().text(0).trimmed();
}

void write(store::Connection& hm, const char* column, const QString& value) {
    // The row also holds the access codes: create it with them.
    AccessCodes::ensure(hm);
    store::Params p = rowParam();
    p.insert(QStringLiteral("V"), value.trimmed());
    // An UPDATE that matches no row succeeds and stores nothing, hence the ensure call first.
    hm.execute(QStringLiteral("UPDATE Regist SET %1=:V WHERE ID=:ID").arg(QLatin1String(column)), p);
}
}  // namespace

QString updateServer(store::Connection& hm) { return read(hm, "S3"); }
QString guideAddress(store::Connection& hm) { return read(hm, "S4"); }
void setUpdateServer(store::Connection& hm, const QString& address) { write(hm, "S3", address); }
void setGuideAddress(store::Connection& hm, const QString& address) { write(hm, "S4", address); }
QString exportFolder(store::Connection& hm) { return read(hm, "S5"); }
void setExportFolder(store::Connection& hm, const QString& folder) { write(hm, "S5", folder); }

// Builds the path from the program's own folder, not the working directory, without checking that
// the file exists.
QString installedGuideFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(guideFileName());
}
}  // namespace DeskAddresses
