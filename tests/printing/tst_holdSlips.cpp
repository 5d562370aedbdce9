// The prints of the hold shelf and of forgotten records, read back from
// their PDF: the slips for a class at once, three to a page, each with its
// heading, pupil, class, title and deadline; and the daily return list of
// a day whose records were forgotten, which names nobody.
#include <QtTest>

#include "PdfCheck.h"
#include "core/Holds.h"
#include "printing/HoldSlips.h"
#include "printing/ListReports.h"
#include "support/Engines.h"

// Prints hold slips and a daily return list to PDF files in a temporary folder and compares what
// PdfText reads back from the page with what was put in. The deadline wording is checked straight
// from its function, without a PDF. The slips are built by hand and need no database. The return
// list goes the whole way: loans are put in the ledger, Holds forgets a reader, the desk's library
// reads the range of days, and the result is printed.
class tst_holdSlips : public QObject {
    Q_OBJECT
private slots:
    void deadlineText_data();
    void deadlineText();
    void slipsForAClass();
    void forgottenDayNamesNobody();
};

void tst_holdSlips::deadlineText_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("a Tuesday") << QDate(2025, 6, 17) << QStringLiteral("2025年6月17日（火）");
    QTest::newRow("a Sunday") << QDate(2025, 6, 22) << QStringLiteral("2025年6月22日（日）");
    QTest::newRow("a Monday in January") << QDate(2026, 1, 5) << QStringLiteral("2026年1月5日（月）");
    // An invalid date gives an empty text. QString equality treats null and empty alike, so either
    // one passes.
    QTest::newRow("none") << QDate() << QString();
}

void tst_holdSlips::deadlineText() {
    QFETCH(QDate, day);
    QFETCH(QString, text);
    QCOMPARE(printing::deadlineText(day), text);
}

void tst_holdSlips::slipsForAClass() {
    QVector<core::HoldSlip> slips;
    const char* names[] = {"青木一郎", "井上花子", "上田三郎", "江藤四郎"};
    // The deadlines run from 17 to 20 June, one day per slip, so a date found on the paper points
    // to one slip: Friday the 20th is the fourth and must stand on page 2.
    for (int i = 0; i < 4; ++i)
        slips << core::HoldSlip{QString::fromUtf8(names[i]), QStringLiteral("3年2組"),
                                QStringLiteral("ぐりとぐら %1").arg(i + 1), QDate(2025, 6, 17).addDays(i)};
    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("slips.pdf"));
    QVERIFY(report::savePdf(printing::holdSlips(slips, QStringLiteral("みどり小学校図書館")), pdf));
    const PdfText text(pdf);
    // When pdftotext fails, PdfText stays empty and the counts below would be 0, so its error is
    // reported first.
    QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
    QCOMPARE(text.pages, 2);  // three slips to a page
    QCOMPARE(text.count(QStringLiteral("予約の本が届きました"), 1), 3);
    QCOMPARE(text.count(QStringLiteral("予約の本が届きました"), 2), 1);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(text.count(QString::fromUtf8(names[i]) + QStringLiteral(" さん")), 1);
        QCOMPARE(text.count(QStringLiteral("ぐりとぐら %1").arg(i + 1)), 1);
    }
    QCOMPARE(text.count(QStringLiteral("3年2組")), 4);
    QVERIFY2(text.count(QStringLiteral("2025年6月17日（火）まで")) == 1, qPrintable(text.where(QStringLiteral("2025年6月17日（火）まで"))));
    QCOMPARE(text.count(QStringLiteral("2025年6月20日（金）まで"), 2), 1);
    QCOMPARE(text.count(QStringLiteral("みどり小学校図書館")), 4);
    // The slips follow each other down the page, in the order given.
    const auto first = text.find(QStringLiteral("青木一郎 さん"));
    const auto second = text.find(QStringLiteral("井上花子 さん"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Tops are in millimetres from the page's upper edge. Slips side by side would give a
    // difference near 0, swapped ones a negative one.
    QVERIFY(second.first().mm.top() - first.first().mm.top() > 85);
}

void tst_holdSlips::forgottenDayNamesNobody() {
    TestDesk t;
    t.openLibrary(4);
    CoreDesk desk(t);
    t.lib().execute(QStringLiteral(
        "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES ('000001', '10101', '山田太郎', 0),"
        " ('000002', '10102', '佐藤花子', 0);"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF) VALUES (42, 'はらぺこあおむし', '', 0), (43, 'ぐりとぐら', '', 0);"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg, ISBN_ID) VALUES "
        "(42, '000001', '10101', '2025-05-15', '2025-05-01', '2025-05-08', '', ''),"
        "(43, '000002', '10102', '2025-06-12', '2025-05-29', '2025-06-05', '', '')"));
    core::Holds holds(*desk.library, t.desk->settings, t.desk->clock);
    // Both loans began before 1 June, but 42 came back on 8 May and 43 on 5 June. A cut by lending
    // day would forget two rows instead of one.
    QCOMPARE(holds.forgetReaders(QDate(2025, 6, 1)).rows, qint64(1));

    const core::DailyList list =
        desk.library->dailyLists().read(core::DailyKind::Returns, QDate(2025, 5, 1), QDate(2025, 6, 10));
    // The forgotten loan is still listed as a return of 8 May: its row stays in the ledger and
    // loses only its reader.
    QCOMPARE(list.rows.size(), 2);
    printing::DailyListTexts texts;
    texts.memo_title = QStringLiteral("返却図書一覧表 ");
    texts.memo_hani = QStringLiteral("返却期日 2025/05/01 ～ 2025/06/10");
    texts.kashidashinin = QStringLiteral("利用者人数 ") + list.people;
    texts.meisyou = QStringLiteral("みどり小学校図書館");
    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("returns.pdf"));
    QVERIFY(report::savePdf(printing::dailyList(list.rows, texts), pdf));
    const PdfText text(pdf);
    QCOMPARE(text.count(QStringLiteral("（記録なし）")), 1);
    // PdfText holds single words as well as runs of them, so the name would be found even behind a
    // pupil number.
    QCOMPARE(text.count(QStringLiteral("山田太郎")), 0);
    QVERIFY2(text.count(QStringLiteral("10102 佐藤花子")) == 1, qPrintable(text.where(QStringLiteral("10102 佐藤花子"))));
    QCOMPARE(text.count(QStringLiteral("はらぺこあおむし")), 1);  // the title and dates stay
}

QTEST_MAIN(tst_holdSlips)
#include "tst_holdSlips.moc"
