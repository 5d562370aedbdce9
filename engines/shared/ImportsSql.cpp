/*
 * Writes an accepted import into Book or Name and answers the reads around it: numbers in use, who
 * has left, and the data for cards and labels. write() does its work in one transaction: it marks
 * leavers, resolves names to codes, updates existing rows, inserts new ones in batches, then
 * brings Meibo into line. A user counts as present when Meibo has no row for them or one whose
 * taisyoF is 0 or NULL, hence the outer joins with COALESCE. The card and leaver queries depend on
 * the number change that write() makes for a leaver.
 */
#include "engines/shared/ImportsSql.h"

#include <QHash>
#include <algorithm>

#include "engines/shared/Db.h"
#include "engines/shared/LibrarySql.h"

namespace engines {

using core::import::Kind;
using core::import::Row;

namespace {

// Parameters of one multi-row INSERT: far under SQLite's and the server's
// limits, and few enough that finding each named parameter of the
// statement stays cheap (both look names up one by one).
constexpr int ParamsPerInsert = 1000;

QString S(const char* s) { return QString::fromUtf8(s); }

// The code of a name in HKN or SYOZOKU, made (the next free number) when
// the table has none of that name.
qint64 codeOf(Db& db, const QString& table, const QString& name, QStringList& made) {
    // The table's name is also its name column and, with _ID, its code column: HKN gives SELECT
    // HKN_ID FROM HKN WHERE HKN = :n. Where several rows bear the name, the lowest code is taken.
    const store::Rows found =
        db.query(QStringLiteral("SELECT %1_ID FROM %1 WHERE %1 = :n ORDER BY %1_ID").arg(table), {{QStringLiteral("n"), name}});
    if (!found.isEmpty()) return found.first().integer(0);
    // One past the highest code, so gaps stay unfilled: 1, 2 and 7 give 8, and an empty table
    // gives 1.
    const qint64 next = db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1_ID), 0) + 1 FROM %1").arg(table)).toLongLong();
    db.execute(QStringLiteral("INSERT INTO %1 (%1_ID, %1) VALUES (:id, :n)").arg(table),
               {{QStringLiteral("id"), next}, {QStringLiteral("n"), name}});
    made << name;
    return next;
}

// New rows in multi-row INSERTs of the columns any of them fills (NULL
// where a row has none), with the fixed values of a new row.
void insertRows(Db& db, const QString& table, const QVector<const QMap<QString, QVariant>*>& rows,
                const QMap<QString, QVariant>& fixed, const std::function<void(int)>& done) {
    if (rows.isEmpty()) return;
    // A multi-row INSERT has one column list, so the rows' differing keys are merged into one, in
    // the order first met.
    QStringList columns;
    for (const auto* r : rows)
        for (auto it = r->cbegin(); it != r->cend(); ++it)
            if (!columns.contains(it.key())) columns << it.key();
    QStringList fixedNames = fixed.keys();
    // A column may stand only once in the list. One that some row fills is therefore taken from
    // the rows throughout, and its fixed value is dropped.
    for (const QString& c : columns) fixedNames.removeAll(c);
    // With 8 filled columns and 2 fixed ones, 1000 / 10 puts 100 rows in a statement. qMax keeps
    // at least one row, or the loop below would not advance.
    const int per = qMax(1, ParamsPerInsert / int(columns.size() + fixedNames.size()));
    QStringList all = columns + fixedNames;
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, all.join(QLatin1Char(',')));
    for (int start = 0; start < rows.size(); start += per) {
        const int end = qMin(int(rows.size()), start + per);
        QStringList tuples;
        tuples.reserve(end - start);
        store::Params p;
        // Counts on across the rows of a statement so that no two parameters share a name: with 10
        // columns the second row starts at v10. Each statement starts again at v0.
        int n = 0;
        for (int i = start; i < end; ++i) {
            QStringList names;
            for (const QString& c : columns) {
                const QString name = QStringLiteral("v%1").arg(n++);
                p.insert(name, rows.at(i)->value(c));
                names << QLatin1Char(':') + name;
            }
            for (const QString& c : fixedNames) {
                const QString name = QStringLiteral("v%1").arg(n++);
                p.insert(name, fixed.value(c));
                names << QLatin1Char(':') + name;
            }
            tuples << QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        db.execute(head + tuples.join(QLatin1Char(',')), p);
        // Passes the rows of this batch, not a running total; the caller adds them up.
        if (done) done(end - start);
    }
}

