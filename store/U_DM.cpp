#include "store/U_DM.h"

#include "store/Log.h"

#include <QDir>
#include <QFileInfo>

#include "store/HeadRecord.h"
#include "store/Mylib.h"
#include "store/U_MakeTable.h"

using store::DbError;
using store::Params;
using store::Rows;

const QString TDM::YoyakuFindSql = QStringLiteral(
    "Select yoyakuDTime, Book_ID,Name_ID From yoyaku"
    " where Book_ID=:PM1 or (ISBN_ID=:PM2 AND (ISBN_ID<>'' AND ISBN_ID is NOT NULL) )"
    " Order By YoyakuDTime");

const QString TDM::OutstandingLoansSql = QStringLiteral(
    "Select Book.book_ID,book.syomei2,henkyakuyotei From kashibo"
    "    Left Join Book On  kashibo.Book_ID=book.book_ID"
    "    where  kashibo.kashiFlg=1 and kashibo.NAME_ID= :PM1"
    "    ORDER BY henkyakuyotei ASC");

TDM::TDM(RunSettings& s, Clock& c) : settings(s), clock(c) {}

QString TDM::defaultDataPath() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\KivoBook\\");
#else
    return QDir::homePath() + QStringLiteral("/KivoBook/");
#endif
}

void TDM::DataModuleCreate() {
    if (settings.workFolder.isEmpty()) settings.workFolder = QDir::currentPath();
    settings.workFolder = QDir::toNativeSeparators(settings.workFolder);
    if (!settings.workFolder.endsWith(QDir::separator())) settings.workFolder += QDir::separator();
    FDConnectionMain.close();
    FDConnectionHM.setDatabase(settings.workFolder + QStringLiteral("HM.db3"));
    settings.isbnKeyLength = 12;
    FDConnectionHM.open();
    // A fresh workstation has no Head yet; the start-up reads it before the
    // schema step, so the workstation tables are made here.
    TMakeTable::createWorkstationTables(FDConnectionHM);
}

bool TDM::SetDatabase() {
    bool first = true;
    for (;;) {
        if (settings.quitRequest) {
            if (terminateApp) terminateApp();
            return false;
        }
        settings.dataPath = HeadRecord::text(FDConnectionHM, QStringLiteral("PathName1"));
        if (settings.dataPath.isEmpty()) {
            settings.dataPath = defaultDataPath();
            HeadRecord::setText(FDConnectionHM, QStringLiteral("PathName1"), settings.dataPath);
        }
        settings.dbKind = 0;
        try {
            FDConnectionMain.setDatabase(libraryFile());
            if (settings.dataPath == defaultDataPath()) CreateFolderLevels(settings.dataPath);
            FDConnectionMain.open();
            store::log::write(QStringLiteral("起動"), QStringLiteral("図書データを開きました: ") + libraryFile());
            return first;
        } catch (const DbError& e) {
            FDConnectionMain.close();
            // Another desk is writing: the path is right, nothing to mend.
            if (e.isBusy()) throw;
            first = false;
            // A file that is there but cannot be read is named as such:
            // the dialog alone would only say that the path is wrong.
            if (QFileInfo(libraryFile()).isFile() && showError)
                showError(QStringLiteral("データファイル %1 が壊れているか、読み込めません。\n").arg(libraryFile()) +
                          e.message());
            if (showDataPathDialog) {
                showDataPathDialog();
            } else {
                // Without a dialog nobody can mend the path: give up.
                settings.quitRequest = true;
            }
        }
    }
}

