// 延滞日数 in the window 延滞・督促 as the library counts them: calendar days
// by default, or the library's open days after the due date when the
// library chose so (休館日カレンダー); the least number of days asked for
// counts the same way.
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "core/LendingRules.h"
#include "core/Library.h"
#include "printing/PrintFixture.h"
#include "reports/U_Overdue.h"
#include "ui/ResultGrid.h"

namespace {

// 青木 (1年1組) holds book 1, due Friday 6 June 2025, and book 2, due
// Monday 9 June; the list is made on Tuesday 10 June.
struct Days : PrintFixture {
    Days() {
        t.lib().execute(QStringLiteral(
            "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (1, '1年1組');"
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) VALUES ('000001', '10101', '青木　一郎', 2, 1);"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg) VALUES "
            "(1, '000001', '10101', '2025-06-06', '2025-05-23', '1'), (2, '000001', '10101', '2025-06-09', '2025-05-26', '1')"));
        book(1, QStringLiteral("はらぺこあおむし"));
        book(2, QStringLiteral("ぐりとぐら"));
    }
    TOverdue& window() { return *desk().overdue; }
    // Book number and 延滞日数 of each row shown.
    QStringList rows() {
        ui::ResultGrid& g = *window().DBGrid1;
        int days = -1, number = -1;
        for (int c = 0; c < g.columnCount(); ++c) {
            if (g.column(c).caption == QStringLiteral("延滞日数")) days = c;
            if (g.column(c).caption == QStringLiteral("図書番号")) number = c;
        }
        QStringList out;
        for (int r = 0; r < g.rowCount(); ++r)
            out << QStringLiteral("%1:%2").arg(g.displayText(r, number).toInt()).arg(g.displayText(r, days));
        return out;
    }
};

}  // namespace

class tst_overdueDays : public QObject {
    Q_OBJECT
private slots:
    void countedAsTheLibraryChose_data();
    void countedAsTheLibraryChose();
};

void tst_overdueDays::countedAsTheLibraryChose_data() {
    QTest::addColumn<int>("counting");
    QTest::addColumn<int>("least");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("calendar days") << int(core::OverdueCounting::CalendarDays) << 1 << QStringList{"1:4", "2:1"};
    QTest::newRow("open days: the weekend left out") << int(core::OverdueCounting::OpenDays) << 1
                                                     << QStringList{"1:2", "2:1"};
    QTest::newRow("calendar days, at least 3") << int(core::OverdueCounting::CalendarDays) << 3 << QStringList{"1:4"};
    QTest::newRow("open days, at least 3") << int(core::OverdueCounting::OpenDays) << 3 << QStringList{};
    QTest::newRow("open days, at least 2") << int(core::OverdueCounting::OpenDays) << 2 << QStringList{"1:2"};
}

void tst_overdueDays::countedAsTheLibraryChose() {
    QFETCH(int, counting);
    QFETCH(int, least);
    QFETCH(QStringList, rows);
    Days f;
    core::LendingRulesData r;
    r.counting = core::OverdueCounting(counting);
    f.desk().library->lendingRules().storeSettings(r);
    f.window().show();
    f.window().DateEdit1->setDate(QDate(2025, 6, 10));
    f.window().SpinEdit1->setValue(least);
    f.window().Button1->click();
    QCOMPARE(f.rows(), rows);
}

QTEST_MAIN(tst_overdueDays)
#include "tst_overdueDays.moc"