// An existing row: the columns the file fills, nothing else.
void updateRow(Db& db, const QString& table, const QString& keyColumn, const QVariant& key, const QMap<QString, QVariant>& values) {
    QStringList sets;
    store::Params p{{QStringLiteral("k"), key}};
    int n = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The key already selects the row through :k, so it is not set as well.
        if (it.key() == keyColumn) continue;
        const QString name = QStringLiteral("c%1").arg(n++);
        sets << QStringLiteral("%1=:%2").arg(it.key(), name);
        p.insert(name, it.value());
    }
    // Without a column to set, the UPDATE would be malformed. Rows that carry nothing but their
    // key end here, as do users with no roster values.
    if (sets.isEmpty()) return;
    db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3=:k").arg(table, sets.join(QLatin1Char(',')), keyColumn), p);
}

}  // namespace

QSet<QString> ImportsSql::bookNumbers() {
    QSet<QString> out;
    const store::Rows rows = db_.query(QStringLiteral("SELECT BOOK_ID FROM Book"));
    out.reserve(rows.size());
    // The numbers become plain decimal text, so book 12 is found as "12" and not as "0012".
    for (const store::Row& r : rows) out.insert(QString::number(r.integer(0)));
    return out;
}

QSet<QString> ImportsSql::fixedNumbers() {
    QSet<QString> out;
    for (const store::Row& r : db_.query(QStringLiteral("SELECT NAME_ID FROM Name"))) out.insert(r.text(0));
    return out;
}

QSet<QString> ImportsSql::presentUsers() {
    QSet<QString> out;
    for (const store::Row& r : db_.query(S("SELECT n.NAME_ID FROM Name n LEFT JOIN Meibo m ON m.NAME_ID = n.NAME_ID"
                                           " WHERE COALESCE(m.taisyoF, 0) = 0")))
        out.insert(r.text(0));
    return out;
}

// Maps the operational number, trimmed, to its NAME_ID. Leavers marked by write() drop out because
// their seito_No is NULL. If two users share a number, the one read last is kept.
QHash<QString, QString> ImportsSql::seitoNumbers() {
    QHash<QString, QString> out;
    for (const store::Row& r : db_.query(S("SELECT seito_No, NAME_ID FROM Name WHERE seito_No IS NOT NULL AND seito_No <> ''")))
        out.insert(r.text(0).trimmed(), r.text(1));
    return out;
}

