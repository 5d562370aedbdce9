/*
 * Shows the library's reservations in one grid and acts on the row or list shown. Opening the tab
 * or choosing a search picks a core::ReservationList; openList(list) keeps it in list_ and fills
 * the grid by running it with the current sort_ and user scheme. Deletion and adjustment go
 * through reopenAfter, which runs list_ again, so the librarian stays in the same search. sort_
 * refers to an object owned outside the tab, and a click on a column title changes it there.
 */
#include "reservations/ReservationStatusTab.h"

#include "core/LibraryWrites.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/DeskServices.h"
#include "ui/Controls.h"
#include "printing/Prints.h"
#include "reservations/ListColumns.h"
#include "core/EntryRules.h"
#include "ui/ExportGridToExcel.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"
#include "ui/Widgets.h"

using core::ReservationList;

namespace {

// Index of userNumber() in the list given to setColumns, counted from 0: Book_ID 0, syomei2 1,
// kashiFlg 2, henkyakuyotei 3, user number 4. applyScheme overwrites the column at this index, so
// a column inserted before it must raise the number.
const int UserNumberColumn = 4;

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // In a dialog Qt lets Enter press an auto-default button. The entry boxes here act on Enter,
    // so the buttons must not compete for the key.
    b->setAutoDefault(false);
    return b;
}

// The layout makes the panel the parent of label and box, so hiding or showing the panel does the
// same to both. It is returned hidden.
QWidget* entryPanel(QWidget* parent, const char* name, QLabel* label, QLineEdit* box) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(box);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    panel->hide();
    return panel;
}

}  // namespace

