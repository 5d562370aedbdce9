/*
 * Edits the library's closing days and lending rules in one dialog. Each show reads the stored
 * rules into data_; the handlers change data_ and then redraw the widgets from it, and nothing is
 * stored until the save button is pressed. filling_ is on while code fills widgets, so that their
 * signals are not taken for edits, and dirty_ remembers unsaved edits for the question reject()
 * asks. Rows of the range and group grids match the indexes in data_, so a change to either list
 * must be followed by a redraw.
 */
#include "admin/U_Calendar.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "core/Library.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"
#include "ui/Guard.h"
#include "ui/GuardDoing.h"
#include "ui/Widgets.h"

namespace {

// Indexed by QDate::dayOfWeek(): 1 is Monday, 7 is Sunday. Entry 0 catches the 0 that an invalid
// date gives.
const char* const WeekNames[] = {"", "月", "火", "水", "木", "金", "土", "日"};
const QString DateFormat = QStringLiteral("yyyy/MM/dd");

const QColor ClosedColour{0xFF, 0xC8, 0xC8};
const QColor OpenedColour{0xC8, 0xF0, 0xC8};

QString dayText(const QDate& d) {
    return d.toString(DateFormat) + QStringLiteral("（") + QString::fromUtf8(WeekNames[d.dayOfWeek()]) +
           QStringLiteral("）");
}

// An empty grid in which a click selects one whole row; the remove buttons rely on that and work
// on the current row.
QTableWidget* grid(const QString& name, const QStringList& captions, QWidget* parent) {
    auto* g = new QTableWidget(0, captions.size(), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(captions);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Clears just the editable flag, so the cell can still be selected. Group names use plain items
// instead, because they are edited in place.
QTableWidgetItem* readOnly(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

TCalendar::TCalendar(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Calendar"));
    setWindowTitle(QStringLiteral("休館日カレンダー・貸出規則"));
    resize(940, 660);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // ---- 休館日カレンダー ----
    auto* calendarPage = new QWidget(PageControl1);
    Calendar1 = new QCalendarWidget(calendarPage);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setGridVisible(true);
    Calendar1->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    Calendar1->setMinimumSize(420, 300);
    // The toolkit's bar names the month "1月 2027"; the window's own names
    // it as a Japanese calendar does, "2027年1月".
    Calendar1->setNavigationBarVisible(false);
    ButtonPriorMonth = new QPushButton(QStringLiteral("◀ 前の月"), calendarPage);
    ButtonPriorMonth->setObjectName(QStringLiteral("ButtonPriorMonth"));
    ButtonNextMonth = new QPushButton(QStringLiteral("次の月 ▶"), calendarPage);
    ButtonNextMonth->setObjectName(QStringLiteral("ButtonNextMonth"));
    LabelMonth = ui::namedLabel(calendarPage, QStringLiteral("LabelMonth"), QString());
    LabelMonth->setAlignment(Qt::AlignCenter);
    {
        QFont f = LabelMonth->font();
        f.setPointSizeF(f.pointSizeF() * 1.3);
        f.setBold(true);
        LabelMonth->setFont(f);
    }
    // The buttons only turn the calendar's page; the month's name and the colours follow through
    // currentPageChanged, connected further down.
    connect(ButtonPriorMonth, &QPushButton::clicked, Calendar1, &QCalendarWidget::showPreviousMonth);
    connect(ButtonNextMonth, &QPushButton::clicked, Calendar1, &QCalendarWidget::showNextMonth);
    LabelDay = ui::namedLabel(calendarPage, QStringLiteral("LabelDay"), QString());
    ui::setBold(LabelDay);
    ButtonDay = new QPushButton(QStringLiteral("この日の休館・開館を切り替える"), calendarPage);
    ButtonDay->setObjectName(QStringLiteral("ButtonDay"));

    auto* week = new QGroupBox(QStringLiteral("毎週の休館日"), calendarPage);
    auto* weekRow = new QHBoxLayout(week);
    // Boxes sit at 1 to 7 like dayOfWeek(), so loops over them start at 1 and slot 0 holds no box.
    CheckWeek[0] = nullptr;
    for (int d = 1; d <= 7; ++d) {
        CheckWeek[d] = new QCheckBox(QString::fromUtf8(WeekNames[d]), week);
        CheckWeek[d]->setObjectName(QStringLiteral("CheckWeek%1").arg(d));
        weekRow->addWidget(CheckWeek[d]);
        connect(CheckWeek[d], &QCheckBox::toggled, this, [this] { weekChanged(); });
    }
    CheckHoliday = new QCheckBox(QStringLiteral("国民の祝日・休日を休館日にする"), calendarPage);
    CheckHoliday->setObjectName(QStringLiteral("CheckHoliday"));
    connect(CheckHoliday, &QCheckBox::toggled, this, [this] { weekChanged(); });

    auto* ranges = new QGroupBox(QStringLiteral("期間（長期休業・学校行事など）"), calendarPage);
    DateFrom = new QDateEdit(ranges);
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    DateFrom->setDisplayFormat(DateFormat);
    DateFrom->setCalendarPopup(true);
    DateTo = new QDateEdit(ranges);
    DateTo->setObjectName(QStringLiteral("DateTo"));
    DateTo->setDisplayFormat(DateFormat);
    DateTo->setCalendarPopup(true);
    ComboKind = new QComboBox(ranges);
    ComboKind->setObjectName(QStringLiteral("ComboKind"));
    // The order is read back by position: ButtonAddClick() takes index 1 as open.
    ComboKind->addItems({QStringLiteral("休館"), QStringLiteral("開館")});
    EditMemo = new QLineEdit(ranges);
    EditMemo->setObjectName(QStringLiteral("EditMemo"));
    EditMemo->setPlaceholderText(QStringLiteral("冬休み"));
    EditMemo->setMaxLength(40);
    ButtonAdd = new QPushButton(QStringLiteral("追加"), ranges);
    ButtonAdd->setObjectName(QStringLiteral("ButtonAdd"));
    GridRanges = grid(QStringLiteral("GridRanges"),
                      {QStringLiteral("開始日"), QStringLiteral("終了日"), QStringLiteral("種類"), QStringLiteral("メモ")}, ranges);
    GridRanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ButtonRemove = new QPushButton(QStringLiteral("選んだ期間を削除"), ranges);
    ButtonRemove->setObjectName(QStringLiteral("ButtonRemove"));
    {
        auto* g = new QGridLayout(ranges);
        g->addWidget(new QLabel(QStringLiteral("開始日"), ranges), 0, 0);
        g->addWidget(DateFrom, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("終了日"), ranges), 0, 2);
        g->addWidget(DateTo, 0, 3);
        g->addWidget(new QLabel(QStringLiteral("種類"), ranges), 1, 0);
        g->addWidget(ComboKind, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("メモ"), ranges), 1, 2);
        g->addWidget(EditMemo, 1, 3);
        g->addWidget(ButtonAdd, 1, 4);
        g->addWidget(GridRanges, 2, 0, 1, 5);
        g->addWidget(ButtonRemove, 3, 0, 1, 2, Qt::AlignLeft);
    }
    {
        auto* left = new QVBoxLayout;
        auto* monthBar = new QHBoxLayout;
        monthBar->addWidget(ButtonPriorMonth);
        monthBar->addWidget(LabelMonth, 1);
        monthBar->addWidget(ButtonNextMonth);
        left->addLayout(monthBar);
        left->addWidget(Calendar1, 1);
        left->addWidget(LabelDay);
        left->addWidget(ButtonDay, 0, Qt::AlignLeft);
        left->addWidget(ui::namedLabel(calendarPage, QStringLiteral("LabelLegend"),
                                       QStringLiteral("赤：休館日　緑：開館にした日")));
        auto* right = new QVBoxLayout;
        right->addWidget(week);
        right->addWidget(CheckHoliday);
        right->addWidget(ranges, 1);
        auto* h = new QHBoxLayout(calendarPage);
        h->addLayout(left, 1);
        h->addLayout(right, 1);
    }
    PageControl1->addTab(calendarPage, QStringLiteral("休館日カレンダー"));

    // ---- 貸出規則 ----
    auto* rulesPage = new QWidget(PageControl1);
    GridGroups = grid(QStringLiteral("GridGroups"),
                      {QStringLiteral("グループ名"), QStringLiteral("貸出日数"), QStringLiteral("貸出冊数"),
                       QStringLiteral("延長回数")},
                      rulesPage);
    ButtonAddGroup = new QPushButton(QStringLiteral("グループを追加"), rulesPage);
    ButtonAddGroup->setObjectName(QStringLiteral("ButtonAddGroup"));
    ButtonRemoveGroup = new QPushButton(QStringLiteral("選んだグループを削除"), rulesPage);
    ButtonRemoveGroup->setObjectName(QStringLiteral("ButtonRemoveGroup"));
    GridClasses = grid(QStringLiteral("GridClasses"), {QStringLiteral("所属"), QStringLiteral("グループ")}, rulesPage);
    GridClasses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The index of the chosen item is cast straight to core::OverdueBorrowers and back, so the
    // items must stay in the order of its values. RadioCounting below works the same way with
    // core::OverdueCounting.
    RadioOverdue = new ui::RadioGroup(QStringLiteral("延滞中の利用者への貸出"),
                                      {QStringLiteral("貸す"), QStringLiteral("警告する"), QStringLiteral("貸さない")},
                                      rulesPage);
    RadioOverdue->setObjectName(QStringLiteral("RadioOverdue"));
    RadioCounting = new ui::RadioGroup(QStringLiteral("延滞日数の数え方"),
                                       {QStringLiteral("暦日（すべての日）"), QStringLiteral("開館日だけ")}, rulesPage);
    RadioCounting->setObjectName(QStringLiteral("RadioCounting"));
    connect(RadioOverdue, &ui::RadioGroup::clicked, this, [this] {
        data_.overdueBorrowers = core::OverdueBorrowers(RadioOverdue->itemIndex());
        markChanged();
    });
    connect(RadioCounting, &ui::RadioGroup::clicked, this, [this] {
        data_.counting = core::OverdueCounting(RadioCounting->itemIndex());
        markChanged();
    });
    {
        auto* note = ui::namedLabel(rulesPage, QStringLiteral("LabelNote"),
                                    QStringLiteral("どのグループにも入っていない所属の利用者と所属のない利用者には、"
                                                   "初期設定の図書貸出期間・貸出図書数と延長回数が使われます。"));
        note->setWordWrap(true);
        auto* groupsBox = new QVBoxLayout;
        groupsBox->addWidget(GridGroups, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(ButtonAddGroup);
        buttons->addWidget(ButtonRemoveGroup);
        buttons->addStretch();
        groupsBox->addLayout(buttons);
        auto* top = new QHBoxLayout;
        top->addLayout(groupsBox, 3);
        top->addWidget(GridClasses, 2);
        auto* v = new QVBoxLayout(rulesPage);
        v->addLayout(top, 1);
        v->addWidget(note);
        v->addWidget(RadioOverdue);
        v->addWidget(RadioCounting);
    }
    PageControl1->addTab(rulesPage, QStringLiteral("貸出規則・延滞"));

    ButtonSave = new QPushButton(QStringLiteral("保存"), this);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ButtonSave);
    bottom->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    // Wraps a void member function as a slot that runs inside ui::guard, so that the handlers
    // connected below share one way of dealing with exceptions.
    auto guarded = [this](void (TCalendar::*handler)()) {
        return [this, handler] { ui::guard(desk_.modal, this, [&] { (this->*handler)(); }); };
    };
    connect(Calendar1, &QCalendarWidget::clicked, this, guarded(&TCalendar::Calendar1Click));
    // paintMonth() colours only the days around the month shown, so a newly turned page has to be
    // painted again.
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, [this] {
        showMonthName();
        paintMonth();
    });
    connect(ButtonDay, &QPushButton::clicked, this, guarded(&TCalendar::ButtonDayClick));
    connect(ButtonAdd, &QPushButton::clicked, this, guarded(&TCalendar::ButtonAddClick));
    connect(ButtonRemove, &QPushButton::clicked, this, guarded(&TCalendar::ButtonRemoveClick));
    connect(ButtonAddGroup, &QPushButton::clicked, this, guarded(&TCalendar::ButtonAddGroupClick));
    connect(ButtonRemoveGroup, &QPushButton::clicked, this, guarded(&TCalendar::ButtonRemoveGroupClick));
    // Not wrapped by guarded: it returns a bool, which the void member pointer does not take, and
    // it guards its own storing.
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, &TCalendar::reject);
    // Only the name column holds editable items; the numbers are spin boxes with handlers of their
    // own. The name is trimmed, so one made of blanks counts as empty when saving. showClasses()
    // follows because the group boxes list these names.
    connect(GridGroups, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 0 || item->row() >= data_.groups.size()) return;
        data_.groups[item->row()].name = item->text().trimmed();
        markChanged();
        showClasses();
    });
    // Keeps Enter, pressed in the memo field for instance, from clicking a button. It must come
    // after the last button is made, since findChildren() sees just those that exist.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

