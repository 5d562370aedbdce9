/*
 * Lays out the year's statistics as a report made of bands measured in millimetres. The title and
 * footer bands are set first, then the chart goes in as the first row band, and the tables from
 * statisticsTables follow in their order. Each table becomes one or more bands, built cell by cell
 * from the top down with a running y that finally gives the band its height. Widths are planned
 * for a printable line of 190 mm.
 */
#include "reports/StatisticsReport.h"

#include <QFontMetricsF>

#include "reports/StatisticsChart.h"
#include "reports/StatisticsTables.h"

namespace reports {

namespace {

using report::Band;
using report::Face;
using report::Item;

const double CaptionMm = 6;
const double RowMm = 5;
const double HeadingMm = 8;
const double NoteMm = 5;
const double GapMm = 6;
// Rows of one table band: a table longer than that goes on in a band of
// its own under the same column titles.
const int RowsPerBand = 40;
const double Points = 7.5;

// The text cut with "…" to the width of its cell, so that a long class
// name or title never runs into the next column.
QString fitted(const QString& text, double points, double widthMm) {
    // The text is measured at 720 px and the cell width scaled to match. At 7.5 points the font is
    // 2.646 mm high, so 1 mm counts as about 272 px and a 10 mm cell as 2721 px.
    const double reference = 720;  // pixels of a large reference size: the ratio needs no device
    QFont f = report::font(Face::Meiryo, points);
    f.setPixelSize(int(reference));
    const QFontMetricsF fm(f);
    const double pxPerMm = reference / (points * 25.4 / 72.0);
    return fm.elidedText(text, Qt::ElideRight, widthMm * pxPerMm);
}

// Numbers stand at the right; so do empty cells after the first column, which take the place of a
// number. The text is fitted to the width less 1.6 mm, the 0.8 mm padding on both sides.
Item& cell(Band& band, double x, double y, double w, double h, const reports::Cell& c, int column) {
    const Qt::Alignment align = (c.numeric || (column > 0 && c.text.isEmpty()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    Item& i = band.text(x, y, w, h, fitted(c.text, Points, w - 1.6), Face::Meiryo, Points, align);
    i.frame = report::AllSides;
    i.frameMm = 0.15;
    i.paddingMm = 0.8;
    return i;
}

void addTable(report::Report& r, const Table& t) {
    // The test for 0 lets a table without rows still print its name, captions and total. With 95
    // rows the bands hold rows 0 to 39, 40 to 79 and 80 to 94; with exactly 40 there is one band,
    // and it is also the last.
    for (int from = 0; from == 0 || from < t.rows.size(); from += RowsPerBand) {
        const int to = std::min<int>(t.rows.size(), from + RowsPerBand);
        const bool last = to >= t.rows.size();
        Band band;
        double y = 0;
        band.text(0, y, 190, HeadingMm - 2, from == 0 ? t.name : t.name + QStringLiteral("（続き）"), Face::Meiryo, 11);
        y += HeadingMm;
        double x = 0;
        for (int c = 0; c < t.captions.size(); ++c) {
            // A column without a width of its own gets 12 mm. Captions, rows and total must use
            // the same fallback, or their frames would no longer line up.
            const double w = t.widthsMm.value(c, 12);
            Item& i = band.text(x, y, w, CaptionMm, fitted(t.captions.at(c), Points, w - 1.0), Face::Meiryo, Points,
                                Qt::AlignCenter);
            i.frame = report::AllSides;
            i.frameMm = 0.15;
            x += w;
        }
        // The captions decide the table's width, which the rule above the totals then spans.
        const double tableW = x;
        y += CaptionMm;
        for (int row = from; row < to; ++row) {
            x = 0;
            for (int c = 0; c < t.rows.at(row).size(); ++c) {
                const double w = t.widthsMm.value(c, 12);
                cell(band, x, y, w, RowMm, t.rows.at(row).at(c), c);
                x += w;
            }
            y += RowMm;
        }
        // The total and the note belong to the whole table, so they wait for the band that holds
        // its last rows.
        if (last && !t.total.isEmpty()) {
            x = 0;
            for (int c = 0; c < t.total.size(); ++c) {
                const double w = t.widthsMm.value(c, 12);
                cell(band, x, y, w, RowMm, t.total.at(c), c);
                x += w;
            }
            // A heavier rule sets the totals apart from the rows.
            band.line(0, y, tableW, y, 0.5);
            y += RowMm;
        }
        if (last && !t.note.isEmpty()) {
            band.text(0, y + 0.8, 190, NoteMm - 0.8, t.note, Face::Meiryo, 7);
            y += NoteMm;
        }
        // A full band is 8 + 6 + 40 × 5 + 6 = 220 mm high, or 230 mm with total and note. Raising
        // RowsPerBand or the row height must leave a band that fits on a page.
        band.heightMm = y + GapMm;
        r.rows << band;
    }
}

}  // namespace

report::Report statisticsReport(const core::YearFigures& f, const QString& meisyou) {
    report::Report r;
    const QString title = QStringLiteral("貸出統計 ") + f.year.caption();
    r.title = title;

    Band head;
    head.heightMm = 22;
    head.text(0, 0, 190, 10, title, Face::Meiryo, 16, Qt::AlignHCenter | Qt::AlignTop);
    head.text(0, 12, 95, 6,
              f.year.first().toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" ～ ") +
                  f.year.last().toString(QStringLiteral("yyyy/MM/dd")),
              Face::Meiryo, 9);
    head.text(95, 12, 95, 6, meisyou, Face::Meiryo, 10, Qt::AlignRight | Qt::AlignTop);
    head.line(0, 19, 190, 19, 0.3);
    r.reportTitle = head;

    Band foot;
    foot.heightMm = 8;
    foot.text(0, 2, 95, 5, title, Face::Meiryo, 7);
    foot.text(70, 2, 50, 5, QStringLiteral("- ") + report::PageNumber + QStringLiteral(" -"), Face::Meiryo, 9,
              Qt::AlignHCenter | Qt::AlignTop);
    r.pageFooter = foot;

    // The chart first: the page that goes on the committee's poster.
    Band chart;
    chart.text(0, 0, 190, HeadingMm - 2, QStringLiteral("月別の貸出数（%1冊）").arg(f.total()), Face::Meiryo, 11);
    const QVector<core::MonthSeries> series = core::monthsByGrade(f);
    // The series is captured by copy, so the drawing does not depend on this function's locals
    // when the report is painted.
    chart.painted(0, HeadingMm, 190, 85, [series](QPainter& p, const QRectF& box, double pxPerMm) {
        paintMonthlyChart(p, box, pxPerMm, series);
    });
    // Heading, the 85 mm of the chart and the gap: 99 mm. The 85 here must follow the height given
    // to painted.
    chart.heightMm = HeadingMm + 85 + GapMm;
    r.rows << chart;

    for (const Table& t : statisticsTables(f)) addTable(r, t);
    return r;
}

}  // namespace reports