// Each row's exists flag decides between UPDATE and INSERT; nothing is looked up here to check it.
// inRoster holds the NAME_IDs that stay, and day is recorded as the leaving date of everybody
// else. newYear has no effect on an import of books.
core::ImportWrite ImportsSql::write(Kind kind, const QVector<Row>& rows, bool newYear, const QSet<QString>& inRoster,
                                    const QDate& day, const std::function<void(int, int)>& progress) {
    core::ImportWrite out;
    const bool books = kind == Kind::Books;
    const QString table = books ? QStringLiteral("Book") : QStringLiteral("Name");
    const QString key = books ? QStringLiteral("BOOK_ID") : QStringLiteral("NAME_ID");
    const QString codeTable = books ? QStringLiteral("HKN") : QStringLiteral("SYOZOKU");
    const QString codeColumn = books ? QStringLiteral("HKN_ID") : QStringLiteral("syozoku_ID");
    db_.transaction([&] {
        const int total = int(rows.size());
        int done = 0;
        auto step = [&](int n) {
            done += n;
            if (progress) progress(done, total);
        };

        // 卒業・転出 first: a leaver gives up the operational number, which
        // the school hands to another pupil, and keeps it as the second
        // number (Seito_NO2) for the librarian's lists.
        if (newYear && !books) {
            const store::Rows present = db_.query(
                S("SELECT n.NAME_ID, m.NAME_ID AS roster FROM Name n LEFT JOIN Meibo m ON m.NAME_ID = n.NAME_ID"
                  " WHERE COALESCE(m.taisyoF, 0) = 0"));  // presentUsers(), with whether the roster row exists
            for (const store::Row& r : present) {
                const QString id = r.text(0);
                if (inRoster.contains(id)) continue;
                const store::Params p{{QStringLiteral("id"), id}, {QStringLiteral("d"), day}};
                // An empty roster column means that the join found no Meibo row, so one is
                // inserted; otherwise the existing row is marked and keeps its class and number.
                if (r.text(1).isEmpty())
                    db_.execute(S("INSERT INTO Meibo (NAME_ID, taisyoF, taisyobi) VALUES (:id, 1, :d)"), p);
                else
                    db_.execute(S("UPDATE Meibo SET taisyoF = 1, taisyobi = :d WHERE NAME_ID = :id"), p);
                // SQL evaluates both right-hand sides on the old row, so Seito_NO2 receives the
                // number before seito_No is cleared.
                db_.execute(S("UPDATE Name SET Seito_NO2 = seito_No, seito_No = NULL WHERE NAME_ID = :id"),
                            {{QStringLiteral("id"), id}});
                ++out.left;
            }
        }

        // The codes, made once each.
        QHash<QString, qint64> codes;
        for (const Row& r : rows)
            if (!r.code.isEmpty() && !codes.contains(r.code)) codes.insert(r.code, codeOf(db_, codeTable, r.code, out.newCodes));

        // The rows as their table takes them.
        QVector<QMap<QString, QVariant>> values;
        values.reserve(rows.size());
        for (const Row& r : rows) {
            QMap<QString, QVariant> v = r.values;
            if (!r.code.isEmpty()) v.insert(codeColumn, codes.value(r.code));
            values.push_back(std::move(v));
        }
        // These pointers lead into values, which is complete by now. Appending to values later
        // could move its elements and leave the pointers dangling.
        QVector<const QMap<QString, QVariant>*> added;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).exists) {
                // The row's values must include the key column, as the WHERE clause takes its
                // value from there. The count below is of rows handled, not of rows the database
                // changed.
                updateRow(db_, table, key, values.at(i).value(key), values.at(i));
                ++out.updated;
                if (out.updated % 500 == 0) step(500);
            } else {
                added << &values.at(i);
            }
        }
        // A new book is on the shelf, a new user holds nothing; these are
        // the only circulation values an import writes.
        const QMap<QString, QVariant> fixed =
            books ? QMap<QString, QVariant>{{QStringLiteral("kashidashiF"), 0}, {QStringLiteral("yoyakuF"), 0}}
                  : QMap<QString, QVariant>{{QStringLiteral("mihenkyakuSU"), 0}};
        // Reports the updates since the last full 500, before the inserts add their own: 1230
        // updates give steps of 500, 500 and 230.
        step(out.updated % 500);
        insertRows(db_, table, added, fixed, step);
        out.added = int(added.size());

        // The roster beside Name.
        if (!books) {
            // Read after the leavers were marked, so the map shows the state this transaction has
            // reached.
            QHash<QString, bool> roster;  // NAME_ID → left
            for (const store::Row& r : db_.query(S("SELECT NAME_ID, COALESCE(taisyoF, 0) FROM Meibo")))
                roster.insert(r.text(0), r.integer(1) != 0);
            QVector<QMap<QString, QVariant>> newRoster;
            for (const Row& r : rows) {
                QMap<QString, QVariant> v = r.roster;
                const auto it = roster.constFind(r.key);
                if (it == roster.cend()) {
                    // No Meibo row is needed for a user without roster values, since a missing row
                    // reads as present.
                    if (v.isEmpty()) continue;
                    v.insert(QStringLiteral("NAME_ID"), r.key);
                    newRoster.push_back(std::move(v));
                    continue;
                }
                // Only a new-year import brings a leaver back; any other import updates the roster
                // columns and leaves taisyoF and taisyobi as they are, unless the row itself
                // supplies them.
                if (*it && newYear) {
                    // In the roster again: back at school.
                    v.insert(QStringLiteral("taisyoF"), 0);
                    // The null value is written as NULL and clears the leaving date.
                    v.insert(QStringLiteral("taisyobi"), QVariant());
                    ++out.returned;
                }
                updateRow(db_, QStringLiteral("Meibo"), QStringLiteral("NAME_ID"), r.key, v);
            }
            // Taken only after newRoster has stopped growing, for the same reason as the pointers
            // into values.
            QVector<const QMap<QString, QVariant>*> pointers;
            for (const auto& v : newRoster) pointers << &v;
            insertRows(db_, QStringLiteral("Meibo"), pointers, {{QStringLiteral("taisyoF"), 0}}, {});
        }
        if (progress) progress(total, total);
    });
    return out;
}

// The inner joins keep only leavers with an open loan, while a loan whose book or class row is
// gone still appears. The number shown is Seito_NO2, where write() put it on leaving.
QVector<core::Leaver> ImportsSql::leaversHolding() {
    const store::Rows rows = db_.query(
        S("SELECT n.NAME_ID, n.Seito_NO2, n.NAME, s.SYOZOKU, k.BOOK_ID, b.syomei2, k.henkyakuyotei"
          " FROM Meibo m JOIN Name n ON n.NAME_ID = m.NAME_ID"
          " JOIN kashibo k ON k.NAME_ID = n.NAME_ID AND k.kashiFlg = '1'"
          " LEFT JOIN Book b ON b.BOOK_ID = k.BOOK_ID"
          " LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"
          " WHERE m.taisyoF = 1"
          " ORDER BY COALESCE(n.syozoku_ID, 0), n.Seito_NO2, n.NAME_ID, k.henkyakuyotei, k.BOOK_ID"));
    QVector<core::Leaver> out;
    for (const store::Row& r : rows) {
        // One row per loan becomes one Leaver per user. This needs a user's rows to be adjacent,
        // which the ORDER BY ensures: rows for A, A and B give two leavers with two books and one.
        if (out.isEmpty() || out.last().nameId != r.text(0))
            out.push_back({r.text(0), r.text(1), r.text(2), r.text(3), {}});
        out.last().books.push_back({r.integer(4), r.text(5), store::Row::asDate(r.value(6))});
    }
    return out;
}

