// Overdue books: the open loans past their due date, by class, for the
// homeroom teachers' lists and the pupils' reminder slips; the reminders
// sent (the desk's own table `tokusoku`, one row per loan and slip); and
// the counter's count of one borrower's overdue books.
#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QVector>
#include <optional>

namespace core {

// The class of a pupil who has none (no syozoku_ID, or one that SYOZOKU
// does not know); such pupils come after every class.
inline const QString NoClassName = QStringLiteral("（所属なし）");

// One class of the code table SYOZOKU.
struct ClassEntry {
    qint64 code = 0;
    QString name;
};

// One open loan past its due date.
struct OverdueRow {
    qint64 loanId = 0;       // AutoID of the ledger row
    std::optional<qint64> classCode;  // empty: no class (NoClassName)
    QString className;
    QString nameId;          // NAME_ID, the fixed number
    QString userNumber;      // seito_No, the operational number
    QString name;
    qint64 bookId = 0;
    QString title;
    QDate lent;              // lending date
    QDate due;               // due date
    int daysOverdue = 0;     // base date minus due date
    int reminders = 0;       // reminders recorded for this loan
    QDate lastReminder;      // invalid when none
};

// What the list asks for.
struct OverdueQuery {
    QDate baseDate;                   // the day the list is made for
    int minDays = 1;                  // due at least this many days before the base date
    std::optional<qint64> classCode;  // one class; empty: every class
};

// The list: sorted by class code (no class last), operational number, due
// date; counted in books and pupils.
struct OverdueList {
    OverdueQuery query;
    QVector<OverdueRow> rows;

    int books() const { return rows.size(); }
    int pupils() const;
};

// n books of m pupils; the pupils are counted by NAME_ID.
int pupilCount(const QVector<OverdueRow>& rows);

class Overdue {
public:
    virtual ~Overdue() = default;

    // Every class of SYOZOKU, in code order.
    virtual QVector<ClassEntry> classes() = 0;

    // The open loans due on or before query.baseDate - query.minDays.
    virtual OverdueList list(const OverdueQuery& query) = 0;

    // One reminder for each loan, dated day (the base date of the slips),
    // all in one transaction.
    virtual void recordReminders(const QVector<qint64>& loanIds, const QDate& day) = 0;

    // The counter: how many of the borrower's open loans were due before today.
    virtual int overdueCount(const QString& nameId, const QDate& today) = 0;
    // The same for the user Borrowers::bySeitoNumber finds.
    virtual int overdueCountBySeitoNumber(qint64 number, const QDate& today) = 0;
};

inline int pupilCount(const QVector<OverdueRow>& rows) {
    QSet<QString> seen;
    for (const OverdueRow& r : rows) seen.insert(r.nameId);
    return int(seen.size());
}

inline int OverdueList::pupils() const { return pupilCount(rows); }

}  // namespace core
