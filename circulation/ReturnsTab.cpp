/*
 * Builds the returns tab and routes its input: Enter in the book box or the loan-check box runs
 * the matching handler inside ui::guard, and the results come back into the detail boxes and the
 * loans grid created here. The mode group is shared state: a book entry reads it to choose between
 * return, cancellation and renewal, then sets it back to return. setDialogs has to run before the
 * first book is entered, and startReturns puts the tab into its starting mode with the focus in
 * the book box.
 */
#include "circulation/ReturnsTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "circulation/LoansGrid.h"
#include "core/WorkValues.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"
#include "ui/Guard.h"
#include "ui/Widgets.h"
#include "ui/ResultGrid.h"

const QColor ReturnsTab::DetailColour{0xCF, 0xF9, 0xFC};

namespace {


QLineEdit* entryBox(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Longer than a book number because Edit5 also takes control words such as LENDING; the
    // handlers reduce other entries to digits themselves.
    e->setMaxLength(15);
    e->setToolTip(QStringLiteral("図書登録を手入力する場合は、先頭に0を付けて７桁にしてください。"));
    ui::setInputMethodOff(e);
    QFont f = e->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    e->setFont(f);
    return e;
}

// A read-only detail box: light blue, bold.
QLineEdit* detailBox(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    ui::setBoxColour(e, ReturnsTab::DetailColour);
    ui::setBold(e);
    return e;
}

}  // namespace