// A spontaneous show comes from the window system, as when a minimized window is restored. Loading
// again then would throw away unsaved edits.
void TCalendar::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) ui::guardDoing(desk_.modal, this, QStringLiteral("休館日カレンダーを読み込めませんでした。"), [this] { FormShow(); });
}

// Clears the old state before reading, so that a read that throws leaves no rules of an earlier
// show in data_ and dirty_ off. Setting the date may turn the page, which then paints from the
// empty data_; showAll() paints again once the rules are there.
void TCalendar::FormShow() {
    data_ = core::LendingRulesData();
    classes_.clear();
    dirty_ = false;
    const QDate today = desk_.clock.today();
    Calendar1->setSelectedDate(today);
    DateFrom->setDate(today);
    DateTo->setDate(today);
    data_ = desk_.library->lendingRules().read();
    classes_ = desk_.library->overdue().classes();
    showAll();
    // clicked comes only from the user, so the day's text is filled by a direct call.
    Calendar1Click();
}

void TCalendar::markChanged() {
    if (!filling_) dirty_ = true;
}

// Shows data_ in all widgets. Without filling_ the first box to change would run weekChanged(),
// which would copy the half-filled boxes, with CheckHoliday still in its former state, over data_.
// showGroups() sets the flag for itself, so it is off again before that call.
void TCalendar::showAll() {
    filling_ = true;
    const QVector<int> closed = data_.calendar.closedWeekdays();
    for (int d = 1; d <= 7; ++d) CheckWeek[d]->setChecked(closed.contains(d));
    CheckHoliday->setChecked(data_.calendar.holidaysClosed());
    RadioOverdue->setItemIndex(int(data_.overdueBorrowers));
    RadioCounting->setItemIndex(int(data_.counting));
    filling_ = false;
    showRanges();
    showGroups();
    showMonthName();
    paintMonth();
}

