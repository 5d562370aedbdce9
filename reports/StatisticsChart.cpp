/*
 * Draws twelve stacked monthly bars with a scale, month names and, for more than one series, a
 * legend. The drawing first adds the series up per month, takes a round scale from the highest
 * sum, and then sets out legend, plot, grid, bars and axes from the top of the box downwards.
 * Sizes are computed in millimetres or line heights and turned into pixels through pxPerMm. The
 * widget keeps a copy of the series and calls the same drawing function from its paint event.
 */
#include "reports/StatisticsChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {

// The size is set in pixels from millimetres, so the font keeps its height whatever the device:
// 2.8 mm at 96 dpi (3.78 px per mm) is 10.58, rounded to 11 px. At least 1 px is kept because Qt
// refuses a pixel size of zero.
QFont chartFont(double heightMm, double pxPerMm) {
    QFont f;
    // The report's own Gothic: BIZ UD keeps the PDF's text layer right.
    f.setFamilies({QStringLiteral("BIZ UDPGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(std::max(1, int(std::lround(heightMm * pxPerMm))));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// A step of 1, 2 or 5 times a power of ten that gives at most five steps.
qint64 niceStep(qint64 top) {
    // Tries 1, 2, 5, 10, 20, 50 and so on, and stops at the first whose fivefold reaches top. For
    // 37, five steps of 5 give just 25, five of 10 give 50, so the step is 10.
    qint64 step = 1;
    for (;;) {
        for (qint64 m : {1, 2, 5})
            if (step * m * 5 >= top) return step * m;
        step *= 10;
    }
}

}  // namespace

QColor seriesColour(const core::MonthSeries& s) {
    static const QColor grades[9] = {QColor(0x4e, 0x79, 0xa7), QColor(0xf2, 0x8e, 0x2b), QColor(0x59, 0xa1, 0x4f),
                                     QColor(0xe1, 0x57, 0x59), QColor(0x76, 0xb7, 0xb2), QColor(0xed, 0xc9, 0x48),
                                     QColor(0xb0, 0x7a, 0xa1), QColor(0xff, 0x9d, 0xa7), QColor(0x9c, 0x75, 0x5f)};
    // Grades count from 1, the array from 0. A series with neither a grade of 1 to 9 nor the label
    // below gets the first colour, as a single unstacked series would.
    if (s.grade >= 1 && s.grade <= 9) return grades[s.grade - 1];
    if (s.label == QStringLiteral("その他")) return QColor(0xba, 0xb0, 0xac);
    return grades[0];
}

void paintMonthlyChart(QPainter& p, const QRectF& box, double pxPerMm, const QVector<core::MonthSeries>& series) {
    const double mm = pxPerMm;
    const QFont font = chartFont(2.8, mm);
    const QFontMetricsF fm(font, p.device());
    const double lineH = fm.height();

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(font);

    core::MonthCounts totals{};
    for (const core::MonthSeries& s : series)
        for (int i = 0; i < 12; ++i) totals[i] += s.loans[i];
    const qint64 highest = *std::max_element(totals.begin(), totals.end());
    // A year without loans still needs a scale: with highest 0 the step is 1 and top becomes 1, so
    // yOf never divides by zero.
    const qint64 step = niceStep(std::max<qint64>(highest, 1));
    // Rounds the highest month up to a whole number of steps: 37 with step 10 gives (37 + 9) / 10
    // = 4 steps, so 40.
    const qint64 top = std::max<qint64>(step, ((highest + step - 1) / step) * step);

    // The legend above the plot when the bars are stacked.
    double legendH = 0;
    if (series.size() > 1) {
        legendH = lineH * 1.4;
        double x = box.left();
        for (const core::MonthSeries& s : series) {
            const double sq = lineH * 0.7;
            p.fillRect(QRectF(x, box.top() + (lineH - sq) / 2, sq, sq), seriesColour(s));
            x += sq + 1.0 * mm;
            p.setPen(Qt::black);
            p.drawText(QPointF(x, box.top() + fm.ascent()), s.label);
            x += fm.horizontalAdvance(s.label) + 3.0 * mm;
        }
    }

    const double axisW = fm.horizontalAdvance(QString::number(top)) + 2.0 * mm;
    // The 1.2 lines above the plot leave room for the total over the tallest bar, the 1.5 lines
    // below it for the month names.
    const QRectF plot(box.left() + axisW, box.top() + legendH + lineH * 1.2, box.width() - axisW - 1.0 * mm,
                      box.height() - legendH - lineH * 1.2 - lineH * 1.5);
    // In a box too small for legend and captions there is nothing to plot; the restore still has
    // to match the save above.
    if (plot.width() <= 0 || plot.height() <= 0) {
        p.restore();
        return;
    }
    // Painter coordinates grow downwards, so 0 lies on the bottom edge and top on the upper edge.
    auto yOf = [&](double v) { return plot.bottom() - plot.height() * v / double(top); };

    // The scale: a light line per step, its number at the left.
    QPen grid(QColor(0xd0, 0xd0, 0xd0), std::max(1.0, 0.15 * mm));
    // Since top is a multiple of step, the last line falls exactly on the upper edge.
    for (qint64 v = 0; v <= top; v += step) {
        const double y = yOf(double(v));
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(box.left(), y - lineH / 2, axisW - 1.0 * mm, lineH), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v));
    }

    // The bars: each month's loans stacked in the order of the series,
    // its total above it, the month under it.
    const double slot = plot.width() / 12.0;
    const double barW = slot * 0.62;
    for (int i = 0; i < 12; ++i) {
        const double x = plot.left() + slot * i + (slot - barW) / 2;
        // The height already stacked in this month, in loans rather than pixels; the next series
        // starts there.
        double below = 0;
        for (const core::MonthSeries& s : series) {
            const qint64 v = s.loans[i];
            if (v <= 0) continue;
            const QRectF bar(QPointF(x, yOf(below + double(v))), QPointF(x + barW, yOf(below)));
            p.fillRect(bar, seriesColour(s));
            below += double(v);
        }
        p.setPen(Qt::black);
        if (totals[i] > 0)
            p.drawText(QRectF(plot.left() + slot * i, yOf(double(totals[i])) - lineH * 1.1, slot, lineH),
                       Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, QString::number(totals[i]));
        p.drawText(QRectF(plot.left() + slot * i, plot.bottom() + 0.3 * lineH, slot, lineH),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, core::SchoolYear::monthCaption(i));
    }
    // The axes come last so that bars and grid lines do not cover them.
    p.setPen(QPen(Qt::black, std::max(1.0, 0.25 * mm)));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.restore();
}

MonthlyChart::MonthlyChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Chart"));
    setMinimumSize(360, 260);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void MonthlyChart::setSeries(const QVector<core::MonthSeries>& series) {
    series_ = series;
    // Only asks for a repaint; Qt calls paintEvent later, which reads series_ then.
    update();
}

void MonthlyChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double pxPerMm = logicalDpiX() / 25.4;
    const double gap = 3.0 * pxPerMm;
    paintMonthlyChart(p, QRectF(rect()).adjusted(gap, gap, -gap, -gap), pxPerMm, series_);
}

}  // namespace reports
