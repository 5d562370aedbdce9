/*
 * Runs the statistics window as two states, empty and filled, with the optional figures_ deciding
 * which one holds. SumClick reads the figures for the year in the box and showFigures spreads them
 * over four grids, the chart and the summary line. PrintClick and ExcelClick work from the same
 * stored figures without counting again, so paper and workbook agree with the screen. Changing the
 * year or showing the window again goes through clearFigures, which empties the display and
 * disables both output buttons until the next count.
 */
#include "reports/U_Statistics.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/DailyLists.h"
#include "printing/Prints.h"
#include "reports/StatisticsChart.h"
#include "reports/StatisticsReport.h"
#include "reports/StatisticsTables.h"
#include "ui/DeskServices.h"
#include "ui/ExportSheetsToExcel.h"
#include "ui/GuardDoing.h"

namespace {

// The grids are for reading only: no cell can be edited, and one cell at a time can be selected.
QTableWidget* grid(const char* name, QWidget* parent) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

// A table into its grid: the rows, then the totals in bold.
void fill(QTableWidget* g, const reports::Table& t) {
    // clear() deletes the old items and captions but keeps the row and column counts, so both
    // counts are set anew below before any item is placed.
    g->clear();
    g->setColumnCount(t.captions.size());
    g->setHorizontalHeaderLabels(t.captions);
    // The totals take one extra row, and only if the table has them: 12 rows with a total give 13,
    // 12 rows without give 12.
    g->setRowCount(t.rows.size() + (t.total.isEmpty() ? 0 : 1));
    auto put = [&](int row, const QVector<reports::Cell>& cells, bool bold) {
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c).text);
            item->setTextAlignment((cells.at(c).numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (bold) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
                item->setBackground(QColor(0xee, 0xee, 0xf4));
            }
            // The grid takes ownership of the item and deletes it at the next clear().
            g->setItem(row, c, item);
        }
    };
    for (int r = 0; r < t.rows.size(); ++r) put(r, t.rows.at(r), false);
    if (!t.total.isEmpty()) put(t.rows.size(), t.total, true);
    // Widths are measured from the contents, so this has to wait until the last item, the bold
    // totals included, is in place.
    g->resizeColumnsToContents();
    g->setToolTip(t.note);
}

}  // namespace

