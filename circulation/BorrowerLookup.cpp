// Borrower identification on the lending tab: the user box, the lookup by
// card or number, the name search and the outstanding-loans display.
#include <QLineEdit>
#include <QTableView>

#include "app/Desk.h"
#include "store/EntryRules.h"
#include "circulation/LendingTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "circulation/U_Name_Search.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"

namespace {

const QString BusyText = QStringLiteral("現在、他の場所で貸出処理をしていますので、お待ちください。");
const QString NoSuchUserText = QStringLiteral("該当する人はいません。");

}  // namespace

void LendingTab::Edit3Enter() {
    ui::guard(desk_.modal, this, [&] {
        emptyWorkList();
        Edit3->clear();
    });
}

void LendingTab::Edit3KeyPress() {
    ui::guard(desk_.modal, this, [&] {
        // The control barcode of the returns screen.
        if (Edit3->text().toUpper() == QLatin1String("RETURN")) {
            Edit3->clear();
            form_.selectTab(TFgyoumu1::TabReturns);
            return;
        }
        QString digits = entry::asciiDigits(Edit3->text());
        if (digits.isEmpty()) {
            Edit3->clear();
            return;
        }
        // Any failure from here on means another desk holds the library
        // database (a lending being committed): the librarian scans again.
        try {
            if (digits.size() == 13) digits = digits.right(6);  // the card carries NAME_ID last
            Edit3->setText(digits);
            emptyWorkList();

            store::Rows user;
            if (digits.size() == 5) {
                // The operational number compares as the number the system
                // always wrote unquoted.
                user = desk_.dm.FDConnectionMain.query(QStringLiteral("SELECT * FROM name WHERE seito_No=:PM1"),
                                                       {{QStringLiteral("PM1"), digits.toLongLong()}});
            } else if (digits.size() == 6) {
                user = desk_.dm.FDConnectionMain.query(QStringLiteral("SELECT * FROM name WHERE Name_ID=:PM1"),
                                                       {{QStringLiteral("PM1"), digits}});
            } else {
                return;  // neither an operational nor a fixed number: no user
            }
            if (user.isEmpty()) {
                desk_.modal.info(this, NoSuchUserText);
                Edit3->clear();
                return;
            }
            const store::Row& r = user.first();
            Edit1->setText(r.text(QStringLiteral("seito_No")));
            Edit3->setText(r.text(QStringLiteral("name_ID")));
            Edit6->setText(r.text(QStringLiteral("name")));
            form_.work().loanCount = int(r.integer(QStringLiteral("mihenkyakuSU")));
            Edit7->setText(QString::number(form_.work().loanCount));
            Edit4->setFocus();
            form_.openOutstandingLoans(Edit3->text());
        } catch (const std::exception&) {
            desk_.modal.info(this, BusyText);
        }
    });
}

void LendingTab::Button7Click() {
    ui::guard(desk_.modal, this, [&] {
        TName_Search* search = desk_.nameSearch.get();
        if (desk_.modal.exec(search) == QDialog::Accepted) {
            Edit3->setText(search->selectedNameId());
            Edit3KeyPress();
        } else {
            Edit3->clear();
            Edit6->clear();
            Edit1->clear();
        }
    });
}

void LendingTab::setOutstandingColumns(ui::ResultGrid* grid) {
    ui::GridColumn id;
    id.field = QStringLiteral("book_ID");
    id.caption = QStringLiteral("登録番号");
    id.format = QStringLiteral("0000000");
    id.width = 80;
    ui::GridColumn title;
    title.field = QStringLiteral("syomei2");
    title.caption = QStringLiteral("書　　名");
    title.width = 216;
    title.calc = [](const store::Row& r) { return r.text(QStringLiteral("syomei2")).left(60); };
    ui::GridColumn due;
    due.field = QStringLiteral("henkyakuyotei");
    due.caption = QStringLiteral("返却予定日");
    due.width = 100;
    due.format = QStringLiteral("yyyy/MM/dd");
    grid->setColumns({id, title, due});
    grid->setReadOnly(true);
    // Nothing is chosen in these lists; a highlighted row would hide the
    // overdue colour of the first (earliest) loan.
    grid->view()->setSelectionMode(QAbstractItemView::NoSelection);
}

void LendingTab::applyOverdueColours(ui::ResultGrid* grid, Desk& desk) {
    grid->setRowColour([&desk](const store::Row& r) -> std::optional<ui::RowColours> {
        if (!r.has(QStringLiteral("henkyakuyotei"))) return std::nullopt;
        const QDateTime due = r.dateTime(QStringLiteral("henkyakuyotei"));
        if (!due.isValid()) return std::nullopt;
        // Overdue from the day after the due date: today at midnight is later.
        if (QDateTime(desk.clock.today(), QTime(0, 0)) > due)
            return ui::RowColours{QColor(0xFF, 0x80, 0x80), QColor(Qt::black)};
        return std::nullopt;
    });
}
