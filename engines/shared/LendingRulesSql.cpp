/*
 * Loads the lending rules into one LendingRulesData and writes them back in parts. read() starts
 * from the defaults and overlays the settings, then adds the calendar ranges, the groups and their
 * members. Settings and groups are each stored in a transaction, groups by replacing the whole
 * set, while ranges are added and removed singly. The numbers kept in KashiSettei are a format
 * shared by read() and storeSettings(), so both must change together.
 */
#include "engines/shared/LendingRulesSql.h"

#include "engines/shared/Db.h"

namespace engines {

namespace {

// The names of the settings rows.
const QString ClosedWeekdays = QStringLiteral("kyukan_youbi");   // bit d (1 Monday … 7 Sunday) set: closed
const QString HolidaysClosed = QStringLiteral("syukujitsu");     // 1: the national holidays are closed
const QString Counting = QStringLiteral("entai_nissu");          // core::OverdueCounting
const QString OverdueLending = QStringLiteral("entai_kashidashi");  // core::OverdueBorrowers

const QString SettingsSql = QStringLiteral("SELECT koumoku, atai FROM KashiSettei");
const QString RangesSql =
    QStringLiteral("SELECT ID, kaishibi, syuryobi, kaikanF, memo FROM Kyukanbi ORDER BY kaishibi, ID");
const QString GroupsSql =
    QStringLiteral("SELECT ID, groupName, kashiNissu, kashiSuu, enchouKaisu FROM KashiGroup ORDER BY ID");
const QString MembersSql = QStringLiteral("SELECT SYOZOKU_ID, groupID FROM KashiGroupSyozoku ORDER BY SYOZOKU_ID");

// Monday and Sunday give 2 + 128 = 130. Days must lie in 1 to 7 to be read back by weekdaysOf().
int weekdayBits(const QVector<int>& days) {
    int bits = 0;
    for (int d : days) bits |= 1 << d;
    return bits;
}

// Looks at bits 1 to 7 only, so 130 gives back 1 and 7, and other bits are ignored.
QVector<int> weekdaysOf(qint64 bits) {
    QVector<int> days;
    for (int d = 1; d <= 7; ++d)
        if (bits & (qint64(1) << d)) days << d;
    return days;
}

}  // namespace

core::LendingRulesData LendingRulesSql::read() {
    core::LendingRulesData data;
    // A library its schema step could not reach (opened read-only while
    // damaged) lends under the defaults rather than not at all.
    if (!db_.hasTable(QStringLiteral("KashiSettei"))) return data;
    for (const store::Row& r : db_.query(SettingsSql)) {
        const QString name = r.text(0);
        // A row without a value leaves the default in place.
        if (r.isNull(QStringLiteral("atai"))) continue;
        // Unknown names are passed over. Unexpected numbers fall to the milder choice: counting is
        // by calendar days unless the value is 1, and overdue borrowers may borrow unless it is 1
        // or 2.
        const qint64 value = r.integer(1);
        if (name == ClosedWeekdays) data.calendar.setClosedWeekdays(weekdaysOf(value));
        else if (name == HolidaysClosed) data.calendar.setHolidaysClosed(value != 0);
        else if (name == Counting)
            data.counting = value == 1 ? core::OverdueCounting::OpenDays : core::OverdueCounting::CalendarDays;
        else if (name == OverdueLending)
            data.overdueBorrowers = value == 1   ? core::OverdueBorrowers::Warn
                                    : value == 2 ? core::OverdueBorrowers::Refuse
                                                 : core::OverdueBorrowers::Lend;
    }

    QVector<core::CalendarRange> ranges;
    for (const store::Row& r : db_.query(RangesSql)) {
        core::CalendarRange range;
        range.id = r.integer(0);
        range.from = store::Row::asDate(r.value(1));
        range.to = store::Row::asDate(r.value(2));
        range.open = r.boolean(QStringLiteral("kaikanF"));
        range.memo = r.text(4);
        ranges << range;
    }
    data.calendar.setRanges(ranges);

    for (const store::Row& r : db_.query(GroupsSql)) {
        core::LoanGroup g;
        g.id = r.integer(0);
        g.name = r.text(1);
        g.loanPeriod = int(r.integer(2));
        g.loanLimit = int(r.integer(3));
        g.renewals = int(r.integer(4));
        data.groups << g;
    }
    // Needs the groups loaded above. A member whose group does not exist is dropped.
    for (const store::Row& r : db_.query(MembersSql)) {
        const qint64 group = r.integer(1);
        for (core::LoanGroup& g : data.groups)
            if (g.id == group) g.classes << r.integer(0);
    }
    return data;
}

// Makes the row if it is missing, then sets its value, so the same two steps serve a first store
// and a later change. The insert leaves an existing row alone.
void LendingRulesSql::storeSetting(const QString& name, qint64 value) {
    const store::Params p{{QStringLiteral("k"), name}, {QStringLiteral("v"), value}};
    db_.execute(db_.insertOrIgnore() + QStringLiteral(" KashiSettei (koumoku) VALUES (:k)") + db_.onConflictNothing(), p);
    db_.execute(QStringLiteral("UPDATE KashiSettei SET atai=:v WHERE koumoku=:k"), p);
}

void LendingRulesSql::storeSettings(const core::LendingRulesData& rules) {
    db_.transaction([&] {
        storeSetting(ClosedWeekdays, weekdayBits(rules.calendar.closedWeekdays()));
        storeSetting(HolidaysClosed, rules.calendar.holidaysClosed() ? 1 : 0);
        // The enumerators' own numbers are stored, and read() compares against 1 and 2;
        // renumbering either enum would change the meaning of rows already saved.
        storeSetting(Counting, int(rules.counting));
        storeSetting(OverdueLending, int(rules.overdueBorrowers));
    });
}

// Returns the ID the database gave the new range, for use with removeRange(), or 0 if no row came
// back. The id in the argument is not used.
qint64 LendingRulesSql::addRange(const core::CalendarRange& range) {
    const store::Rows made = db_.query(
        QStringLiteral("INSERT INTO Kyukanbi (kaishibi, syuryobi, kaikanF, memo) VALUES (:f, :t, :o, :m) RETURNING ID"),
        {{QStringLiteral("f"), range.from},
         {QStringLiteral("t"), range.to},
         {QStringLiteral("o"), range.open ? 1 : 0},
         {QStringLiteral("m"), range.memo}});
    return made.isEmpty() ? 0 : made.first().integer(0);
}

void LendingRulesSql::removeRange(qint64 id) {
    db_.execute(QStringLiteral("DELETE FROM Kyukanbi WHERE ID=:id"), {{QStringLiteral("id"), id}});
}

// Replaces all groups and members. The ids in the argument are ignored and the database assigns
// new ones, so ids read earlier must not be relied on afterwards. An empty list removes every
// group.
void LendingRulesSql::storeGroups(const QVector<core::LoanGroup>& groups) {
    db_.transaction([&] {
        db_.execute(QStringLiteral("DELETE FROM KashiGroupSyozoku"));
        db_.execute(QStringLiteral("DELETE FROM KashiGroup"));
        for (const core::LoanGroup& g : groups) {
            const store::Rows made = db_.query(
                QStringLiteral("INSERT INTO KashiGroup (groupName, kashiNissu, kashiSuu, enchouKaisu)"
                               " VALUES (:n, :p, :l, :r) RETURNING ID"),
                {{QStringLiteral("n"), g.name},
                 {QStringLiteral("p"), g.loanPeriod},
                 {QStringLiteral("l"), g.loanLimit},
                 {QStringLiteral("r"), g.renewals}});
            // The members need the new ID, so each group is inserted before its classes. If class
            // 3 is in the first and second group, the second insert is ignored and the first keeps
            // it.
            const qint64 id = made.isEmpty() ? 0 : made.first().integer(0);
            // A 所属 named by two groups stays with the first.
            for (qint64 c : g.classes)
                db_.execute(db_.insertOrIgnore() + QStringLiteral(" KashiGroupSyozoku (SYOZOKU_ID, groupID) VALUES (:c, :g)") +
                                db_.onConflictNothing(),
                            {{QStringLiteral("c"), c}, {QStringLiteral("g"), id}});
        }
    });
}

}  // namespace engines
