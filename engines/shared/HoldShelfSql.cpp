#include "engines/shared/HoldShelfSql.h"

#include "core/Statistics.h"
#include "engines/shared/Db.h"

#include <algorithm>

namespace engines {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The holds with their pupil, class and title as they are now; a hold
// whose reservation has been deleted is no hold. The class
// code is compared as text on the file, where an empty code may be
// stored, and as the number it is on the server.
const char* const HoldsSql =
    "SELECT t.BOOK_ID, t.yoyakuBook_ID, t.yoyaku_No, t.NAME_ID, t.toriokibi, t.kigen,"
    " n.NAME, n.seito_No, n.syozoku_ID, s.SYOZOKU, b.syomei2"
    " FROM torioki t"
    " JOIN yoyaku y ON y.Book_ID = t.yoyakuBook_ID AND y.yoyaku_No = t.yoyaku_No AND y.Name_ID = t.NAME_ID"
    " LEFT JOIN Name n ON n.NAME_ID = t.NAME_ID"
    " LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"
    " LEFT JOIN Book b ON b.BOOK_ID = t.BOOK_ID";

// The queue of a copy and of its title (the notice's condition), oldest
// first, without the reservations a copy is already kept for.
const char* const FirstUnheldSql =
    "SELECT y.Book_ID, y.yoyaku_No, y.Name_ID FROM yoyaku y"
    " WHERE (y.Book_ID = :book OR (y.ISBN_ID = :key AND y.ISBN_ID <> '' AND y.ISBN_ID IS NOT NULL))"
    " AND y.Name_ID IS NOT NULL"
    " AND NOT EXISTS (SELECT 1 FROM torioki t WHERE t.yoyakuBook_ID = y.Book_ID AND t.yoyaku_No = y.yoyaku_No)"
    " ORDER BY y.yoyakuDTime%1, y.Book_ID, y.yoyaku_No";

// A returned ledger row: not on loan (kashiFlg is the text "1" exactly
// while it is) and with a return day.
const char* const ReturnedBefore =
    " COALESCE(k.kashiFlg, '') <> '1' AND k.henkyakubi IS NOT NULL AND %1 < :before"
    " AND k.wasurebi IS NULL AND k.NAME_ID IS NOT NULL";

}  // namespace

QVector<core::Hold> HoldShelfSql::holds(const QString& where, const store::Params& params) {
    QVector<core::Hold> out;
    for (const store::Row& r : db_.query(S(HoldsSql) + where, params)) {
        core::Hold h;
        h.bookId = r.integer(0);
        h.reservationBook = r.integer(1);
        h.reservationNo = r.integer(2);
        h.nameId = r.text(3);
        h.since = r.date(r.names().at(4));
        h.deadline = r.date(r.names().at(5));
        h.name = r.text(6);
        h.seitoNo = r.text(7);
        h.hasClass = !r.text(8).isEmpty();
        h.classCode = r.integer(8);
        h.className = r.text(9);
        h.title = r.text(10);
        out << h;
    }
    return out;
}

std::optional<core::Hold> HoldShelfSql::ofBook(qint64 bookId) {
    const QVector<core::Hold> found = holds(S(" WHERE t.BOOK_ID = :book"), {{S("book"), bookId}});
    if (found.isEmpty()) return std::nullopt;
    return found.first();
}

QVector<core::Hold> HoldShelfSql::all() {
    QVector<core::Hold> out = holds(QString(), {});
    std::stable_sort(out.begin(), out.end(), [](const core::Hold& a, const core::Hold& b) {
        if (a.hasClass != b.hasClass) return a.hasClass;
        if (a.classCode != b.classCode) return a.classCode < b.classCode;
        if (a.seitoNo != b.seitoNo) return a.seitoNo < b.seitoNo;
        if (a.deadline != b.deadline) return a.deadline < b.deadline;
        return a.bookId < b.bookId;
    });
    return out;
}

std::optional<core::WaitingReservation> HoldShelfSql::firstUnheld(qint64 bookId, const QString& isbnKey) {
    const store::Rows rows = db_.query(S(FirstUnheldSql).arg(db_.onServer() ? S(" NULLS FIRST") : QString()),
                                       {{S("book"), bookId}, {S("key"), isbnKey}});
    if (rows.isEmpty()) return std::nullopt;
    return core::WaitingReservation{rows.first().integer(0), rows.first().integer(1), rows.first().text(2)};
}

void HoldShelfSql::place(qint64 bookId, const core::WaitingReservation& r, const QDate& since, const QDate& deadline) {
    const store::Params p{{S("book"), bookId}, {S("rbook"), r.book}, {S("rno"), r.number},
                          {S("who"), r.nameId}, {S("since"), since}, {S("until"), deadline}};
    db_.execute(S("DELETE FROM torioki WHERE BOOK_ID = :book"), p);
    // A hold whose reservation was deleted in 予約状況 is gone with it.
    db_.execute(S("DELETE FROM torioki WHERE NOT EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID = torioki.yoyakuBook_ID"
                  " AND y.yoyaku_No = torioki.yoyaku_No AND y.Name_ID = torioki.NAME_ID)"));
    db_.execute(S("INSERT INTO torioki (BOOK_ID, yoyakuBook_ID, yoyaku_No, NAME_ID, toriokibi, kigen)"
                  " VALUES (:book, :rbook, :rno, :who, :since, :until)"),
                p);
}

