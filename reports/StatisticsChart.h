// The bar chart of 貸出統計: the loans of each month of the school year,
// a bar per month, stacked by school grade. One drawing function serves
// the window and the print, so the printed chart is the one on screen.
#pragma once

#include <QColor>
#include <QVector>
#include <QWidget>

#include "core/Statistics.h"

class QPainter;

namespace reports {

// Draws the chart into box (the painter's coordinates). pxPerMm gives the
// device's resolution, so that texts, bars and gaps keep their sizes in
// millimetres on the screen and on paper.
void paintMonthlyChart(QPainter& painter, const QRectF& box, double pxPerMm, const QVector<core::MonthSeries>& series);

// The colour of a series: one per grade, grey for "その他".
QColor seriesColour(const core::MonthSeries& s);

// The chart on screen.
class MonthlyChart : public QWidget {
    Q_OBJECT
public:
    explicit MonthlyChart(QWidget* parent = nullptr);
    void setSeries(const QVector<core::MonthSeries>& series);
    const QVector<core::MonthSeries>& series() const { return series_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QVector<core::MonthSeries> series_;
};

}  // namespace reports
