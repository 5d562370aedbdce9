// The preview of a long report: its first page shows before the rest are
// laid out, only the pages shown are painted, and the pages it ends with
// are the pages a printer or a PDF gets.
#include <QLabel>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

#include "printing/PageView.h"
#include "printing/Preview.h"
#include "printing/Report.h"
#include "ui/Modal.h"

namespace {

// A report of `rows` rows, every seventh one taller, so that page breaks
// depend on the measured text.
report::Report longReport(int rows) {
    report::Report r;
    r.title = QStringLiteral("長い一覧");
    r.reportTitle = report::Band{};
    r.reportTitle->heightMm = 12;
    r.reportTitle->text(0, 0, 190, 10, QStringLiteral("貸出図書一覧表"), report::Face::Meiryo, 14);
    r.pageFooter = report::Band{};
    r.pageFooter->heightMm = 6;
    r.pageFooter->text(0, 0, 190, 5, report::PageNumber, report::Face::Meiryo, 8);
    for (int i = 0; i < rows; ++i) {
        report::Band b;
        b.heightMm = 5;
        QString title = QStringLiteral("図書 %1 ").arg(i);
        if (i % 7 == 0) title += QString(80, QChar(0x3042));
        report::Item& t = b.text(0, 0, 60, 5, title, report::Face::MSMincho, 9);
        t.wrap = t.grow = true;
        r.rows << b;
    }
    return r;
}

// Where each band of each page stands.
QVector<QVector<double>> placesOf(const report::Layout& l) {
    QVector<QVector<double>> out;
    for (int p = 0; p < l.pageCount(); ++p) {
        QVector<double> ys;
        for (const report::Layout::Placed& placed : l.page(p)) ys << placed.yMm << placed.heightMm;
        out << ys;
    }
    return out;
}

}  // namespace

class tst_preview : public QObject {
    Q_OBJECT
private slots:
    void deferredLayoutBreaksPagesAsTheWholeOne_data();
    void deferredLayoutBreaksPagesAsTheWholeOne();
    void firstPageShowsBeforeTheRestAreLaidOut();
};

void tst_preview::deferredLayoutBreaksPagesAsTheWholeOne_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("no row") << 0;
    QTest::newRow("one page") << 10;
    QTest::newRow("many pages") << 900;
}

void tst_preview::deferredLayoutBreaksPagesAsTheWholeOne() {
    QFETCH(int, rows);
    const report::Report r = longReport(rows);
    QPrinter printer(QPrinter::HighResolution);
    const report::Layout whole(r, &printer);
    report::Layout deferred(r, &printer, report::Layout::deferred);
    QCOMPARE(deferred.pageCount(), 1);
    QCOMPARE(deferred.complete(), whole.pageCount() == 1);
    // Page by page, as the preview asks for them.
    for (int p = 2; !deferred.complete(); ++p) {
        deferred.layOut(p);
        QVERIFY(deferred.pageCount() <= p || deferred.complete());
    }
    QCOMPARE(placesOf(deferred), placesOf(whole));
}

void tst_preview::firstPageShowsBeforeTheRestAreLaidOut() {
    const report::Report r = longReport(3000);
    ui::Modal modal;
    TPreview preview(modal, r, QStringLiteral("/tmp/x.pdf"));
    PageView* view = preview.PreviewView;
    QVERIFY(!view->complete());
    QCOMPARE(view->paintedPages(), 1);
    QVERIFY(preview.PageLabel->text().startsWith(QStringLiteral("1 / ")));
    QVERIFY(preview.PageLabel->text().endsWith(QStringLiteral("… ページ")));

    // The idle desk lays out the rest; the count grows to the whole.
    QTRY_VERIFY_WITH_TIMEOUT(view->complete(), 60000);
    QPrinter printer(QPrinter::HighResolution);
    const int total = report::Layout(r, &printer).pageCount();
    QVERIFY(total > 50);
    QCOMPARE(view->pageCount(), total);
    QCOMPARE(preview.PageLabel->text(), QStringLiteral("1 / %1 ページ").arg(total));

    // Paging paints the page shown, no other.
    preview.LastPage->click();
    QCOMPARE(view->currentPage(), total);
    preview.PriorPage->click();
    QCOMPARE(view->currentPage(), total - 1);
    QCOMPARE(view->paintedPages(), 3);
    QCOMPARE(preview.pageCount(), total);
}

QTEST_MAIN(tst_preview)
#include "tst_preview.moc"
