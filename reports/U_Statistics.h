// 貸出統計: the school year in figures. The librarian picks the year (年度,
// April to March), presses 集計, and reads the four tables and the chart
// of the loans per month; 印刷 shows them on A4 pages in the preview and
// エクセル出力 writes one sheet per table. Only counts appear: no user's
// name or number.
#pragma once

#include <QDialog>
#include <optional>

#include "core/Statistics.h"
#include "ui/ExportGridToExcel.h"

class DeskServices;
class QLabel;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableWidget;

namespace reports {
class MonthlyChart;
}

class TStatistics : public QDialog {
    Q_OBJECT
public:
    explicit TStatistics(DeskServices& desk, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;        // 年度
    QSpinBox* Nendo = nullptr;       // the school year, by the calendar year of its April
    QPushButton* BtnSum = nullptr;   // 集計
    QPushButton* BtnPrint = nullptr;  // 印刷
    QPushButton* BtnExcel = nullptr;  // エクセル出力
    QPushButton* BtnClose = nullptr;  // 閉じる(&C)
    QLabel* Summary = nullptr;       // the year's period and its loans
    QTabWidget* Tables = nullptr;
    QTableWidget* GridClass = nullptr;  // 月別・クラス別
    QTableWidget* GridNdc = nullptr;    // 分類別
    QTableWidget* GridTop = nullptr;    // よく借りられた本
    QTableWidget* GridUsage = nullptr;  // 利用状況
    reports::MonthlyChart* Chart = nullptr;

    // Hands the workbook to the spreadsheet program; a test records it.
    ui::SpreadsheetOpener openSpreadsheet = ui::openWithDesktop;

    // The figures shown, once 集計 has run for the year in the box.
    const std::optional<core::YearFigures>& figures() const { return figures_; }

    void SumClick();    // 集計
    void PrintClick();  // 印刷
    void ExcelClick();  // エクセル出力

    QSplitter* Split = nullptr;  // the tables and the chart

    // The width from which the chart stands beside the tables.
    static constexpr int WideEnough = 1240;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void clearFigures();
    void showFigures();

    DeskServices& desk_;
    std::optional<core::YearFigures> figures_;
};