void HoldShelfSql::remove(qint64 bookId) {
    db_.execute(S("DELETE FROM torioki WHERE BOOK_ID = :book"), {{S("book"), bookId}});
}

qint64 HoldShelfSql::expiredCount(const QDate& today) {
    return db_.scalar(S("SELECT COUNT(*) FROM torioki t JOIN yoyaku y ON y.Book_ID = t.yoyakuBook_ID"
                        " AND y.yoyaku_No = t.yoyaku_No AND y.Name_ID = t.NAME_ID WHERE t.kigen < :today"),
                      {{S("today"), today}})
        .toLongLong();
}

void HoldShelfSql::ensureSettings() {
    db_.execute(S("%1 HoldSettings (ID, holdDays) VALUES (1, 7)%2").arg(db_.insertOrIgnore(), db_.onConflictNothing()));
}

int HoldShelfSql::holdDays() {
    const QVariant v = db_.scalar(S("SELECT holdDays FROM HoldSettings WHERE ID = 1"));
    return v.isNull() ? 7 : v.toInt();
}

void HoldShelfSql::storeHoldDays(int days) {
    ensureSettings();
    db_.execute(S("UPDATE HoldSettings SET holdDays = :d WHERE ID = 1"), {{S("d"), qint64(days)}});
}

std::optional<int> HoldShelfSql::keepDays() {
    const QVariant v = db_.scalar(S("SELECT keepDays FROM HoldSettings WHERE ID = 1"));
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

void HoldShelfSql::storeKeepDays(std::optional<int> days) {
    ensureSettings();
    db_.execute(S("UPDATE HoldSettings SET keepDays = :d WHERE ID = 1"),
                {{S("d"), days ? QVariant(qint64(*days)) : QVariant()}});
}

QDate HoldShelfSql::forgottenOn() {
    const store::Rows rows = db_.query(S("SELECT forgottenOn FROM HoldSettings WHERE ID = 1"));
    if (rows.isEmpty() || rows.first().isNull(rows.first().names().at(0))) return QDate();
    return rows.first().date(rows.first().names().at(0));
}

void HoldShelfSql::storeForgottenOn(const QDate& day) {
    ensureSettings();
    db_.execute(S("UPDATE HoldSettings SET forgottenOn = :d WHERE ID = 1"), {{S("d"), day}});
}

core::Forgotten HoldShelfSql::forget(const QDate& before, const QDate& today) {
    const bool server = db_.onServer();
    const QString returned = S(ReturnedBefore).arg(server ? S("k.henkyakubi") : S("DATE(k.henkyakubi)"));
    // The school year of the lending day: January to March belong to the
    // year whose April came before.
    const QString year =
        server ? S("(CAST(EXTRACT(YEAR FROM k.kashidashibi) AS integer)"
                   " - CASE WHEN EXTRACT(MONTH FROM k.kashidashibi) < 4 THEN 1 ELSE 0 END)")
               : S("(CAST(substr(DATE(k.kashidashibi), 1, 4) AS INTEGER)"
                   " - CASE WHEN CAST(substr(DATE(k.kashidashibi), 6, 2) AS INTEGER) < 4 THEN 1 ELSE 0 END)");
    const store::Params p{{S("before"), before}, {S("today"), today}};

    // The year's count of borrowers: who borrowed in which school year,
    // without what.
    db_.execute(S("%1 YearReaders (NAME_ID, nendo)"
                  " SELECT DISTINCT k.NAME_ID, %2 FROM kashibo k WHERE %3 AND k.kashidashibi IS NOT NULL"
                  " AND NOT EXISTS (SELECT 1 FROM YearReaders r WHERE r.NAME_ID = k.NAME_ID AND r.nendo = %2)%4")
                    .arg(db_.insertOrIgnore(), year, returned, db_.onConflictNothing()),
                p);

    // The class the year's figures count the row in: the user's class now
    // (an empty code on the file is none), or none and unregistered when
    // the user is gone.
    const QString classNow = server ? S("(SELECT n.syozoku_ID FROM Name n WHERE n.NAME_ID = kashibo.NAME_ID)")
                                    : S("(SELECT NULLIF(n.syozoku_ID, '') FROM Name n WHERE n.NAME_ID = kashibo.NAME_ID)");
    QString inner = returned;
    inner.replace(S("k."), S("kashibo."));
    const int rows = db_.execute(
        S("UPDATE kashibo SET kashiSyozoku = %1,"
          " kashiTouroku = CASE WHEN EXISTS (SELECT 1 FROM Name n WHERE n.NAME_ID = kashibo.NAME_ID) THEN 1 ELSE 0 END,"
          " wasurebi = :today, NAME_ID = NULL, seitoNo = NULL WHERE %2")
            .arg(classNow, inner),
        p);

    // The grade of each class, by the rule the chart uses.
    for (const store::Row& c : db_.query(S("SELECT SYOZOKU_ID, SYOZOKU FROM SYOZOKU"))) {
        const int grade = core::gradeOf(c.text(1));
        if (grade == 0) continue;
        db_.execute(S("UPDATE kashibo SET kashiGakunen = :g WHERE wasurebi = :today AND kashiSyozoku = :c"
                      " AND kashiGakunen IS NULL"),
                    {{S("g"), qint64(grade)}, {S("today"), today}, {S("c"), c.integer(0)}});
    }
    return core::Forgotten{rows};
}

}  // namespace engines
