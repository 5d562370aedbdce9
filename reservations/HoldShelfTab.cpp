/*
 * Lists the books held for pupils who reserved them and lets the desk pass a hold on, release it
 * or print its slip. openList reads the holds into holds_ and draws one grid row for each, in the
 * same order, so a row number is also an index into holds_. The button handlers start from
 * selected(), which returns a pointer into that list. Whatever is needed after a reload must
 * therefore be copied first, as openList replaces the list. Passing on and releasing go through
 * core::Holds, and the outcome decides the message and whether the list is read again.
 */
#include "reservations/HoldShelfTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Holds.h"
#include "printing/HoldSlips.h"
#include "ui/DeskServices.h"
#include "ui/Guard.h"

namespace {

const QString NoSelectionText = QStringLiteral("取り置きの本を選んでください。");
const QString FailedText = QStringLiteral("取り置きを変更できませんでした。もう一度操作してください。");
const QString GoneText = QStringLiteral("この本はもう取り置きされていません。");

// An invalid date gives an empty text, so its cell stays blank.
QString day(const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

}  // namespace

HoldShelfTab::HoldShelfTab(DeskServices& desk, QWidget* parent) : QWidget(parent), desk_(desk) {
    setObjectName(QStringLiteral("HoldShelfTab"));
    HoldCount = new QLabel(this);
    HoldCount->setObjectName(QStringLiteral("HoldCount"));

    HoldGrid = new QTableWidget(0, 7, this);
    HoldGrid->setObjectName(QStringLiteral("HoldGrid"));
    HoldGrid->setHorizontalHeaderLabels({QStringLiteral("氏名"), QStringLiteral("クラス"), QStringLiteral("書名"),
                                         QStringLiteral("図書番号"), QStringLiteral("取り置き日"),
                                         QStringLiteral("取り置き期限"), QStringLiteral("状態")});
    HoldGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    HoldGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    HoldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HoldGrid->verticalHeader()->hide();
    // The title column takes the width the fixed columns leave.
    HoldGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    for (int c : {0, 1}) HoldGrid->setColumnWidth(c, 130);
    for (int c : {3, 4, 5, 6}) HoldGrid->setColumnWidth(c, 95);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Keeps Enter from pressing one of these buttons when the tab sits in a dialog.
        b->setAutoDefault(false);
        return b;
    };
    PassOnButton = button("PassOnButton", QStringLiteral("次の予約者へ"));
    ReleaseButton = button("ReleaseButton", QStringLiteral("取り置き解除"));
    SlipButton = button("SlipButton", QStringLiteral("取り置き票の印刷"));
    ClassSlipsButton = button("ClassSlipsButton", QStringLiteral("クラスの取り置き票"));
    RefreshButton = button("RefreshButton", QStringLiteral("最新の状態にする"));
    // Wraps a member function as a guarded slot. The handler is captured by value because the slot
    // outlives this constructor's locals.
    auto guarded = [this](void (HoldShelfTab::*handler)()) {
        return [this, handler] { ui::guard(desk_.modal, this, [&] { (this->*handler)(); }); };
    };
    connect(PassOnButton, &QPushButton::clicked, this, guarded(&HoldShelfTab::PassOnClick));
    connect(ReleaseButton, &QPushButton::clicked, this, guarded(&HoldShelfTab::ReleaseClick));
    connect(SlipButton, &QPushButton::clicked, this, guarded(&HoldShelfTab::SlipClick));
    connect(ClassSlipsButton, &QPushButton::clicked, this, guarded(&HoldShelfTab::ClassSlipsClick));
    connect(RefreshButton, &QPushButton::clicked, this, guarded(&HoldShelfTab::openList));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PassOnButton);
    buttons->addWidget(ReleaseButton);
    buttons->addSpacing(24);
    buttons->addWidget(SlipButton);
    buttons->addWidget(ClassSlipsButton);
    buttons->addStretch(1);
    buttons->addWidget(RefreshButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HoldCount);
    layout->addWidget(HoldGrid, 1);
    layout->addLayout(buttons);
}

// Rereads the holds and redraws the grid, keeping the selection on the same book even if its row
// has moved.
void HoldShelfTab::openList() {
    const core::Hold* before = selected();
    // The number is copied now because the next assignment to holds_ leaves the pointer dangling;
    // 0 stands for no selection.
    const qint64 keep = before ? before->bookId : 0;
    holds_ = core::Holds(*desk_.library, desk_.settings, desk_.clock).all();
    const QDate today = desk_.clock.today();
    // Going through 0 rows drops the old items and the old current row, so no earlier selection
    // clings to a row number that now shows another book.
    HoldGrid->setRowCount(0);
    HoldGrid->setRowCount(holds_.size());
    int expired = 0;
    for (int r = 0; r < holds_.size(); ++r) {
        const core::Hold& h = holds_.at(r);
        const bool late = h.expired(today);
        expired += late ? 1 : 0;
        // A hold without a name is shown by its nameId, the same fallback the questions below use.
        const QStringList cells{h.name.isEmpty() ? h.nameId : h.name,
                                h.className,
                                h.title,
                                QString::number(h.bookId),
                                day(h.since),
                                day(h.deadline),
                                late ? QStringLiteral("期限切れ") : QStringLiteral("取り置き中")};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (late) item->setForeground(QColor(0xC0, 0, 0));
            HoldGrid->setItem(r, c, item);
        }
    }
    HoldCount->setText(expired ? QStringLiteral("取り置き %1 冊（期限切れ %2 冊）").arg(holds_.size()).arg(expired)
                               : QStringLiteral("取り置き %1 冊").arg(holds_.size()));
    // If the book is no longer held, nothing is selected and the buttons ask for a choice first.
    selectBook(keep);
}