bool TDM::isNumber(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

namespace {
// The finders compare a number the way the system's unquoted SQL did: as
// an integer. Anything else is the syntax error the callers never provoke.
qint64 asBookNumber(const QString& s) {
    bool ok = false;
    qint64 n = s.toLongLong(&ok);
    if (!ok || s.isEmpty()) throw DbError(QStringLiteral("near \"%1\": syntax error").arg(s));
    return n;
}
}  // namespace

bool TDM::BookFind(const QString& book_ID) {
    bookFQry = FDConnectionMain.query(QStringLiteral("SELECT * FROM Book WHERE book_ID=:PM1"),
                                      {{QStringLiteral("PM1"), asBookNumber(book_ID)}});
    return !bookFQry.isEmpty();
}

bool TDM::nameFind(const QString& num) {
    QString sql;
    Params p{{QStringLiteral("PM1"), num}};
    if (num.size() == 5)
        sql = QStringLiteral("SELECT * FROM name WHERE seito_No=:PM1");
    else if (num.size() == 6)
        sql = QStringLiteral("SELECT * FROM name WHERE name_ID=:PM1");
    else
        sql = QStringLiteral("SELECT * FROM name WHERE name_ID='xxxxxxxxxxxxxxx'"), p.clear();
    nameFQry = FDConnectionMain.query(sql, p);
    return !nameFQry.isEmpty();
}

bool TDM::hknFind(const QString& hkn_ID) {
    // A book without a storage location passes its empty code: no location.
    if (hkn_ID.trimmed().isEmpty()) {
        hknFQry = Rows();
        return false;
    }
    hknFQry = FDConnectionMain.query(QStringLiteral("SELECT * FROM hkn WHERE hkn_ID=:PM1"),
                                     {{QStringLiteral("PM1"), asBookNumber(hkn_ID)}});
    return !hknFQry.isEmpty();
}

bool TDM::kashiFind(const QString& Book_ID) {
    kashiboFQry = FDConnectionMain.query(QStringLiteral("Select * From kashibo where kashiFlg=1 AND Book_ID=:PM1"),
                                         {{QStringLiteral("PM1"), asBookNumber(Book_ID)}});
    return !kashiboFQry.isEmpty();
}

bool TDM::yoyakuBook(const QString& Book_ID) {
    yoyakuAddQry = FDConnectionMain.query(
        QStringLiteral("Select * From yoyaku where Book_ID=:PM1 Order By Book_ID,yoyaku_No "),
        {{QStringLiteral("PM1"), asBookNumber(Book_ID)}});
    return !yoyakuAddQry.isEmpty();
}

bool TDM::DropTable(const QString& TBLname) {
    // Only plain table names are accepted: the name becomes part of the
    // statement text.
    for (QChar c : TBLname)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
    if (TBLname.isEmpty()) return false;
    try {
        FDConnectionHM.execute(QStringLiteral("DROP TABLE ") + TBLname);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

QString TDM::userNumber(int scheme, const QString& seitoNo, const QString& nameId) {
    switch (userSchemeOf(scheme)) {
    case UserScheme::OperationalNumber: return seitoNo;
    case UserScheme::FixedNumber: return nameId;
    case UserScheme::None: break;
    }
    return QString();
}

QString TDM::userNumber(const store::Row& r) const {
    return userNumber(settings.userScheme, r.text(QStringLiteral("seito_No")), r.text(QStringLiteral("NAME_ID")));
}

bool TDM::insertCodeRow(const QString& table, qint64 id, const QString& name) {
    static const QStringList allowed{QStringLiteral("HKN"), QStringLiteral("ZAIGEN"), QStringLiteral("UKEIRE")};
    const QString t = table.toUpper();
    if (!allowed.contains(t)) throw DbError(QStringLiteral("no such code table: %1").arg(table));
    if (FDConnectionMain.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toLongLong() >= 20) return false;
    FDConnectionMain.execute(QStringLiteral("INSERT INTO %1 (%1_ID, %1) VALUES (:id, :name)").arg(t),
                             {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return true;
}

Rows TDM::yoyakuFind(qint64 bookId, const QString& isbnKey) {
    return FDConnectionMain.query(YoyakuFindSql, {{QStringLiteral("PM1"), bookId}, {QStringLiteral("PM2"), isbnKey}});
}

Rows TDM::outstandingLoans(const QString& nameId) {
    return FDConnectionMain.query(OutstandingLoansSql, {{QStringLiteral("PM1"), nameId}});
}
