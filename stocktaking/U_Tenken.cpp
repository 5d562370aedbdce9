/*
 * Runs the stocktaking window: it starts, reopens and closes a check of the books, takes barcodes
 * one by one or from a scanner's file, and lists, prints or exports the missing ones. readState()
 * loads which stocktaking is open, which may be reopened and whose missing books can be listed;
 * showState() turns that into the state line and the enabled buttons. The handlers rely on these
 * three members, so starting, reopening and closing each end by reading them again. A scan adjusts
 * the kept counts at once, and a timer replaces them with fresh ones so that other desks' work
 * shows too.
 */
#include "stocktaking/U_Tenken.h"

#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "printing/Prints.h"
#include "stocktaking/StocktakingReport.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"
#include "ui/ExportGridToExcel.h"
#include "ui/Guard.h"
#include "ui/GuardDoing.h"
#include "ui/ResultGrid.h"
#include "ui/Widgets.h"

namespace {

const QString NoneOpenText = QStringLiteral("点検中の蔵書点検がありません。「点検開始」で始めてください。");
const QString AlreadyOpenText = QStringLiteral("ほかの端末で蔵書点検が始まっています。その点検を続けます。");
const QString NothingMissingText = QStringLiteral("不明図書はありません。");
// A scanner's file is a few megabytes at most; anything larger is no such file.
constexpr qint64 LargestScannerFile = 32 * 1024 * 1024;
// Each tick costs a query for the open stocktaking, and a second one for the counts while one is
// open.
constexpr int RefreshMs = 5000;

// A click leaves the focus in the scan box, so that the reader's next scan
// goes there and nowhere else.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Otherwise QDialog could make one of these the default button, and the Enter that ends a scan
    // in Edit1 would press it.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* countLabel(QWidget* parent, const char* name) {
    auto* l = ui::namedLabel(parent, QLatin1String(name), QStringLiteral("0"));
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(70);
    return l;
}

QString dayText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString(); }

// There is no default branch, so a compiler that checks enum switches can point out a new result.
// Unknown and BadCode leave the switch and share the Refused sound.
ui::Sounds::Kind soundOf(core::StocktakingScan::Result r) {
    switch (r) {
    case core::StocktakingScan::Checked: return ui::Sounds::Done;
    case core::StocktakingScan::Again: return ui::Sounds::Again;
    case core::StocktakingScan::Outside: return ui::Sounds::Outside;
    case core::StocktakingScan::Discarded: return ui::Sounds::Discarded;
    case core::StocktakingScan::Unknown:
    case core::StocktakingScan::BadCode: break;
    }
    return ui::Sounds::Refused;
}

// Used for both the message label and the line in ListAside, so one result has the same colour in
// both places. Unknown and BadCode end up red.
QColor colourOf(core::StocktakingScan::Result r) {
    switch (r) {
    case core::StocktakingScan::Checked: return QColor(0x00, 0x70, 0x20);
    case core::StocktakingScan::Again: return QColor(0x00, 0x40, 0xa0);
    case core::StocktakingScan::Outside:
    case core::StocktakingScan::Discarded: return QColor(0xa0, 0x50, 0x00);
    case core::StocktakingScan::Unknown:
    case core::StocktakingScan::BadCode: break;
    }
    return QColor(0xc0, 0x00, 0x00);
}

}  // namespace

// Gives the sentence for a scan, shown in LabelMessage and reused by noteAside(). A checked book
// that had been marked lost gets a sentence of its own, as finding it is news to the librarian.
QString TTenken::messageOf(const core::StocktakingScan& scan) {
    switch (scan.result) {
    case core::StocktakingScan::Checked:
        return scan.wasLost ? QStringLiteral("点検しました。（不明図書でしたが、見つかりました）") : QStringLiteral("点検しました。");
    case core::StocktakingScan::Again: return QStringLiteral("この本は点検済みです。");
    case core::StocktakingScan::Unknown: return QStringLiteral("この本は登録されていません。");
    case core::StocktakingScan::Discarded: return QStringLiteral("この本は「廃棄図書」です。");
    case core::StocktakingScan::Outside: return QStringLiteral("この本は点検の範囲外です。");
    case core::StocktakingScan::BadCode: return QStringLiteral("図書番号が読み取れません。");
    }
    return QString();
}