ReservationStatusTab::ReservationStatusTab(DeskServices& desk, core::ListSort& sort, QWidget* parent)
    : QWidget(parent), desk_(desk), reservations_(*desk.library, desk.settings, desk.clock), sort_(sort) {
    setObjectName(QStringLiteral("TabSheet4"));

    // The captions stand in the order of enum Mode, because itemIndex() is compared with ByUser 0,
    // ByBook 1 and All 2.
    RadioGroup3 = new ui::RadioGroup(
        QStringLiteral("選択"), {QStringLiteral("利用者で検索"), QStringLiteral("図書で検索"), QStringLiteral("すべて表示する")},
        this);
    RadioGroup3->setObjectName(QStringLiteral("RadioGroup3"));

    Label19 = ui::namedLabel(this, QStringLiteral("Label19"), QStringLiteral("利用者番号"));
    Edit12 = new QLineEdit(this);
    Edit12->setObjectName(QStringLiteral("Edit12"));
    Edit12->setMaxLength(6);
    Edit12->setFixedWidth(90);
    ui::setInputMethodOff(Edit12);
    Panel5 = entryPanel(this, "Panel5", Label19, Edit12);

    Label14 = ui::namedLabel(this, QStringLiteral("Label14"), QStringLiteral("図書番号"));
    Edit14 = new QLineEdit(this);
    Edit14->setObjectName(QStringLiteral("Edit14"));
    Edit14->setFixedWidth(130);
    Panel6 = entryPanel(this, "Panel6", Label14, Edit14);

    Button5 = button(this, "Button5", QStringLiteral("予約削除"));
    Button11 = button(this, "Button11", QStringLiteral("印刷"));
    Button10 = button(this, "Button10", QStringLiteral("エクセル出力"));
    for (QPushButton* b : {Button11}) {
        b->setEnabled(false);
        b->setToolTip(QStringLiteral("この機能は準備中です。"));
    }
    Button9 = button(this, "Button9", QStringLiteral("予約簿調整"));
    Button9->setToolTip(QStringLiteral("このボタンを押すと、\n前年度に予約したデータは新年度の生徒番号や生徒名に変わります。"));
    Button12 = button(this, "Button12", QStringLiteral("不要なレコード削除"));
    Button12->hide();

    // A small unmarked area in the top right corner: the clean-up button
    // is for whoever knows where to double-click.
    Label51 = new ui::ClickLabel(this);
    Label51->setObjectName(QStringLiteral("Label51"));
    Label51->setFixedSize(16, 16);
    Label32 = ui::namedLabel(this, QStringLiteral("Label32"), QStringLiteral("並べ替え：項目名をクリック"));

    XDBGrid1 = new ui::ResultGrid(this);
    XDBGrid1->setObjectName(QStringLiteral("XDBGrid1"));
    ui::GridColumn bookId{QStringLiteral("Book_ID"), QStringLiteral("図書番号"), 80, Qt::AlignCenter, QStringLiteral("0000000")};
    ui::GridColumn title{QStringLiteral("syomei2"), QStringLiteral("書名"), 200};  // the memo stays inside 1024 px
    ui::GridColumn onLoan{QStringLiteral("kashiFlg"), QStringLiteral("貸出中"), 60, Qt::AlignCenter};
    ui::GridColumn due{QStringLiteral("henkyakuyotei"), QStringLiteral("返却予定日"), 100, Qt::AlignCenter,
                       QStringLiteral("yyyy/MM/dd")};
    ui::GridColumn number{QStringLiteral("yoyaku_No"), QStringLiteral("予約番号")};
    number.visible = false;
    XDBGrid1->setColumns({bookId, title, onLoan, due, reservations::columns::userNumber(desk_),
                          reservations::columns::reserver(), reservations::columns::reservedAt(), number,
                          reservations::columns::memo()});
    XDBGrid1->setFooterColumn(0);
    XDBGrid1->setFilterRow(true);
    XDBGrid1->view()->horizontalHeader()->setStretchLastSection(true);
    XDBGrid1->setOnEdit([this](const core::Row& r, const QString&, const QString& value) {
        return ui::guard(desk_.modal, this, [&] { core::storeReservationMemo(*desk_.library, r, value); });
    });
    // A memo is edited on purpose (double click, F2), never by a stray key;
    // once Enter has stored it the next scan goes to the search box shown.
    XDBGrid1->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(XDBGrid1->view()->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Qt's delegates give SubmitModelCache for Enter and RevertModelCache for Escape,
                // so a cancelled edit does not move the focus. With All or no mode chosen neither
                // box is visible, and the focus is left alone.
                if (hint != QAbstractItemDelegate::SubmitModelCache) return;
                if (RadioGroup3->itemIndex() == ByUser)
                    Edit12->setFocus();
                else if (RadioGroup3->itemIndex() == ByBook)
                    Edit14->setFocus();
            });

    auto* top = new QHBoxLayout;
    top->addWidget(RadioGroup3);
    top->addWidget(Panel5);
    top->addWidget(Panel6);
    top->addStretch();
    top->addWidget(Label51, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button5, Button11, Button10, Button9, Button12}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Label32);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(XDBGrid1, 1);

    // Each handler runs inside the guard: a database error it does not
    // report itself becomes the error box and ends the handler.
    auto guarded = [this](void (ReservationStatusTab::*handler)()) {
        return [this, handler] { ui::guard(desk_.modal, this, [&] { (this->*handler)(); }); };
    };
    connect(RadioGroup3, &ui::RadioGroup::clicked, this, guarded(&ReservationStatusTab::RadioGroup3Click));
    connect(Edit12, &QLineEdit::returnPressed, this, guarded(&ReservationStatusTab::Edit12KeyPress));
    connect(Edit14, &QLineEdit::returnPressed, this, guarded(&ReservationStatusTab::Edit14KeyPress));
    ui::setScanBox(Edit12);
    ui::setScanBox(Edit14);
    connect(XDBGrid1, &ui::ResultGrid::titleClicked, this,
            [this](int column) { ui::guard(desk_.modal, this, [&] { XDBGrid1TitleClick(column); }); });
    connect(Button5, &QPushButton::clicked, this, guarded(&ReservationStatusTab::Button5Click));
    connect(Button9, &QPushButton::clicked, this, guarded(&ReservationStatusTab::Button9Click));
    connect(Button12, &QPushButton::clicked, this, guarded(&ReservationStatusTab::Button12Click));
    connect(Label51, &ui::ClickLabel::doubleClicked, this, guarded(&ReservationStatusTab::Label51DblClick));
    connect(Button10, &QPushButton::clicked, this, guarded(&ReservationStatusTab::Button10Click));
    openSpreadsheet = ui::openWithDesktop;
    // The print takes the rows as the grid shows them.
    Button11->setEnabled(true);
    Button11->setToolTip(QStringLiteral("画面に表示されている予約を、絞り込みと並べ替えのとおりに印刷します。"));
    connect(Button11, &QPushButton::clicked, this, [this] { printing::printReservationList(desk_, this, *XDBGrid1); });
}

