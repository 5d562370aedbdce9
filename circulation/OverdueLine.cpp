/*
 * A red label, hidden at first, that appears for a positive count and is emptied and hidden again
 * by clearLine.
 */
#include "circulation/OverdueLine.h"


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

int OverdueLine::showCount(int n) {
    clearLine();
    // The old line is already gone here, so 0 or -1 leaves nothing showing.
    if (n <= 0) return 0;
    setText(QStringLiteral("返却期限を過ぎた本が %1 冊あります。").arg(n));
    show();
    return n;
}

void OverdueLine::clearLine() {
    clear();
    hide();
}