TTenken::TTenken(DeskServices& desk, QWidget* parent)
    : QDialog(parent), desk_(desk), stocktaking_(*desk.library, desk.clock) {
    setObjectName(QStringLiteral("Tenken"));
    setWindowTitle(QStringLiteral("蔵書点検"));
    // Set before the window is first shown, because changing the flags of a visible window hides
    // it.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(1000, 700);

    LabelState = ui::namedLabel(this, QStringLiteral("LabelState"), QString());
    ui::setBold(LabelState);

    // ---- the start
    GroupStart = new QGroupBox(QStringLiteral("点検の開始"), this);
    GroupStart->setObjectName(QStringLiteral("GroupStart"));
    DateEdit1 = new QDateEdit(GroupStart);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    ListHkn = new QListWidget(GroupStart);
    ListHkn->setObjectName(QStringLiteral("ListHkn"));
    ListHkn->setMaximumHeight(78);
    ListHkn->setToolTip(QStringLiteral("点検する保管場所に印を付けます。印がなければすべての保管場所です。"));
    EditNdc = new QLineEdit(GroupStart);
    EditNdc->setObjectName(QStringLiteral("EditNdc"));
    // The example whole in the box; what an empty box means beside it.
    EditNdc->setPlaceholderText(QStringLiteral("例：000-099, 910-919"));
    EditNdc->setToolTip(QStringLiteral("点検する分類の範囲です。空欄ならすべての分類です。"));
    BtnStart = button(GroupStart, "BtnStart", QStringLiteral("点検開始"));
    BtnReopen = button(GroupStart, "BtnReopen", QStringLiteral("点検再開"));
    BtnReopen->setToolTip(QStringLiteral("今日終了した蔵書点検を、続きから再開します。"));
    auto* g = new QGridLayout(GroupStart);
    g->addWidget(new QLabel(QStringLiteral("点検日"), GroupStart), 0, 0);
    g->addWidget(DateEdit1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("保管場所"), GroupStart), 1, 0, Qt::AlignTop);
    g->addWidget(ListHkn, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("NDCの範囲"), GroupStart), 2, 0);
    g->addWidget(EditNdc, 2, 1);
    auto* startButtons = new QHBoxLayout;
    startButtons->addWidget(BtnStart);
    startButtons->addWidget(BtnReopen);
    g->addLayout(startButtons, 3, 1);

    // ---- the scans
    auto* scanBox = new QGroupBox(QStringLiteral("読み取り"), this);
    Edit1 = new QLineEdit(scanBox);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The box cuts longer input to 20 characters, so Edit1KeyPress() does not see the rest.
    Edit1->setMaxLength(20);
    // With a Japanese input method active, the reader's digits could end up in a conversion
    // instead of in the box.
    ui::setInputMethodOff(Edit1);
    QFont big = Edit1->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    Edit1->setFont(big);
    LabelBook = ui::namedLabel(scanBox, QStringLiteral("LabelBook"), QString());
    LabelBook->setFont(big);
    LabelBook->setWordWrap(true);
    LabelMessage = ui::namedLabel(scanBox, QStringLiteral("LabelMessage"), QString());
    LabelMessage->setFont(big);
    ui::setBold(LabelMessage);
    BtnFile = button(scanBox, "BtnFile", QStringLiteral("ファイル読込"));
    BtnFile->setToolTip(QStringLiteral("ハンディスキャナーのファイル（1行に1つのバーコード、またはCSVの1列目）を読み込みます。"));
    auto* s = new QGridLayout(scanBox);
    s->addWidget(new QLabel(QStringLiteral("図書のバーコード"), scanBox), 0, 0);
    s->addWidget(Edit1, 0, 1);
    s->addWidget(BtnFile, 0, 2);
    s->addWidget(LabelBook, 1, 0, 1, 3);
    s->addWidget(LabelMessage, 2, 0, 1, 3);
    s->setColumnStretch(1, 1);

    // ---- the figures
    auto* countBox = new QGroupBox(QStringLiteral("点検の状況"), this);
    LabelTarget = countLabel(countBox, "LabelTarget");
    LabelChecked = countLabel(countBox, "LabelChecked");
    LabelOnLoan = countLabel(countBox, "LabelOnLoan");
    LabelMissing = countLabel(countBox, "LabelMissing");
    LabelOutside = countLabel(countBox, "LabelOutside");
    auto* c = new QGridLayout(countBox);
    // The position in this list is the row in the grid, so a caption and its figure cannot drift
    // apart.
    const QList<QPair<QString, QLabel*>> figures{{QStringLiteral("対象冊数"), LabelTarget},
                                                 {QStringLiteral("点検済み"), LabelChecked},
                                                 {QStringLiteral("貸出中"), LabelOnLoan},
                                                 {QStringLiteral("不明"), LabelMissing},
                                                 {QStringLiteral("点検外の読み取り"), LabelOutside}};
    for (int i = 0; i < figures.size(); ++i) {
        c->addWidget(new QLabel(figures.at(i).first, countBox), i, 0);
        c->addWidget(figures.at(i).second, i, 1);
    }

    auto* asideBox = new QGroupBox(QStringLiteral("点検済み・登録なし・廃棄・範囲外の読み取り"), this);
    ListAside = new QListWidget(asideBox);
    ListAside->setObjectName(QStringLiteral("ListAside"));
    ListAside->setFocusPolicy(Qt::NoFocus);
    // A line too long for the list wraps: the title is read whole, without
    // a sideways scroll.
    ListAside->setWordWrap(true);
    ListAside->setTextElideMode(Qt::ElideNone);
    ListAside->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListAside->setResizeMode(QListView::Adjust);
    (new QVBoxLayout(asideBox))->addWidget(ListAside);

    // ---- the missing books
    auto* missingBox = new QGroupBox(QStringLiteral("不明図書（請求記号順）"), this);
    DBGrid1 = new ui::ResultGrid(missingBox);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    const Qt::Alignment centre = Qt::AlignCenter;
    ui::GridColumn ndc{QStringLiteral("NDC_ID"), QStringLiteral("NDC"), 50, centre};
    // A book without a class shows an empty cell instead of 0. Format 'g' drops trailing zeros, so
    // 913.60 reads 913.6, as on the printed list.
    ndc.calc = [](const core::Row& r) {
        return r.isNull(QStringLiteral("NDC_ID")) ? QString() : QString::number(r.real(QStringLiteral("NDC_ID")), 'g', 8);
    };
    DBGrid1->setColumns({{QStringLiteral("BOOK_ID"), QStringLiteral("図書番号"), 80, centre, QStringLiteral("0000000")},
                         {QStringLiteral("seikyu"), QStringLiteral("請求記号"), 75},
                         {QStringLiteral("syomei2"), QStringLiteral("書名"), 150},
                         ndc,
                         {QStringLiteral("HKN"), QStringLiteral("保管場所"), 65},
                         {QStringLiteral("lastLent"), QStringLiteral("最終貸出日"), 85, centre, QStringLiteral("yyyy/MM/dd")},
                         {QStringLiteral("className"), QStringLiteral("クラス"), 70}});
    DBGrid1->setReadOnly(true);
    DBGrid1->setWholeRowSelection(true);
    DBGrid1->setFooterColumn(0);
    // The title takes the room to spare: it is what the librarian reads.
    DBGrid1->view()->horizontalHeader()->setStretchLastSection(false);
    // Section 2 is syomei2 by its place in setColumns(), and the footer column 0 is the book
    // number; a column put in before them shifts both numbers.
    DBGrid1->view()->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    DBGrid1->view()->setFocusPolicy(Qt::NoFocus);
    (new QVBoxLayout(missingBox))->addWidget(DBGrid1);

    BtnList = button(this, "BtnList", QStringLiteral("不明図書表示"));
    BtnPrint = button(this, "BtnPrint", QStringLiteral("不明図書一覧印刷"));
    BtnExcel = button(this, "BtnExcel", QStringLiteral("エクセル出力"));
    BtnHistory = button(this, "BtnHistory", QStringLiteral("点検の記録"));
    BtnHistory->setToolTip(QStringLiteral("これまでの蔵書点検の日付と数（年度のまとめに）を表示します。"));
    BtnClose = button(this, "BtnClose", QStringLiteral("点検終了"));
    BtnClose->setToolTip(QStringLiteral("点検の結果を記録して終了します。不明の図書を「不明図書」にできます。"));
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("閉じる(&C)"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    auto* left = new QVBoxLayout;
    left->addWidget(GroupStart);
    left->addWidget(countBox);
    left->addWidget(asideBox, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(scanBox);
    right->addWidget(missingBox, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {BtnList, BtnPrint, BtnExcel, BtnHistory}) bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(BtnClose);
    bottom->addSpacing(24);
    bottom->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelState);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    // Wraps a handler so that it runs inside ui::guard with this window's message boxes. The
    // returned lambda copies the member pointer, since it is called long after the constructor has
    // ended.
    auto guarded = [this](void (TTenken::*handler)()) {
        return [this, handler] { ui::guard(desk_.modal, this, [&] { (this->*handler)(); }); };
    };
    connect(BtnStart, &QPushButton::clicked, this, guarded(&TTenken::BtnStartClick));
    connect(BtnReopen, &QPushButton::clicked, this, guarded(&TTenken::BtnReopenClick));
    connect(Edit1, &QLineEdit::returnPressed, this, guarded(&TTenken::Edit1KeyPress));
    ui::setScanBox(Edit1);
    connect(BtnFile, &QPushButton::clicked, this, guarded(&TTenken::BtnFileClick));
    connect(BtnList, &QPushButton::clicked, this, guarded(&TTenken::BtnListClick));
    connect(BtnPrint, &QPushButton::clicked, this, guarded(&TTenken::BtnPrintClick));
    connect(BtnExcel, &QPushButton::clicked, this, guarded(&TTenken::BtnExcelClick));
    connect(BtnClose, &QPushButton::clicked, this, guarded(&TTenken::BtnCloseClick));
    connect(BtnHistory, &QPushButton::clicked, this, guarded(&TTenken::BtnHistoryClick));
    // Closing the window does not end the stocktaking: it stays open in the library, and
    // readState() finds it again at the next showing. Only BtnCloseClick() ends it.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // Another desk's scans reach the figures within a few seconds; a
    // failure here is not worth a box over the scanning.
    refresh_.setInterval(RefreshMs);
    connect(&refresh_, &QTimer::timeout, this, [this] {
        try {
            // An exception must not escape into Qt's event loop, so it is dropped here; the next
            // tick tries again.
            refreshCounts();
        } catch (const std::exception&) {
        }
    });

    // Kept in a member so that the way of choosing a file can be replaced; an empty path means
    // that the user cancelled.
    chooseFile = [](QWidget* p) {
        return QFileDialog::getOpenFileName(p, QStringLiteral("スキャナーのファイル"), ui::documentsFolder(),
                                            QStringLiteral("バーコードのファイル (*.txt *.csv *.dat);;すべてのファイル (*)"));
    };
    openSpreadsheet = ui::openWithDesktop;
    // Nothing has been read yet, so the window starts in its "none open" state with the dependent
    // buttons off; showEvent() does the first reading.
    showState();
}

