#include "circulation/LoansGrid.h"

#include <QTableView>

#include "core/Clock.h"
#include "ui/ResultGrid.h"

namespace circulation {

ui::ResultGrid* makeLoansGrid(const QString& name, const Clock& clock, QWidget* parent) {
    auto* grid = new ui::ResultGrid(parent);
    grid->setObjectName(name);

    ui::GridColumn id;
    id.field = QStringLiteral("book_ID");
    id.caption = QStringLiteral("登録番号");
    id.format = QStringLiteral("0000000");
    id.width = 80;
    ui::GridColumn title;
    title.field = QStringLiteral("syomei2");
    title.caption = QStringLiteral("書　　名");
    title.width = 216;
    title.calc = [](const core::Row& r) { return r.text(QStringLiteral("syomei2")).left(60); };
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

    grid->setRowColour([&clock](const core::Row& r) -> std::optional<ui::RowColours> {
        if (!r.has(QStringLiteral("henkyakuyotei"))) return std::nullopt;
        const QDateTime dueAt = r.dateTime(QStringLiteral("henkyakuyotei"));
        if (!dueAt.isValid()) return std::nullopt;
        // Overdue from the day after the due date: today at midnight is later.
        if (QDateTime(clock.today(), QTime(0, 0)) > dueAt)
            return ui::RowColours{QColor(0xFF, 0x80, 0x80), QColor(Qt::black)};
        return std::nullopt;
    });
    return grid;
}

}  // namespace circulation
