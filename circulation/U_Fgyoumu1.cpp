#include "circulation/U_Fgyoumu1.h"

#include <QApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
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

#include "circulation/LendingTab.h"
#include "circulation/ReturnsTab.h"
#include "printing/Prints.h"
#include "reservations/ReservationStatusTab.h"
#include "reservations/ReservationTab.h"
#include "core/Log.h"
#include "ui/Controls.h"
#include "ui/DateBox.h"
#include "ui/DeskServices.h"
#include "ui/Guard.h"
#include "ui/MessageStrip.h"

using ui::ClickLabel;

namespace {

const QString RefusalText =
    QStringLiteral("現在貸出処理を行っていますので、他の処理を行うことは出来ません。");

const QString NotADateText = QStringLiteral("日付が正しくありません。\n年/月/日の形（例 2025/06/10）で入力してください。");

ui::DateBox* makeDatePicker(const QString& name, QWidget* parent) {
    auto* d = new ui::DateBox(parent);
    d->setObjectName(name);
    d->setMinimumWidth(130);
    return d;
}

}  // namespace

TFgyoumu1::TFgyoumu1(DeskServices& desk, QWidget* parent) : QDialog(parent), desk_(desk), circulation_(*desk.library, desk.settings, desk.clock) {
    setObjectName(QStringLiteral("Fgyoumu1"));
    setWindowTitle(QStringLiteral("貸出・返却"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1024, 740);
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    guideFile = desk_.installedGuide;

    // ---- header panel ----
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ui::setPanelColour(Panel1, QColor(0xC0, 0xDC, 0xC0));
    auto* head = new QHBoxLayout(Panel1);
    head->setContentsMargins(8, 6, 8, 6);
    head->setSpacing(8);

    BitBtn1 = new QPushButton(QStringLiteral("閉じる(&C)"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    ui::setNoTabStop(BitBtn1);
    Button3 = new QPushButton(QStringLiteral("貸出日報印刷"), Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    connect(Button3, &QPushButton::clicked, this,
            [this] { if (range_) printing::printDailyList(desk_, *range_, this, core::DailyKind::Lending); });
    Button4 = new QPushButton(QStringLiteral("返却日報印刷"), Panel1);
    Button4->setObjectName(QStringLiteral("Button4"));
    connect(Button4, &QPushButton::clicked, this,
            [this] { if (range_) printing::printDailyList(desk_, *range_, this, core::DailyKind::Returns); });
    Button4->hide();

    Panel12 = new ClickLabel(QStringLiteral("貸出・返却と予約について"), Panel1);
    Panel12->setObjectName(QStringLiteral("Panel12"));
    ui::setPanelColour(Panel12, QColor(0x80, 0xFF, 0x80));
    ui::setBold(Panel12);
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
    ui::setPanelColour(Label54, QColor(0xF7, 0xC5, 0xBD));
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
    ui::setTextColour(Label53, Qt::red);
    ui::setBold(Label53);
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
    // Right beside the dates, before the room kept for "（固定）".
    Label55 = new QLabel(QStringLiteral("（手入力）"), Panel1);
    Label55->setObjectName(QStringLiteral("Label55"));
    ui::setTextColour(Label55, Qt::red);
    ui::setBold(Label55);
    Label55->hide();
    head->addWidget(Label55);
    head->addWidget(Label53);

    // ---- tabs ----
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new LendingTab(desk_, work_, PageControl1);
    TabSheet2 = new ReturnsTab(desk_, work_, PageControl1);
    // A commit by the mouse follows the day too.
    TabSheet1->setDates(
        [this] {
            followTheDay();
            return lendingDate();
        },
        [this] {
            followTheDay();
            return dueDate();
        });
    TabSheet2->setFixedDueDate([this] { return work_.fixedDueFlag != 0 ? dueDate() : QDate(); });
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

    // The counter's confirmations and refusals, between the header and the
    // tabs: the keyboard stays with the scan box while they show.
    Strip = new ui::MessageStrip(this);
    desk_.modal.setStrip(this, Strip);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Strip);
    layout->addWidget(PageControl1, 1);

    // What the tabs report. Enter in the borrower count of the returns tab
    // acts as Enter in the user box of the lending tab, as in the lending
    // tab's read-only boxes.
    connect(TabSheet2, &ReturnsTab::loanCountEntered, this, [this] { guarded([this] { TabSheet1->Edit3KeyPress(); }); });
    connect(TabSheet1, &LendingTab::returnsRequested, this, [this] { guarded([this] { returnsRequested(); }); });
    connect(TabSheet2, &ReturnsTab::lendingRequested, this, [this] { guarded([this] { lendingRequested(); }); });
    // Both circulation tabs show the outstanding loans of the user last
    // shown by either.
    connect(TabSheet1, &LendingTab::loansShown, TabSheet2, &ReturnsTab::showLoans);
    connect(TabSheet1, &LendingTab::loansCleared, TabSheet2, &ReturnsTab::clearLoans);
    connect(TabSheet2, &ReturnsTab::loansShown, TabSheet1, &LendingTab::showLoans);
    // A failed return leaves no user on the reservation tab.
    connect(TabSheet2, &ReturnsTab::takeBackFailed, TabSheet3, &ReservationTab::clearUser);
    // The due date follows the loan period of the borrower's group.
    connect(TabSheet1, &LendingTab::loanPeriodShown, this, &TFgyoumu1::showDueFor);

    // The date boxes: an entry is checked as it is made, and the focus
    // never stays in them unless the librarian clicked there.
    connect(DateEdit1, &ui::DateBox::entered, this, [this] { guarded([this] { DateEdit1Entered(); }); });
    connect(DateEdit2, &ui::DateBox::entered, this, [this] { guarded([this] { DateEdit2Entered(); }); });
    for (ui::DateBox* box : {DateEdit1, DateEdit2}) {
        connect(box, &ui::DateBox::notADate, this, [this] { desk_.modal.info(this, NotADateText); });
        connect(box, &ui::DateBox::strayFocus, this, [this] { focusScanBox(); }, Qt::QueuedConnection);
    }

    // Any change of either date, by hand or by the desk, shows what they are.
    for (ui::DateBox* box : {DateEdit1, DateEdit2})
        connect(box, &QDateEdit::dateChanged, this, [this] { showDateState(); });

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Panel12, &ClickLabel::clicked, this, [this] { guarded([this] { Panel12Click(); }); });
    connect(Label6, &ClickLabel::doubleClicked, this, [this] { guarded([this] { Label6DblClick(); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { guarded([this] { PageControl1Change(); }); });

    // The reader's scans go to the scan box of the current tab whenever the
    // focus is on no entry box, and the focus goes back there after every
    // window, message box or preview over this one closes.
    desk_.scans.setHomeBox(this, [this] { return scanBox(); });

    // Enter belongs to the entry boxes: no button of the window is a
    // default button that Enter would press.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

void TFgyoumu1::setDialogs(Tkakunin* confirmation, TName_Search* nameSearch, TFgyoumu1_W2* notice, TSetRenge1* range) {
    range_ = range;
    TabSheet1->setDialogs(confirmation, nameSearch, notice);
    TabSheet2->setDialogs(confirmation, notice);
}

void TFgyoumu1::guarded(const std::function<void()>& handler) { ui::guard(desk_.modal, this, handler); }

QDate TFgyoumu1::lendingDate() const { return DateEdit1->date(); }
QDate TFgyoumu1::dueDate() const { return DateEdit2->date(); }

int TFgyoumu1::currentTab() const { return PageControl1->currentIndex(); }

QWidget* TFgyoumu1::scanBox() const {
    switch (currentTab()) {
    case TabLending: return TabSheet1->scanBox();
    case TabReturns: return TabSheet2->scanBox();
    case TabReservation: return TabSheet3->scanBox();
    default: {
        // 予約状況: its own entry boxes, where the librarian typed last.
        auto* box = qobject_cast<QLineEdit*>(focusWidget());
        return box && !box->isReadOnly() && TabSheet4->isAncestorOf(box) ? box : nullptr;
    }
    }
}

int TFgyoumu1::openOutstandingLoans(const QString& nameId) {
    closeOutstandingLoans();
    const core::Rows rows = circulation_.outstandingLoans(nameId);
    TabSheet1->showLoans(rows);
    TabSheet2->showLoans(rows);
    return rows.size();
}

void TFgyoumu1::closeOutstandingLoans() {
    TabSheet1->clearLoans();
    TabSheet2->clearLoans();
}

void TFgyoumu1::selectTab(int index) {
    guarded([this, index] { switchTo(index); });
}

void TFgyoumu1::switchTo(int index) {
    {
        QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(index);
    }
    PageControl1Change();
}

void TFgyoumu1::returnsRequested() {
    // The user box held the control barcode, not a user: no lending is in
    // progress, so the switch is not refused.
    TabSheet1->clearEntries();
    switchTo(TabReturns);
}

void TFgyoumu1::lendingRequested() { switchTo(TabLending); }

void TFgyoumu1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFgyoumu1::keyPressEvent(QKeyEvent* e) {
    // Enter belongs to the boxes, never to a default button. Esc does not
    // close the window: a stray Esc would throw away the user shown and the
    // picked books; only "閉じる(&C)" and the close box close it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFgyoumu1::eventFilter(QObject* watched, QEvent* e) {
    // Every key typed into this window (a scan's first character, its
    // Enter, F1) sees the dates of today first.
    if (e->type() == QEvent::KeyPress && open_ && watched->isWidgetType() &&
        (watched == this || isAncestorOf(static_cast<QWidget*>(watched))))
        followTheDay();
    return QDialog::eventFilter(watched, e);
}

void TFgyoumu1::followTheDay() {
    const QDate today = desk_.clock.today();
    if (!open_ || !datesDay_.isValid() || today == datesDay_) return;
    const QDate oldLending = datesDay_;
    const QDate oldDue = computedDue_;
    datesDay_ = today;
    // A date that differs from what the window set was set by hand: it
    // stays. A fixed due date stays fixed.
    if (DateEdit1->date() == oldLending) DateEdit1->setDate(today);
    if (work_.fixedDueFlag == 0 && DateEdit2->date() == oldDue) setComputedDue(today, duePeriod_);
    // A date kept from yesterday is the librarian's now.
    showDateState();
}

void TFgyoumu1::showDateState() {
    if (!open_) return;
    const QDate today = desk_.clock.today();
    // The due date the desk itself sets: the fixed one, or the period of
    // the borrower's rule from today, on an open day.
    const QDate deskDue = work_.fixedDueFlag != 0 ? work_.fixedDueDate : work_.rules.dueDate(today, duePeriod_);
    const bool byHand = core::datesSetByHand(DateEdit1->date(), DateEdit2->date(), today, deskDue);
    for (ui::DateBox* box : {DateEdit1, DateEdit2}) ui::setTextColour(box, byHand ? QColor(Qt::red) : palette().color(QPalette::Text));
    Label55->setVisible(byHand);
    TabSheet1->showHandSetDates(DateEdit1->date(), DateEdit2->date(), byHand);
}

void TFgyoumu1::done(int result) {
    qApp->removeEventFilter(this);
    // A message left in the strip goes with the window.
    Strip->clear();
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
    guarded([this] {
        const QDate today = desk_.clock.today();
        // The working values and the displayed user start afresh.
        work_ = WorkValues();
        Strip->clear();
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
        circulation_.readSharedOptions(work_);
        // The dates come before the work list: a working folder that cannot
        // be written never leaves the window without them.
        circulation_.readLoanRules(work_);
        // The library's calendar and rules by group, once per opening.
        circulation_.readLendingRules(work_);
        DateEdit1->setDate(today);
        duePeriod_ = work_.loanPeriod;
        setComputedDue(today, work_.loanPeriod);
        datesDay_ = today;
        showFixedDue(work_.fixedDueFlag != 0);
        if (work_.fixedDueFlag != 0) DateEdit2->setDate(work_.fixedDueDate);
        showDateState();
        qApp->installEventFilter(this);

        // Options of this desk: the two confirmations.
        const core::DeskOptions options = circulation_.readDeskOptions();
        TabSheet1->setConfirmation(options.confirmLending == 1 ? 1 : 0);
        TabSheet2->setConfirmation(options.confirmReturn == 1 ? 1 : 0);
        desk_.sounds.setEnabled(desk_.library->settingsRecord().soundOn());

        // The work list starts empty at every opening.
        circulation_.createWorkList();
        TabSheet1->reloadWorkList();


        TabSheet1->focusUserBox();

        if (desk_.settings.scheme() == UserScheme::FixedNumber) {
            TabSheet1->hideUserNumber();
            TabSheet3->applyScheme(desk_.settings.userScheme);
            TabSheet4->applyScheme(desk_.settings.userScheme);
        }
        TabSheet1->RadioGroup1Click();
    });
}

void TFgyoumu1::FormClose() {
    if (!open_) return;
    open_ = false;
    guarded([this] {
        TabSheet1->clearWorkListView();
        circulation_.storeOptions(work_, DateEdit2->date(), {TabSheet1->confirmation(), TabSheet2->confirmation()});
    });
}

void TFgyoumu1::PageControl1Change() {
    // A lending in progress keeps the desk on the lending tab.
    if (TabSheet1->lendingInProgress()) {
        desk_.modal.info(this, RefusalText);
        {
            QSignalBlocker block(PageControl1);
            PageControl1->setCurrentIndex(TabLending);
        }
        TabSheet1->focusBookBox();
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
        TabSheet2->startReturns();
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
    TabSheet1->clearEntries();
    TabSheet2->clearDetails();
    TabSheet3->clearUserNumber();
    closeOutstandingLoans();
}

void TFgyoumu1::Panel12Click() {
    const QUrl url = guideUrl();
    if (openUrl && openUrl(url)) return;
    // Nothing opened it: say so, and where the guide is.
    const QString where = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    core::log::write(QStringLiteral("案内"), QStringLiteral("案内を開けませんでした: ") + where);
    desk_.modal.info(this, (url.isLocalFile() ? QStringLiteral("案内のPDFを開くプログラムがありません。")
                                              : QStringLiteral("案内のページを開けませんでした。")) +
                               QStringLiteral("\n") + where);
}

QUrl TFgyoumu1::guideUrl() {
    const QString web = desk_.library->options().guideAddress();
    return web.isEmpty() ? QUrl::fromLocalFile(guideFile) : QUrl::fromUserInput(web);
}

QString TFgyoumu1::datesRefusal() const {
    return LendingTab::datesRefusal(DateEdit1->date(), DateEdit2->date(), desk_.clock.today());
}

void TFgyoumu1::DateEdit1Entered() {
    // A lending date after today is refused; one before the due date
    // shown is for the check at the commit to decide.
    if (DateEdit1->date() <= desk_.clock.today()) return;
    const QString refused = datesRefusal();
    DateEdit1->restore();
    desk_.modal.info(this, refused);
}

void TFgyoumu1::setComputedDue(const QDate& from, int period) {
    computedDue_ = work_.rules.dueDate(from, period);
    DateEdit2->setDate(computedDue_);
}

void TFgyoumu1::showDueFor(int loanPeriod) {
    duePeriod_ = loanPeriod;
    // The borrower's rule may make the dates the desk's own, or not.
    showDateState();
    if (!open_ || work_.fixedDueFlag != 0 || DateEdit2->date() != computedDue_) return;
    // From today, as at opening and after midnight.
    setComputedDue(desk_.clock.today(), loanPeriod);
}

void TFgyoumu1::warnIfClosed(const QDate& due) {
    // Kept as set: the librarian may know better (a day the library opens
    // for a school event), but is told.
    if (work_.rules.calendar().isClosed(due))
        desk_.modal.message(this, ui::MsgKind::Warning, QStringLiteral("返却日が休館日です。"));
}

void TFgyoumu1::DateEdit2Entered() {
    if (DateEdit2->date() >= DateEdit1->date()) {
        warnIfClosed(DateEdit2->date());
        return;
    }
    const QString refused = datesRefusal();
    DateEdit2->restore();
    desk_.modal.info(this, refused);
}

void TFgyoumu1::focusScanBox() {
    QWidget* box = nullptr;
    switch (PageControl1->currentIndex()) {
    case TabLending:
        box = TabSheet1->lendingInProgress() ? TabSheet1->findChild<QWidget*>(QStringLiteral("Edit4"))
                                             : TabSheet1->findChild<QWidget*>(QStringLiteral("Edit3"));
        break;
    case TabReturns: box = TabSheet2->findChild<QWidget*>(QStringLiteral("Edit5")); break;
    default:
        // The first entry box of a reservation tab.
        for (QLineEdit* e : PageControl1->currentWidget()->findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly()) {
                box = e;
                break;
            }
        break;
    }
    if (box) box->setFocus(Qt::OtherFocusReason);
}

void TFgyoumu1::Label6DblClick() {
    if (!Label54->isHidden()) {
        showFixedDue(false);
        setComputedDue(DateEdit1->date(), duePeriod_);
        work_.fixedDueFlag = 0;
    } else {
        showFixedDue(true);
        DateEdit2->setDate(work_.fixedDueDate);
        work_.fixedDueFlag = 1;
        warnIfClosed(work_.fixedDueDate);
    }
}