void TTenken::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Each showing starts with today's date and empty lists, whatever was left from the last time.
    DateEdit1->setDate(desk_.clock.today());
    ListAside->clear();
    LabelBook->clear();
    LabelMessage->clear();
    DBGrid1->clear();
    // Edit1 is registered as this window's scan box while it is shown; hideEvent() takes the entry
    // out again.
    desk_.scans.setHomeBox(this, [this] { return Edit1; });
    ui::guardDoing(desk_.modal, this, QStringLiteral("蔵書点検を読み込めませんでした。"), [&] {
        // The locations come first: readState() writes the scope into the state line, and
        // scopeName() looks the names up in ListHkn.
        fillLocations();
        readState();
    });
    refresh_.start();
    Edit1->setFocus();
}

void TTenken::hideEvent(QHideEvent* e) {
    // Stopped with the window, so a hidden window does not go on querying the library.
    refresh_.stop();
    desk_.scans.removeHomeBox(this);
    QDialog::hideEvent(e);
}

void TTenken::fillLocations() {
    // Clearing also drops the marks of the last showing, which brings the choice back to all
    // locations.
    ListHkn->clear();
    for (const core::Row& r : desk_.library->stocktaking().locations()) {
        auto* item = new QListWidgetItem(r.text(QStringLiteral("HKN")), ListHkn);
        // The code travels with the item; BtnStartClick() builds the scope from it and scopeName()
        // finds the name by it.
        item->setData(Qt::UserRole, r.integer(QStringLiteral("HKN_ID")));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state; the flag alone is not enough.
        item->setCheckState(Qt::Unchecked);
    }
}

