#include "reports/U_Overdue.h"

#include "core/LibraryWrites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "core/DailyLists.h"
#include "core/Statistics.h"
#include "printing/Prints.h"
#include "reports/OverdueReports.h"
#include "core/Log.h"
#include "ui/DateBox.h"
#include "ui/DeskServices.h"
#include "ui/ExportGridToExcel.h"
#include "ui/Guard.h"
#include "ui/GuardDoing.h"
#include "ui/ResultGrid.h"
#include "ui/Widgets.h"

namespace {

// The grid's fields. The row's place in the list rides along hidden, so
// that the prints take the list's own rows of what the grid shows.
const QString IndexField = QStringLiteral("row");
// Holds the class code as a number, so a sort on this column follows the codes while the cell
// shows the class name.
const QString ClassField = QStringLiteral("classOrder");

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default by default, and Enter would press whichever has the
    // focus. With this off, Enter goes to the one button made default below.
    b->setAutoDefault(false);
    return b;
}

// An invalid date becomes an empty value. Valid ones are ISO text, year first, so that comparing
// the texts also puts them in order of date.
QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); }

}  // namespace

TOverdue::TOverdue(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Overdue"));
    setWindowTitle(QStringLiteral("延滞・督促"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Fits a 1024×768 screen; the title column takes what a wider window gives.
    resize(1000, 680);

    Label1 = ui::namedLabel(this, QStringLiteral("Label1"), QStringLiteral("基準日"));
    // A date typed whole keeps the year typed (ui::DateBox); here the box
    // is reached by Tab as well, no reader scans into this window.
    DateEdit1 = new ui::DateBox(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setFocusPolicy(Qt::StrongFocus);
    DateEdit1->setMinimumWidth(130);
    Label2 = ui::namedLabel(this, QStringLiteral("Label2"), QStringLiteral("延滞日数"));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(1, 999);
    SpinEdit1->setValue(1);
    SpinEdit1->setSuffix(QStringLiteral(" 日以上"));
    SpinEdit1->setToolTip(QStringLiteral("返却予定日を基準日よりこの日数以上過ぎている本を表示します。"));
    Label3 = ui::namedLabel(this, QStringLiteral("Label3"), QStringLiteral("クラス"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(140);
    Button1 = button(this, "Button1", QStringLiteral("表示"));
    Button1->setDefault(true);
    CheckBox1 = new QCheckBox(QStringLiteral("書名を印刷しない"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("一覧と督促状に書名を載せません（読書の記録を守るため）。"));
    Label4 = ui::namedLabel(this, QStringLiteral("Label4"), QStringLiteral("並べ替え：項目名をクリック"));

    DBGrid1 = new ui::ResultGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const QString dateFormat = QStringLiteral("yyyy/MM/dd");
    ui::GridColumn cls{ClassField, QStringLiteral("クラス"), 90};
    cls.calc = [](const core::Row& r) { return r.text(QStringLiteral("SYOZOKU")); };
    ui::GridColumn index{IndexField, QString()};
    index.visible = false;
    DBGrid1->setColumns({cls,
                         {QStringLiteral("seito_No"), QStringLiteral("利用者番号"), 80, centre},
                         {QStringLiteral("NAME"), QStringLiteral("氏名"), 130},
                         {QStringLiteral("BOOK_ID"), QStringLiteral("図書番号"), 75, centre, QStringLiteral("0000000")},
                         {QStringLiteral("syomei2"), QStringLiteral("書名"), 200},
                         {QStringLiteral("kashidashibi"), QStringLiteral("貸出日"), 95, centre, dateFormat},
                         {QStringLiteral("henkyakuyotei"), QStringLiteral("返却予定日"), 95, centre, dateFormat},
                         {QStringLiteral("entai"), QStringLiteral("延滞日数"), 65, right},
                         {QStringLiteral("kaisuu"), QStringLiteral("督促回数"), 65, right},
                         {QStringLiteral("saisyu"), QStringLiteral("最終督促日"), 95, centre, dateFormat},
                         index});
    DBGrid1->setReadOnly(true);
    DBGrid1->setWholeRowSelection(true);
    DBGrid1->setFilterRow(true);
    // The title takes the room the other columns leave, so that every
    // column stays inside the window however wide it is.
    DBGrid1->view()->horizontalHeader()->setStretchLastSection(false);
    DBGrid1->view()->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    LabelCount = ui::namedLabel(this, QStringLiteral("LabelCount"), QString());

    Button2 = button(this, "Button2", QStringLiteral("一覧印刷"));
    Button2->setToolTip(QStringLiteral("担任の先生に渡す、クラスごとの延滞図書一覧を印刷します。"));
    Button3 = button(this, "Button3", QStringLiteral("督促状印刷"));
    Button3->setToolTip(QStringLiteral("一人に一枚の督促状を、A4一枚に6枚ずつ印刷します。\n"
                                       "印刷またはPDF保存をすると、督促回数に数えます。"));
    Button4 = button(this, "Button4", QStringLiteral("エクセル出力"));
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("閉じる(&C)"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(DateEdit1);
    top->addSpacing(12);
    top->addWidget(Label2);
    top->addWidget(SpinEdit1);
    top->addSpacing(12);
    top->addWidget(Label3);
    top->addWidget(ComboBox1);
    top->addSpacing(12);
    top->addWidget(Button1);
    top->addSpacing(24);
    top->addWidget(CheckBox1);
    top->addStretch();
    top->addWidget(Label4);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelCount);
    bottom->addStretch();
    for (QPushButton* b : {Button2, Button3, Button4}) bottom->addWidget(b);
    bottom->addSpacing(24);
    bottom->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);

    auto guarded = [this](void (TOverdue::*handler)()) {
        return [this, handler] { ui::guard(desk_.modal, this, [&] { (this->*handler)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, guarded(&TOverdue::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guarded(&TOverdue::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guarded(&TOverdue::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guarded(&TOverdue::Button4Click));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &ui::ResultGrid::titleClicked, this,
            [this](int column) { ui::guard(desk_.modal, this, [&] { DBGrid1TitleClick(column); }); });
    // The count follows the filter boxes (the grid applies them first).
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        if (QLineEdit* box = DBGrid1->filterBox(c)) connect(box, &QLineEdit::textChanged, this, &TOverdue::countShown);
    openSpreadsheet = ui::openWithDesktop;
    countShown();
}

void TOverdue::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Every showing starts from today with the classes as they are now,
    // and shows the list at once.
    DateEdit1->setDate(desk_.clock.today());
    // The classes come before the list, since Button1Click reads the class chosen in the box. Both
    // run under one guard, so a failure in either gives the same message.
    ui::guardDoing(desk_.modal, this, QStringLiteral("延滞図書を読み込めませんでした。"), [&] {
        fillClasses();
        Button1Click();
    });
}

void TOverdue::fillClasses() {
    const QVariant chosen = ComboBox1->currentData();
    QVector<core::ClassEntry> classes = desk_.library->overdue().classes();
    std::stable_sort(classes.begin(), classes.end(), [](const core::ClassEntry& a, const core::ClassEntry& b) {
        return core::classBefore(a.code, a.name, b.code, b.name);
    });
    ComboBox1->clear();
    ComboBox1->addItem(QStringLiteral("すべて"));
    for (const core::ClassEntry& c : classes) ComboBox1->addItem(c.name, c.code);
    const int again = chosen.isValid() ? ComboBox1->findData(chosen) : -1;
    ComboBox1->setCurrentIndex(again > 0 ? again : 0);
}

void TOverdue::Button1Click() { showList(queryOfBoxes()); }

core::OverdueQuery TOverdue::queryOfBoxes() const {
    core::OverdueQuery q;
    q.baseDate = DateEdit1->date();
    q.minDays = SpinEdit1->value();
    const QVariant cls = ComboBox1->currentData();
    if (cls.isValid()) q.classCode = cls.toLongLong();
    return q;
}

// A print or the export takes the boxes as they stand when it is pressed:
// a class chosen without 表示 must not send another class's slips.
void TOverdue::showBoxesAgain() { showList(queryOfBoxes()); }

void TOverdue::showList(const core::OverdueQuery& query) {
    list_ = desk_.library->overdue().list(query);
    // The classes in the desk's order (staff after the classes), each
    // class's rows as the list has them; pupils without a class last.
    std::stable_sort(list_.rows.begin(), list_.rows.end(), [](const core::OverdueRow& a, const core::OverdueRow& b) {
        if (a.classCode.has_value() != b.classCode.has_value()) return a.classCode.has_value();
        if (!a.classCode || *a.classCode == *b.classCode) return false;
        return core::classBefore(*a.classCode, a.className, *b.classCode, b.className);
    });
    // 延滞日数 by calendar days or by the library's open days, as the
    // library chose (休館日カレンダー).
    const core::LendingRulesData rules = desk_.library->lendingRules().read();
    core::countOverdueDays(list_, rules.counting, rules.calendar);
    showRows();
}

void TOverdue::showRows() {
    // The names and the values pushed below are matched by position: thirteen of each, in the same
    // order. A new field needs its place in both.
    static const QStringList names{IndexField, ClassField, QStringLiteral("SYOZOKU"), QStringLiteral("NAME_ID"),
                                   QStringLiteral("seito_No"), QStringLiteral("NAME"), QStringLiteral("BOOK_ID"),
                                   QStringLiteral("syomei2"), QStringLiteral("kashidashibi"),
                                   QStringLiteral("henkyakuyotei"), QStringLiteral("entai"), QStringLiteral("kaisuu"),
                                   QStringLiteral("saisyu")};
    // One list of names is shared by the rows instead of a copy in each.
    const auto shared = QSharedPointer<const QStringList>::create(names);
    QVector<core::Row> rows;
    rows.reserve(list_.rows.size());
    for (int i = 0; i < list_.rows.size(); ++i) {
        const core::OverdueRow& o = list_.rows.at(i);
        // Classes sort by their code, pupils without one last.
        const qint64 classOrder = o.classCode ? *o.classCode : std::numeric_limits<qint64>::max();
        // The index i is stored before sorting, so it still points into list_.rows wherever the
        // row ends up in the grid.
        rows.push_back(core::Row(shared, {qint64(i), classOrder, o.className, o.nameId, o.userNumber, o.name,
                                           o.bookId, o.title, dateValue(o.lent), dateValue(o.due),
                                           qint64(o.daysOverdue), qint64(o.reminders), dateValue(o.lastReminder)}));
    }
    // Sorts just the grid's rows; list_ keeps its own order. As sort_ is a member, a newly loaded
    // list comes up in the order last chosen.
    DBGrid1->setRows(sort_.apply(core::Rows(names, rows), desk_.settings.userScheme));
    countShown();
}

void TOverdue::countShown() {
    const QVector<core::OverdueRow> shown = shownRows();
    // Counts books and pupils separately, because one pupil may have several rows.
    LabelCount->setText(QStringLiteral("%1冊 / %2人").arg(shown.size()).arg(core::pupilCount(shown)));
}

// Returns the visible rows in the list's order, whatever the grid's sort: if the grid shows rows
// 4, 0 and 2 in that order, the result is 0, 2, 4. The reports build their pages from rows in that
// order. The stored indexes are valid only while the grid was filled from the present list_.
QVector<core::OverdueRow> TOverdue::shownRows() const {
    QVector<int> at;
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        if (DBGrid1->isRowShown(r)) at << int(DBGrid1->rows().at(r).integer(IndexField));
    std::sort(at.begin(), at.end());
    QVector<core::OverdueRow> out;
    out.reserve(at.size());
    for (int i : at) out << list_.rows.at(i);
    return out;
}

// A click on a title sorts by that column, then the other way round, then
// back to the list's own order, as in the other lists of the desk.
void TOverdue::DBGrid1TitleClick(int column) {
    const QString field = DBGrid1->column(column).field;
    // A column without a field has nothing to sort by.
    if (field.isEmpty()) return;
    sort_.titleClicked(field);
    // The setting is read as a field name, optionally followed by DESC. "entai DESC" shows a
    // descending arrow on that column; an empty setting means the sort is off and the arrow is
    // hidden.
    const QStringList parts = sort_.setting().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QHeaderView* header = DBGrid1->view()->horizontalHeader();
    const bool sorted = !parts.isEmpty() && parts.first() == field;
    header->setSortIndicatorShown(sorted);
    if (sorted)
        header->setSortIndicator(column, parts.value(1) == QLatin1String("DESC") ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Starts again from list_, so the list's own order is there to return to when the sort is
    // switched off.
    showRows();
}

void TOverdue::Button2Click() {
    showBoxesAgain();
    const QVector<core::OverdueRow> rows = shownRows();
    if (rows.isEmpty()) {
        desk_.modal.info(this, QStringLiteral("印刷する延滞図書がありません。"));
        return;
    }
    const reports::OverduePrint print{list_.query.baseDate, desk_.library->settingsRecord().text(QStringLiteral("meisyou")),
                                      !CheckBox1->isChecked()};
    printing::preview(desk_, this, reports::teacherList(rows, print));
}

void TOverdue::Button3Click() {
    showBoxesAgain();
    const QVector<core::OverdueRow> rows = shownRows();
    if (rows.isEmpty()) {
        desk_.modal.info(this, QStringLiteral("印刷する延滞図書がありません。"));
        return;
    }
    const reports::OverduePrint print{list_.query.baseDate, desk_.library->settingsRecord().text(QStringLiteral("meisyou")),
                                      !CheckBox1->isChecked()};
    QVector<qint64> loans;
    for (const core::OverdueRow& r : rows) loans << r.loanId;
    // The slips of one preview are one reminder, however often they are
    // printed or saved from it (a jammed printer, a copy as PDF).
    bool recorded = false;
    const auto record = [&] {
        if (recorded) return;
        recorded = ui::guardDoing(desk_.modal, this, QStringLiteral("督促の記録ができませんでした。"), [&] {
            core::recordReminders(*desk_.library, loans, print.baseDate);
        });
        if (!recorded) core::log::write(QStringLiteral("DB"), QStringLiteral("督促の記録ができませんでした（%1件）").arg(loans.size()));
    };
    printing::preview(desk_, this, reports::reminderSlips(rows, print), record);
    if (recorded) showList(list_.query);
}

// The list goes out exactly as it stands: its sort and its filter boxes.
void TOverdue::Button4Click() {
    showBoxesAgain();
    ui::ExportGridToExcel(*DBGrid1, desk_.modal, QStringLiteral("延滞図書"), desk_.clock.now(), openSpreadsheet,
                          desk_.exportFolder());
}
