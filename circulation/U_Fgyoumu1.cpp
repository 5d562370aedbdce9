#include "circulation/U_Fgyoumu1.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Desk.h"
#include "circulation/Controls.h"
#include "circulation/LendingTab.h"
#include "circulation/ReturnsTab.h"
#include "printing/Prints.h"
#include "reservations/ReservationStatusTab.h"
#include "reservations/ReservationTab.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"

using circ::ClickLabel;

const QString TFgyoumu1::GuideUrl = QStringLiteral("https://www.kivo.example/guide/kashidashi.pdf");

namespace {

const QString RefusalText =
    QStringLiteral("現在貸出処理を行っていますので、他の処理を行うことは出来ません。");

QDateEdit* makeDatePicker(const QString& name, QWidget* parent) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    d->setMinimumWidth(130);
    return d;
}

}  // namespace

TFgyoumu1::TFgyoumu1(Desk& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("Fgyoumu1"));
    setWindowTitle(QStringLiteral("貸出・返却"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1024, 740);
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // ---- header panel ----
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    circ::setPanelColour(Panel1, QColor(0xC0, 0xDC, 0xC0));
    auto* head = new QHBoxLayout(Panel1);
    head->setContentsMargins(8, 6, 8, 6);
    head->setSpacing(8);

    BitBtn1 = new QPushButton(QStringLiteral("閉じる(&C)"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    circ::setNoTabStop(BitBtn1);
    Button3 = new QPushButton(QStringLiteral("貸出日報印刷"), Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    connect(Button3, &QPushButton::clicked, this,
            [this] { printing::printDailyList(desk_, this, core::DailyKind::Lending); });
    Button4 = new QPushButton(QStringLiteral("返却日報印刷"), Panel1);
    Button4->setObjectName(QStringLiteral("Button4"));
    connect(Button4, &QPushButton::clicked, this,
            [this] { printing::printDailyList(desk_, this, core::DailyKind::Returns); });
    Button4->hide();

    Panel12 = new ClickLabel(QStringLiteral("貸出・返却と予約について"), Panel1);
    Panel12->setObjectName(QStringLiteral("Panel12"));
    circ::setPanelColour(Panel12, QColor(0x80, 0xFF, 0x80));
    circ::setBold(Panel12);
    Panel12->setAlignment(Qt::AlignCenter);
    Panel12->setFrameShape(QFrame::Panel);
    Panel12->setFrameShadow(QFrame::Raised);
    Panel12->setMargin(4);
    Panel12->setCursor(Qt::PointingHandCursor);

    Label5 = new QLabel(QStringLiteral("貸出日"), Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    DateEdit1 = makeDatePicker(QStringLiteral("DateEdit1"), Panel1);
    Label6 = new ClickLabel(QStringLiteral("返却日"), Panel1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setToolTip(QStringLiteral("ダブルクリックで返却日を固定／解除します。"));

    // The due-date picker sits on a coloured box (Label54) that shows, with
    // "（固定）" (Label53), while the due date is fixed.
    auto* dueBox = new QWidget(Panel1);
    auto* dueGrid = new QGridLayout(dueBox);
    dueGrid->setContentsMargins(0, 0, 0, 0);
    Label54 = new QLabel(dueBox);
    Label54->setObjectName(QStringLiteral("Label54"));
    circ::setPanelColour(Label54, QColor(0xF7, 0xC5, 0xBD));
    QSizePolicy keep = Label54->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Label54->setSizePolicy(keep);
    DateEdit2 = makeDatePicker(QStringLiteral("DateEdit2"), dueBox);
    Label54->setMinimumSize(DateEdit2->sizeHint() + QSize(28, 14));
    dueGrid->addWidget(Label54, 0, 0);
    dueGrid->addWidget(DateEdit2, 0, 0, Qt::AlignCenter);
    DateEdit2->raise();
    Label53 = new QLabel(QStringLiteral("（固定）"), Panel1);
    Label53->setObjectName(QStringLiteral("Label53"));
    circ::setTextColour(Label53, Qt::red);
    circ::setBold(Label53);
    QSizePolicy keep53 = Label53->sizePolicy();
    keep53.setRetainSizeWhenHidden(true);
    Label53->setSizePolicy(keep53);

    head->addWidget(BitBtn1);
    head->addWidget(Button3);
    head->addWidget(Button4);
    head->addSpacing(12);
    head->addWidget(Panel12);
    head->addStretch();
    head->addWidget(Label5);
    head->addWidget(DateEdit1);
    head->addSpacing(12);
    head->addWidget(Label6);
    head->addWidget(dueBox);
    head->addWidget(Label53);

    // ---- tabs ----
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new LendingTab(desk_, *this, PageControl1);
    TabSheet2 = new ReturnsTab(desk_, *this, PageControl1);
    TabSheet3 = new ReservationTab(desk_, work_, reservationSort_, PageControl1);
    TabSheet4 = new ReservationStatusTab(desk_, reservationSort_, PageControl1);
    PageControl1->addTab(TabSheet1, QStringLiteral("貸出"));
    PageControl1->addTab(TabSheet2, QStringLiteral("返却"));
    PageControl1->addTab(TabSheet3, QStringLiteral("予約"));
    PageControl1->addTab(TabSheet4, QStringLiteral("予約状況"));
    QFont tabFont = PageControl1->tabBar()->font();
    tabFont.setPointSizeF(tabFont.pointSizeF() * 1.3);
    tabFont.setBold(true);
    PageControl1->tabBar()->setFont(tabFont);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(PageControl1, 1);

    // Enter in the borrower count of the returns tab acts as Enter in the
    // user box of the lending tab, as in the lending tab's read-only boxes.
    connect(TabSheet2->Edit23, &QLineEdit::returnPressed, this, [this] { TabSheet1->Edit3KeyPress(); });

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Panel12, &ClickLabel::clicked, this, &TFgyoumu1::Panel12Click);
    connect(Label6, &ClickLabel::doubleClicked, this, &TFgyoumu1::Label6DblClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFgyoumu1::PageControl1Change);

    // Enter belongs to the entry boxes: no button of the window is a
    // default button that Enter would press.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

QDate TFgyoumu1::lendingDate() const { return DateEdit1->date(); }
QDate TFgyoumu1::dueDate() const { return DateEdit2->date(); }

int TFgyoumu1::currentTab() const { return PageControl1->currentIndex(); }

int TFgyoumu1::openOutstandingLoans(const QString& nameId) {
    closeOutstandingLoans();
    const store::Rows rows = desk_.dm.outstandingLoans(nameId);
    TabSheet1->DBGrid3->setRows(rows);
    TabSheet2->DBGrid4->setRows(rows);
    return rows.size();
}

void TFgyoumu1::closeOutstandingLoans() {
    TabSheet1->DBGrid3->clear();
    TabSheet2->DBGrid4->clear();
}

void TFgyoumu1::selectTab(int index) {
    {
        QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(index);
    }
    PageControl1Change();
}

void TFgyoumu1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFgyoumu1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFgyoumu1::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TFgyoumu1::showFixedDue(bool fixed) {
    Label53->setVisible(fixed);
    Label54->setVisible(fixed);
}

void TFgyoumu1::FormShow() {
    if (open_) return;
    open_ = true;
    ui::guard(desk_.modal, this, [&] {
        const QDate today = desk_.clock.today();
        // The working values and the displayed user start afresh.
        work_ = WorkValues();
        TabSheet1->clearUser();
        TabSheet2->clearDetails();
        closeOutstandingLoans();

        {
            QSignalBlocker block(PageControl1);
            PageControl1->setCurrentIndex(TabLending);
        }
        Button3->show();
        Button4->hide();

        // Shared options of all desks: embargo and the fixed due date.
        store::Rows reg = desk_.dm.FDConnectionMain.query(QStringLiteral("SELECT N1, N2, D2 FROM Reg WHERE ID=2"));
        if (!reg.isEmpty()) {
            const store::Row& r = reg.first();
            work_.embargoDays = int(r.integer(QStringLiteral("N1")));
            work_.fixedDueFlag = int(r.integer(QStringLiteral("N2")));
            work_.fixedDueDate = r.date(QStringLiteral("D2"));
        }
        if (!work_.fixedDueDate.isValid()) work_.fixedDueDate = today;

        // Options of this desk: the two confirmations (row 50 is written at
        // closing when it does not exist yet).
        store::Rows regist =
            desk_.dm.FDConnectionHM.query(QStringLiteral("SELECT P2, P3 FROM Regist WHERE ID=50"));
        const int p2 = regist.isEmpty() ? 0 : int(regist.first().integer(QStringLiteral("P2")));
        const int p3 = regist.isEmpty() ? 0 : int(regist.first().integer(QStringLiteral("P3")));
        TabSheet1->RadioGroup6->setItemIndex(p2 == 1 ? 1 : 0);
        TabSheet2->RadioGroup7->setItemIndex(p3 == 1 ? 1 : 0);

        // The work list starts empty at every opening.
        desk_.dm.DropTable(QStringLiteral("WK01"));
        desk_.dm.FDConnectionHM.execute(
            QStringLiteral("CREATE TABLE WK01 (BOOK_ID INTEGER NOT NULL PRIMARY KEY, syomei VARChar(30))"));
        TabSheet1->reloadWorkList();

        store::Rows head = desk_.dm.FDConnectionHM.query(QStringLiteral("SELECT PM1, kashisuu FROM Head LIMIT 1"));
        if (!head.isEmpty()) {
            work_.loanPeriod = int(head.first().integer(QStringLiteral("PM1")));
            work_.loanLimit = int(head.first().integer(QStringLiteral("kashisuu")));
        }
        DateEdit1->setDate(today);
        DateEdit2->setDate(today.addDays(work_.loanPeriod));
        showFixedDue(work_.fixedDueFlag != 0);
        if (work_.fixedDueFlag != 0) DateEdit2->setDate(work_.fixedDueDate);

        TabSheet1->focusUserBox();

        if (desk_.settings.userScheme == 5) {
            TabSheet1->Panel7->hide();
            TabSheet3->applyScheme(desk_.settings.userScheme);
            TabSheet4->applyScheme(desk_.settings.userScheme);
        }
        TabSheet1->RadioGroup1Click();
    });
}

void TFgyoumu1::FormClose() {
    if (!open_) return;
    open_ = false;
    ui::guard(desk_.modal, this, [&] {
        TabSheet1->DBGrid1->clear();
        desk_.dm.FDConnectionMain.execute(QStringLiteral("UPDATE Reg SET N2=:N2, D2=:D2 WHERE ID=2"),
                                          {{QStringLiteral("N2"), qint64(work_.fixedDueFlag)},
                                           {QStringLiteral("D2"), DateEdit2->date()}});
        desk_.dm.FDConnectionHM.execute(
            QStringLiteral("INSERT OR IGNORE INTO Regist (ID) VALUES (50);"
                           "UPDATE Regist SET P1=1, P2=:P2, P3=:P3 WHERE ID=50"),
            {{QStringLiteral("P2"), qint64(TabSheet1->RadioGroup6->itemIndex())},
             {QStringLiteral("P3"), qint64(TabSheet2->RadioGroup7->itemIndex())}});
    });
}

void TFgyoumu1::PageControl1Change() {
    ui::guard(desk_.modal, this, [&] {
        // A lending in progress keeps the desk on the lending tab.
        if (!TabSheet1->Edit3->text().isEmpty()) {
            desk_.modal.info(this, RefusalText);
            {
                QSignalBlocker block(PageControl1);
                PageControl1->setCurrentIndex(TabLending);
            }
            TabSheet1->Edit4->setFocus();
            return;
        }
        TabSheet4->closeList();
        switch (PageControl1->currentIndex()) {
        case TabLending:
            Button3->show();
            Button4->hide();
            TabSheet1->focusUserBox();
            break;
        case TabReturns:
            Button3->hide();
            Button4->show();
            TabSheet2->RadioGroup2->setItemIndex(0);
            TabSheet2->Label31->setText(QStringLiteral("返却図書の確認"));
            TabSheet2->Edit5->setFocus();
            break;
        case TabReservation:
            Button3->hide();
            Button4->hide();
            TabSheet3->clearEntry();
            break;
        case TabReservationStatus:
            Button3->hide();
            Button4->hide();
            TabSheet4->openList();
            break;
        }
        TabSheet1->Edit6->clear();
        TabSheet1->Edit4->clear();
        TabSheet1->Edit3->clear();
        TabSheet1->Edit1->clear();
        TabSheet2->clearDetails();
        TabSheet3->clearUserNumber();
        closeOutstandingLoans();
    });
}

void TFgyoumu1::Panel12Click() {
    ui::guard(desk_.modal, this, [&] {
        if (openUrl) openUrl(QUrl(GuideUrl));
    });
}

void TFgyoumu1::Label6DblClick() {
    ui::guard(desk_.modal, this, [&] {
        if (!Label54->isHidden()) {
            showFixedDue(false);
            DateEdit2->setDate(DateEdit1->date().addDays(work_.loanPeriod));
            work_.fixedDueFlag = 0;
        } else {
            showFixedDue(true);
            DateEdit2->setDate(work_.fixedDueDate);
            work_.fixedDueFlag = 1;
        }
    });
}