// Builds the widgets, then the connections, and ends in the empty state. The grids, chart, summary
// and output buttons must all exist before clearFigures runs, because it touches each of them.
TStatistics::TStatistics(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Statistics"));
    setWindowTitle(QStringLiteral("貸出統計"));
    // The flags are given whole, not added to the defaults: the window can be maximized and closed
    // but has no minimize button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Fits a 1024×768 screen; the chart goes below the tables while the
    // window is narrow (resizeEvent).
    resize(1000, 640);
    setToolTip(reports::classesNote() + QStringLiteral("\n表には人数と冊数だけを示し、利用者の名前は出しません。"));

    Label1 = new QLabel(QStringLiteral("年度"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Nendo = new QSpinBox(this);
    Nendo->setObjectName(QStringLiteral("Nendo"));
    // The range moves the box from its initial 0 to 1990. No handler is connected yet, so nothing
    // reacts to that change.
    Nendo->setRange(1990, 2100);
    Nendo->setSuffix(QStringLiteral("年度"));
    Nendo->setMinimumWidth(110);
    Label1->setBuddy(Nendo);
    BtnSum = new QPushButton(QStringLiteral("集計"), this);
    BtnSum->setObjectName(QStringLiteral("BtnSum"));
    BtnSum->setDefault(true);
    BtnPrint = new QPushButton(QStringLiteral("印刷"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnExcel = new QPushButton(QStringLiteral("エクセル出力"), this);
    BtnExcel->setObjectName(QStringLiteral("BtnExcel"));
    BtnClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("閉じる(&C)"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Summary"));

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Nendo);
    top->addWidget(BtnSum);
    top->addSpacing(16);
    top->addWidget(Summary, 1);
    top->addWidget(BtnPrint);
    top->addWidget(BtnExcel);
    top->addSpacing(16);
    top->addWidget(BtnClose);

    Tables = new QTabWidget(this);
    Tables->setObjectName(QStringLiteral("Tables"));
    GridClass = grid("GridClass", Tables);
    GridNdc = grid("GridNdc", Tables);
    GridTop = grid("GridTop", Tables);
    GridUsage = grid("GridUsage", Tables);
    Tables->addTab(GridClass, QStringLiteral("月別・クラス別"));
    Tables->addTab(GridNdc, QStringLiteral("分類別"));
    Tables->addTab(GridTop, QStringLiteral("よく借りられた本"));
    Tables->addTab(GridUsage, QStringLiteral("利用状況"));

    Chart = new reports::MonthlyChart(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    Split = split;
    split->setObjectName(QStringLiteral("Splitter"));
    split->addWidget(Tables);
    split->addWidget(Chart);
    // Extra room is shared 3 to 2 between tables and chart, whichever way the splitter is turned.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    // A handler is guarded where its signal is connected.
    connect(BtnSum, &QPushButton::clicked, this, [this] {
        ui::guardDoing(desk_.modal, this, QStringLiteral("貸出統計を集計できませんでした。"), [this] { SumClick(); });
    });
    connect(BtnPrint, &QPushButton::clicked, this, [this] {
        ui::guardDoing(desk_.modal, this, QStringLiteral("貸出統計を印刷できませんでした。"), [this] { PrintClick(); });
    });
    connect(BtnExcel, &QPushButton::clicked, this, [this] {
        ui::guardDoing(desk_.modal, this, QStringLiteral("貸出統計をエクセルに出力できませんでした。"), [this] { ExcelClick(); });
    });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Figures of another year than the one in the box are never printed.
    connect(Nendo, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
        // Before the first count figures_ is empty and there is nothing to clear. Afterwards any
        // step away from the counted year empties the window, and stepping back does not bring the
        // figures back; the count must be run again.
        if (figures_ && figures_->year.year != Nendo->value()) clearFigures();
    });

    // Starts with both output buttons disabled and the hint to choose a year.
    clearFigures();
}

void TStatistics::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The chart reflows: beside the tables where the window is wide enough
    // for the twelve months' columns and the chart, below them otherwise.
    const Qt::Orientation o = width() >= WideEnough ? Qt::Horizontal : Qt::Vertical;
    // Setting the orientation only when it changes spares a new layout at every step of a resize:
    // 1239 wide is still vertical, 1240 turns horizontal. The resize() in the constructor does not
    // reach this code before Split exists, since Qt holds back the resize event of a hidden window
    // until it is shown.
    if (Split->orientation() != o) Split->setOrientation(o);
}

void TStatistics::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Each showing starts at the school year of today: from January to
    // March the year that began the April before.
    Nendo->setValue(core::SchoolYear::of(desk_.clock.today()).year);
    // Needed besides the handler on the box: setValue emits nothing when the year is unchanged,
    // and figures from an earlier showing would otherwise stay.
    clearFigures();
    Nendo->setFocus();
}

// The counterpart of showFigures: whatever that fills or enables is emptied or disabled here, so a
// new output control belongs in both.
void TStatistics::clearFigures() {
    figures_.reset();
    for (QTableWidget* g : {GridClass, GridNdc, GridTop, GridUsage}) {
        // clear() alone would leave blank rows and columns standing, hence the two counts set to
        // 0.
        g->clear();
        g->setRowCount(0);
        g->setColumnCount(0);
    }
    Chart->setSeries({});
    Summary->setText(QStringLiteral("年度を選んで「集計」を押してください。"));
    BtnPrint->setEnabled(false);
    BtnExcel->setEnabled(false);
}

// Counts the year in the box and keeps the result in figures_. The stocktakings are joined to it
// before showFigures, because the summary line reads them from there.
void TStatistics::SumClick() {
    const core::SchoolYear year{Nendo->value()};
    figures_ = desk_.library->statistics().schoolYear(year);
    core::withStocktakings(*figures_, desk_.library->stocktaking().all());
    showFigures();
}

namespace {

// The year's stocktakings beside the loans: the latest one's missing books.
QString stocktakingSummary(const core::YearFigures& f) {
    // A year without stocktakings adds nothing to the summary line; the check also keeps last()
    // from being called on an empty list.
    if (f.stocktakings.isEmpty()) return QString();
    const core::StocktakingRecord& last = f.stocktakings.last();
    // The text opens with a full-width space because it is appended to the loans. Two
    // stocktakings, the last one started on 20 August 2024 with 5 books missing, give "蔵書点検 2
    // 回（2024/08/20 不明 5 冊）".
    return QStringLiteral("　蔵書点検 %1 回（%2 不明 %3 冊）")
        .arg(f.stocktakings.size())
        .arg(last.started.toString(QStringLiteral("yyyy/MM/dd")))
        .arg(last.counts.missing);
}

}  // namespace

// Expects figures_ to hold a value, since it is dereferenced unchecked; SumClick sets it just
// before the call.
void TStatistics::showFigures() {
    const core::YearFigures& f = *figures_;
    const QVector<reports::Table> tables = reports::statisticsTables(f);
    QTableWidget* grids[4] = {GridClass, GridNdc, GridTop, GridUsage};
    // Tables and grids are matched by position alone, so the order here must follow the order
    // statisticsTables returns. The loop stops at the shorter of the two.
    for (int i = 0; i < 4 && i < tables.size(); ++i) fill(grids[i], tables.at(i));
    Chart->setSeries(core::monthsByGrade(f));
    // The three texts are put in by one arg call, which fills %1 to %3 together; the total then
    // takes %4, the lowest marker left.
    Summary->setText(QStringLiteral("%1（%2 ～ %3）　貸出 %4 冊")
                         .arg(f.year.caption(), f.year.first().toString(QStringLiteral("yyyy/MM/dd")),
                              f.year.last().toString(QStringLiteral("yyyy/MM/dd")))
                         .arg(f.total()) +
                     stocktakingSummary(f));
    BtnPrint->setEnabled(true);
    BtnExcel->setEnabled(true);
}

// The button is disabled while there are no figures, but the handler is public and can be called
// directly, so it checks for itself.
void TStatistics::PrintClick() {
    if (!figures_) return;
    const report::Report r = reports::statisticsReport(*figures_, desk_.library->settingsRecord().text(QStringLiteral("meisyou")));
    printing::preview(desk_, this, r);
}

// Builds one sheet for each table, including any beyond the four grids, in the order caption row,
// rows, totals. The tables are made afresh from figures_ and not read back from the grids, so
// numbers reach the workbook as numbers.
void TStatistics::ExcelClick() {
    if (!figures_) return;
    QVector<ui::Sheet> sheets;
    for (const reports::Table& t : reports::statisticsTables(*figures_)) {
        ui::Sheet s;
        s.name = t.name;
        // Keeps the caption row in view while the sheet scrolls; it has to be the first row added.
        s.frozenRows = 1;
        QVector<ui::SheetCell> head;
        for (const QString& c : t.captions) head << ui::SheetCell{c, 0, true};
        s.rows << head;
        auto row = [](const QVector<reports::Cell>& cells, bool bold) {
            QVector<ui::SheetCell> out;
            for (const reports::Cell& c : cells) {
                ui::SheetCell cell;
                cell.bold = bold;
                cell.decimals = c.decimals;
                // A number with decimals keeps its fraction; one without goes out as a whole
                // number, which drops any fraction, so 12.7 with 0 decimals becomes 12. An empty
                // text leaves the cell's value unset.
                if (c.numeric)
                    cell.value = c.decimals > 0 ? QVariant(c.value) : QVariant(qint64(c.value));
                else if (!c.text.isEmpty())
                    cell.value = c.text;
                out << cell;
            }
            return out;
        };
        for (const QVector<reports::Cell>& r : t.rows) s.rows << row(r, false);
        if (!t.total.isEmpty()) s.rows << row(t.total, true);
        // Turns the printed width in millimetres into a sheet width with a floor of 6: 44 mm gives
        // 20, while 11 mm would give 5 and is raised to 6.
        for (double mm : t.widthsMm) s.widths << qMax(6.0, mm / 2.2);
        sheets << s;
    }
    // The school year's caption goes into the name, so exports of different years can be told
    // apart.
    ui::ExportSheetsToExcel(sheets, desk_.modal, this, QStringLiteral("貸出統計_") + figures_->year.caption(),
                            desk_.clock.now(), openSpreadsheet, desk_.exportFolder());
}
