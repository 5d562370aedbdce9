// The rows an engine over store::Connection reads reach core unchanged:
// every field reads the same by the desk's NULL rules on both sides, the
// columns and the order stay, and the values are handed on, not copied.
#include <QtTest>

#include "core/LibraryError.h"
#include "engines/RowsFromStore.h"

// Builds store rows in memory, passes them through engines::toCore and asks both sides the same
// questions; no database is opened. The data-driven pair puts one value at a time into a
// one-column row and compares the accessors. The next test checks the shape of a result: column
// names, row order, and what a missing column or index does. The last one compares buffer
// addresses, since equal text alone would not show that the strings are still shared.
class tst_rowsFromStore : public QObject {
    Q_OBJECT
private slots:
    void everyFieldReadsTheSame_data();
    void everyFieldReadsTheSame();
    void columnsOrderAndMissingFields();
    void valuesAreHandedOnNotCopied();
};

namespace {

const QStringList Names{QStringLiteral("BOOK_ID"), QStringLiteral("syomei"), QStringLiteral("kashidashibi")};

// One row with the single column "v". The names go in twice: as the columns of the result and,
// through the shared pointer, as the list by which the row finds its fields.
store::Rows storeRows(const QVector<QVariant>& values) {
    const auto names = QSharedPointer<const QStringList>::create(QStringList{QStringLiteral("v")});
    return store::Rows({QStringLiteral("v")}, {store::Row(names, values)});
}

}  // namespace

void tst_rowsFromStore::everyFieldReadsTheSame_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("numeric");  // the text reads as a number
    QTest::newRow("NULL") << QVariant() << true;
    // Wider than 32 bits, so a step through int on one side would show.
    QTest::newRow("integer") << QVariant(qint64(1234567890123)) << true;
    QTest::newRow("zero") << QVariant(qint64(0)) << true;
    QTest::newRow("real") << QVariant(2.5) << true;
    QTest::newRow("text number") << QVariant(QStringLiteral(" 42 ")) << true;
    QTest::newRow("text real") << QVariant(QStringLiteral("7.75")) << true;
    QTest::newRow("empty text") << QVariant(QString()) << true;
    QTest::newRow("false text") << QVariant(QStringLiteral("false")) << false;
    QTest::newRow("date") << QVariant(QStringLiteral("2025-06-11")) << false;
    QTest::newRow("date and time") << QVariant(QStringLiteral("2025-06-11 09:30:15")) << false;
    QTest::newRow("date with T") << QVariant(QStringLiteral("2025-06-11T09:30")) << false;
    QTest::newRow("slashed date") << QVariant(QStringLiteral("2025/06/11")) << false;
    // The last character lies outside the basic plane and takes two UTF-16 units in a QString.
    QTest::newRow("Japanese title") << QVariant(QStringLiteral("吾輩は猫である𠮷")) << false;
    QTest::newRow("bytes") << QVariant(QByteArray("ISBN 978")) << false;
}

void tst_rowsFromStore::everyFieldReadsTheSame() {
    QFETCH(QVariant, value);
    QFETCH(bool, numeric);
    // toCore gets a second, equal set, so nothing it does to its argument can reach the values
    // compared against. `s` refers into `before`, which has to outlive it.
    const store::Rows before = storeRows({value});
    const store::Row& s = before.first();
    const core::Rows after = engines::toCore(storeRows({value}));
    QCOMPARE(after.size(), 1);
    const core::Row& c = after.first();
    const QString f = QStringLiteral("V");  // found without case
    QCOMPARE(c.isNull(f), s.isNull(f));
    QCOMPARE(c.text(f), s.text(f));
    QCOMPARE(c.text(0), s.text(0));
    QCOMPARE(c.boolean(f), s.boolean(f));
    QCOMPARE(c.date(f), s.date(f));
    QCOMPARE(c.dateTime(f), s.dateTime(f));
    if (numeric) {
        QCOMPARE(c.integer(f), s.integer(f));
        QCOMPARE(c.integer(0), s.integer(0));
        QCOMPARE(c.real(f), s.real(f));
    } else {
        // A text that is no number fails alike, as core's one error.
        QVERIFY_THROWS_EXCEPTION(store::DbError, s.integer(f));
        // The store's own error type must not come through: callers of core catch LibraryError.
        QVERIFY_THROWS_EXCEPTION(core::LibraryError, c.integer(f));
    }
}

void tst_rowsFromStore::columnsOrderAndMissingFields() {
    const auto names = QSharedPointer<const QStringList>::create(Names);
    QVector<store::Row> rows;
    // Ids run 3, 2, 1, so rows sorted again by id on the way would come out differently.
    for (qint64 id = 3; id >= 1; --id)
        rows.push_back(store::Row(names, {id, QStringLiteral("本%1").arg(id), QVariant()}));
    const core::Rows c = engines::toCore(store::Rows(Names, rows));
    QCOMPARE(c.columns(), Names);
    QVERIFY(c.hasColumn(QStringLiteral("SYOMEI")));
    QVERIFY(!c.hasColumn(QStringLiteral("seikyu")));
    QCOMPARE(c.size(), 3);
    QList<qint64> ids;
    for (const core::Row& r : c) {
        QCOMPARE(r.names(), Names);
        QCOMPARE(r.size(), 3);
        ids << r.integer(QStringLiteral("book_id"));
        // The expected title is made from the id just read in the same row: id 3 goes with 本3. A
        // cell moved to another row fails here.
        QCOMPARE(r.text(QStringLiteral("syomei")), QStringLiteral("本%1").arg(ids.last()));
        QVERIFY(r.isNull(QStringLiteral("kashidashibi")));
        QVERIFY(!r.date(QStringLiteral("kashidashibi")).isValid());
        // Asking for the position of a missing column is allowed and gives -1; reading its value
        // throws. Index 3 below is one past the last of the three columns, 0 to 2.
        QCOMPARE(r.indexOf(QStringLiteral("seikyu")), -1);
        QVERIFY_THROWS_EXCEPTION(core::LibraryError, r.text(QStringLiteral("seikyu")));
        QVERIFY_THROWS_EXCEPTION(core::LibraryError, r.value(3));
    }
    QCOMPARE(ids, (QList<qint64>{3, 2, 1}));
    QVERIFY(engines::toCore(store::Rows()).isEmpty());
}

void tst_rowsFromStore::valuesAreHandedOnNotCopied() {
    // A month's daily list passes through here whole: the texts read from
    // the file are the ones core reads, never parsed or copied again.
    const auto names = QSharedPointer<const QStringList>::create(Names);
    const QString title = QStringLiteral("ぐりとぐら");
    const QString day = QStringLiteral("2025-06-11");
    QVector<store::Row> rows;
    rows.push_back(store::Row(names, {qint64(1), title, day}));
    const core::Rows c = engines::toCore(store::Rows(Names, rows));
    // QString shares its buffer between copies, so equal addresses mean the same characters in
    // memory. `title` still holds its buffer here, so a deep copy would have to lie elsewhere.
    QCOMPARE(c.first().value(1).toString().constData(), title.constData());
    QCOMPARE(c.first().value(2).toString().constData(), day.constData());
}

QTEST_GUILESS_MAIN(tst_rowsFromStore)
#include "tst_rowsFromStore.moc"