// Puts a scope into words from the locations and the classes, leaving out the part that sets no
// limit. Two locations named A and B without classes read "保管場所 A、B"; with classes as well, the
// NDC part follows after "／".
QString TTenken::scopeName(const core::StocktakingScope& scope) const {
    if (scope.whole()) return QStringLiteral("すべての図書");
    QStringList parts;
    if (!scope.storage.isEmpty()) {
        QStringList names;
        for (qint64 code : scope.storage) {
            // The bare code stays as the name when the location is not in ListHkn, as for an old
            // record whose location has since been removed.
            QString name = QString::number(code);
            for (int i = 0; i < ListHkn->count(); ++i)
                if (ListHkn->item(i)->data(Qt::UserRole).toLongLong() == code) name = ListHkn->item(i)->text();
            names << name;
        }
        parts << QStringLiteral("保管場所 ") + names.join(QStringLiteral("、"));
    }
    if (!scope.ndc.isEmpty()) parts << QStringLiteral("NDC ") + core::ndcRangesText(scope.ndc);
    return parts.join(QStringLiteral("／"));
}

// Reads the whole state anew and shows it. Call it after anything that may change which
// stocktaking is open, as the handlers take their record from these members.
void TTenken::readState() {
    open_ = stocktaking_.openOne();
    // Asked only when none is open, since a closed stocktaking cannot be taken up beside an open
    // one.
    reopenable_ = open_ ? std::nullopt : stocktaking_.reopenable();
    // Left alone when none is open; showState() then sets the counts to zero.
    if (open_) counts_ = stocktaking_.counts(*open_);
    // The missing books of the open stocktaking, or of the one closed last.
    listed_ = open_ ? open_ : desk_.library->stocktaking().lastClosed();
    showState();
}

