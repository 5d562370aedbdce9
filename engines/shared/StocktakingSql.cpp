/*
 * Keeps a stocktaking from its start to its close in SQL over Db, for the file and the server. An
 * open Tenken row takes scans into TenkenSeen or TenkenUnknown; the figures and the missing list
 * then compare Book with those rows through one shared scope condition. Closing stores the figures
 * in Tenken, and marking the missing books lost must come after it, because closing sets
 * fumeiMarked back to 0. Reopening undoes both, except that the scans stay. Inserts skip rows
 * already there, so the number of rows written tells a first scan from a repeat.
 */
#include "engines/shared/StocktakingSql.h"

#include "core/Stocktaking.h"
#include "engines/RowsFromStore.h"
#include "engines/shared/Db.h"

namespace engines {

namespace {

// recordOf reads most of these columns by position, so a new column goes at the end, or the
// numbers there change with it.
const QString RecordColumns = QStringLiteral(
    "SELECT tenken_ID, tenkenbi, scope, openF, closedDay, taisyou, tenkenzumi, kashidashi, fumei, tenkengai, "
    "fumeiMarked FROM Tenken");

// The figures are those stored at closing, not a fresh count, and the scope is parsed again from
// its stored text.
core::StocktakingRecord recordOf(const store::Row& r) {
    core::StocktakingRecord s;
    s.id = r.integer(0);
    s.started = r.date(QStringLiteral("tenkenbi"));
    s.scopeText = r.text(2);
    s.scope = core::scopeOf(s.scopeText);
    s.open = r.integer(3) == 1;
    s.closed = r.date(QStringLiteral("closedDay"));
    s.counts.target = int(r.integer(5));
    s.counts.checked = int(r.integer(6));
    s.counts.onLoan = int(r.integer(7));
    s.counts.missing = int(r.integer(8));
    s.counts.outside = int(r.integer(9));
    s.markedLost = int(r.integer(10));
    return s;
}

// bookOf reads by position here too. On the server scan() makes this statement a subquery and runs
// the scope condition on its result, so HKN_ID, NDC_ID and haikiF must stay among the columns. The
// outer join keeps a book whose storage code has no row in HKN.
const QString BookColumns = QStringLiteral(
    "SELECT b.BOOK_ID, b.syomei2, b.seikyu, b.NDC_ID, b.HKN_ID, h.HKN, b.haikiF, b.kashidashiF, "
    "(SELECT COUNT(*) FROM FumeiBook f WHERE f.BOOK_ID = b.BOOK_ID) AS lost "
    "FROM Book b LEFT JOIN HKN h ON h.HKN_ID = b.HKN_ID");

core::StocktakingBook bookOf(const store::Row& r) {
    core::StocktakingBook b;
    b.bookId = r.integer(0);
    b.title = r.text(1);
    b.callNumber = r.text(2);
    // Class number 0 is a real value, so a missing one needs its own flag; a NULL and a blank text
    // both count as missing.
    b.hasNdc = !r.isNull(QStringLiteral("NDC_ID")) && !r.text(3).trimmed().isEmpty();
    b.ndc = r.real(QStringLiteral("NDC_ID"));
    b.storageCode = r.text(4);
    b.storage = r.text(5);
    b.discarded = r.boolean(QStringLiteral("haikiF"));
    b.onLoan = r.boolean(QStringLiteral("kashidashiF"));
    b.lost = r.integer(8) > 0;
    return b;
}

// The scope as a condition on Book b, its values bound.
QString scopeCondition(const core::StocktakingScope& scope, store::Params& params) {
    // An empty list adds no condition, so an empty scope covers all books not discarded. The
    // values go into params as s0, s1, n0a, n0b and so on; the caller's own keys must not clash
    // with these, and the text is valid only together with the same params.
    QStringList parts;
    if (!scope.storage.isEmpty()) {
        QStringList names;
        for (int i = 0; i < scope.storage.size(); ++i) {
            const QString n = QStringLiteral("s%1").arg(i);
            params.insert(n, scope.storage.at(i));
            names << QLatin1Char(':') + n;
        }
        parts << QStringLiteral("b.HKN_ID IN (%1)").arg(names.join(QLatin1Char(',')));
    }
    if (!scope.ndc.isEmpty()) {
        QStringList ranges;
        for (int i = 0; i < scope.ndc.size(); ++i) {
            const QString from = QStringLiteral("n%1a").arg(i);
            const QString to = QStringLiteral("n%1b").arg(i);
            params.insert(from, double(scope.ndc.at(i).from));
            // The upper end is made exclusive at the next whole number, so that decimals of the
            // last class belong to the range: 400 to 499 becomes >= 400 and < 500, which takes in
            // 499.5. A book with a NULL class number matches no range.
            params.insert(to, double(scope.ndc.at(i).to + 1));
            ranges << QStringLiteral("(b.NDC_ID >= :%1 AND b.NDC_ID < :%2)").arg(from, to);
        }
        // The outer brackets are needed because AND binds tighter than OR: without them the
        // storage and discard conditions would apply to just one of the ranges.
        parts << QLatin1Char('(') + ranges.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // Discarded copies are no longer part of the collection.
    parts << QStringLiteral("COALESCE(b.haikiF,0) = 0");
    return parts.join(QStringLiteral(" AND "));
}

// A book of the scope neither seen nor out on loan.
QString missingCondition(const core::StocktakingScope& scope, store::Params& params) {
    // The caller must bind :t, the stocktaking's number. The condition picks the same books that
    // counts() arrives at by subtraction, so the list and the figure agree as long as both keep
    // the same tests.
    return scopeCondition(scope, params) +
           QStringLiteral(" AND COALESCE(b.kashidashiF,0) = 0 AND NOT EXISTS "
                          "(SELECT 1 FROM TenkenSeen t WHERE t.tenken_ID = :t AND t.BOOK_ID = b.BOOK_ID)");
}

// Binds the numbers as prefix0, prefix1 and so on, and returns their placeholders: two ids with
// prefix b give ":b0,:b1". An empty list gives an empty text, and PostgreSQL rejects IN (), so
// callers must not run a statement with it.
QString numberList(const QList<qint64>& ids, store::Params& params, const QString& prefix) {
    QStringList names;
    for (int i = 0; i < ids.size(); ++i) {
        const QString n = prefix + QString::number(i);
        params.insert(n, ids.at(i));
        names << QLatin1Char(':') + n;
    }
    return names.join(QLatin1Char(','));
}

// Long lists are split so that one statement stays clear of the engines' limits on bound values: a
// full batch of seen books binds 402, two for each row plus the shared :t and :at.
constexpr int RowsPerInsert = 200;

}  // namespace

// The unique index on open rows allows one at most, so the first row is the whole answer.
std::optional<core::StocktakingRecord> StocktakingSql::openOne() {
    const store::Rows rows = db_.query(RecordColumns + QStringLiteral(" WHERE openF = 1"));
    if (rows.isEmpty()) return std::nullopt;
    return recordOf(rows.first());
}

// The last one is the one with the highest number, not the latest closing day: an older
// stocktaking reopened and closed again does not move to the front.
std::optional<core::StocktakingRecord> StocktakingSql::lastClosed() {
    const store::Rows rows =
        db_.query(RecordColumns + QStringLiteral(" WHERE openF <> 1 ORDER BY tenken_ID DESC LIMIT 1"));
    if (rows.isEmpty()) return std::nullopt;
    return recordOf(rows.first());
}

QList<core::StocktakingRecord> StocktakingSql::all() {
    QList<core::StocktakingRecord> out;
    for (const store::Row& r : db_.query(RecordColumns + QStringLiteral(" ORDER BY tenken_ID DESC"))) out << recordOf(r);
    return out;
}

// True when this call opened the stocktaking, false when one was already open. The figures and the
// closing day are left NULL until close() fills them.
bool StocktakingSql::start(const QDate& day, const QString& scopeText) {
    // The unique index on the open stocktaking answers a second start from
    // any desk: nothing is inserted.
    return db_.execute(db_.insertOrIgnore() +
                           QStringLiteral(" Tenken (tenkenbi, scope, openF) VALUES (:day, :scope, 1)") +
                           db_.onConflictNothing(),
                       {{QStringLiteral("day"), day.toString(Qt::ISODate)}, {QStringLiteral("scope"), scopeText}}) > 0;
}

std::optional<core::StocktakingBook> StocktakingSql::book(qint64 bookId) {
    const store::Rows rows = db_.query(BookColumns + QStringLiteral(" WHERE b.BOOK_ID = :id"), {{QStringLiteral("id"), bookId}});
    if (rows.isEmpty()) return std::nullopt;
    return bookOf(rows.first());
}

// Numbers not in Book are left out, a number given twice comes back once, and the order is not
// fixed, so results have to be matched by bookId and not by position.
QList<core::StocktakingBook> StocktakingSql::books(const QList<qint64>& bookIds) {
    QList<core::StocktakingBook> out;
    if (bookIds.isEmpty()) return out;
    store::Params params;
    const QString list = numberList(bookIds, params, QStringLiteral("b"));
    for (const store::Row& r : db_.query(BookColumns + QStringLiteral(" WHERE b.BOOK_ID IN (%1)").arg(list), params))
        out << bookOf(r);
    return out;
}

// True for the first scan of the book in this stocktaking. A repeat is ignored, so the row keeps
// the kind and the time of the first scan.
bool StocktakingSql::recordSeen(qint64 stocktakingId, const core::SeenBook& seen, bool wasLost, const QString& at) {
    const store::Params params{{QStringLiteral("t"), stocktakingId},
                               {QStringLiteral("book"), seen.bookId},
                               {QStringLiteral("kind"), int(seen.kind)},
                               {QStringLiteral("at"), at}};
    const QString insert = db_.insertOrIgnore() +
                           QStringLiteral(" TenkenSeen (tenken_ID, BOOK_ID, kind, seenAt) VALUES (:t, :book, :kind, :at)") +
                           db_.onConflictNothing();
    // Without a lost mark a single insert is enough and needs no transaction around it.
    if (!wasLost) return db_.execute(insert, params) > 0;
    // A copy marked lost is found: the mark goes with the same write.
    bool fresh = false;
    // The mark is deleted even when the scan is a repeat, since the book is in hand either way;
    // fresh still speaks of the insert alone.
    db_.transaction([&] {
        fresh = db_.execute(insert, params) > 0;
        db_.execute(QStringLiteral("DELETE FROM FumeiBook WHERE BOOK_ID = :book"), {{QStringLiteral("book"), seen.bookId}});
    });
    return fresh;
}

core::ScannedLabel StocktakingSql::scan(qint64 stocktakingId, const core::StocktakingScope& scope, qint64 bookId,
                                        const QString& at) {
    core::ScannedLabel out;
    if (!db_.onServer()) {
        // The file's look-up and its small write, as they always were.
        out.book = book(bookId);
        // A number that Book does not hold is kept as an unknown label, and fresh then tells
        // whether that label is new.
        if (!out.book) {
            out.fresh = recordUnknown(stocktakingId, QString::number(bookId));
            return out;
        }
        out.fresh = recordSeen(stocktakingId, {bookId, core::seenKind(scope, *out.book)}, out.book->lost, at);
        return out;
    }
    // On the server one statement reads the book and writes what its
    // reading means, atomically and in one round trip: the book as it was
    // (every part of the statement sees the same snapshot, so its lost mark
    // is the one before the scan), the seen row with its kind by the scope's
    // condition (the one the figures count by, as seenKind decides it), the
    // lost mark removed, or the number kept as an unknown label.
    store::Params params{{QStringLiteral("t"), stocktakingId},
                         {QStringLiteral("book"), bookId},
                         {QStringLiteral("at"), at},
                         {QStringLiteral("code"), QString::number(bookId)}};
    // The condition names its columns with the alias b, which is why the statement below reads its
    // subquery as "sb b".
    const QString inScope = scopeCondition(scope, params);
    // Discarded is tested first, because the scope condition also fails for a discarded copy,
    // which would otherwise be stored as outside. The one-row table o keeps a result row when the
    // book does not exist. A first scan of a known book gives 1 + 0 = 1 for fresh, a repeat gives
    // 0 + 0, and a new unknown number 0 + 1. PostgreSQL runs the DELETE in "found" although
    // nothing reads it. The casts give the bound values their types, which a select list does not
    // supply.
    const store::Rows rows = db_.query(
        QStringLiteral(
            "WITH sb AS (%1 WHERE b.BOOK_ID = :book), "
            "seen AS (INSERT INTO TenkenSeen (tenken_ID, BOOK_ID, kind, seenAt) "
            "SELECT CAST(:t AS bigint), b.BOOK_ID, CASE WHEN COALESCE(b.haikiF,0) <> 0 THEN %3 WHEN %2 THEN %4 ELSE %5 END, "
            "CAST(:at AS varchar) FROM sb b ON CONFLICT DO NOTHING RETURNING 1), "
            "found AS (DELETE FROM FumeiBook WHERE BOOK_ID IN (SELECT BOOK_ID FROM sb WHERE lost > 0) RETURNING 1), "
            "unknown AS (INSERT INTO TenkenUnknown (tenken_ID, code) SELECT CAST(:t AS bigint), CAST(:code AS varchar) "
            "WHERE NOT EXISTS (SELECT 1 FROM sb) ON CONFLICT DO NOTHING RETURNING 1) "
            "SELECT sb.*, (SELECT COUNT(*) FROM seen) + (SELECT COUNT(*) FROM unknown) AS fresh "
            "FROM (SELECT 1 AS one) o LEFT JOIN sb ON true")
            .arg(BookColumns, inScope)
            .arg(int(core::SeenKind::Discarded))
            .arg(int(core::SeenKind::InScope))
            .arg(int(core::SeenKind::Outside)),
        params);
    if (rows.isEmpty()) return out;
    const store::Row& r = rows.first();
    // A NULL number comes from the outer join when no book matched; out.book then stays empty.
    // bookOf works on this row because sb.* puts its columns first, in their usual order.
    if (!r.isNull(QStringLiteral("BOOK_ID"))) out.book = bookOf(r);
    out.fresh = r.integer(QStringLiteral("fresh")) > 0;
    return out;
}

// Returns how many books were new; repeats, within the list or from earlier scans, are not
// counted. Lost marks are not touched here, unlike in recordSeen, so they need clearLost. The
// batches share no transaction of their own: 450 books go out as 200, 200 and 50.
int StocktakingSql::recordSeenMany(qint64 stocktakingId, const QList<core::SeenBook>& seen, const QString& at) {
    int added = 0;
    for (int from = 0; from < seen.size(); from += RowsPerInsert) {
        store::Params params{{QStringLiteral("t"), stocktakingId}, {QStringLiteral("at"), at}};
        QStringList values;
        for (int i = from; i < qMin(from + RowsPerInsert, int(seen.size())); ++i) {
            // Counted from the start of the batch, so the placeholder names begin at b0 and k0
            // again in each statement.
            const QString b = QStringLiteral("b%1").arg(i - from);
            const QString k = QStringLiteral("k%1").arg(i - from);
            params.insert(b, seen.at(i).bookId);
            params.insert(k, int(seen.at(i).kind));
            values << QStringLiteral("(:t, :%1, :%2, :at)").arg(b, k);
        }
        added += db_.execute(db_.insertOrIgnore() + QStringLiteral(" TenkenSeen (tenken_ID, BOOK_ID, kind, seenAt) VALUES ") +
                                 values.join(QLatin1Char(',')) + db_.onConflictNothing(),
                             params);
    }
    return added;
}

// True when the label was not yet noted in this stocktaking.
bool StocktakingSql::recordUnknown(qint64 stocktakingId, const QString& code) {
    return recordUnknownMany(stocktakingId, {code}) > 0;
}

// Works in batches like recordSeenMany; the key on stocktaking and code makes a label count once
// however often it is read.
int StocktakingSql::recordUnknownMany(qint64 stocktakingId, const QStringList& codes) {
    int added = 0;
    for (int from = 0; from < codes.size(); from += RowsPerInsert) {
        store::Params params{{QStringLiteral("t"), stocktakingId}};
        QStringList values;
        for (int i = from; i < qMin(from + RowsPerInsert, int(codes.size())); ++i) {
            const QString c = QStringLiteral("c%1").arg(i - from);
            params.insert(c, codes.at(i));
            values << QStringLiteral("(:t, :%1)").arg(c);
        }
        added += db_.execute(db_.insertOrIgnore() + QStringLiteral(" TenkenUnknown (tenken_ID, code) VALUES ") +
                                 values.join(QLatin1Char(',')) + db_.onConflictNothing(),
                             params);
    }
    return added;
}

// An empty list runs no statement, since the loop is never entered, which also keeps an empty IN
// () from the server.
void StocktakingSql::clearLost(const QList<qint64>& bookIds) {
    for (int from = 0; from < bookIds.size(); from += RowsPerInsert) {
        store::Params params;
        const QString list = numberList(bookIds.mid(from, RowsPerInsert), params, QStringLiteral("b"));
        db_.execute(QStringLiteral("DELETE FROM FumeiBook WHERE BOOK_ID IN (%1)").arg(list), params);
    }
}

core::StocktakingCounts StocktakingSql::counts(qint64 stocktakingId, const core::StocktakingScope& scope) {
    store::Params params{{QStringLiteral("t"), stocktakingId}};
    const QString inScope = scopeCondition(scope, params);
    // The stocktaking's number stands in the join and not in WHERE, so unseen books stay in the
    // count with a NULL t. The key of TenkenSeen allows one match per book, so no book is counted
    // twice. In the subquery the inner b hides the outer one, which lets the same scope text serve
    // in both places.
    const store::Rows rows = db_.query(
        QStringLiteral("SELECT COUNT(*), "
                       "SUM(CASE WHEN t.BOOK_ID IS NOT NULL THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN t.BOOK_ID IS NULL AND COALESCE(b.kashidashiF,0) <> 0 THEN 1 ELSE 0 END), "
                       "(SELECT COUNT(*) FROM TenkenSeen s WHERE s.tenken_ID = :t AND NOT EXISTS "
                       "(SELECT 1 FROM Book b WHERE b.BOOK_ID = s.BOOK_ID AND %1)), "
                       "(SELECT COUNT(*) FROM TenkenUnknown u WHERE u.tenken_ID = :t) "
                       "FROM Book b LEFT JOIN TenkenSeen t ON t.tenken_ID = :t AND t.BOOK_ID = b.BOOK_ID WHERE %1")
            .arg(inScope),
        params);
    core::StocktakingCounts c;
    if (rows.isEmpty()) return c;
    const store::Row& r = rows.first();
    c.target = int(r.integer(0));
    c.checked = int(r.integer(1));
    c.onLoan = int(r.integer(2));
    // A book both seen and on loan counts as checked and not as on loan, so the three parts never
    // overlap: 120 in scope, 100 checked and 5 on loan leave 15 missing.
    c.missing = c.target - c.checked - c.onLoan;
    // Outside joins two things: books seen that the scope does not cover, including discarded ones
    // and those no longer in Book, and labels that matched no book.
    c.outside = int(r.integer(3) + r.integer(4));
    return c;
}

core::Rows StocktakingSql::missing(qint64 stocktakingId, const core::StocktakingScope& scope) {
    store::Params params{{QStringLiteral("t"), stocktakingId}};
    const QString where = missingCondition(scope, params);
    // The file's order on the server too: bytes, and no call number first.
    const QString order = db_.onServer() ? QStringLiteral("b.seikyu COLLATE \"C\" NULLS FIRST, b.BOOK_ID")
                                         : QStringLiteral("b.seikyu, b.BOOK_ID");
    // Joining just the ledger row with the highest AutoID keeps one line per book: with loans 10
    // and 25 it shows loan 25 and its borrower's class. The outer joins keep books never lent,
    // with those columns NULL.
    return toCore(db_.query(
        QStringLiteral("SELECT b.BOOK_ID, b.syomei2, b.seikyu, b.NDC_ID, b.HKN_ID, h.HKN, "
                       "k.kashidashibi AS lastLent, y.SYOZOKU AS className "
                       "FROM Book b LEFT JOIN HKN h ON h.HKN_ID = b.HKN_ID "
                       "LEFT JOIN kashibo k ON k.AutoID = (SELECT MAX(k2.AutoID) FROM kashibo k2 WHERE k2.BOOK_ID = b.BOOK_ID) "
                       "LEFT JOIN Name n ON n.NAME_ID = k.NAME_ID "
                       "LEFT JOIN SYOZOKU y ON y.SYOZOKU_ID = n.syozoku_ID "
                       "WHERE %1 ORDER BY %2")
            .arg(where, order),
        params));
}

// Stores the figures as handed in, without counting again. With openF at 0 the row leaves the
// unique index, which makes room for the next start.
void StocktakingSql::close(qint64 stocktakingId, const QDate& day, const core::StocktakingCounts& c) {
    db_.execute(QStringLiteral("UPDATE Tenken SET openF = 0, closedDay = :day, taisyou = :target, tenkenzumi = :checked, "
                               "kashidashi = :onLoan, fumei = :missing, tenkengai = :outside, fumeiMarked = 0 "
                               "WHERE tenken_ID = :t"),
                {{QStringLiteral("t"), stocktakingId},
                 {QStringLiteral("day"), day.toString(Qt::ISODate)},
                 {QStringLiteral("target"), c.target},
                 {QStringLiteral("checked"), c.checked},
                 {QStringLiteral("onLoan"), c.onLoan},
                 {QStringLiteral("missing"), c.missing},
                 {QStringLiteral("outside"), c.outside}});
}

// Returns the number of books newly marked. A book already marked keeps its earlier row and is not
// counted, so reopening this stocktaking later does not clear a mark that another one set.
int StocktakingSql::markLost(qint64 stocktakingId, const core::StocktakingScope& scope, const QDate& day) {
    store::Params params{{QStringLiteral("t"), stocktakingId}, {QStringLiteral("day"), day.toString(Qt::ISODate)}};
    const QString where = missingCondition(scope, params);
    int marked = 0;
    db_.transaction([&] {
        marked = db_.execute(db_.insertOrIgnore() +
                                 QStringLiteral(" FumeiBook (BOOK_ID, tenken_ID, markedDay) SELECT b.BOOK_ID, :t, :day "
                                                "FROM Book b WHERE %1")
                                     .arg(where) +
                                 db_.onConflictNothing(),
                             params);
        // Written in the same transaction as the marks, so the stored number cannot differ from
        // the rows inserted.
        db_.execute(QStringLiteral("UPDATE Tenken SET fumeiMarked = :n WHERE tenken_ID = :t"),
                    {{QStringLiteral("t"), stocktakingId}, {QStringLiteral("n"), marked}});
    });
    return marked;
}

bool StocktakingSql::reopen(qint64 stocktakingId) {
    // Gives a plain false while any stocktaking is open. If another desk opens one between this
    // read and the update, the unique index still refuses a second open row.
    if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM Tenken WHERE openF = 1")).toLongLong() > 0) return false;
    bool done = false;
    db_.transaction([&] {
        // No row changes for an unknown number; done stays false and no marks are deleted. The
        // seen rows are kept, so scanning goes on where it stopped, and the old figures stay until
        // the next close.
        done = db_.execute(QStringLiteral("UPDATE Tenken SET openF = 1, closedDay = NULL, fumeiMarked = 0 WHERE tenken_ID = :t"),
                           {{QStringLiteral("t"), stocktakingId}}) > 0;
        // The books it marked lost are back to what they were before closing.
        if (done)
            db_.execute(QStringLiteral("DELETE FROM FumeiBook WHERE tenken_ID = :t"), {{QStringLiteral("t"), stocktakingId}});
    });
    return done;
}

bool StocktakingSql::isLost(qint64 bookId) {
    return !db_.query(QStringLiteral("SELECT 1 FROM FumeiBook WHERE BOOK_ID = :book"), {{QStringLiteral("book"), bookId}})
                .isEmpty();
}

// Removes the mark whichever stocktaking set it. That stocktaking's fumeiMarked is not lowered: it
// stays the number marked at the time.
void StocktakingSql::clearLost(qint64 bookId) {
    db_.execute(QStringLiteral("DELETE FROM FumeiBook WHERE BOOK_ID = :book"), {{QStringLiteral("book"), bookId}});
}

// HKN_ID is the code that a scope's storage list is compared with.
core::Rows StocktakingSql::locations() {
    return toCore(db_.query(QStringLiteral("SELECT HKN_ID, HKN FROM HKN ORDER BY HKN_ID")));
}

}  // namespace engines
