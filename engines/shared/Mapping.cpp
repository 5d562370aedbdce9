/*
 * Turns rows that have already been read into core's values, without touching the database itself.
 * Single records are picked out by column name, while the overdue list and the year's figures are
 * read by position, so there the column order of the statements is part of the contract. The
 * year's figures gather several row sets onto shared lines per class and per main class, and only
 * then name, sort and append them. The reservation list goes the other way: it joins an engine's
 * text fragments into the statement to run.
 */
#include "engines/shared/Mapping.h"

#include <algorithm>
#include <QHash>
#include <QMap>

#include "core/LibraryError.h"
#include "store/Log.h"
#include "store/RunSettings.h"

namespace engines::shared {

// Only the first row counts; no rows means no such borrower.
std::optional<core::Borrower> borrowerOf(const store::Rows& rows) {
    if (rows.isEmpty()) return std::nullopt;
    const store::Row& r = rows.first();
    core::Borrower b{r.text(QStringLiteral("name_ID")), r.text(QStringLiteral("seito_No")),
                     r.text(QStringLiteral("name")), int(r.integer(QStringLiteral("mihenkyakuSU"))), std::nullopt};
    // The class code stays unset on NULL, so that having no class is not mistaken for a code.
    if (!r.isNull(QStringLiteral("syozoku_ID"))) b.classCode = r.integer(QStringLiteral("syozoku_ID"));
    return b;
}

core::Book bookOf(const store::Row& r) {
    core::Book b;
    b.bookId = r.integer(QStringLiteral("Book_ID"));
    b.isbn = r.text(QStringLiteral("ISBN"));
    b.title = r.text(QStringLiteral("syomei2"));
    b.callNumber = r.text(QStringLiteral("seikyu"));
    b.storageCode = r.text(QStringLiteral("HKN_ID"));
    b.registered = r.dateTime(QStringLiteral("tourokubi"));
    b.barred = r.boolean(QStringLiteral("kintaiF"));
    b.discarded = r.boolean(QStringLiteral("haikiF"));
    b.onLoan = r.boolean(QStringLiteral("kashidashiF"));
    return b;
}

core::Loan loanOf(const store::Row& r) {
    core::Loan l;
    l.bookId = r.integer(QStringLiteral("BOOK_ID"));
    l.nameId = r.text(QStringLiteral("NAME_ID"));
    l.seitoNo = r.text(QStringLiteral("seitoNo"));
    // The two dates are kept twice from the same columns: as the stored text and as parsed times.
    l.lentText = r.text(QStringLiteral("kashidashibi"));
    l.dueText = r.text(QStringLiteral("henkyakuyotei"));
    l.lent = r.dateTime(QStringLiteral("kashidashibi"));
    l.due = r.dateTime(QStringLiteral("henkyakuyotei"));
    return l;
}

// Leaves the number of renewals unset, because it is not a column this mapping reads;
// RenewalsSql::openLoan adds it afterwards.
core::RenewalLoan renewalLoanOf(const store::Row& r) {
    core::RenewalLoan l;
    l.autoId = r.integer(QStringLiteral("AutoID"));
    l.bookId = r.integer(QStringLiteral("BOOK_ID"));
    l.nameId = r.text(QStringLiteral("NAME_ID"));
    l.lendingDate = r.date(QStringLiteral("kashidashibi"));
    l.dueDate = r.date(QStringLiteral("henkyakuyotei"));
    return l;
}

core::OverdueList overdueListFrom(const core::OverdueQuery& query, const store::Rows& rows) {
    core::OverdueList list;
    list.query = query;
    list.rows.reserve(rows.size());
    for (const store::Row& r : rows) {
        core::OverdueRow o;
        o.loanId = r.integer(0);
        // The class name is read only when there is a code; a loan without one gets the fixed
        // label instead of the name column.
        if (!r.value(1).isNull()) {
            o.classCode = r.integer(1);
            o.className = r.text(2);
        } else {
            o.className = core::NoClassName;
        }
        o.nameId = r.text(3);
        o.userNumber = r.text(4);
        o.name = r.text(5);
        o.bookId = r.integer(6);
        o.title = r.text(7);
        o.lent = store::Row::asDate(r.value(8));
        o.due = store::Row::asDate(r.value(9));
        // Counted up to the query's base date, not today: due on 1 April with a base date of 11
        // April gives 10. A missing or unreadable due date gives 0.
        o.daysOverdue = o.due.isValid() ? int(o.due.daysTo(query.baseDate)) : 0;
        o.reminders = int(r.integer(10));
        o.lastReminder = store::Row::asDate(r.value(11));
        list.rows.push_back(o);
    }
    return list;
}

namespace {

// A class code as the key of a map: NULL (no class) apart from every code.
struct ClassKey {
    // A default key means no class, which is why classKey can return {} for NULL and code 0
    // remains a class of its own.
    bool none = true;
    qint64 code = 0;
};
ClassKey classKey(const store::Row& r, int column) {
    const QVariant v = r.value(column);
    if (v.isNull()) return {};
    return {false, r.integer(column)};
}

}  // namespace

QString reservationListSql(const core::ReservationQuery& q, const ReservationListTexts& t) {
    switch (q.kind) {
    case core::ReservationQuery::All: return t.list;
    case core::ReservationQuery::AllByUser:
        // A scheme that is neither of the two leaves the list without an ORDER BY.
        if (userSchemeOf(q.userScheme) == UserScheme::OperationalNumber) return t.list + t.byOperationalNumber;
        if (userSchemeOf(q.userScheme) == UserScheme::FixedNumber) return t.list + t.byFixedNumber;
        return t.list;
    case core::ReservationQuery::ByUser:
        // Five characters are taken as a Seito_No, any other length as a Name_ID. Only the column
        // differs: the value is bound to :PM1 in both cases, as ReservationsSql::list does.
        return t.list +
               (q.digits.size() == 5 ? QStringLiteral(" where name.Seito_No = :PM1")
                                     : QStringLiteral(" where name.Name_ID = :PM1")) +
               t.byTime;
    case core::ReservationQuery::ByBook: return t.list + t.byBookWhere + t.byTime;
    }
    return t.list;
}

core::YearFigures yearFiguresFrom(const core::SchoolYear& year, const YearRows& rows) {
    core::YearFigures f;
    f.year = year;

    // The class lines: every code that has users or loans, by code;
    // then no class; then users no longer registered.
    QMap<qint64, core::ClassLine> byCode;
    core::ClassLine none;
    none.kind = core::ClassLine::NoClass;
    none.name = QStringLiteral("（所属なし）");
    core::ClassLine gone;
    gone.kind = core::ClassLine::Unregistered;
    gone.name = QStringLiteral("（登録のない利用者）");
    // Finds the line of a key and creates it on first use, so loans and users of one class meet on
    // the same line whichever row comes first. It returns a reference, so callers write straight
    // into the map or into `none`.
    auto lineOf = [&](const ClassKey& k) -> core::ClassLine& {
        if (k.none) return none;
        core::ClassLine& c = byCode[k.code];
        c.kind = core::ClassLine::Class;
        c.code = k.code;
        return c;
    };

    // Slots 0 to 9 equal their main class and slot 10 collects the rest; the loops below index
    // f.ndc directly and depend on this order.
    for (int m = 0; m <= 9; ++m) {
        core::NdcLine n;
        n.mainClass = m;
        f.ndc << n;
    }
    core::NdcLine noNdc;
    f.ndc << noNdc;

    for (const store::Row& r : rows.classLoans) {
        const int month = int(r.integer(2));
        // The gone flag wins over the class: loans of unregistered users go to one line whatever
        // class the row names.
        core::ClassLine& c = r.integer(0) ? gone : lineOf(classKey(r, 1));
        // A month 0 row carries a head count, so it is assigned and must not reach the monthly
        // sums.
        if (month == 0) {
            c.borrowers = r.integer(3);
            continue;
        }
        if (month < 1 || month > 12) continue;  // no date: not in the range anyway
        c.loans[core::SchoolYear::monthIndex(month)] += r.integer(3);
    }
    for (const store::Row& r : rows.ndcLoans) {
        const int month = int(r.integer(1));
        if (month < 1 || month > 12) continue;
        const qint64 ndc = r.integer(0);
        // A class outside 0 to 9 falls into slot 10: 4 adds to slot 4, -1 to slot 10.
        f.ndc[ndc >= 0 && ndc <= 9 ? int(ndc) : 10].loans[core::SchoolYear::monthIndex(month)] += r.integer(2);
    }
    // A class with users but no loans in the year gets its line here.
    for (const store::Row& r : rows.users) lineOf(classKey(r, 0)).users = r.integer(1);

    QHash<qint64, QString> names;
    for (const store::Row& r : rows.classNames) names.insert(r.integer(0), r.text(1));
    for (auto it = byCode.begin(); it != byCode.end(); ++it) {
        const auto found = names.constFind(it.key());
        // A missing or blank name is replaced by a label with the code, so code 7 shows as （所属コード
        // 7）.
        it->name = found != names.constEnd() && !found->trimmed().isEmpty() ? found->trimmed()
                                                                            : QStringLiteral("（所属コード %1）").arg(it.key());
        f.classes << *it;
    }
    // The lines arrive in code order from the map, and the stable sort keeps that order where
    // classBefore sees no difference.
    std::stable_sort(f.classes.begin(), f.classes.end(), [](const core::ClassLine& a, const core::ClassLine& b) {
        return core::classBefore(a.code, a.name, b.code, b.name);
    });
    // Appended after the sort so that these two stay last. Users alone are enough to show the line
    // without a class; the unregistered line never receives a user count, so its total decides.
    if (none.users > 0 || none.total() > 0) f.classes << none;
    if (gone.total() > 0) f.classes << gone;

    for (const store::Row& r : rows.ndcNames) {
        const qint64 m = r.integer(0);
        if (m >= 0 && m <= 9) f.ndc[int(m)].name = r.text(1).trimmed();
    }

    // Equal loan counts share a rank and the next rank skips ahead: 9, 7, 7, 5 loans give ranks 1,
    // 2, 2, 4. This needs rows.top sorted by loans, since each row is compared only with the one
    // before. Starting at -1 makes the first row take rank 1.
    int rank = 0;
    qint64 previous = -1;
    for (int i = 0; i < rows.top.size(); ++i) {
        const store::Row& r = rows.top.at(i);
        core::TopTitle t;
        t.isbnKey = r.text(0);
        t.bookId = r.integer(1);
        t.copies = r.integer(2);
        t.loans = r.integer(3);
        t.title = r.text(4);
        t.registered = r.integer(5) != 0;
        if (t.loans != previous) rank = i + 1;
        previous = t.loans;
        t.rank = rank;
        f.top << t;
    }
    return f;
}

}  // namespace engines::shared
