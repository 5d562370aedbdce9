// Creation and upgrade of the workstation and library databases.
#include <QtTest>

#include "support/TestDesk.h"

using store::Connection;
using store::Params;

namespace {

// name -> (declared type, notnull, pk) of every column, in order.
QStringList tableInfo(Connection& c, const QString& table) {
    QStringList out;
    for (const auto& r : c.query(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(:t) ORDER BY cid"),
                                 {{QStringLiteral("t"), table}}))
        out << QStringLiteral("%1 %2%3%4")
                   .arg(r.text(0), r.text(1), r.integer(2) ? QStringLiteral(" notnull") : QString(),
                        r.integer(3) ? QStringLiteral(" pk%1").arg(r.integer(3)) : QString());
    return out;
}

}  // namespace

class tst_schema : public QObject {
    Q_OBJECT
private slots:
    void freshLibraryHasEveryTable();
};

void tst_schema::freshLibraryHasEveryTable() {
    TestDesk t;
    t.openLibrary();
    for (const char* name : {"ColorTbl", "Book", "HKN", "kashibo", "Name", "NDC", "Reg", "SYOZOKU", "UKEIRE", "WK01",
                             "ZAIGEN", "yoyaku", "Book2"})
        QVERIFY2(t.lib().hasTable(QString::fromUtf8(name)), name);
    for (const char* name : {"chk", "wk", "Head", "Regist"}) QVERIFY2(t.hm().hasTable(QString::fromUtf8(name)), name);
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM Reg").toInt(), 10);
    QCOMPARE(t.lib().scalar("SELECT N3 FROM Reg WHERE ID=2").toInt(), 13);
    QCOMPARE(t.lib().scalar("SELECT N1 FROM Reg WHERE ID=10").toInt(), 4);
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM ColorTbl").toInt(), 21);
    QCOMPARE(t.lib().scalar("SELECT COUNT(*) FROM HKN").toInt(), 3);
    QCOMPARE(t.desk->settings.isbnKeyLength, 13);
    qDebug().noquote() << tableInfo(t.lib(), "Book").join("\n");
    qDebug().noquote() << tableInfo(t.hm(), "Head").join("\n");
}

QTEST_GUILESS_MAIN(tst_schema)
#include "tst_schema.moc"
