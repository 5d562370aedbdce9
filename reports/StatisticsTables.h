// The four tables of 貸出統計 as the window, the print and the workbook
// show them: one place decides captions, rows, totals and the texts of
// the numbers, so that the three never disagree.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "core/Statistics.h"

namespace reports {

struct Cell {
    QString text;          // as shown and printed
    bool numeric = false;  // a count or a ratio: a number in the workbook
    double value = 0;
    int decimals = 0;

    static Cell label(const QString& t) { return {t, false, 0, 0}; }
    static Cell count(qint64 n) { return {QString::number(n), true, double(n), 0}; }
    // A ratio shown with one decimal; an empty text leaves the cell empty.
    static Cell ratio(const QString& t) { return {t, !t.isEmpty(), t.toDouble(), 1}; }
};

struct Table {
    QString name;          // "月別・クラス別", "分類別", "よく借りられた本", "利用状況"
    QStringList captions;  // the column titles
    QVector<QVector<Cell>> rows;
    QVector<Cell> total;   // the row "合計"
    QVector<double> widthsMm;  // printed column widths
    QString note;          // a line printed and shown under the table
};

// In the order the window's tabs, the print and the sheets follow.
QVector<Table> statisticsTables(const core::YearFigures& f);

// The tooltip of the window and the note under the class tables.
QString classesNote();

}  // namespace reports
