/*
 * Builds the controls of the lending tab, arranges them, and routes key, focus and click events to
 * handlers that run inside guarded(). Whether a lending is in progress is not stored separately:
 * it follows from Edit3 holding text, and the focus and scan-box decisions here read that same
 * box. circulation_ owns the work list, while DBGrid1 holds a copy that must be reloaded after a
 * change. The user's loans go to DBGrid3 and are also announced by signal. setDialogs and setDates
 * must be called before a handler uses what they supply.
 */
#include "circulation/LendingTab.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "circulation/LoansGrid.h"
#include "circulation/OverdueLine.h"
#include "core/WorkValues.h"
#include "printing/Prints.h"
#include "ui/Barcode.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"
#include "ui/Widgets.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"

namespace {


// The parent owns the box; the object name lets code find it by the system's control name.
QLineEdit* box(const QString& name, QWidget* parent, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

// Scales the font the widget has now, so a second call compounds: 10 pt becomes 16 pt at 1.6, and
// a further 1.3 gives 20.8 pt. The font must be sized in points, because Qt reports -1 for one
// sized in pixels.
void enlarge(QWidget* w, double factor) {
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * factor);
    w->setFont(f);
}

// Tooltip of the book box: a registration number typed by hand needs a leading 0 and seven digits
// in all.
const QString BookHint =
    QStringLiteral("図書登録を手入力する場合は、先頭に0を付けて７桁にしてください。");

}  // namespace