// Returns the hold of the selected row, or null. The pointer is valid only until openList replaces
// holds_. Rows map straight to holds_, so letting the grid sort itself would return the wrong
// hold.
const core::Hold* HoldShelfTab::selected() const {
    const int r = HoldGrid->currentRow();
    // The current row can outlast its selection, as after clearSelection(), so the item itself
    // must be selected too; otherwise a button would act on a row the user sees as unselected.
    if (r < 0 || r >= holds_.size() || !HoldGrid->item(r, 0) || !HoldGrid->item(r, 0)->isSelected()) return nullptr;
    return &holds_.at(r);
}

void HoldShelfTab::selectBook(qint64 bookId) {
    for (int r = 0; r < holds_.size(); ++r)
        if (holds_.at(r).bookId == bookId) {
            HoldGrid->selectRow(r);
            return;
        }
    HoldGrid->clearSelection();
}

// Cancels the selected pupil's reservation and gives the book to the next in line, after a
// confirmation. The list is reread when the book was passed on or proved to be no longer held; in
// the other cases it stays as drawn.
void HoldShelfTab::PassOnClick() {
    const core::Hold* h = selected();
    if (!h) {
        desk_.modal.info(this, NoSelectionText);
        return;
    }
    // Number and name are copied so that nothing below depends on the pointer into holds_.
    const qint64 bookId = h->bookId;
    const QString name = h->name.isEmpty() ? h->nameId : h->name;
    if (!desk_.modal.ask(this, QStringLiteral("%1さんの予約を取り消して、次の予約者の取り置きにしますか？").arg(name)))
        return;
    core::Holds holds(*desk_.library, desk_.settings, desk_.clock);
    const core::HoldOutcome out = holds.passOn(bookId);
    switch (out.result) {
    case core::HoldOutcome::Held: {
        // The new hold comes from the outcome and not from holds_, so it stays usable after
        // openList.
        const core::Hold& next = *out.hold;
        openList();
        selectBook(bookId);
        if (desk_.modal.ask(this, QStringLiteral("%1さんの取り置きにしました。取り置き期限は%2です。\n取り置き票を印刷しますか？")
                                      .arg(next.name.isEmpty() ? next.nameId : next.name,
                                           printing::deadlineText(next.deadline))))
            printing::printHoldSlips(desk_, this, {core::slipOf(next)});
        return;
    }
    case core::HoldOutcome::NobodyWaits:
        desk_.modal.info(this, QStringLiteral("次の予約者はいません。本を棚に戻すときは「取り置き解除」を押してください。"));
        return;
    // The hold ended after the list was read, for example at another desk; the reload takes the
    // stale row away.
    case core::HoldOutcome::NotHeld:
        desk_.modal.info(this, GoneText);
        openList();
        return;
    default: desk_.modal.info(this, FailedText); return;
    }
}

// Ends the hold together with the reservation, after a confirmation, with no next pupil involved.
void HoldShelfTab::ReleaseClick() {
    const core::Hold* h = selected();
    if (!h) {
        desk_.modal.info(this, NoSelectionText);
        return;
    }
    const qint64 bookId = h->bookId;
    const QString name = h->name.isEmpty() ? h->nameId : h->name;
    if (!desk_.modal.ask(this, QStringLiteral("%1さんの取り置きと予約を解除して、本を棚に戻しますか？").arg(name))) return;
    const core::HoldOutcome out = core::Holds(*desk_.library, desk_.settings, desk_.clock).release(bookId);
    if (out.result == core::HoldOutcome::NotHeld) desk_.modal.info(this, GoneText);
    else if (out.result != core::HoldOutcome::Released) desk_.modal.info(this, FailedText);
    // Reread after every outcome, failures included, so the grid shows what is stored. A released
    // book is gone from the list, which leaves nothing selected.
    openList();
}

// Prints the chosen hold even when its deadline has passed, unlike the class slips.
void HoldShelfTab::SlipClick() {
    const core::Hold* h = selected();
    if (!h) {
        desk_.modal.info(this, NoSelectionText);
        return;
    }
    printing::printHoldSlips(desk_, this, {core::slipOf(*h)});
}

void HoldShelfTab::ClassSlipsClick() {
    const core::Hold* h = selected();
    if (!h) {
        desk_.modal.info(this, NoSelectionText);
        return;
    }
    // The holds of the selected pupil's class that still wait: the list is
    // by class already.
    const QDate today = desk_.clock.today();
    // Collected from the list as last read, not reread here; only today's date is fresh. The
    // selected hold merely names the class, so if it has expired its own slip is left out as well.
    QVector<core::HoldSlip> slips;
    // hasClass is compared along with the code, so pupils without a class form a group of their
    // own and never mix with a class whose code happens to match.
    for (const core::Hold& o : holds_)
        if (o.hasClass == h->hasClass && o.classCode == h->classCode && !o.expired(today)) slips << core::slipOf(o);
    printing::printHoldSlips(desk_, this, slips);
}