// Rebuilds the whole list from the seven boxes instead of changing one entry: Saturday and Sunday
// ticked give 6 and 7. The call to Calendar1Click() renews the selected day's text, and with it
// sets both date fields back to that day.
void TCalendar::weekChanged() {
    if (filling_) return;
    QVector<int> closed;
    for (int d = 1; d <= 7; ++d)
        if (CheckWeek[d]->isChecked()) closed << d;
    data_.calendar.setClosedWeekdays(closed);
    data_.calendar.setHolidaysClosed(CheckHoliday->isChecked());
    markChanged();
    paintMonth();
    Calendar1Click();
}

void TCalendar::showMonthName() {
    LabelMonth->setText(QStringLiteral("%1年%2月").arg(Calendar1->yearShown()).arg(Calendar1->monthShown()));
}

// Drops the old formats first, as a null date clears them all; otherwise a day that has opened
// would stay red. The loop runs from 7 days before the 1st to 14 days after the next 1st: a month
// of 28 days gives 7 + 28 + 15 = 50 days, more than the 42 of the six weeks on view.
void TCalendar::paintMonth() {
    // The days shown (the month and the days of its first and last weeks).
    Calendar1->setDateTextFormat(QDate(), QTextCharFormat());
    const QDate first(Calendar1->yearShown(), Calendar1->monthShown(), 1);
    for (QDate d = first.addDays(-7); d <= first.addMonths(1).addDays(14); d = d.addDays(1)) {
        QTextCharFormat f;
        if (data_.calendar.isClosed(d)) {
            f.setBackground(ClosedColour);
            f.setForeground(Qt::red);
            f.setToolTip(data_.calendar.whyClosed(d));
        } else if (!data_.calendar.holiday(d).isEmpty() || d.dayOfWeek() >= 6) {
            // Open on a day the week or a holiday would close.
            f.setBackground(OpenedColour);
            // Set outright, because the calendar draws weekend days in red by default and red is
            // the colour of closed days here.
            f.setForeground(Qt::black);
        } else {
            // An open day from Monday to Friday that is no holiday keeps the plain look.
            continue;
        }
        Calendar1->setDateTextFormat(d, f);
    }
}