// Picks the state line in order of weight: the open stocktaking, then one that can still be
// reopened today, then the figures of the last closed one, then none. It shows only what the
// members hold and does not query.
void TTenken::showState() {
    const bool open = open_.has_value();
    if (open)
        LabelState->setText(QStringLiteral("点検中：%1 開始　範囲：%2").arg(dayText(open_->started), scopeName(open_->scope)));
    else if (reopenable_)
        LabelState->setText(QStringLiteral("点検中の蔵書点検はありません。（%1 に終了した点検は今日のうちなら再開できます）")
                                .arg(dayText(reopenable_->closed)));
    else if (listed_)
        LabelState->setText(QStringLiteral("点検中の蔵書点検はありません。前回：%1 終了　対象冊数 %2冊　点検済み %3冊　貸出中 %4冊　不明 %5冊")
                                .arg(dayText(listed_->closed))
                                .arg(listed_->counts.target)
                                .arg(listed_->counts.checked)
                                .arg(listed_->counts.onLoan)
                                .arg(listed_->counts.missing));
    else
        LabelState->setText(QStringLiteral("点検中の蔵書点検はありません。"));
    GroupStart->setEnabled(!open);
    BtnStart->setEnabled(!open);
    // Both conditions are needed in the same way as in BtnReopenClick(), which tests reopenable_
    // again before it uses it.
    BtnReopen->setEnabled(!open && reopenable_.has_value());
    // The scan box stays open to the reader: a scan before the start (or
    // after the end) is told so rather than lost.
    for (QWidget* w : {static_cast<QWidget*>(BtnFile), static_cast<QWidget*>(BtnClose)}) w->setEnabled(open);
    // These follow listed_ and not open_, so the missing books can still be listed, printed and
    // exported after the end.
    for (QWidget* w : {BtnList, BtnPrint, BtnExcel}) w->setEnabled(listed_.has_value());
    // Otherwise the large figures of a stocktaking that has ended would stay on the screen as if
    // it were running.
    if (!open) counts_ = {};
    showCounts();
}

void TTenken::showCounts() {
    LabelTarget->setText(QString::number(counts_.target));
    LabelChecked->setText(QString::number(counts_.checked));
    LabelOnLoan->setText(QString::number(counts_.onLoan));
    LabelMissing->setText(QString::number(counts_.missing));
    LabelOutside->setText(QString::number(counts_.outside));
}

void TTenken::refreshCounts() {
    // A tick that is still waiting when the window is hidden does nothing.
    if (!isVisible()) return;
    // Compares first whether there is one at all, then the ids. If number 5 was closed and number
    // 6 started between two ticks, both exist but 5 is not 6, so the whole state is read again.
    const std::optional<core::StocktakingRecord> now = stocktaking_.openOne();
    // Another desk closed or started one: the window follows.
    if (now.has_value() != open_.has_value() || (now && now->id != open_->id)) {
        readState();
        return;
    }
    // None here and none in the library: there are no counts to fetch.
    if (!open_) return;
    // The fresh counts replace the ones adjusted scan by scan, which also corrects any difference
    // that has built up.
    counts_ = stocktaking_.counts(*open_);
    showCounts();
}