// With the fixed number the column takes Name_ID straight from the row, so calc has to go.
// Otherwise a fresh userNumber() column brings back both field and calc, which lets the scheme be
// switched in either direction. The field also decides what a click on this title sorts by.
void ReservationStatusTab::applyScheme(int scheme) {
    ui::GridColumn& c = XDBGrid1->column(UserNumberColumn);
    if (userSchemeOf(scheme) == UserScheme::FixedNumber) {
        c.field = QStringLiteral("Name_ID");
        c.calc = nullptr;
    } else {
        c = reservations::columns::userNumber(desk_);
    }
}

// Each call passes sort_ and the user scheme as they are now, which is why running the same list
// again is enough to apply a new sort.
void ReservationStatusTab::openList(const ReservationList& list) {
    list_ = list;
    XDBGrid1->setRows(list_.open(desk_.library->reservations(), sort_, desk_.settings.userScheme));
}

// The title of the sorted column carries the arrow of its direction.
void ReservationStatusTab::showSortIndicator() {
    // The setting is read as a field name and an optional direction. "Book_ID DESC" finds column 0
    // and draws a descending arrow; "Book_ID" alone leaves value(1) empty and the arrow ascending.
    // An empty setting, or a field that no column shows, keeps column at -1 and hides the arrow.
    const QStringList parts = sort_.setting().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int column = -1;
    for (int c = 0; c < XDBGrid1->columnCount() && !parts.isEmpty(); ++c)
        if (XDBGrid1->column(c).field == parts.first()) column = c;
    QHeaderView* header = XDBGrid1->view()->horizontalHeader();
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column, parts.value(1) == QLatin1String("DESC") ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ReservationStatusTab::reopenList() { openList(list_); }

// Re-reads the list after a write, whether or not the write went through:
// a failed write shows the database's message first.
bool ReservationStatusTab::reopenAfter(const std::function<void()>& write) {
    bool done = true;
    try {
        // Only core::LibraryError is handled here. Any other exception leaves the method before
        // the list is read again.
        write();
    } catch (const core::LibraryError& e) {
        desk_.modal.error(this, e.message());
        done = false;
    }
    reopenList();
    return done;
}

// Empties the grid but leaves list_ alone, so a later reopenList can bring the same list back.
void ReservationStatusTab::closeList() { XDBGrid1->clear(); }

void ReservationStatusTab::openList() {
    // No mode is chosen, so neither entry panel belongs on the tab.
    RadioGroup3->setItemIndex(-1);
    Panel5->hide();
    Panel6->hide();
    openList(core::Reservations::all());
}

// Both panels are hidden first so that at most one is visible. The two search modes only offer
// their box, and the rows already shown stay until Enter starts the search; All reads at once.
void ReservationStatusTab::RadioGroup3Click() {
    Panel5->hide();
    Panel6->hide();
    switch (RadioGroup3->itemIndex()) {
    case ByUser:
        Panel5->show();
        Edit12->setFocus();
        break;
    case ByBook:
        Panel6->show();
        Edit14->setFocus();
        break;
    case All:
        closeList();
        openList(reservations_.allByUser());
        break;
    }
}

// The box is cleared before any check, so the next scan is never appended to the old number.
// Without digits the shown list stays; for an unknown user the grid has already been emptied and
// stays so.
void ReservationStatusTab::Edit12KeyPress() {
    const QString digits = entry::asciiDigits(Edit12->text());
    Edit12->clear();
    if (digits.isEmpty()) return;
    closeList();
    XDBGrid1->clearFilters();  // a new search shows all it finds
    if (!reservations_.findUser(digits)) {
        desk_.modal.info(this, QStringLiteral("該当者はいません"));
        return;
    }
    openList(core::Reservations::byUser(digits));
}

// Unlike the user search, this one makes no look-up beforehand: the list is opened first, and an
// empty result brings the message.
void ReservationStatusTab::Edit14KeyPress() {
    const qint64 n = entry::listedBookNumberOf(Edit14->text());
    Edit14->clear();
    XDBGrid1->clearFilters();  // a new search shows all it finds
    openList(reservations_.byBook(n));
    if (XDBGrid1->rowCount() == 0) desk_.modal.info(this, QStringLiteral("この図書は予約者がいません"));
}

// titleClicked must come first, since showSortIndicator reads the new setting. The arrow moves
// even when the grid is closed; the rows are then left alone and the next openList uses the new
// order.
void ReservationStatusTab::XDBGrid1TitleClick(int column) {
    sort_.titleClicked(XDBGrid1->column(column).field);
    showSortIndicator();
    if (XDBGrid1->isOpen()) reopenList();
}

// The list goes out exactly as it stands: its search, its sort, its filter boxes.
void ReservationStatusTab::Button10Click() {
    ui::ExportGridToExcel(*XDBGrid1, desk_.modal, QStringLiteral("予約状況"), desk_.clock.now(), openSpreadsheet,
                          desk_.exportFolder());
}

void ReservationStatusTab::Button5Click() {
    const core::Row* current = XDBGrid1->current();
    if (!current) return;
    // A copy, because the pointer belongs to the grid, whose rows may change while the question is
    // open.
    const core::Row row = *current;
    const bool yes =
        desk_.modal.ask(this, QStringLiteral("ポインタ行の貸出予約を解消してもいいですか。"), ui::MsgKind::Warning);
    // Answering No still goes through here: nothing is removed, but the list is read again. With
    // Yes the reservation is identified by Book_ID, Name_ID and ISBN, not by the hidden yoyaku_No.
    reopenAfter([&] {
        if (yes)
            // The list, read again next, travels with the commit.
            reservations_.remove(row.integer(QStringLiteral("Book_ID")), row.text(QStringLiteral("Name_ID")),
                                 row.text(QStringLiteral("ISBN")), [&] {
                                     // The rows read here are dropped; reopenList makes the same
                                     // call afterwards and fills the grid.
                                     list_.open(desk_.library->reservations(), sort_, desk_.settings.userScheme);
                                 });
    });
}

void ReservationStatusTab::Button9Click() {
    if (!desk_.modal.ask(this,
                         QStringLiteral("予約簿の調整をします。\n他の場所で図書ソフトが動いていないことを確認して実行してください。"),
                         ui::MsgKind::Warning))
        return;
    // Takes the old rows off the screen before adjust() changes the data. list_ survives, so
    // reopenAfter shows the same search again, also after a database error; the closing message
    // appears only when the write went through.
    closeList();
    if (reopenAfter([&] { reservations_.adjust(); })) desk_.modal.info(this, QStringLiteral("予約簿の調整が終わりました。"));
}

void ReservationStatusTab::Button12Click() {
    if (!desk_.modal.ask(this, QStringLiteral("実行すると、予約簿と貸出簿の不要レコードが削除されます。"), ui::MsgKind::Warning))
        return;
    // Silent either way: a failure rolls everything back and leaves the
    // rows for another try.
    reservations_.cleanUp();
}

// Nothing in this class hides the button again, so it stays visible from then on.
void ReservationStatusTab::Label51DblClick() { Button12->show(); }
