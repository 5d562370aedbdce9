// The result model behind every grid, checked by Qt's own model tester
// while it is opened, reopened, closed, edited and given another column
// set: indexes, row and column counts, header data and the signals that
// announce each change stay consistent for any view.
#include <QAbstractItemModelTester>
#include <QtTest>

#include "ui/ResultGrid.h"

namespace {

core::Rows rows(int n) {
    const QStringList columns{QStringLiteral("Book_ID"), QStringLiteral("syomei2"), QStringLiteral("henkyakuyotei"),
                              QStringLiteral("Memo")};
    auto names = QSharedPointer<const QStringList>::create(columns);
    QVector<core::Row> out;
    for (int i = 0; i < n; ++i)
        out.push_back(core::Row(names, {qint64(40 + i), QStringLiteral("本%1").arg(i),
                                         i % 2 ? QVariant() : QVariant(QStringLiteral("2025-06-1%1").arg(i)),
                                         QVariant()}));
    return core::Rows(columns, out);
}

QVector<ui::GridColumn> columns() {
    ui::GridColumn id(QStringLiteral("Book_ID"), QStringLiteral("図書番号"), 80, Qt::AlignCenter,
                      QStringLiteral("0000000"));
    ui::GridColumn title(QStringLiteral("syomei2"), QStringLiteral("書名"));
    title.calc = [](const core::Row& r) { return r.text(QStringLiteral("syomei2")).left(1); };
    ui::GridColumn due(QStringLiteral("henkyakuyotei"), QStringLiteral("返却予定日"), 100, Qt::AlignCenter,
                       QStringLiteral("yyyy/MM/dd"));
    ui::GridColumn memo(QStringLiteral("Memo"), QStringLiteral("メモ"));
    memo.editable = true;
    memo.maxLength = 40;
    return {id, title, due, memo};
}

}  // namespace

class tst_resultModel : public QObject {
    Q_OBJECT
private slots:
    void modelStaysConsistent();
};

void tst_resultModel::modelStaysConsistent() {
    ui::ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList written;
    model.onEdit = [&](const core::Row& r, const QString& field, const QString& value) {
        written << QStringLiteral("%1 %2 %3").arg(r.integer(QStringLiteral("Book_ID"))).arg(field, value);
        return value != QLatin1String("refused");
    };
    model.rowColour = [](const core::Row& r) -> std::optional<ui::RowColours> {
        if (r.text(QStringLiteral("henkyakuyotei")).isEmpty()) return std::nullopt;
        return ui::RowColours{QColor(0xFF, 0x80, 0x80), QColor(Qt::black)};
    };

    model.setColumns(columns());
    model.setRows(rows(5));
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("0000040"));
    QCOMPARE(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("2025/06/10"));
    QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("メモ"));
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);

    // An edit written back shows; a refused one leaves the cell as it was.
    QVERIFY(model.setData(model.index(1, 3), QStringLiteral("電話連絡済"), Qt::EditRole));
    QCOMPARE(model.data(model.index(1, 3), Qt::DisplayRole).toString(), QStringLiteral("電話連絡済"));
    QVERIFY(!model.setData(model.index(2, 3), QStringLiteral("refused"), Qt::EditRole));
    QCOMPARE(model.data(model.index(2, 3), Qt::DisplayRole).toString(), QString());
    QCOMPARE(written, (QStringList{QStringLiteral("41 Memo 電話連絡済"), QStringLiteral("42 Memo refused")}));

    // Reopened with fewer and with more rows, closed, and given fewer columns.
    model.setRows(rows(2));
    model.setRows(rows(7));
    QCOMPARE(model.rowCount(), 7);
    model.setRows(core::Rows());
    QCOMPARE(model.rowCount(), 0);
    model.setRows(rows(3));
    auto memoFirst = columns();
    memoFirst.removeAt(1);
    memoFirst.move(2, 0);
    model.setColumns(memoFirst);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.rowCount(), 3);
    // The rows stay editable under the new columns.
    QVERIFY(model.setData(model.index(2, 0), QStringLiteral("取置"), Qt::EditRole));
    QCOMPARE(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("取置"));
}

QTEST_GUILESS_MAIN(tst_resultModel)
#include "tst_resultModel.moc"
