// The SQL texts that read and act alike on the SQLite file and on the
// PostgreSQL server: plain look-ups and writes by key whose types the
// server takes from the columns. Each is written once here and run by both
// engines; a text whose dialect differs (IFNULL, INSERT OR IGNORE, the
// flags compared as numbers, DATE(), NULL order) stays in the engine's own
// unit.
#pragma once

#include <QString>

namespace engines::sql {

// ---- users and books
// The operational number compares as the number the system always wrote
// unquoted (bySeitoNumber) or as the stored text (bySeitoNo).
// The open loans past a day (:before) with their class, user, book and
// reminders: the overdue list's statement up to its class condition and
// order, which each engine adds in its own dialect.
inline const QString OverdueOpenLoansSql = QStringLiteral(
    "SELECT k.AutoID, s.SYOZOKU_ID, s.SYOZOKU, k.NAME_ID, n.seito_No, n.NAME, k.BOOK_ID, b.syomei2,"
    "       k.kashidashibi, k.henkyakuyotei,"
    "       (SELECT COUNT(*) FROM tokusoku t WHERE t.AutoID = k.AutoID) AS kaisuu,"
    "       (SELECT MAX(t.tokusokubi) FROM tokusoku t WHERE t.AutoID = k.AutoID) AS saisyu"
    "  FROM kashibo k"
    "  LEFT JOIN Name n ON n.NAME_ID = k.NAME_ID"
    "  LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"
    "  LEFT JOIN Book b ON b.BOOK_ID = k.BOOK_ID"
    " WHERE k.kashiFlg='1' AND k.henkyakuyotei < :before");

inline const QString BySeitoNoSql = QStringLiteral("SELECT * FROM name WHERE seito_No=:PM1");
inline const QString ByNameIdSql = QStringLiteral("SELECT * FROM name WHERE name_ID=:PM1");
// The NAME_ID of the user an operational number names (:param), the one
// bySeitoNumber finds: the reads of a scan by that number find the user
// themselves, so they travel with the user's own read.
inline QString nameIdOfSeitoNo(const QString& param) {
    return QStringLiteral("(SELECT NAME_ID FROM name WHERE seito_No=:%1 LIMIT 1)").arg(param);
}
// The NAME_ID of the open loan of book :param.
inline QString nameIdOfOpenLoan(const QString& param, const QString& openFlag) {
    return QStringLiteral("(SELECT NAME_ID FROM kashibo WHERE kashiFlg=%2 AND Book_ID=:%1 LIMIT 1)").arg(param, openFlag);
}
inline const QString BookSql = QStringLiteral("SELECT * FROM Book WHERE book_ID=:PM1");
inline const QString StorageSql = QStringLiteral("SELECT * FROM hkn WHERE hkn_ID=:PM1");

// ---- the ledger
inline const QString ReturnSql = QStringLiteral(
    "UPDATE book SET kashidashiF=0 WHERE book_ID=:book_ID; "
    "UPDATE name SET mihenkyakusu=mihenkyakusu-1 WHERE name_ID=:name_ID AND mihenkyakusu>0; "
    "UPDATE kashibo SET kashiFLG='', henkyakubi=:henkyakubi WHERE kashiFlg='1' AND book_ID=:book_ID; ");
inline const QString CancelSql = QStringLiteral(
    "UPDATE book SET kashidashiF=0 WHERE book_ID=:book_ID; "
    "UPDATE name SET mihenkyakusu=mihenkyakusu-1 WHERE name_ID=:name_ID AND mihenkyakusu>0; ");

// ---- reservations
inline const QString NumbersSql = QStringLiteral("Select * From yoyaku where Book_ID=:PM1 Order By Book_ID,yoyaku_No ");
inline const QString InsertReservationSql = QStringLiteral(
    "INSERT INTO yoyaku (yoyaku_No, Book_ID, Name_ID, Seito_No, Name, yoyakubi, "
    "yoyakuDTime, ISBN_ID) VALUES (:No, :Book, :NameId, :SeitoNo, :Name, :Day, "
    ":DTime, :Key)");
// The borrower's own reservations of the title are fulfilled by the loan.
inline const QString DeleteOwnSql = QStringLiteral(
    "Delete From yoyaku\n"
    " Where (Book_ID=:PM1 or (ISBN_ID is Not Null and ISBN_ID<>'' and ISBN_ID=:PM2)) and Name_ID=:PM3;");
inline const QString DeleteReservationSql = QStringLiteral(
    "Delete From yoyaku Where Book_ID=:PM1 and Name_ID=:PM3;"
    "Delete From yoyaku Where Book_ID is null;"
    "Delete From yoyaku Where name_ID is null;");
inline const QString AdjustSql = QStringLiteral(
    "UPDATE yoyaku SET Seito_No = (SELECT n.seito_No FROM Name n WHERE n.NAME_ID = yoyaku.Name_ID), "
    "Name = (SELECT n.NAME FROM Name n WHERE n.NAME_ID = yoyaku.Name_ID) "
    "WHERE EXISTS (SELECT 1 FROM Name n WHERE n.NAME_ID = yoyaku.Name_ID);"
    "UPDATE yoyaku SET ISBN_ID = (SELECT b.ISBN FROM Book b WHERE b.BOOK_ID = yoyaku.Book_ID) "
    "WHERE EXISTS (SELECT 1 FROM Book b WHERE b.BOOK_ID = yoyaku.Book_ID);");
inline const QString CleanUpSql = QStringLiteral(
    "DELETE FROM kashibo  WHERE kashibo.Book_ID not IN (Select Book_ID From Book);"
    "DELETE FROM yoyaku  WHERE yoyaku.Book_ID not In (Select Book_ID From Book)");
inline const QString BookIsbnSql = QStringLiteral("SELECT ISBN FROM Book WHERE Book_ID=:id");
inline const QString MemoSql = QStringLiteral("Update Yoyaku Set Memo = :PM1 Where Book_ID = :PM2 and Yoyaku_No = :PM3");

// ---- shared options (Reg)
inline const QString SharedOptionsSql = QStringLiteral("SELECT N1, N2, D2 FROM Reg WHERE ID=2");
inline const QString StoreFixedDueSql = QStringLiteral("UPDATE Reg SET N2=:N2, D2=:D2 WHERE ID=2");
inline const QString RegN1Sql = QStringLiteral("SELECT N1 FROM Reg WHERE ID=:ID");
// Reg row of 延滞中の本の延長 (N1: 1 許可する, 0 許可しない).
constexpr qint64 OverdueRenewalRow = 21;

// ---- renewals (enchou)
// With the renewals recorded for it, in the same statement.
inline const QString RenewalOpenLoanSql = QStringLiteral(
    "SELECT AutoID, BOOK_ID, NAME_ID, kashidashibi, henkyakuyotei,"
    " (SELECT COUNT(*) FROM enchou WHERE enchou.AutoID=kashibo.AutoID) AS renewals FROM kashibo"
    " WHERE kashiFlg='1' AND BOOK_ID=:book ORDER BY AutoID LIMIT 1");
inline const QString RenewalBookIsbnSql = QStringLiteral("SELECT ISBN FROM Book WHERE Book_ID=:book");
inline const QString RenewalsSql = QStringLiteral("SELECT COUNT(*) FROM enchou WHERE AutoID=:id");
inline const QString RenewSql = QStringLiteral(
    "UPDATE kashibo SET henkyakuyotei=:due WHERE AutoID=:id AND kashiFlg='1';"
    "INSERT INTO enchou (AutoID, enchoubi, moto_yotei) VALUES (:id, :today, :old);");

// ---- overdue and reminders (tokusoku)
inline const QString ClassesSql = QStringLiteral("SELECT SYOZOKU_ID, SYOZOKU FROM SYOZOKU ORDER BY SYOZOKU_ID");
// At most one reminder per loan and day: a loan already reminded on that
// day (slips printed again) is not recorded again. Read, then written, in
// the caller's transaction; the desk's role may add reminders, never
// delete them.
inline const QString RemindedOnSql =
    QStringLiteral("SELECT COUNT(*) FROM tokusoku WHERE AutoID=:AutoID AND tokusokubi=:day");
inline const QString RecordReminderSql = QStringLiteral("INSERT INTO tokusoku (AutoID, tokusokubi) VALUES (:AutoID, :day)");
// who: the user's NAME_ID as SQL (":NAME_ID", or a subquery that finds it).
inline QString overdueCountSql(const QString& who) {
    return QStringLiteral(
               "SELECT COUNT(*) FROM kashibo"
               " WHERE NAME_ID = %1 AND kashiFlg='1' AND henkyakuyotei < :today")
        .arg(who);
}

}  // namespace engines::sql
