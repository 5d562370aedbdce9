// Borrower identification on the lending tab: the user box as a barcode
// reader drives it, the outstanding loans with their overdue marking, and
// the name search.
#include <QtTest>

#include "CirculationFixture.h"
#include "ui/ResultGrid.h"

class tst_borrower : public QObject {
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
};

void tst_borrower::lookup_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("edit3");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("seitoNo");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("loans");

    const QString none = QStringLiteral("該当する人はいません。");
    QTest::newRow("5 digits: seito_No") << "12345" << "004567" << "佐藤花子" << "12345" << "" << 0;
    QTest::newRow("6 digits: NAME_ID") << "000123" << "000123" << "山田太郎" << "01234" << "" << 3;
    QTest::newRow("13-digit card: last 6") << "2000000000123" << "000123" << "山田太郎" << "01234" << "" << 3;
    QTest::newRow("letters and hyphens dropped") << "ID-000-123" << "000123" << "山田太郎" << "01234" << "" << 3;
    // The operational number is compared as a number, so a leading zero
    // never matches the stored text "01234".
    QTest::newRow("5 digits with leading zero") << "01234" << "" << "" << "" << none << 0;
    QTest::newRow("unknown fixed number") << "999999" << "" << "" << "" << none << 0;
    QTest::newRow("7 digits: no user, no message") << "1234567" << "1234567" << "" << "" << "" << 0;
}

void tst_borrower::lookup() {
    QFETCH(QString, scanned);
    QFETCH(QString, edit3);
    QFETCH(QString, name);
    QFETCH(QString, seitoNo);
    QFETCH(QString, message);
    QFETCH(int, loans);

    CirculationFixture f;
    QVERIFY(f.open());
    f.pick(42, QStringLiteral("前の利用者の本"));
    QCOMPARE(f.workRows(), 1);

    CirculationFixture::scan(f.lending().Edit3, scanned);

    QCOMPARE(f.lending().Edit3->text(), edit3);
    QCOMPARE(f.lending().Edit6->text(), name);
    QCOMPARE(f.lending().Edit1->text(), seitoNo);
    QCOMPARE(f.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.lending().DBGrid3->rowCount(), loans);
    QCOMPARE(f.workRows(), 0);  // every lookup starts a new work list
    QCOMPARE(f.lending().workListCount(), 0);
    if (!name.isEmpty()) {
        QCOMPARE(f.lending().Edit7->text(), QString::number(loans));
        QCOMPARE(f.w().work().loanCount, loans);
        QCOMPARE(QApplication::focusWidget(), f.lending().Edit4);
    }
}

QTEST_MAIN(tst_borrower)
#include "tst_borrower.moc"
