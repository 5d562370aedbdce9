// カード・ラベル印刷 read back as a scanner reads the paper: every user card
// and every book label on both common A4 sheets, rendered from the saved
// PDF at 300 dpi and decoded by zbarimg, gives exactly the codes the
// lending tab reads (the fixed number, the book number in seven digits),
// with the sheet's count of labels per page.
#include <QtTest>

#include "../printing/PdfCheck.h"
#include "reports/CardLabels.h"

namespace {
// KIVO_KEEP_PDF=<folder> keeps each sheet for a look at its pages.
void keep(const QString& pdf) {
    const QString folder = qEnvironmentVariable("KIVO_KEEP_PDF");
    // QFile::copy does not overwrite, so a sheet kept by an earlier run stays in the folder as it
    // was; empty the folder to see new pages.
    if (!folder.isEmpty()) QFile::copy(pdf, QDir(folder).filePath(QFileInfo(pdf).fileName()));
}
}  // namespace

class tst_cardLabels : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
private slots:
    void labelsDecode_data();
    void labelsDecode();
    void cardsDecode_data();
    void cardsDecode();
    void marginsMoveTheLabels();
};

void tst_cardLabels::labelsDecode_data() {
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("books");
    // The first column is an index into reports::labelSheets(), so these row names hold only while
    // that list keeps its order.
    QTest::newRow("3x8, one page and a half") << 0 << 30;
    QTest::newRow("4x11, one full page") << 1 << 44;
}

void tst_cardLabels::labelsDecode() {
    QFETCH(int, sheet);
    QFETCH(int, books);
    const reports::LabelSheet s = reports::labelSheets().at(sheet);
    QVector<core::BookLabel> labels;
    QStringList expected;
    for (int i = 0; i < books; ++i) {
        // Steps of 37 keep the numbers distinct and seven digits long: the 44th book is 1000101 +
        // 43 * 37 = 1001692.
        const qint64 id = 1000101 + i * 37;
        labels.push_back({id, QString::fromUtf8("913.6ナ"), QString::fromUtf8("髙﨑の歴史 第%1巻、とても長い書名のつづき").arg(i + 1)});
        expected << QString::asprintf("%07lld", static_cast<long long>(id));
    }
    const QString pdf = dir.filePath(QStringLiteral("labels%1.pdf").arg(sheet));
    QVERIFY(report::savePdf(reports::labelSheet(labels, s), pdf));
    keep(pdf);
    PdfText text(pdf);
    QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
    // Rounds up to whole pages: 30 books at 24 a page give (30 + 23) / 24 = 2, and 44 books at 44
    // a page give 87 / 44 = 1.
    const int pages = (books + s.perPage() - 1) / s.perPage();
    QCOMPARE(text.pages, pages);
    QStringList read;
    for (int p = 1; p <= pages; ++p) {
        const QStringList onPage = PdfText::barcodes(pdf, p);
        // Full pages hold perPage() labels and the last one the rest: page 2 of 30 books at 24 a
        // page must show min(24, 30 - 24) = 6.
        QCOMPARE(onPage.size(), std::min(s.perPage(), books - (p - 1) * s.perPage()));
        read << onPage;
    }
    // Sorting drops the order in which the codes were read off the sheet but keeps duplicates, so
    // a label printed twice or left out still fails.
    read.sort();
    expected.sort();
    QCOMPARE(read, expected);
    QVERIFY(text.radicals.isEmpty());
}

void tst_cardLabels::cardsDecode_data() {
    QTest::addColumn<int>("sheet");
    QTest::newRow("3x8") << 0;
    QTest::newRow("4x11") << 1;
}

void tst_cardLabels::cardsDecode() {
    QFETCH(int, sheet);
    const reports::LabelSheet s = reports::labelSheets().at(sheet);
    QVector<core::CardUser> users;
    QStringList expected;
    // Exactly one full sheet of cards, hence the single page expected below.
    for (int i = 0; i < s.perPage(); ++i) {
        // The fixed number (200001, 200008, 200015 and so on) differs from the operational number
        // beside it (10001, 10002), so a barcode made from the wrong one fails.
        const QString id = QString::asprintf("2%05d", 7 * i + 1);
        users.push_back({id, QString::asprintf("1%04d", i + 1), QString::fromUtf8("山﨑　花子%1").arg(i), QString::fromUtf8("1年%1組").arg(i % 3 + 1)});
        expected << id;
    }
    const QString pdf = dir.filePath(QStringLiteral("cards%1.pdf").arg(sheet));
    QVERIFY(report::savePdf(reports::cardSheet(users, s, QString::fromUtf8("みどり小学校")), pdf));
    keep(pdf);
    PdfText text(pdf);
    QCOMPARE(text.pages, 1);
    // Compared without sorting, unlike the labels; expected rises with i because the fixed numbers
    // do.
    QCOMPARE(PdfText::barcodes(pdf), expected);
    // The name and the class are on the card, as written.
    bool name = false, cls = false;
    for (const PdfText::Piece& p : text.pieces) {
        // The name was given with a full-width space and is looked for with a half-width one,
        // passed through norm().
        name = name || p.text.contains(PdfText::norm(QString::fromUtf8("山﨑 花子3")));
        cls = cls || p.text.contains(QString::fromUtf8("1年2組"));
    }
    QVERIFY(name);
    QVERIFY(cls);
}

void tst_cardLabels::marginsMoveTheLabels() {
    reports::LabelSheet s = reports::labelSheets().at(0);
    const QVector<core::BookLabel> one{{101, "913", QString::fromUtf8("坊っちゃん")}};
    // Prints the single label with the margins s has at the time of the call: s is captured by
    // reference, so the changes made between the two calls reach the second sheet.
    auto firstText = [&](const QString& name) {
        const QString pdf = dir.filePath(name);
        report::savePdf(reports::labelSheet(one, s), pdf);
        PdfText text(pdf);
        for (const PdfText::Piece& p : text.pieces)
            if (p.text == QLatin1String("913")) return p.mm.topLeft();
        // Stands for "913 not found". The first call is checked for it below; in the second it
        // would fail the 10 mm comparison by itself.
        return QPointF(-1, -1);
    };
    const QPointF before = firstText("m0.pdf");
    s.topMm += 10;
    s.leftMm += 5;
    const QPointF after = firstText("m1.pdf");
    QVERIFY(before.x() >= 0);
    QVERIFY2(qAbs(after.y() - before.y() - 10) < 0.5, qPrintable(QString("%1 %2").arg(before.y()).arg(after.y())));
    QVERIFY(qAbs(after.x() - before.x() - 5) < 0.5);
}

QTEST_MAIN(tst_cardLabels)
#include "tst_cardLabels.moc"