void TTenken::BtnStartClick() {
    QList<core::NdcRange> ranges;
    QString bad;
    // The classes are checked before anything is asked or written; the part that cannot be read is
    // quoted, and the focus goes back to the box.
    if (!core::readNdcRanges(EditNdc->text(), &ranges, &bad)) {
        desk_.modal.info(this, QStringLiteral("NDCの範囲が読めません：「%1」\n例：000-099, 910-919").arg(bad));
        EditNdc->setFocus();
        return;
    }
    // An empty storage list stands for all locations, so leaving every box unmarked needs no
    // special case.
    core::StocktakingScope scope;
    scope.ndc = ranges;
    for (int i = 0; i < ListHkn->count(); ++i)
        if (ListHkn->item(i)->checkState() == Qt::Checked) scope.storage << ListHkn->item(i)->data(Qt::UserRole).toLongLong();
    const QDate day = DateEdit1->date();
    if (!desk_.modal.ask(this, QStringLiteral("%1 の蔵書点検を始めますか？\n範囲：%2").arg(dayText(day), scopeName(scope))))
        return;
    // Another desk may have started one since the last tick. This desk's date and scope are then
    // not used, and the readState() below takes over the stocktaking already running.
    if (stocktaking_.start(day, scope) == core::Stocktaking::Start::AlreadyOpen) desk_.modal.info(this, AlreadyOpenText);
    readState();
    ListAside->clear();
    Edit1->setFocus();
}

void TTenken::BtnReopenClick() {
    if (!reopenable_) return;
    if (!desk_.modal.ask(this, QStringLiteral("%1 に終了した蔵書点検を再開しますか？\n「不明図書」にした図書は元に戻ります。")
                                   .arg(dayText(reopenable_->closed))))
        return;
    // The answer may come after midnight or after another desk has started, so reopen() can still
    // refuse although the button was enabled.
    switch (stocktaking_.reopen(*reopenable_)) {
    case core::Stocktaking::Reopen::Reopened: break;
    case core::Stocktaking::Reopen::NotToday:
        desk_.modal.info(this, QStringLiteral("再開できるのは、終了したその日のうちだけです。"));
        break;
    case core::Stocktaking::Reopen::AnotherOpen: desk_.modal.info(this, AlreadyOpenText); break;
    }
    // Read after a refusal too, so the window shows the state that caused it.
    readState();
    Edit1->setFocus();
}

// Adds a line for a scan that did not newly check a book, with time, message, number and title,
// newest on top.
void TTenken::noteAside(const core::StocktakingScan& scan, const QString& message) {
    // The number is padded to seven digits, so 123 shows as 0000123; a scan without a code leaves
    // this part empty.
    QString what = scan.code.isEmpty() ? QString() : QStringLiteral("%1").arg(scan.code.toLongLong(), 7, 10, QLatin1Char('0'));
    if (scan.book) what += QStringLiteral("　") + scan.book->title;
    // The message first: it is what the librarian looks for in the list.
    auto* item = new QListWidgetItem(QStringLiteral("%1　%2　%3").arg(desk_.clock.now().toString(QStringLiteral("HH:mm")), message, what));
    item->setForeground(colourOf(scan.result));
    // The item was made without a list, so this call both places it and gives it its owner.
    ListAside->insertItem(0, item);
}

// Handles one scan, ended by Enter: it records the book, plays the sound, shows book and message,
// then adjusts the counts and the side list.
void TTenken::Edit1KeyPress() {
    const QString text = Edit1->text().trimmed();
    // A bare Enter, or blanks only, is ignored without a message or a sound.
    if (text.isEmpty()) return;
    if (!open_) {
        desk_.modal.info(this, NoneOpenText);
        // Emptied here, while a normal scan is only selected: a number that was not recorded
        // should not look as if it had been.
        Edit1->clear();
        return;
    }
    const core::StocktakingScan scan = stocktaking_.scan(*open_, text);
    const QString message = messageOf(scan);
    // Played before the labels change, as the person scanning may be looking at the shelf and not
    // at the screen.
    desk_.sounds.play(soundOf(scan.result));
    // Shows the best that is known: title with call number, title alone, the padded number, or the
    // raw text when no code came out of it.
    if (scan.book)
        LabelBook->setText(scan.book->callNumber.isEmpty()
                               ? scan.book->title
                               : QStringLiteral("%1　［%2］").arg(scan.book->title, scan.book->callNumber));
    else
        LabelBook->setText(scan.code.isEmpty() ? text : QStringLiteral("%1").arg(scan.code.toLongLong(), 7, 10, QLatin1Char('0')));
    LabelMessage->setText(message);
    // palette() gives a read-only reference, so a copy is changed and set back.
    QPalette p = LabelMessage->palette();
    p.setColor(QPalette::WindowText, colourOf(scan.result));
    LabelMessage->setPalette(p);

    // The figures follow this desk's scan at once; the other desks' come
    // with the next reading.
    switch (scan.result) {
    case core::StocktakingScan::Checked:
        // The book moves from one group to another and the sum stays the same. From 40 checked, 10
        // on loan and 50 missing, a book from the shelf gives 41, 10 and 49; one recorded as lent
        // gives 41, 9 and 50.
        ++counts_.checked;
        if (scan.book && scan.book->onLoan)
            --counts_.onLoan;
        else
            --counts_.missing;
        break;
    case core::StocktakingScan::Outside:
    case core::StocktakingScan::Discarded:
    case core::StocktakingScan::Unknown:
        // A repeated scan of the same book is listed again but counted once.
        if (!scan.repeated) ++counts_.outside;
        noteAside(scan, message);
        break;
    case core::StocktakingScan::Again:
    // Neither result changes a figure: the one book was counted before, and the other scan names
    // no book.
    case core::StocktakingScan::BadCode: noteAside(scan, message); break;
    }
    showCounts();
    // The text stays readable, and the first character of the next scan replaces it.
    Edit1->selectAll();
}