// circulation_ is built from *desk.library, so the library must exist before the tab does. The tab
// keeps references to desk and work, and both must outlive it.
LendingTab::LendingTab(DeskServices& desk, WorkValues& work, QWidget* parent)
    : QWidget(parent), desk_(desk), work_(work), circulation_(*desk.library, desk.settings, desk.clock) {
    setObjectName(QStringLiteral("TabSheet1"));

    // ---- the user ----
    Label24 = ui::namedLabel(this, QStringLiteral("Label24"), QStringLiteral("利用者のバーコード"));
    Edit3 = box(QStringLiteral("Edit3"), this);
    Edit3->setMaxLength(13);
    ui::setUpperCase(Edit3);
    ui::setInputMethodOff(Edit3);
    ui::setNoTabStop(Edit3);
    enlarge(Edit3, 1.6);

    Label3 = ui::namedLabel(this, QStringLiteral("Label3"), QStringLiteral("名　前"));
    Edit6 = box(QStringLiteral("Edit6"), this, true);
    enlarge(Edit6, 1.6);

    // Label and box share one panel so that hideUserNumber can remove both with a single hide().
    Panel7 = new QWidget(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Label9 = ui::namedLabel(Panel7, QStringLiteral("Label9"), QStringLiteral("利用者番号"));
    Edit1 = box(QStringLiteral("Edit1"), Panel7, true);
    enlarge(Edit1, 1.3);
    auto* p7 = new QHBoxLayout(Panel7);
    p7->setContentsMargins(0, 0, 0, 0);
    p7->addWidget(Label9);
    p7->addWidget(Edit1, 1);

    Button7 = new QPushButton(QStringLiteral("名前検索"), this);
    Button7->setObjectName(QStringLiteral("Button7"));
    Button7->setToolTip(QStringLiteral("利用者カードを忘れた場合の名前検索"));

    // ---- the books ----
    Label10 = ui::namedLabel(this, QStringLiteral("Label10"), QStringLiteral("図書番号のバーコード"));
    Edit4 = box(QStringLiteral("Edit4"), this);
    Edit4->setMaxLength(15);
    Edit4->setToolTip(BookHint);
    ui::setInputMethodOff(Edit4);
    enlarge(Edit4, 1.6);

    Button1 = new QPushButton(QStringLiteral("&F1 貸出実行"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    ui::setNoTabStop(Button1);
    Button2 = new QPushButton(QStringLiteral("&F2 取　消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    ui::setNoTabStop(Button2);
    for (QPushButton* b : {Button1, Button2}) {
        enlarge(b, 1.3);
        b->setMinimumHeight(48);
        b->setMinimumWidth(150);
    }
    Image2 = ui::namedLabel(this, QStringLiteral("Image2"), QString());
    Image2->setPixmap(ui::code39Pixmap(QStringLiteral("ACTION"), 2, 44));
    Image3 = ui::namedLabel(this, QStringLiteral("Image3"), QString());
    Image3->setPixmap(ui::code39Pixmap(QStringLiteral("CANCEL"), 2, 44));

    RadioGroup1 = new ui::RadioGroup(QStringLiteral("貸出数"), {QStringLiteral("通常貸出"), QStringLiteral("団体貸出")},
                                       this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Set before the click handler is connected, so RadioGroup1Click does not run here and Label59
    // stays empty until that handler first runs.
    RadioGroup1->setItemIndex(0);
    Label59 = ui::namedLabel(this, QStringLiteral("Label59"), QString());
    ui::setTextColour(Label59, ui::Navy);
    ui::setBold(Label59);
    enlarge(Label59, 1.2);

    RadioGroup6 = new ui::RadioGroup(QStringLiteral("貸出確認の表示"), {QStringLiteral("あり"), QStringLiteral("なし")},
                                       this);
    RadioGroup6->setObjectName(QStringLiteral("RadioGroup6"));
    RadioGroup6->setItemIndex(0);

    LabelRule = ui::namedLabel(this, QStringLiteral("LabelRule"), QString());
    ui::setTextColour(LabelRule, ui::Navy);
    ui::setBold(LabelRule);
    enlarge(LabelRule, 1.2);

    Button6 = new QPushButton(QStringLiteral("制御バーコード印刷"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    connect(Button6, &QPushButton::clicked, this, [this] { printing::printControlSheet(desk_, this); });

    // ---- the lists ----
    Label33 = ui::namedLabel(this, QStringLiteral("Label33"), QStringLiteral("図書リスト(これから貸出をする図書)"));
    DBGrid1 = new ui::ResultGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    {
        ui::GridColumn id;
        id.field = QStringLiteral("BOOK_ID");
        id.caption = QStringLiteral("図書番号");
        id.format = QStringLiteral("0000000");
        id.width = 100;
        ui::GridColumn title;
        title.field = QStringLiteral("syomei");
        title.caption = QStringLiteral("書名");
        title.width = 330;
        DBGrid1->setColumns({id, title});
    }
    DBGrid1->setReadOnly(true);
    DBGrid1->view()->setSelectionMode(QAbstractItemView::NoSelection);

    Label4 = ui::namedLabel(this, QStringLiteral("Label4"), QStringLiteral("未返図書"));
    Edit7 = box(QStringLiteral("Edit7"), this, true);
    ui::setBoxColour(Edit7, ui::Silver);
    Edit7->setMaximumWidth(80);
    Edit7->setAlignment(Qt::AlignRight);
    // The grid's row colouring keeps a reference to this clock and asks it for today each time, so
    // the desk's clock must live as long as the grid.
    DBGrid3 = circulation::makeLoansGrid(QStringLiteral("DBGrid3"), desk_.clock, this);
    LabelOverdue = new OverdueLine(desk_, this);
    LabelDates = new QLabel(this);
    LabelDates->setObjectName(QStringLiteral("LabelDates"));
    ui::setTextColour(LabelDates, Qt::red);
    ui::setBold(LabelDates);
    LabelDates->hide();

    for (QLabel* l : {Label24, Label3, Label10, Label33, Label4}) ui::setBold(l);
    enlarge(Label24, 1.2);
    enlarge(Label10, 1.2);

    // ---- layout: entry on the left, lists on the right ----
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(LabelDates);
    left->addWidget(Label24);
    left->addWidget(Edit3);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Label3);
    nameRow->addWidget(Edit6, 1);
    left->addLayout(nameRow);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(Panel7, 1);
    numberRow->addWidget(Button7);
    left->addLayout(numberRow);
    left->addWidget(LabelRule);
    left->addSpacing(10);
    left->addWidget(Label10);
    left->addWidget(Edit4);
    auto* commitGrid = new QGridLayout;
    commitGrid->addWidget(Button1, 0, 0);
    commitGrid->addWidget(Image2, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    commitGrid->addWidget(Button2, 1, 0);
    commitGrid->addWidget(Image3, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    // The empty third column takes the spare width and keeps the barcodes close to their buttons.
    commitGrid->setColumnStretch(2, 1);
    left->addLayout(commitGrid);
    left->addSpacing(10);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(RadioGroup1);
    limitRow->addWidget(Label59, 1);
    left->addLayout(limitRow);
    left->addWidget(RadioGroup6);
    left->addStretch();
    left->addWidget(Button6, 0, Qt::AlignLeft);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(Label33);
    right->addWidget(DBGrid1, 2);
    right->addSpacing(8);
    right->addWidget(LabelOverdue);
    auto* loansRow = new QHBoxLayout;
    loansRow->addWidget(Label4);
    loansRow->addStretch();
    loansRow->addWidget(Edit7);
    right->addLayout(loansRow);
    right->addWidget(DBGrid3, 3);

    // Passing this installs the layout on the tab; addLayout below hands it the left and right
    // columns, which have no parent until then.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(16);
    layout->addLayout(left, 4);
    layout->addLayout(right, 5);

    // ---- events ----
    Edit3->installEventFilter(this);
    Edit4->installEventFilter(this);
    connect(Edit3, &QLineEdit::returnPressed, this, [this] { guarded([this] { Edit3KeyPress(); }); });
    // These boxes are read-only, but Qt still reports Enter in them, so Enter there acts as it
    // does in the user box.
    for (QLineEdit* e : {Edit1, Edit6, Edit7})
        connect(e, &QLineEdit::returnPressed, this, [this] { guarded([this] { Edit3KeyPress(); }); });
    connect(Edit4, &QLineEdit::returnPressed, this, [this] { guarded([this] { Edit4KeyPress(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button7, &QPushButton::clicked, this, [this] { guarded([this] { Button7Click(); }); });
    connect(RadioGroup1, &ui::RadioGroup::clicked, this, [this] { guarded([this] { RadioGroup1Click(); }); });
    connect(RadioGroup6, &ui::RadioGroup::clicked, this, [this] { guarded([this] { RadioGroup6Click(); }); });
    ui::setScanBox(Edit3);
    ui::setScanBox(Edit4);
}

void LendingTab::guarded(const std::function<void()>& handler) { ui::guard(desk_.modal, this, handler); }

// The tab stores plain pointers and does not delete the dialogs; they are null until this call and
// must outlive their use by the handlers.
void LendingTab::setDialogs(Tkakunin* confirmation, TName_Search* nameSearch, TFgyoumu1_W2* notice) {
    confirmation_ = confirmation;
    nameSearch_ = nameSearch;
    notice_ = notice;
}

// With byHand false both dates are ignored and the line is emptied and hidden. datesByHand_ keeps
// the choice for the other handlers.
void LendingTab::showHandSetDates(const QDate& lending, const QDate& due, bool byHand) {
    const QString format = QStringLiteral("yyyy/MM/dd");
    LabelDates->setText(byHand ? QStringLiteral("貸出日 %1　返却日 %2（手入力）").arg(lending.toString(format), due.toString(format))
                               : QString());
    LabelDates->setVisible(byHand);
    datesByHand_ = byHand;
}

// Functions are stored rather than dates, so each call yields what the header shows at that
// moment. Calling an empty std::function throws, so both must be set before a commit.
void LendingTab::setDates(std::function<QDate()> lendingDate, std::function<QDate()> dueDate) {
    lendingDate_ = std::move(lendingDate);
    dueDate_ = std::move(dueDate);
}

bool LendingTab::eventFilter(QObject* watched, QEvent* event) {
    // The handler runs before Edit3 processes the focus event itself, and the event is then passed
    // on so that the box still gains its cursor.
    if (watched == Edit3 && event->type() == QEvent::FocusIn) {
        // The librarian moves into the user box (click, Tab, shortcut): a new
        // user is expected. Focus coming back after a message box or another
        // window, or moved by code, does not count; code that moves the
        // focus here on purpose calls focusUserBox.
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: guarded([this] { Edit3Enter(); }); break;
        default: break;
        }
    } else if (watched == Edit4 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F1 || key == Qt::Key_F2) {
            guarded([this, key] { Edit4KeyDown(key); });
            // Returning true consumes the key, so neither Edit4 nor its parents act on F1 or F2 a
            // second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// OtherFocusReason is not among the reasons eventFilter accepts, so Edit3Enter runs once, from the
// direct call. That call is also what makes this work when Edit3 already has the focus and no
// FocusIn arrives. It is not wrapped in guarded(), so errors reach the caller's guard.
void LendingTab::focusUserBox() {
    Edit3->setFocus(Qt::OtherFocusReason);
    Edit3Enter();
}

void LendingTab::focusBookBox() { Edit4->setFocus(); }

void LendingTab::reloadWorkList() { DBGrid1->setRows(circulation_.workList()); }

// The stored list is emptied first; re-reading before that would leave the old books in the grid.
void LendingTab::emptyWorkList() {
    circulation_.emptyWorkList();
    reloadWorkList();
}

// Counts the grid's rows, not the stored list, so the number is out of date after a change until
// reloadWorkList has run.
int LendingTab::workListCount() const { return DBGrid1->rowCount(); }

// Affects the view alone: the stored work list keeps its books.
void LendingTab::clearWorkListView() { DBGrid1->clear(); }

// Any text in Edit3 counts, including a number typed but not yet looked up.
bool LendingTab::lendingInProgress() const { return !Edit3->text().isEmpty(); }

// Emptying Edit3 also ends lendingInProgress and turns scanBox back to the user box. The work list
// and the loans grid are left alone.
void LendingTab::clearUser() {
    showDeskRule();
    Edit1->clear();
    Edit3->clear();
    Edit4->clear();
    Edit6->clear();
    Edit7->clear();
}

// Unlike clearUser, this leaves the count in Edit7 standing.
void LendingTab::clearEntries() {
    showDeskRule();
    Edit6->clear();
    Edit4->clear();
    Edit3->clear();
    Edit1->clear();
}

void LendingTab::hideUserNumber() { Panel7->hide(); }

QWidget* LendingTab::scanBox() const { return Edit3->text().isEmpty() ? Edit3 : Edit4; }

int LendingTab::confirmation() const { return RadioGroup6->itemIndex(); }
void LendingTab::setConfirmation(int index) { RadioGroup6->setItemIndex(index); }

// The overdue line belongs to the previous rows, so it goes first; a caller that has a count must
// show it after this call.
void LendingTab::showLoans(const core::Rows& rows) {
    LabelOverdue->clearLine();
    DBGrid3->setRows(rows);
}
void LendingTab::clearLoans() {
    LabelOverdue->clearLine();
    DBGrid3->clear();
}

// The order matters: loansCleared goes out before loansShown, so a listener drops the old loans
// before taking the new ones, and showCount follows showLoans, which would otherwise wipe the
// line. With 2 overdue books the line appears and 2 is returned.
int LendingTab::showOutstandingLoans(const core::BorrowerLookup& user) {
    closeOutstandingLoans();
    showLoans(user.loans);
    const int overdue = LabelOverdue->showCount(user.overdue);
    emit loansShown(user.loans);
    return overdue;
}

void LendingTab::closeOutstandingLoans() {
    clearLoans();
    emit loansCleared();
}

void LendingTab::RadioGroup1Click() {
    if (RadioGroup1->itemIndex() == 1)
        Label59->setText(QStringLiteral("貸 出 数　制限なし"));
    else
        Label59->setText(QStringLiteral("貸 出 数　%1 冊").arg(work_.loanLimit));
}

// The click took the focus from the scan boxes, so it is given back for the next scan. With a user
// entered the lending continues; otherwise focusUserBox also runs Edit3Enter to start afresh.
void LendingTab::RadioGroup6Click() {
    if (!Edit3->text().isEmpty())
        Edit4->setFocus();
    else
        focusUserBox();
}
