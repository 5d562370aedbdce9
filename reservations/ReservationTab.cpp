/*
 * Takes reservations in two steps, each ended by Enter. Edit11KeyPress checks the book, writes its
 * padded number and title into the boxes and moves to the user box; Edit8KeyPress finds the user,
 * reads the book number back from Edit11 and writes the reservation. The text of Edit11 is thus
 * the link between the steps. The grid lists the reservations of the current book through list_,
 * and its sort order is only read here, never changed.
 */
#include "reservations/ReservationTab.h"

#include "core/LibraryWrites.h"

#include <QGridLayout>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QTableView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/Imports.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"
#include "reservations/ListColumns.h"
#include "ui/Widgets.h"
#include "core/WorkValues.h"
#include "core/EntryRules.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"

using core::ReservationList;

namespace {

QLineEdit* entryBox(QWidget* parent, const char* name, int maxLength, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    e->setReadOnly(readOnly);
    return e;
}


}  // namespace

ReservationTab::ReservationTab(DeskServices& desk, WorkValues& work, const core::ListSort& sort, QWidget* parent)
    : QWidget(parent), desk_(desk), reservations_(*desk.library, desk.settings, desk.clock), work_(work), sort_(sort) {
    setObjectName(QStringLiteral("TabSheet3"));

    Label17 = ui::namedLabel(this, "Label17", QStringLiteral("図書番号"));
    Edit11 = entryBox(this, "Edit11", 15, false);
    Edit11->setAttribute(Qt::WA_InputMethodEnabled, false);
    Edit15 = entryBox(this, "Edit15", 0, true);
    Label12 = ui::namedLabel(this, "Label12", QStringLiteral("利用者番号"));
    Edit8 = entryBox(this, "Edit8", 13, false);
    Edit8->setAttribute(Qt::WA_InputMethodEnabled, false);
    Edit10 = entryBox(this, "Edit10", 0, true);
    Edit13 = entryBox(this, "Edit13", 0, true);
    // A hidden carrier: it takes seitoNo from the user look-up to reserve(). Nothing clears it,
    // but Edit8KeyPress overwrites it before each use.
    Edit13->hide();
    Label36 = ui::namedLabel(this, "Label36", QStringLiteral("EnterKeyで確定"));

    DBGrid5 = new ui::ResultGrid(this);
    DBGrid5->setObjectName(QStringLiteral("DBGrid5"));
    // applyScheme hides the reserver by its index 2, so the order here and the number there must
    // change together.
    DBGrid5->setColumns({reservations::columns::reservedAt(), reservations::columns::userNumber(desk_),
                         reservations::columns::reserver(), reservations::columns::memo()});
    DBGrid5->setFooterColumn(0);
    DBGrid5->view()->horizontalHeader()->setStretchLastSection(true);
    DBGrid5->setOnEdit([this](const core::Row& r, const QString&, const QString& value) {
        return ui::guard(desk_.modal, this, [&] { core::storeReservationMemo(*desk_.library, r, value); });
    });
    // A memo is edited on purpose (double click, F2), never by a stray key;
    // once Enter has stored it the next scan goes to the book box.
    DBGrid5->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(DBGrid5->view()->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache) Edit11->setFocus();
            });

    Edit11->setFixedWidth(110);
    Edit8->setFixedWidth(110);
    auto* entries = new QGridLayout;
    entries->addWidget(Label17, 0, 0);
    entries->addWidget(Edit11, 0, 1);
    entries->addWidget(Edit15, 0, 2);
    entries->addWidget(Label12, 1, 0);
    entries->addWidget(Edit8, 1, 1);
    entries->addWidget(Edit10, 1, 2);
    entries->addWidget(Edit13, 1, 3);
    entries->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entries);
    layout->addWidget(Label36, 0, Qt::AlignRight);
    layout->addWidget(DBGrid5, 1);

    // Enter in the read-only boxes Edit15 and Edit10 lands here too; the number always comes from
    // Edit11, whichever box had the focus.
    auto confirmBook = [this] { ui::guard(desk_.modal, this, [&] { Edit11KeyPress(); }); };
    connect(Edit11, &QLineEdit::returnPressed, this, confirmBook);
    connect(Edit15, &QLineEdit::returnPressed, this, confirmBook);
    connect(Edit10, &QLineEdit::returnPressed, this, confirmBook);
    connect(Edit8, &QLineEdit::returnPressed, this, [this] { ui::guard(desk_.modal, this, [&] { Edit8KeyPress(); }); });
    ui::setScanBox(Edit11);
    ui::setScanBox(Edit8);
}

