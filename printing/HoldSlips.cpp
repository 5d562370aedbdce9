/*
 * Builds the slips that tell users a reserved book has arrived, and shows them in the preview.
 * printHoldSlips() fetches the library's name from the settings record, holdSlips() turns each
 * slip into one band of the report, and deadlineText() words the date.
 */
#include "printing/HoldSlips.h"

#include "core/Library.h"
#include "printing/Prints.h"
#include "ui/DeskServices.h"

namespace printing {

using report::Face;

QString deadlineText(const QDate& day) {
    static const char* const weekdays[] = {"月", "火", "水", "木", "金", "土", "日"};
    // Must come before the table lookup: dayOfWeek() is 0 for an invalid date, which would give
    // index -1. Valid days run from 1 for Monday to 7 for Sunday, so 3 May 2024, a Friday, reads
    // index 4 and gives 2024年5月3日（金）.
    if (!day.isValid()) return QString();
    return QStringLiteral("%1年%2月%3日（%4）")
        .arg(day.year())
        .arg(day.month())
        .arg(day.day())
        .arg(QString::fromUtf8(weekdays[day.dayOfWeek() - 1]));
}

report::Report holdSlips(const QVector<core::HoldSlip>& slips, const QString& libraryName) {
    report::Report r;
    r.title = QStringLiteral("取り置き票");
    r.marginsMm = QMarginsF(10, 10, 10, 10);
    const Face gothic = Face::Meiryo;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Read after the margins are set, because the printable width depends on them.
    const double width = r.printableWidthMm();
    for (const core::HoldSlip& s : slips) {
        // One slip: 92 mm, three to a page, a cut line under each.
        report::Band slip;
        // Three bands take 276 mm of the 277 mm that A4 leaves between the margins, so even 1 mm
        // more would push the third slip to the next page.
        slip.heightMm = 92;
        slip.text(8, 8, width - 16, 10, QStringLiteral("予約の本が届きました"), gothic, 18).name = QStringLiteral("heading");
        slip.text(8, 24, 26, 7, QStringLiteral("クラス"), gothic, 11, right);
        slip.text(38, 24, width - 46, 7, s.className.isEmpty() ? QStringLiteral("（所属なし）") : s.className, gothic, 12)
            .name = QStringLiteral("class");
        slip.text(8, 33, 26, 7, QStringLiteral("なまえ"), gothic, 11, right);
        slip.text(38, 33, width - 46, 7, s.name + QStringLiteral("　さん"), gothic, 12).name = QStringLiteral("name");
        slip.text(8, 42, 26, 7, QStringLiteral("本の名前"), gothic, 11, right);
        report::Item& title = slip.text(38, 42, width - 46, 14, s.title, gothic, 12);
        title.name = QStringLiteral("title");
        // A long title may run over lines; its box ends at 56 mm, above the deadline at 59.
        title.wrap = true;
        slip.text(8, 59, 26, 7, QStringLiteral("取り置き期限"), gothic, 11, right);
        slip.text(38, 59, width - 46, 7, deadlineText(s.deadline) + QStringLiteral("まで"), gothic, 12).name =
            QStringLiteral("deadline");
        slip.text(8, 70, width - 16, 6,
                  QStringLiteral("期限までに図書館のカウンターで借りてください。期限を過ぎると次の人に回ります。"), gothic,
                  9);
        slip.text(8, 78, width - 16, 6, libraryName, gothic, 9, Qt::AlignRight | Qt::AlignVCenter);
        report::Item cut;
        cut.kind = report::Item::DashDotLine;
        // A rectangle without height makes a level line, 2 mm above the end of the band.
        cut.mm = QRectF(QPointF(0, 90), QPointF(width, 90));
        cut.penMm = 0.3;
        slip.add(cut);
        r.rows << slip;
    }
    return r;
}

void printHoldSlips(DeskServices& desk, QWidget* parent, const QVector<core::HoldSlip>& slips) {
    // With no slips, no empty preview opens.
    if (slips.isEmpty()) return;
    const QString name = desk.library->settingsRecord().text(QStringLiteral("meisyou"));
    preview(desk, parent, holdSlips(slips, name));
}

}  // namespace printing