void TTenken::BtnFileClick() {
    if (!open_) return;
    // An unset chooser counts as a cancelled one.
    const QString path = chooseFile ? chooseFile(this) : QString();
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        desk_.modal.info(this, QStringLiteral("ファイルを開けませんでした。\n%1").arg(path));
        return;
    }
    // Tested before readAll(), so a huge file picked by mistake is not pulled into memory. Exactly
    // 32 MB still passes.
    if (file.size() > LargestScannerFile) {
        desk_.modal.info(this, QStringLiteral("スキャナーのファイルとしては大きすぎます。\n%1").arg(path));
        return;
    }
    const core::StocktakingLoad load = stocktaking_.load(*open_, file.readAll());
    // A file can change many figures at once, so they are read anew instead of being adjusted one
    // by one as for a single scan.
    counts_ = stocktaking_.counts(*open_);
    showCounts();
    // These four lines appear even with zeros; the ones below are added only when there is
    // something to tell.
    QStringList lines{QStringLiteral("ファイルを読み込みました（%1件）。").arg(load.lines),
                      QStringLiteral("新しく点検：%1冊").arg(load.checked),
                      QStringLiteral("点検済み（重複）：%1冊").arg(load.again),
                      QStringLiteral("登録のない番号：%1件").arg(load.unknown)};
    if (load.outside > 0) lines << QStringLiteral("点検の範囲外：%1冊").arg(load.outside);
    if (load.discarded > 0) lines << QStringLiteral("廃棄図書：%1冊").arg(load.discarded);
    if (load.found > 0) lines << QStringLiteral("見つかった不明図書：%1冊").arg(load.found);
    if (!load.badLines.isEmpty()) {
        QStringList at;
        // Names ten lines at most so that the box stays readable: with 12 bad lines it shows ten
        // numbers and "…", while the total still says 12. The cast gives qMin() two values of one
        // type.
        for (int i = 0; i < qMin(10, int(load.badLines.size())); ++i) at << QString::number(load.badLines.at(i));
        if (load.badLines.size() > 10) at << QStringLiteral("…");
        lines << QStringLiteral("読めない行：%1行（%2行目）").arg(load.badLines.size()).arg(at.join(QStringLiteral("、")));
    }
    ListAside->insertItem(0, QStringLiteral("%1　ファイル %2：新しく %3冊、重複 %4冊、登録なし %5件")
                                 .arg(desk_.clock.now().toString(QStringLiteral("HH:mm")), QFileInfo(path).fileName())
                                 .arg(load.checked)
                                 .arg(load.again)
                                 .arg(load.unknown));
    desk_.modal.success(this, lines.join(QLatin1Char('\n')));
    Edit1->setFocus();
}

// Fills the grid on request only; the timer does not touch it, so the list can be older than the
// figures until the button is pressed again.
void TTenken::BtnListClick() {
    if (!listed_) return;
    DBGrid1->setRows(stocktaking_.missing(*listed_));
    if (open_) {
        // Read together with the list so that the two agree; a closed stocktaking keeps its
        // figures in the state line.
        counts_ = stocktaking_.counts(*open_);
        showCounts();
    }
}

void TTenken::BtnPrintClick() {
    if (!listed_) return;
    // Read once and used for both the grid and the print, so the paper matches the screen even
    // while other desks are scanning.
    const core::Rows rows = stocktaking_.missing(*listed_);
    DBGrid1->setRows(rows);
    if (rows.isEmpty()) {
        desk_.modal.info(this, NothingMissingText);
        return;
    }
    // The values follow the field order of MissingPrint: start day, print day, scope,
    // organisation. Swapping the two dates or the two texts would still compile.
    const stocktaking::MissingPrint print{listed_->started, desk_.clock.today(), scopeName(listed_->scope),
                                          desk_.library->settingsRecord().text(QStringLiteral("meisyou"))};
    printing::preview(desk_, this, stocktaking::missingList(rows, print));
}

