#include "reservations/ReservationTab.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTableView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/Desk.h"
#include "reservations/ListColumns.h"
#include "ui/Widgets.h"
#include "circulation/WorkValues.h"
#include "store/EntryRules.h"
#include "store/IsbnKey.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"

using reservations::ReservationList;

namespace {

QLineEdit* entryBox(QWidget* parent, const char* name, int maxLength, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    e->setReadOnly(readOnly);
    return e;
}


}  // namespace

ReservationTab::ReservationTab(Desk& desk, WorkValues& work, const reservations::ListSort& sort, QWidget* parent)
    : QWidget(parent), desk_(desk), work_(work), sort_(sort) {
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
    Edit13->hide();
    Label36 = ui::namedLabel(this, "Label36", QStringLiteral("EnterKeyで確定"));

    DBGrid5 = new ui::ResultGrid(this);
    DBGrid5->setObjectName(QStringLiteral("DBGrid5"));
    DBGrid5->setColumns({reservations::columns::reservedAt(), reservations::columns::userNumber(desk_),
                         reservations::columns::reserver(), reservations::columns::memo()});
    DBGrid5->setFooterColumn(0);
    DBGrid5->view()->horizontalHeader()->setStretchLastSection(true);
    DBGrid5->setOnEdit([this](const store::Row& r, const QString&, const QString& value) {
        return ui::guard(desk_.modal, this, [&] { ReservationList::storeMemo(desk_.dm.FDConnectionMain, r, value); });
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

    connect(Edit11, &QLineEdit::returnPressed, this, &ReservationTab::Edit11KeyPress);
    connect(Edit15, &QLineEdit::returnPressed, this, &ReservationTab::Edit11KeyPress);
    connect(Edit10, &QLineEdit::returnPressed, this, &ReservationTab::Edit11KeyPress);
    connect(Edit8, &QLineEdit::returnPressed, this, &ReservationTab::Edit8KeyPress);
}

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

void ReservationTab::applyScheme(int scheme) { DBGrid5->setColumnVisible(2, scheme != 5); }

void ReservationTab::openList(const ReservationList& list) {
    list_ = list;
    DBGrid5->setRows(list_.open(desk_.dm.FDConnectionMain, sort_, desk_.settings.userScheme));
}

void ReservationTab::reopenList() {
    if (list_.sql.isEmpty()) return;
    DBGrid5->setRows(list_.open(desk_.dm.FDConnectionMain, sort_, desk_.settings.userScheme));
}

void ReservationTab::closeList() { DBGrid5->clear(); }

void ReservationTab::Edit11KeyPress() {
    ui::guard(desk_.modal, this, [&] {
        const qint64 n = entry::bookNumberOf(Edit11->text());
        Edit11->clear();
        openList(ReservationList::byBook(desk_.dm, n));

        if (!desk_.dm.BookFind(QString::number(n))) {
            Edit11->clear();
            Edit15->clear();
            desk_.modal.info(this, QStringLiteral("該当図書がありません。"));
            closeList();
            return;
        }
        const store::Row& book = desk_.dm.bookFQry.first();
        const QDateTime registered = book.dateTime(QStringLiteral("tourokubi"));
        if (registered.isValid() && entry::daysSince(registered, desk_.clock.today()) < work_.embargoDays) {
            desk_.modal.info(this, QStringLiteral("この図書はまだ貸出が出来ません。"));
            closeList();
            return;
        }
        if (book.boolean(QStringLiteral("haikiF")) || book.boolean(QStringLiteral("kintaiF"))) {
            desk_.modal.info(this, QStringLiteral("この図書は貸出が禁止または廃棄されている図書です。"));
            closeList();
            return;
        }
        Edit11->setText(QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')));
        Edit15->setText(book.text(QStringLiteral("syomei2")));
        Edit8->setFocus();
    });
}

void ReservationTab::Edit8KeyPress() {
    if (Edit11->text().isEmpty()) return;
    ui::guard(desk_.modal, this, [&] {
        closeList();
        bool numeric = false;
        qint64 n = Edit11->text().toLongLong(&numeric);
        if (!numeric) n = 0;
        if (!desk_.dm.BookFind(QString::number(n))) {
            desk_.modal.info(this, QStringLiteral("図書番号を確認してください。"));
            Edit11->setFocus();
            return;
        }
        const QString key =
            isbnKey(desk_.dm.bookFQry.first().text(QStringLiteral("ISBN")), desk_.settings.isbnKeyLength);
        desk_.dm.yoyakuBook(QString::number(n));

        const QString number = entry::userNumberOf(Edit8->text());
        Edit8->clear();
        if (number.size() != 5 && number.size() != 6) {
            reopenList();
            return;
        }
        if (!desk_.dm.nameFind(number)) {
            desk_.modal.info(this, QStringLiteral("該当する生徒はいません。"));
            reopenList();
            return;
        }
        const store::Row& user = desk_.dm.nameFQry.first();
        Edit10->setText(user.text(QStringLiteral("NAME")));
        Edit13->setText(user.text(QStringLiteral("seito_No")));
        Edit8->setText(user.text(QStringLiteral("NAME_ID")));

        // One guarded block with its own message: the librarian repeats the
        // entry. There is no transaction; what was written stays written,
        // and nothing more is written after a failure.
        try {
            const store::Rows& taken = desk_.dm.yoyakuAddQry;
            const qint64 next = (taken.isEmpty() ? 0 : taken.last().integer(QStringLiteral("yoyaku_No"))) + 1;
            if (beforeInsert) beforeInsert();
            const QDateTime now = desk_.clock.now();
            store::Connection& lib = desk_.dm.FDConnectionMain;
            lib.execute(QStringLiteral("INSERT INTO yoyaku (yoyaku_No, Book_ID, Name_ID, Seito_No, Name, yoyakubi, "
                                       "yoyakuDTime, ISBN_ID) VALUES (:No, :Book, :NameId, :SeitoNo, :Name, :Day, "
                                       ":DTime, :Key)"),
                        {{QStringLiteral("No"), next},
                         {QStringLiteral("Book"), n},
                         {QStringLiteral("NameId"), Edit8->text()},
                         {QStringLiteral("SeitoNo"), Edit13->text()},
                         {QStringLiteral("Name"), Edit10->text()},
                         {QStringLiteral("Day"), store::isoDate(now.date())},
                         {QStringLiteral("DTime"), store::isoDateTime(now)},
                         {QStringLiteral("Key"), key}});
            lib.execute(QStringLiteral("update Book Set yoyakuF = 1 where Book_ID = :PM1"), {{QStringLiteral("PM1"), n}});
            if (!key.isEmpty())
                lib.execute(QStringLiteral("UPDATE book SET yoyakuF=1 WHERE ISBN=:PM1"), {{QStringLiteral("PM1"), key}});
            desk_.modal.info(this, QStringLiteral("予約が完了しました。"));
            Edit8->clear();
            Edit11->setFocus();
        } catch (const std::exception&) {
            desk_.modal.info(this, QStringLiteral("正常に予約が出来ませんでした。"));
        }
        openList(ReservationList::byBook(desk_.dm, n));
    });
}