// A QLineEdit emits returnPressed and still passes Enter on to its parent, so the handlers have
// already run when the key arrives here.
void ReservationTab::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ReservationTab::clearEntry() {
    Edit11->clear();
    Edit8->clear();
    Edit15->clear();
    Edit10->clear();
    closeList();
    Edit11->setFocus();
}

void ReservationTab::clearUserNumber() { Edit8->clear(); }

void ReservationTab::clearUser() {
    Edit8->clear();
    Edit10->clear();
}

void ReservationTab::applyScheme(int scheme) {
    DBGrid5->setColumnVisible(2, userSchemeOf(scheme) != UserScheme::FixedNumber);
}

void ReservationTab::openList(const ReservationList& list) {
    list_ = list;
    DBGrid5->setRows(list_.open(desk_.library->reservations(), sort_, desk_.settings.userScheme));
}

// Before the first openList there is no list to run. closeList empties only the grid, so this can
// restore the book's list after Edit8KeyPress has closed it.
void ReservationTab::reopenList() {
    if (!list_.isSet) return;
    DBGrid5->setRows(list_.open(desk_.library->reservations(), sort_, desk_.settings.userScheme));
}

void ReservationTab::closeList() { DBGrid5->clear(); }

// Clears Edit11 at once and fills it again only after every check has passed. A refused book thus
// leaves the box empty, and Edit8KeyPress then stops before it reserves anything. The list is
// opened before the checks, so each refusal has to close it again.
void ReservationTab::Edit11KeyPress() {
    const qint64 n = entry::bookNumberOf(Edit11->text());
    Edit11->clear();
    const ReservationList list = reservations_.byBook(n);
    reservations_.readBookScan(n, list);
    openList(list);

    const core::BookForReservation book = reservations_.confirmBook(n, work_.embargoDays);
    switch (book.result) {
    case core::BookForReservation::NoBook:
        Edit11->clear();
        Edit15->clear();
        desk_.modal.info(this, QStringLiteral("該当図書がありません。"));
        closeList();
        return;
    case core::BookForReservation::NotYet:
        desk_.modal.info(this, QStringLiteral("この図書はまだ貸出が出来ません。"));
        closeList();
        return;
    case core::BookForReservation::Barred:
        desk_.modal.info(this, QStringLiteral("この図書は貸出が禁止または廃棄されている図書です。"));
        closeList();
        return;
    case core::BookForReservation::Ok: break;
    }
    // A copy the pupil could take now: the librarian decides first.
    if (const std::optional<qint64> shelf = reservations_.copyOnShelf(n)) {
        const QString q = QStringLiteral("この本は書架にあります（%1）。予約しますか？").arg(*shelf, 7, 10, QLatin1Char('0'));
        if (!desk_.modal.ask(this, q)) {
            Edit15->clear();
            closeList();
            Edit11->setFocus();
            return;
        }
    }
    // Pads to seven digits: 123 becomes 0000123. Edit8KeyPress reads it back with toLongLong in
    // base 10, where the leading zeros do not matter, and gets 123.
    Edit11->setText(QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')));
    Edit15->setText(book.title);
    Edit8->setFocus();
}

bool ReservationTab::bookInUserBox() {
    // Not a registered user's number or card: anything the catalogue
    // knows as a book starts a new reservation.
    const QString entry = Edit8->text();
    // Before :: C++ looks up only namespaces and types, so the local string entry does not hide
    // the namespace entry.
    const qint64 n = entry::bookNumberOf(entry);
    // Only NoBook counts as not a book. NotYet and Barred pass, so that Edit11KeyPress can show
    // their message.
    if (n <= 0 || reservations_.confirmBook(n, work_.embargoDays).result == core::BookForReservation::NoBook)
        return false;
    Edit8->clear();
    Edit10->clear();
    Edit11->setText(entry);
    Edit11->setFocus();
    Edit11KeyPress();
    return true;
}

// Asks the window rather than the application, so the answer holds even while another window is
// active.
QWidget* ReservationTab::scanBox() const { return window()->focusWidget() == Edit8 ? Edit8 : Edit11; }

void ReservationTab::Edit8KeyPress() {
    const QString number = entry::userNumberOf(Edit8->text());
    bool numeric = false;
    qint64 n = Edit11->text().toLongLong(&numeric);
    if (!numeric) n = 0;
    // The user, the book and its reservation numbers together, where a
    // look-up costs a round trip.
    const bool userNumber = number.size() == 5 || number.size() == 6;
    // Anything but five or six characters is no user number: findUser is skipped and user stays
    // empty, so the entry is tried as a book.
    if (userNumber && !Edit11->text().isEmpty()) reservations_.readAheadForEntry(number, n);
    // A registered user's number or card is a user here.
    const std::optional<core::Borrower> user = userNumber ? reservations_.findUser(number) : std::nullopt;
    // A user wins over a book when the digits could be either. If it was a book, Edit11KeyPress
    // has done the whole work by now.
    if (!user && bookInUserBox()) return;
    if (Edit11->text().isEmpty()) return;
    closeList();
    const std::optional<QString> key = reservations_.prepare(n);
    if (!key) {
        desk_.modal.info(this, QStringLiteral("図書番号を確認してください。"));
        Edit11->setFocus();
        return;
    }

    // Each refusal from here up to the reservation itself leaves the user box empty and brings
    // back the list closed above.
    Edit8->clear();
    if (!userNumber) {
        reopenList();
        return;
    }
    if (!user) {
        desk_.modal.info(this, QStringLiteral("該当する生徒はいません。"));
        reopenList();
        return;
    }
    if (desk_.library->imports().hasLeft(user->nameId)) {
        // 卒業・転出: a reservation is a loan to come, which the desk no longer makes.
        desk_.modal.info(this, core::LeftUserText);
        reopenList();
        return;
    }
    // The boxes are filled first and then read as the arguments of reserve(): Edit8 now holds the
    // user's nameId, not the text that was entered.
    Edit10->setText(user->name);
    Edit13->setText(user->seitoNo);
    Edit8->setText(user->nameId);

    // A failure has its own message: the librarian repeats the entry.
    // The book's reservations, shown next, travel with the commit.
    const ReservationList byBook = reservations_.byBook(n);
    // Captures byBook by reference, so it must run before this method returns. Its rows are
    // dropped; openList below reads the list again for the grid.
    auto listAfter = [&] { byBook.open(desk_.library->reservations(), sort_, desk_.settings.userScheme); };
    if (reservations_.reserve({n, *key, Edit8->text(), Edit13->text(), Edit10->text()}, desk_.clock.now(),
                              beforeInsert, listAfter)) {
        desk_.modal.success(this, QStringLiteral("予約が完了しました。"));
        // The book stays: the next pupil's card reserves it too; a book
        // label starts a new reservation.
        Edit8->clear();
        Edit8->setFocus();
    } else {
        desk_.modal.info(this, QStringLiteral("正常に予約が出来ませんでした。"));
    }
    openList(byBook);
}