void TTenken::BtnExcelClick() {
    if (!listed_) return;
    // The export takes its rows from the grid, so the grid is filled first, even if the list was
    // never shown.
    DBGrid1->setRows(stocktaking_.missing(*listed_));
    if (DBGrid1->rowCount() == 0) {
        desk_.modal.info(this, NothingMissingText);
        return;
    }
    const QString file =
        ui::ExportGridToExcel(*DBGrid1, desk_.modal, QStringLiteral("蔵書点検_不明図書"), desk_.clock.now(), openSpreadsheet,
                              desk_.exportFolder());
    // An empty name means that no file was written, so no success is reported.
    if (!file.isEmpty())
        desk_.modal.success(this, QStringLiteral("不明図書一覧を次のファイルに保存しました。\n%1").arg(QDir::toNativeSeparators(file)));
}

// Ends the open stocktaking in fixed steps: fresh figures, the question, closing, the offer to
// mark the missing books as lost, then the new state and the summary.
void TTenken::BtnCloseClick() {
    if (!open_) return;
    // The question should quote the present figures, not those of the last tick.
    counts_ = stocktaking_.counts(*open_);
    showCounts();
    if (!desk_.modal.ask(this, QStringLiteral("蔵書点検を終了しますか？\n対象冊数 %1冊　点検済み %2冊　貸出中 %3冊　不明 %4冊")
                                   .arg(counts_.target)
                                   .arg(counts_.checked)
                                   .arg(counts_.onLoan)
                                   .arg(counts_.missing)))
        return;
    // A copy, because the timer keeps running behind the next question: it finds nothing open any
    // more and resets open_, while markLost() still needs the record.
    const core::StocktakingRecord closing = *open_;
    // The summary uses the figures that close() returns, as other desks may have scanned while the
    // question was on the screen.
    const core::StocktakingCounts closed = stocktaking_.close(closing);
    QString done = QStringLiteral("蔵書点検を終了しました。\n対象冊数 %1冊　点検済み %2冊　貸出中 %3冊　不明 %4冊　点検外の読み取り %5件")
                       .arg(closed.target)
                       .arg(closed.checked)
                       .arg(closed.onLoan)
                       .arg(closed.missing)
                       .arg(closed.outside);
    // Asked only when something is missing. Answering no leaves the books unmarked, but the
    // stocktaking is closed either way.
    if (closed.missing > 0 &&
        desk_.modal.ask(this, QStringLiteral("不明の図書 %1冊を「不明図書」にしますか？\n"
                                             "貸出のときに知らせます。見つかって読み取るか、返却すると元に戻ります。")
                                  .arg(closed.missing))) {
        // The number actually marked is reported by itself and not assumed to equal the missing
        // count.
        const int marked = stocktaking_.markLost(closing);
        done += QStringLiteral("\n%1冊を「不明図書」にしました。").arg(marked);
    }
    // Comes before the summary box, so the window behind it already shows the closed state.
    readState();
    desk_.modal.success(this, done);
}

void TTenken::BtnHistoryClick() {
    const QList<core::StocktakingRecord> all = desk_.library->stocktaking().all();
    if (all.isEmpty()) {
        desk_.modal.tell(this, QStringLiteral("蔵書点検の記録はありません。"));
        return;
    }
    QStringList lines{QStringLiteral("これまでの蔵書点検（新しい順）")};
    for (const core::StocktakingRecord& r : all) {
        // A running stocktaking has no closing day or final figures yet, so its line stops after
        // the scope.
        if (r.open) {
            lines << QStringLiteral("%1 開始　点検中　範囲：%2").arg(dayText(r.started), scopeName(r.scope));
            continue;
        }
        // Each arg() fills the lowest number still free: the first call takes %1 to %3, the later
        // ones %4 to %9 in turn. The order of the calls therefore has to follow the text, with
        // markedLost between missing and outside.
        lines << QStringLiteral("%1〜%2　範囲：%3　対象冊数 %4冊　点検済み %5冊　貸出中 %6冊　不明 %7冊（不明図書にした %8冊）　点検外の読み取り %9件")
                     .arg(dayText(r.started), dayText(r.closed), scopeName(r.scope))
                     .arg(r.counts.target)
                     .arg(r.counts.checked)
                     .arg(r.counts.onLoan)
                     .arg(r.counts.missing)
                     .arg(r.markedLost)
                     .arg(r.counts.outside);
    }
    desk_.modal.tell(this, lines.join(QLatin1Char('\n')));
}