// Describes the selected day; an empty reason from whyClosed() means open. The holiday's name is
// added in brackets unless it is itself the reason, so it does not appear twice. Both date fields
// move to the day, ready for a new range starting there.
void TCalendar::Calendar1Click() {
    const QDate d = Calendar1->selectedDate();
    const QString why = data_.calendar.whyClosed(d);
    const QString holiday = data_.calendar.holiday(d);
    QString text = dayText(d) + QStringLiteral("　") + (why.isEmpty() ? QStringLiteral("開館日") : QStringLiteral("休館日：") + why);
    if (!holiday.isEmpty() && holiday != why) text += QStringLiteral("（") + holiday + QStringLiteral("）");
    LabelDay->setText(text);
    DateFrom->setDate(d);
    DateTo->setDate(d);
}

// The one way the range handlers change the list. data_ comes first, since the grid, the colours
// and the day's text are all drawn from it.
void TCalendar::setRanges(const QVector<core::CalendarRange>& ranges) {
    data_.calendar.setRanges(ranges);
    markChanged();
    showRanges();
    paintMonth();
    Calendar1Click();
}

void TCalendar::ButtonDayClick() {
    // One day at a time in the month view: a day closed by a range of its
    // own opens again; any other closed day gets an open day, an open day
    // a closed one.
    const QDate d = Calendar1->selectedDate();
    QVector<core::CalendarRange> ranges = data_.calendar.ranges();
    for (int i = 0; i < ranges.size(); ++i) {
        // Only a range of exactly this day matches. The 10th inside a range from the 1st to the
        // 20th falls through, leaves the long range whole and gets a one-day range of its own.
        if (ranges.at(i).from == d && ranges.at(i).to == d) {
            ranges.remove(i);
            // Without its own range the day may close again by the week.
            setRanges(ranges);
            return;
        }
    }
    core::CalendarRange r;
    r.from = d;
    r.to = d;
    // The opposite of the present state, so it has to be asked before the new range is in the
    // calendar: a closed day gives an open range, an open day a closed one.
    r.open = data_.calendar.isClosed(d);
    r.memo = r.open ? QStringLiteral("開館日") : QStringLiteral("休館日");
    ranges << r;
    setRanges(ranges);
}

