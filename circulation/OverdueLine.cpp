#include "circulation/OverdueLine.h"

#include <exception>

#include "core/Log.h"
#include "ui/Controls.h"
#include "ui/DeskServices.h"

OverdueLine::OverdueLine(DeskServices& desk, QWidget* parent) : QLabel(parent), desk_(desk) {
    setObjectName(QStringLiteral("LabelOverdue"));
    ui::setTextColour(this, Qt::red);
    ui::setBold(this);
    // The loans below keep their place whether the line shows or not.
    setMinimumHeight(fontMetrics().height());
    QSizePolicy keep = sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    setSizePolicy(keep);
    hide();
}

int OverdueLine::showFor(const QString& nameId) {
    clearLine();
    int n = 0;
    try {
        n = desk_.library->overdue().overdueCount(nameId, desk_.clock.today());
    } catch (const std::exception& e) {
        core::log::write(QStringLiteral("DB"),
                          QStringLiteral("延滞冊数を数えられませんでした: ") + QString::fromLocal8Bit(e.what()));
        return 0;
    }
    if (n <= 0) return 0;
    setText(QStringLiteral("返却期限を過ぎた本が %1 冊あります。").arg(n));
    show();
    return n;
}

void OverdueLine::clearLine() {
    clear();
    hide();
}
