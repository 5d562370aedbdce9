/*
 * Runs a modal dialog that lists the reservations waiting for one book and lets the desk lend it
 * anyway, put it on the hold shelf or print. The caller runs setup() first and showModal() after
 * it: the show event queries the list with the two keys that setup() stored, and the hide event
 * empties the grid again. The title label follows the grid's current row through the view's
 * selection model. The dialog's result code carries the decision back: Accepted for lending, Kept
 * once a hold was made, Rejected when the list is just closed.
 */
#include "reservations/U_Fgyoumu1_W2.h"

#include <QButtonGroup>
#include <QHideEvent>
#include <QShowEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/Holds.h"
#include "core/Reservations.h"
#include "printing/HoldSlips.h"
#include "ui/DeskServices.h"
#include "printing/Prints.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"

TFgyoumu1_W2::TFgyoumu1_W2(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Fgyoumu1_W2"));
    setWindowTitle(QStringLiteral("Fgyoumu1_W2"));
    resize(720, 460);

    Label1 = new QLabel(QStringLiteral("貸出予約一覧"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont heading = Label1->font();
    heading.setPointSize(heading.pointSize() + 4);
    heading.setBold(true);
    Label1->setFont(heading);

    DBText1 = new QLabel(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setStyleSheet(QStringLiteral("QLabel { background: #FFFFC0; color: #000080; font-weight: bold; "
                                          "border: 1px solid #A0A0A0; padding: 2px 6px; }"));
    DBText1->setMinimumWidth(300);

    Label2 = new QLabel(
        QStringLiteral("この予約の有無や順位に拘わらず、貸出をする場合は、”貸出”ボタンを押してください。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setStyleSheet(QStringLiteral("QLabel { color: #C00000; }"));

    RadioGroup1 = new QGroupBox(QStringLiteral("書名の印刷"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    radioGroup1Items = new QButtonGroup(this);
    auto* items = new QGridLayout(RadioGroup1);
    const QStringList captions{QStringLiteral("する"), QStringLiteral("しない")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions.at(i), RadioGroup1);
        // The button id is the caption's index, 0 for "する" and 1 for "しない"; printTitle() tests for
        // 0, so the order of the captions matters.
        radioGroup1Items->addButton(b, i);
        items->addWidget(b, 0, i);  // two columns
    }
    // One choice is set from the start, and an exclusive group never goes back to none, so
    // checkedId() is 0 or 1 here and not -1.
    radioGroup1Items->button(0)->setChecked(true);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // QDialog makes push buttons auto-default, and a focused one would then take Enter away
        // from the default button set below.
        b->setAutoDefault(false);
        return b;
    };
    Button2 = button("Button2", QStringLiteral("リスト印刷"));
    Button3 = button("Button3", QStringLiteral("予約表の印刷"));
    Button1 = button("Button1", QStringLiteral("貸出する"));
    Button4 = button("Button4", QStringLiteral("取り置きする"));
    connect(Button4, &QPushButton::clicked, this, [this] { ui::guard(desk_.modal, this, [this] { keepOnShelf(); }); });
    BitBtn2 = button("BitBtn2", QStringLiteral("閉じる(&C)"));
    // The librarian's Enter closes the list, as 閉じる does: a book is lent
    // after all only through "貸出する".
    BitBtn2->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The reserver list, then the list back on its first row; the notice
    // sheet of the selected reservation.
    connect(Button2, &QPushButton::clicked, this, [this] {
        // The current row is handed over before it is reset; in the other order the print would be
        // given row 0 whatever the user had chosen.
        printing::printReserverList(desk_, this, LibxGrid1->rows(), LibxGrid1->currentRow());
        LibxGrid1->setCurrentRow(0);
    });
    // Row and title choice are read at the click, so the sheet follows the latest selection and
    // radio button.
    connect(Button3, &QPushButton::clicked, this,
            [this] { printing::printReservationNotice(desk_, this, LibxGrid1->current(), printTitle()); });

    LibxGrid1 = new ui::ResultGrid(this);
    LibxGrid1->setObjectName(QStringLiteral("LibxGrid1"));
    ui::GridColumn when{QStringLiteral("yoyakuDTime"), QStringLiteral("予約日時"), 160, Qt::AlignCenter};
    // The field name is empty because calc supplies the text: the number is worked out from the
    // whole row by the numbering scheme in the settings.
    ui::GridColumn number{QString(), QStringLiteral("利用者番号"), 90, Qt::AlignCenter};
    number.calc = [this](const core::Row& r) { return core::userNumber(desk_.settings.userScheme, r); };
    ui::GridColumn name{QStringLiteral("NAME"), QStringLiteral("氏名"), 180};
    ui::GridColumn memo{QStringLiteral("Memo"), QStringLiteral("メモ")};
    LibxGrid1->setColumns({when, number, name, memo});
    LibxGrid1->setReadOnly(true);
    LibxGrid1->view()->horizontalHeader()->setStretchLastSection(true);
    LibxGrid1->setWholeRowSelection(true);
    // A view gets a new selection model with each setModel(), so this connection holds only while
    // the grid keeps the model it has now.
    connect(LibxGrid1->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showCurrentTitle(); });

    auto* top = new QGridLayout;
    top->addWidget(Label1, 0, 0);
    top->addWidget(DBText1, 0, 1, 1, 2);
    top->addWidget(Label2, 1, 0, 1, 3);
    top->addWidget(RadioGroup1, 2, 0);
    auto* prints = new QHBoxLayout;
    prints->addWidget(Button2);
    prints->addWidget(Button3);
    prints->addStretch(1);
    top->addLayout(prints, 2, 1);
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(Button4);
    closing->addWidget(Button1);
    closing->addWidget(BitBtn2);
    top->addLayout(closing, 2, 2);
    top->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LibxGrid1, 1);
}

// Only stores the keys and switches the buttons; the query waits for the show event. "貸出する" and
// "取り置きする" exclude each other: showLend true shows Button1 with Label2, false shows Button4.
void TFgyoumu1_W2::setup(qint64 PM1, const QString& PM2, bool showLend) {
    pm1_ = PM1;
    pm2_ = PM2;
    Button1->setVisible(showLend);
    Label2->setVisible(showLend);
    Button4->setVisible(!showLend);
}

// Tries to hold the book for a waiting reader. Only a hold that was made closes the window; the
// other outcomes show a message and leave the list open.
void TFgyoumu1_W2::keepOnShelf() {
    const core::HoldOutcome out = core::Holds(*desk_.library, desk_.settings, desk_.clock).keep(pm1_, pm2_);
    switch (out.result) {
    case core::HoldOutcome::Held: break;
    case core::HoldOutcome::NobodyWaits:
        desk_.modal.info(this, QStringLiteral("この本を取り置きできる予約はありません。"));
        return;
    default: {
        // A fault message from the library takes precedence; the general "try again" text stands
        // in when there is none.
        const QString fault = desk_.library->takeFaultMessage();
        desk_.modal.info(this, fault.isEmpty() ? QStringLiteral("取り置きが出来ませんでした。もう一度操作してください。") : fault);
        return;
    }
    }
    // Reached only for Held, since the other cases have returned; out.hold is read on the strength
    // of that result.
    const core::Hold& h = *out.hold;
    // Both values go in with one arg() call, so a "%2" inside a name is not taken for a
    // placeholder. A reader without a name is shown by nameId.
    const QString kept = QStringLiteral("%1さんの取り置きにしました。取り置き期限は%2です。\n取り置き票を印刷しますか？")
                             .arg(h.name.isEmpty() ? h.nameId : h.name, printing::deadlineText(h.deadline));
    // The hold exists already at this point: answering no skips the slip, not the hold.
    if (desk_.modal.ask(this, kept)) printing::printHoldSlips(desk_, this, {core::slipOf(h)});
    // Kept is 2, apart from QDialog's own Rejected (0) and Accepted (1), so the caller can tell
    // the three endings apart.
    done(Kept);
}

// The librarian reads the waiting list (and decides, during lending):
// scans read meanwhile wait and are handled in order once it is closed.
int TFgyoumu1_W2::showModal() { return desk_.modal.exec(this, ui::ScanRule::Waits); }

bool TFgyoumu1_W2::printTitle() const { return radioGroup1Items->checkedId() == 0; }

void TFgyoumu1_W2::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as restoring a minimised window;
    // loading again then would query anew and could lose the selected row.
    if (!e->spontaneous()) FormShow();
}

void TFgyoumu1_W2::FormShow() {
    ui::guard(desk_.modal, this, [&] {
        LibxGrid1->setRows(core::Reservations(*desk_.library, desk_.settings, desk_.clock).waitingList(pm1_, pm2_));
    });
    // Called directly as well as through currentChanged, because a load that leaves the current
    // index as it was, such as an empty list, sends no signal.
    showCurrentTitle();
    // A radio button does not use Enter, so the key still reaches the default button, 閉じる.
    if (QAbstractButton* b = radioGroup1Items->checkedButton()) b->setFocus();
}

void TFgyoumu1_W2::hideEvent(QHideEvent* e) {
    // The list is read-only here: nothing to post, only the query to close.
    if (!e->spontaneous()) {
        // Minimising is spontaneous too and keeps the rows; only a real hide drops them, and the
        // next show loads them again.
        LibxGrid1->clear();
        DBText1->clear();
    }
    QDialog::hideEvent(e);
}

void TFgyoumu1_W2::showCurrentTitle() {
    const core::Row* r = LibxGrid1->current();
    // No current row, as in an empty list, gives an empty label instead of the last title.
    DBText1->setText(r ? r->text(QStringLiteral("syomei2")) : QString());
}