void TCalendar::ButtonAddClick() {
    core::CalendarRange r;
    r.from = DateFrom->date();
    r.to = DateTo->date();
    // Equal dates pass and make a range of one day.
    if (r.to < r.from) {
        desk_.modal.info(this, QStringLiteral("終了日が開始日より前になっています。"));
        return;
    }
    r.open = ComboKind->currentIndex() == 1;
    r.memo = EditMemo->text().trimmed();
    if (r.memo.isEmpty()) r.memo = r.open ? QStringLiteral("開館日") : QStringLiteral("休館日");
    QVector<core::CalendarRange> ranges = data_.calendar.ranges();
    ranges << r;
    // Sorted by first day. The sort is stable, so ranges with the same first day keep their order
    // and the new one, appended last, comes after them.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const core::CalendarRange& a, const core::CalendarRange& b) { return a.from < b.from; });
    EditMemo->clear();
    // Turns to the month where the range starts without changing the selected day. setRanges()
    // then ends in Calendar1Click(), which puts the date fields back to that selected day.
    Calendar1->setCurrentPage(r.from.year(), r.from.month());
    setRanges(ranges);
}

// The grid's row is the index into the ranges, as showRanges() fills them in the same order.
// currentRow() is -1 when no row is current.
void TCalendar::ButtonRemoveClick() {
    const int row = GridRanges->currentRow();
    QVector<core::CalendarRange> ranges = data_.calendar.ranges();
    if (row < 0 || row >= ranges.size()) {
        desk_.modal.info(this, QStringLiteral("削除する期間を選んでください。"));
        return;
    }
    ranges.remove(row);
    setRanges(ranges);
}

