/*
 * Finds a user by part of the name and lets the librarian choose one row. Enter in Edit1 sends the
 * text through core::Circulation to the library and puts the rows found into XDBGrid1. OK or an
 * activated row accepts the dialog, and selectedNameId() then reads the choice from the grid's
 * current row. Each time the program shows the dialog, the columns are set for the user-number
 * scheme and the list is emptied, so the choice has to be read before the next showing.
 */
#include "circulation/U_Name_Search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/Borrowers.h"
#include "core/Circulation.h"
#include "ui/DeskServices.h"
#include "ui/Controls.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"

namespace {
// Positions in the list given to setColumns. FormShow shows and hides columns by these numbers, so
// the two must change together.
enum { ColNumber = 0, ColName = 1, ColClass = 2, ColSeitoNo = 3, ColTel = 4 };
}

TName_Search::TName_Search(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Name_Search"));
    setWindowTitle(QStringLiteral("Name_Search"));
    resize(600, 560);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ui::setPanelColour(Panel1, QColor(0xA3, 0xCD, 0xAE));
    Label1 = new QLabel(QStringLiteral("氏名検索"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ui::setBold(Label1);
    Label2 = new QLabel(QStringLiteral("氏名の一部を入れて、Enter Keyを押す。"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Names are typed in Japanese: the input method stays available.
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, true);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("キャンセル"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter belongs to the search box, not to a default button.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto* top = new QVBoxLayout(Panel1);
    top->setContentsMargins(10, 8, 10, 8);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(Label1);
    titleRow->addSpacing(12);
    titleRow->addWidget(Label2, 1);
    top->addLayout(titleRow);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(Edit1, 1);
    entryRow->addWidget(BitBtn1);
    entryRow->addWidget(BitBtn2);
    top->addLayout(entryRow);

    XDBGrid1 = new ui::ResultGrid(this);
    XDBGrid1->setObjectName(QStringLiteral("XDBGrid1"));
    ui::GridColumn number;
    number.caption = QStringLiteral("利用者番号");
    number.width = 100;
    // The user number shown follows the desk's user-number scheme.
    number.calc = [this](const core::Row& r) { return core::userNumber(desk_.settings.userScheme, r); };
    ui::GridColumn name;
    name.field = QStringLiteral("Name");
    name.caption = QStringLiteral("氏名");
    name.width = 220;
    name.width = 160;
    // Namesakes are told apart by their class and operational number.
    ui::GridColumn cls;
    cls.field = QStringLiteral("SYOZOKU");
    cls.caption = QStringLiteral("所属");
    cls.width = 90;
    ui::GridColumn seitoNo;
    seitoNo.field = QStringLiteral("seito_No");
    seitoNo.caption = QStringLiteral("生徒番号");
    seitoNo.width = 80;
    ui::GridColumn tel;
    tel.field = QStringLiteral("Tel");
    tel.caption = QStringLiteral("電話");
    tel.width = 110;
    XDBGrid1->setColumns({number, name, cls, seitoNo, tel});
    XDBGrid1->setReadOnly(true);
    XDBGrid1->setWholeRowSelection(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addWidget(XDBGrid1, 1);

    connect(Edit1, &QLineEdit::returnPressed, this, &TName_Search::Edit1KeyDown);
    // OK accepts even when no row is current; the caller then gets an empty Name_ID.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking (or Enter on) a row chooses it, as OK does.
    connect(XDBGrid1, &ui::ResultGrid::rowActivated, this, [this](int) { accept(); });
}

// Name_ID comes from the row's data, not from a cell, so it is found although no column is bound
// to that field.
QString TName_Search::selectedNameId() const {
    const core::Row* r = XDBGrid1->current();
    return r ? r->text(QStringLiteral("Name_ID")) : QString();
}

// A spontaneous event comes from the window system, for example when a minimised window is
// restored. Without the check, that would empty the list the librarian is working with.
void TName_Search::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    FormShow();
    FormActivate();
}

// Under FixedNumber both Tel and seito_No are shown, under OperationalNumber neither. Any other
// scheme shows seito_No and leaves Tel as it was.
void TName_Search::FormShow() {
    const UserScheme scheme = desk_.settings.scheme();
    if (scheme == UserScheme::FixedNumber)
        XDBGrid1->setColumnVisible(ColTel, true);
    else if (scheme == UserScheme::OperationalNumber)
        XDBGrid1->setColumnVisible(ColTel, false);
    // Where the first column is the operational number, it is not shown twice.
    XDBGrid1->setColumnVisible(ColSeitoNo, scheme != UserScheme::OperationalNumber);
}

// Emptying the grid also drops the last choice. The text in Edit1 is left alone.
void TName_Search::FormActivate() {
    XDBGrid1->clear();
    Edit1->setFocus();
}

void TName_Search::Edit1KeyDown() {
    ui::guard(desk_.modal, this, [&] {
        XDBGrid1->setRows(core::Circulation(*desk_.library, desk_.settings, desk_.clock).searchNames(Edit1->text()));
    });
}