ReturnsTab::ReturnsTab(DeskServices& desk, WorkValues& work, QWidget* parent)
    : QWidget(parent), desk_(desk), work_(work), circulation_(*desk.library, desk.settings, desk.clock) {
    setObjectName(QStringLiteral("TabSheet2"));

    Label11 = ui::namedLabel(this, QStringLiteral("Label11"), QStringLiteral("バーコードリーダまたはキーボードより"));
    Label8 = ui::namedLabel(this, QStringLiteral("Label8"), QStringLiteral("返却する図書登録番号を入力してください。"));
    for (QLabel* l : {Label11, Label8}) {
        ui::setTextColour(l, ui::Navy);
        ui::setBold(l);
    }
    Label7 = ui::namedLabel(this, QStringLiteral("Label7"), QStringLiteral("図書登録番号"));
    Label27 = ui::namedLabel(this, QStringLiteral("Label27"), QStringLiteral("図書番号のバーコード"));
    ui::setBold(Label7);
    Edit5 = entryBox(QStringLiteral("Edit5"), this);

    // The position of a caption is the mode: the handlers compare itemIndex() with ReturnMode,
    // CancelMode and RenewMode, so captions and constants must keep the same order.
    RadioGroup2 = new ui::RadioGroup(QString(), {QStringLiteral("返却"), QStringLiteral("貸出取消"), QStringLiteral("延長")},
                                       this);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setItemIndex(0);
    // Index 0 shows the confirmation after a successful return, cancellation or renewal; index 1
    // leaves it out. Refusals are shown either way.
    RadioGroup7 = new ui::RadioGroup(QStringLiteral("返却確認の表示"), {QStringLiteral("あり"), QStringLiteral("なし")},
                                       this);
    RadioGroup7->setObjectName(QStringLiteral("RadioGroup7"));
    RadioGroup7->setItemIndex(0);

    Label31 = ui::namedLabel(this, QStringLiteral("Label31"), QStringLiteral("返却図書の確認"));
    ui::setBold(Label31);
    {
        QFont f = Label31->font();
        f.setPointSizeF(f.pointSizeF() * 1.3);
        Label31->setFont(f);
    }
    Label52 = ui::namedLabel(this, QStringLiteral("Label52"), QString());
    ui::setTextColour(Label52, Qt::red);
    ui::setBold(Label52);
    // Stays hidden until showDetails finds a book record; its text is empty unless that book is
    // barred or discarded.
    Label52->hide();

    Edit2 = detailBox(QStringLiteral("Edit2"), this);
    Edit19 = detailBox(QStringLiteral("Edit19"), this);
    Edit9 = detailBox(QStringLiteral("Edit9"), this);
    Edit16 = detailBox(QStringLiteral("Edit16"), this);
    Edit17 = detailBox(QStringLiteral("Edit17"), this);
    Edit18 = detailBox(QStringLiteral("Edit18"), this);
    Edit21 = detailBox(QStringLiteral("Edit21"), this);
    Edit22 = detailBox(QStringLiteral("Edit22"), this);
    // Replaces the light blue from detailBox: this box is silver normally and turns red for an
    // overdue or missing due date.
    ui::setBoxColour(Edit22, ui::Silver);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Label29 = ui::namedLabel(Panel2, QStringLiteral("Label29"), QStringLiteral("貸出中かどうかの確認"));
    ui::setBold(Label29);
    Label28 = ui::namedLabel(Panel2, QStringLiteral("Label28"), QStringLiteral("図書登録番号"));
    Edit20 = entryBox(QStringLiteral("Edit20"), Panel2);
    {
        auto* p2 = new QGridLayout(Panel2);
        p2->setContentsMargins(6, 6, 6, 6);
        p2->addWidget(Label29, 0, 0, 1, 2);
        p2->addWidget(Label28, 1, 0);
        p2->addWidget(Edit20, 1, 1);
        Panel2->setAutoFillBackground(true);
    }

    Label15 = ui::namedLabel(this, QStringLiteral("Label15"), QStringLiteral("未返図書の確認"));
    ui::setBold(Label15);
    // The grid's row colouring keeps a reference to this clock, so the clock must outlive the
    // grid.
    DBGrid4 = circulation::makeLoansGrid(QStringLiteral("DBGrid4"), desk_.clock, this);
    Edit23 = new QLineEdit(this);
    Edit23->setObjectName(QStringLiteral("Edit23"));
    Edit23->setReadOnly(true);
    Edit23->setMaximumWidth(80);
    Edit23->setAlignment(Qt::AlignRight);
    ui::setBoxColour(Edit23, ui::Silver);

    // ---- layout: entry and details on the left, loan check and the
    // borrower's loans on the right ----
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(Label11);
    left->addWidget(Label8);
    auto* entryGrid = new QGridLayout;
    entryGrid->addWidget(Label7, 0, 0);
    entryGrid->addWidget(Label27, 1, 0);
    entryGrid->addWidget(Edit5, 0, 1, 2, 1);
    entryGrid->setColumnStretch(1, 1);
    left->addLayout(entryGrid);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(RadioGroup2);
    modeRow->addWidget(RadioGroup7);
    left->addLayout(modeRow);
    left->addSpacing(10);
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(Label31);
    headRow->addStretch();
    headRow->addWidget(Label52);
    left->addLayout(headRow);
    auto* details = new QGridLayout;
    int row = 0;
    // Adds one caption line and moves row on by one. A single box spans columns 1 and 2, while a
    // pair shares them: Edit2 and Edit19 sit side by side in row 0, and Edit9 fills both columns
    // of row 1.
    auto addRow = [&](const QString& caption, QWidget* a, QWidget* b = nullptr) {
        details->addWidget(ui::namedLabel(this, QString(), caption), row, 0);
        if (b) {
            details->addWidget(a, row, 1);
            details->addWidget(b, row, 2);
        } else {
            details->addWidget(a, row, 1, 1, 2);
        }
        ++row;
    };
    addRow(QStringLiteral("貸出者名"), Edit2, Edit19);
    addRow(QStringLiteral("書　　名"), Edit9);
    addRow(QStringLiteral("図書番号"), Edit16);
    addRow(QStringLiteral("請求コード"), Edit17);
    addRow(QStringLiteral("保管場所"), Edit18);
    addRow(QStringLiteral("貸出日"), Edit21);
    addRow(QStringLiteral("返却予定日"), Edit22);
    details->setColumnStretch(1, 3);
    details->setColumnStretch(2, 1);
    left->addLayout(details);
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(Panel2);
    right->addSpacing(10);
    auto* loansRow = new QHBoxLayout;
    loansRow->addWidget(Label15);
    loansRow->addStretch();
    loansRow->addWidget(Edit23);
    right->addLayout(loansRow);
    right->addWidget(DBGrid4, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(16);
    layout->addLayout(left, 5);
    layout->addLayout(right, 4);

    // Connected last, once the boxes exist. The guard is needed because the circulation calls can
    // throw, and an exception must not escape into Qt's event loop.
    connect(Edit5, &QLineEdit::returnPressed, this,
            [this] { ui::guard(desk_.modal, this, [&] { Edit5KeyPress(); }); });
    connect(Edit20, &QLineEdit::returnPressed, this,
            [this] { ui::guard(desk_.modal, this, [&] { Edit20KeyPress(); }); });
    connect(RadioGroup2, &ui::RadioGroup::clicked, this,
            [this] { ui::guard(desk_.modal, this, [&] { RadioGroup2Click(); }); });
    // Signal to signal: no handler of this tab runs here, so there is no guard at this point.
    connect(Edit23, &QLineEdit::returnPressed, this, &ReturnsTab::loanCountEntered);
    ui::setScanBox(Edit5);
    ui::setScanBox(Edit20);
}

// The book entry uses both pointers without checking them, so they must be set before the first
// return.
void ReturnsTab::setDialogs(Tkakunin* confirmation, TFgyoumu1_W2* notice) {
    confirmation_ = confirmation;
    notice_ = notice;
}

// The mode is set before showRenewalMode, which re-reads the renewal limit and hides 延長 when it is
// 0. The previous book's boxes are left alone; clearDetails empties those.
void ReturnsTab::startReturns() {
    RadioGroup2->setItemIndex(0);
    showRenewalMode();
    Label31->setText(QStringLiteral("返却図書の確認"));
    Edit5->setFocus();
}

// focusWidget() of the window remembers its focused child even while another window is active, so
// a loan check in progress keeps its box; any other focus leads to Edit5.
QWidget* ReturnsTab::scanBox() const { return window()->focusWidget() == Edit20 ? Edit20 : Edit5; }

int ReturnsTab::confirmation() const { return RadioGroup7->itemIndex(); }
void ReturnsTab::setConfirmation(int index) { RadioGroup7->setItemIndex(index); }

void ReturnsTab::showLoans(const core::Rows& rows) { DBGrid4->setRows(rows); }
void ReturnsTab::clearLoans() { DBGrid4->clear(); }

// Also empties the entry box, but leaves the loans grid and its count in Edit23. Clearing the text
// does not undo a red due-date box, hence the colour reset.
void ReturnsTab::clearDetails() {
    for (QLineEdit* e : {Edit5, Edit2, Edit9, Edit16, Edit17, Edit18, Edit19, Edit21, Edit22}) e->clear();
    ui::setBoxColour(Edit22, ui::Silver);
    Label52->hide();
}

// Takes the focus off the radio button so that the next scan lands in the book box; the chosen
// mode holds for that one entry.
void ReturnsTab::RadioGroup2Click() { Edit5->setFocus(); }