void TCalendar::showRanges() {
    const QVector<core::CalendarRange>& ranges = data_.calendar.ranges();
    GridRanges->setRowCount(ranges.size());
    for (int i = 0; i < ranges.size(); ++i) {
        const core::CalendarRange& r = ranges.at(i);
        GridRanges->setItem(i, 0, readOnly(dayText(r.from)));
        GridRanges->setItem(i, 1, readOnly(dayText(r.to)));
        GridRanges->setItem(i, 2, readOnly(r.open ? QStringLiteral("開館") : QStringLiteral("休館")));
        GridRanges->setItem(i, 3, readOnly(r.memo));
    }
    GridRanges->resizeColumnsToContents();
}

// Builds the rows anew from data_.groups, spin boxes included, so that the row number held by each
// box's handler is right again after a group is added or removed.
void TCalendar::showGroups() {
    filling_ = true;
    GridGroups->setRowCount(data_.groups.size());
    for (int i = 0; i < data_.groups.size(); ++i) {
        const core::LoanGroup& g = data_.groups.at(i);
        GridGroups->setItem(i, 0, new QTableWidgetItem(g.name));
        // Makes the spin box for one number of group i; field is a pointer to the member it edits,
        // which lets one lambda serve all three columns.
        auto number = [this, i](int column, int min, int max, int value, int core::LoanGroup::*field) {
            auto* box = new QSpinBox(GridGroups);
            box->setObjectName(QStringLiteral("Group%1_%2").arg(i).arg(column));
            // The range goes before the value: a new spin box takes 0 to 99, so a loan period of
            // 120 set first would be cut to 99.
            box->setRange(min, max);
            box->setValue(value);
            // Connected after setValue(), so that filling the box does not write into data_.
            connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [this, i, field](int v) {
                if (i < data_.groups.size()) data_.groups[i].*field = v;
                markChanged();
            });
            GridGroups->setCellWidget(i, column, box);
        };
        number(1, 1, 365, g.loanPeriod, &core::LoanGroup::loanPeriod);
        number(2, 1, 99, g.loanLimit, &core::LoanGroup::loanLimit);
        number(3, 0, core::MaxRenewalLimit, g.renewals, &core::LoanGroup::renewals);
    }
    filling_ = false;
    showClasses();
}

