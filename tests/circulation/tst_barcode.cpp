// The Code 39 control barcodes of the lending tab must be readable by a
// barcode reader: rendered images are decoded with zbarimg.
#include <QtTest>

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ui/Barcode.h"

// A symbol is made in one of two ways, as an image with a given module width or painted into a
// rectangle, and both end in the same external decoder. A row passes only when the exact text
// comes back.
class tst_barcode : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void refusesTextOutsideCode39();
};

namespace {
// Goes through a PNG in the caller's directory. A failed save gives a text that no row expects,
// and a decoder that reads nothing gives an empty string, so either one fails the comparison.
// Trimming drops the line end after the symbol.
QString decode(const QImage& image, QTemporaryDir& dir) {
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(file)) return QStringLiteral("(not saved)");
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    p.waitForFinished(30000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}
}  // namespace

void tst_barcode::decodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("module");
    QTest::addColumn<bool>("painted");  // drawn by drawCode39 into a page-like rect
    QTest::newRow("ACTION, lending tab image") << "ACTION" << 2 << false;
    QTest::newRow("CANCEL, lending tab image") << "CANCEL" << 2 << false;
    QTest::newRow("RETURN, narrow bars") << "RETURN" << 1 << false;
    // The module of 0 is not used here: a painted row takes its size from the rectangle.
    QTest::newRow("LENDING, painted") << "LENDING" << 0 << true;
}

void tst_barcode::decodes() {
    QFETCH(QString, text);
    QFETCH(int, module);
    QFETCH(bool, painted);
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) QSKIP("zbarimg is not installed");
    QTemporaryDir dir;
    QImage image;
    if (painted) {
        image = QImage(700, 200, QImage::Format_RGB32);
        // A new QImage has undefined pixels. The fill also leaves 50 white pixels at the left and
        // right of the bars (50 + 600 = 650 of 700).
        image.fill(Qt::white);
        QPainter p(&image);
        QVERIFY(ui::drawCode39(p, QRectF(50, 40, 600, 120), text));
    } else {
        image = ui::code39Image(text, module, 44);
        QVERIFY(!image.isNull());
    }
    QCOMPARE(decode(image, dir), text);
}

void tst_barcode::refusesTextOutsideCode39() {
    QVERIFY(ui::code39Image(QStringLiteral("貸出")).isNull());
    QVERIFY(ui::code39Image(QString()).isNull());
}

QTEST_MAIN(tst_barcode)
#include "tst_barcode.moc"