namespace {
// who: the user's NAME_ID as SQL.
QString hasLeftSql(const QString& who) {
    // who is pasted into the statement as it stands, so it must be a placeholder or a subquery,
    // not a value.
    return QStringLiteral("SELECT COUNT(*) FROM Meibo WHERE NAME_ID = %1 AND taisyoF = 1").arg(who);
}
}  // namespace

bool ImportsSql::hasLeft(const QString& nameId) {
    return db_.scalar(hasLeftSql(QStringLiteral(":id")), {{QStringLiteral("id"), nameId}}).toLongLong() > 0;
}

// The number is resolved through seito_No as it stands now, not through Seito_NO2. An unknown
// number makes the subquery NULL, which matches no row, so the answer is false.
bool ImportsSql::hasLeftBySeitoNumber(qint64 number) {
    return db_.scalar(hasLeftSql(engines::sql::nameIdOfSeitoNo(QStringLiteral("id"))), {{QStringLiteral("id"), number}})
               .toLongLong() > 0;
}

QVector<core::CardUser> ImportsSql::cards(const core::CardChoice& choice) {
    // A class code takes precedence over a list of users, and a list over the range. For a list
    // the condition stays empty: all present users are read and the listed ones picked out below.
    QString where;
    store::Params p;
    if (choice.classCode) {
        where = QStringLiteral(" AND n.syozoku_ID = :cls");
        p.insert(QStringLiteral("cls"), *choice.classCode);
    } else if (choice.nameIds.isEmpty()) {
        where = QStringLiteral(" AND n.NAME_ID >= :a AND n.NAME_ID <= :b");
        p.insert(QStringLiteral("a"), choice.from);
        p.insert(QStringLiteral("b"), choice.to);
    }
    const store::Rows rows = db_.query(
        S("SELECT n.NAME_ID, n.seito_No, n.NAME, s.SYOZOKU FROM Name n"
          " LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"
          " LEFT JOIN Meibo m ON m.NAME_ID = n.NAME_ID"
          " WHERE COALESCE(m.taisyoF, 0) = 0") +
            where + S(" ORDER BY COALESCE(n.syozoku_ID, 0), n.seito_No, n.NAME_ID"),
        p);
    QVector<core::CardUser> out;
    QHash<QString, core::CardUser> byId;
    for (const store::Row& r : rows) {
        core::CardUser u{r.text(0), r.text(1), r.text(2), r.text(3)};
        if (choice.nameIds.isEmpty() || choice.classCode) out.push_back(u);
        else byId.insert(u.nameId, u);
    }
    // Follows the order of the list, not of the query. A user listed twice gets two cards; one who
    // has left or is unknown gets none.
    if (!choice.nameIds.isEmpty() && !choice.classCode)
        for (const QString& id : choice.nameIds)
            if (byId.contains(id)) out.push_back(byId.value(id));
    return out;
}

QVector<core::BookLabel> ImportsSql::labels(const core::LabelChoice& choice) {
    qint64 a = choice.from, b = choice.to;
    // A list is read as the span between its lowest and highest number, then picked from: 5, 900
    // and 7 read books 5 to 900 and return labels in the order 5, 900, 7. Unknown numbers are
    // skipped and repeated ones repeat.
    if (!choice.bookIds.isEmpty()) {
        a = *std::min_element(choice.bookIds.cbegin(), choice.bookIds.cend());
        b = *std::max_element(choice.bookIds.cbegin(), choice.bookIds.cend());
    }
    const store::Rows rows = db_.query(S("SELECT BOOK_ID, seikyu, syomei2 FROM Book WHERE BOOK_ID >= :a AND BOOK_ID <= :b ORDER BY BOOK_ID"),
                                       {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}});
    QVector<core::BookLabel> out;
    QHash<qint64, core::BookLabel> byId;
    for (const store::Row& r : rows) {
        core::BookLabel l{r.integer(0), r.text(1), r.text(2)};
        if (choice.bookIds.isEmpty()) out.push_back(l);
        else byId.insert(l.bookId, l);
    }
    for (qint64 id : choice.bookIds)
        if (byId.contains(id)) out.push_back(byId.value(id));
    return out;
}

}  // namespace engines