void TCalendar::showClasses() {
    // Each row keeps its box: a group renamed, added or removed changes
    // the choices, not the widgets.
    GridClasses->setRowCount(classes_.size());
    for (int i = 0; i < classes_.size(); ++i) {
        const qint64 code = classes_.at(i).code;
        GridClasses->setItem(i, 0, readOnly(classes_.at(i).name));
        auto* combo = qobject_cast<QComboBox*>(GridClasses->cellWidget(i, 1));
        if (!combo) {
            combo = new QComboBox(GridClasses);
            // Connected once, when the box is made. The handler holds only the row number and
            // looks up the class at the time of the change, so it stays right when classes_ is
            // read again.
            connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, i](int index) {
                if (filling_ || i >= classes_.size()) return;
                // A 所属 belongs to one group at most.
                const qint64 code = classes_.at(i).code;
                for (core::LoanGroup& g : data_.groups) g.classes.removeAll(code);
                // Entry 0 is （なし）, so entry 3 means data_.groups[2]. With entry 0 the class was
                // just taken out of its group and joins no other.
                if (index > 0 && index <= data_.groups.size()) data_.groups[index - 1].classes << code;
                markChanged();
            });
            GridClasses->setCellWidget(i, 1, combo);
        }
        // clear(), addItem() and setCurrentIndex() change the current index. Without filling_ the
        // handler would take the class out of its group before the loop below could find it. The
        // former value is put back, not simply false, so that a caller that is filling stays so.
        const bool filling = filling_;
        filling_ = true;
        combo->clear();
        combo->addItem(QStringLiteral("（なし）"));
        int chosen = 0;
        for (int g = 0; g < data_.groups.size(); ++g) {
            combo->addItem(data_.groups.at(g).name.isEmpty() ? QStringLiteral("（名前なし）") : data_.groups.at(g).name);
            // One more than the group's index, because of the entry for no group. If several
            // groups hold the class, the first one is shown.
            if (chosen == 0 && data_.groups.at(g).classes.contains(code)) chosen = g + 1;
        }
        combo->setCurrentIndex(chosen);
        filling_ = filling;
    }
    GridClasses->resizeColumnToContents(0);
}

void TCalendar::ButtonAddGroupClick() {
    core::LoanGroup g;
    // Numbered by count: with two groups the new one is グループ3. Whether names differ is checked
    // when saving, not here.
    g.name = QStringLiteral("グループ%1").arg(data_.groups.size() + 1);
    g.loanPeriod = 14;
    g.loanLimit = 2;
    g.renewals = 1;
    data_.groups << g;
    markChanged();
    showGroups();
    // The new row exists only after showGroups(), so it can be made current only now.
    GridGroups->setCurrentCell(data_.groups.size() - 1, 0);
}

void TCalendar::ButtonRemoveGroupClick() {
    const int row = GridGroups->currentRow();
    if (row < 0 || row >= data_.groups.size()) {
        desk_.modal.info(this, QStringLiteral("削除するグループを選んでください。"));
        return;
    }
    // A group holds its own list of classes, so they leave with it, and showClasses(), called
    // through showGroups(), then shows them as （なし）.
    data_.groups.remove(row);
    markChanged();
    showGroups();
}

// Checks the names, stores data_ and reads it back. True means stored; reject() relies on false to
// keep the window open. Names are compared by exact text, so A and a count as two.
bool TCalendar::ButtonSaveClick() {
    QStringList names;
    for (const core::LoanGroup& g : data_.groups) {
        if (g.name.isEmpty()) {
            desk_.modal.info(this, QStringLiteral("グループ名を入れてください。"));
            return false;
        }
        if (names.contains(g.name)) {
            desk_.modal.info(this, QStringLiteral("同じグループ名が二つあります：") + g.name);
            return false;
        }
        names << g.name;
    }
    // Set as the last step of the guarded block, so an exception in storing or in reading back
    // leaves it false, and dirty_ stays on with the edits still in the window.
    bool stored = false;
    ui::guardDoing(desk_.modal, this, QStringLiteral("休館日カレンダー・貸出規則を保存できませんでした。"), [&] {
        core::storeLendingRules(*desk_.library, data_);
        // The rows as stored (the new ranges with their numbers).
        data_ = desk_.library->lendingRules().read();
        stored = true;
    });
    if (!stored) return false;
    dirty_ = false;
    showAll();
    desk_.modal.success(this, QStringLiteral("保存しました。次に貸出・返却を開くときから使われます。"));
    return true;
}

// The close button, Esc and the window's own close all end here. Yes with a save that fails or is
// refused keeps the window open with its edits; any other answer lets it close without storing
// them, and the next show reads the stored rules again.
void TCalendar::reject() {
    if (dirty_) {
        const ui::Answer a = desk_.modal.message(this, ui::MsgKind::Confirmation,
                                                 QStringLiteral("変更が保存されていません。保存しますか？"),
                                                 ui::Buttons::YesNo);
        if (a == ui::Answer::Yes && !ButtonSaveClick()) return;
        dirty_ = false;
    }
    QDialog::reject();
}
