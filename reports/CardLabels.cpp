#include "reports/CardLabels.h"

#include <algorithm>
#include <functional>

#include "core/Text.h"
#include "ui/Barcode.h"

namespace reports {

using report::Face;

QVector<LabelSheet> labelSheets() {
    return {
        {QStringLiteral("A4 3×8（24面）"), 3, 8, 8.5, 8.5, 0, 0},
        {QStringLiteral("A4 4×11（44面）"), 4, 11, 8.8, 8.8, 0, 0},
    };
}

QString labelCode(qint64 bookId) { return QString::asprintf("%.7lld", static_cast<long long>(bookId)); }

namespace {

// The widest narrow bar (at most 0.33 mm) that keeps the symbol and its
// quiet zones inside the label's width less a margin.
double moduleFor(const QString& code, double widthMm) {
    const ui::Code39Size s = ui::code39Size(code);
    if (s.modules <= 0) return 0.25;
    return std::min(0.33, (widthMm - 2) / s.modules);
}

// The bars' first x that centres the symbol in the label.
double barsLeft(const QString& code, double module, double x, double widthMm) {
    const ui::Code39Size s = ui::code39Size(code);
    const double bars = (s.modules - 2 * s.quiet) * module;
    return x + (widthMm - bars) / 2;
}

// Rows of labels, one band per row of the sheet; every page holds exactly
// the sheet's rows (the band's height is the label's, a hair less so that
// the last row never spills onto the next page).
template <class T>
report::Report sheetOf(const QString& title, const QVector<T>& items, const LabelSheet& sheet,
                       const std::function<void(report::Band&, const T&, double x, double w, double h)>& draw) {
    report::Report r;
    r.title = title;
    r.marginsMm = QMarginsF(sheet.leftMm, sheet.topMm, sheet.rightMm, sheet.bottomMm);
    const double w = sheet.labelWidthMm();
    const double h = sheet.labelHeightMm();
    for (int start = 0; start < items.size(); start += sheet.columns) {
        report::Band row;
        row.heightMm = h - 0.01;
        for (int c = 0; c < sheet.columns && start + c < items.size(); ++c) draw(row, items.at(start + c), c * w, w, h);
        r.rows.push_back(row);
    }
    return r;
}

}  // namespace

report::Report cardSheet(const QVector<core::CardUser>& users, const LabelSheet& sheet, const QString& school) {
    return sheetOf<core::CardUser>(
        QStringLiteral("利用者カード"), users, sheet, [&](report::Band& b, const core::CardUser& u, double x, double w, double h) {
            const double pad = 2.5;
            const double line = std::min(5.0, h / 7);
            if (!school.isEmpty())
                b.text(x + pad, 1.5, w - 2 * pad, line, CutText(school, 24), Face::Meiryo, std::min(7.0, line * 1.6));
            b.text(x + pad, 1.5 + line, w - 2 * pad, line * 1.6, CutText(u.name, 16), Face::Meiryo, std::min(12.0, line * 2.6));
            b.text(x + pad, 1.5 + line * 2.7, w - 2 * pad, line, CutText(u.className, 20), Face::Meiryo, std::min(8.0, line * 1.8));
            const QString code = cardCode(u);
            const double m = moduleFor(code, w);
            const double barsTop = 1.5 + line * 3.8;
            b.barcode(barsLeft(code, m, x, w), barsTop, code, m, std::max(5.0, h - barsTop - 5.5), 7);
        });
}

report::Report labelSheet(const QVector<core::BookLabel>& books, const LabelSheet& sheet) {
    return sheetOf<core::BookLabel>(
        QStringLiteral("図書ラベル"), books, sheet, [&](report::Band& b, const core::BookLabel& l, double x, double w, double h) {
            const double pad = 2;
            const double line = std::min(5.0, h / 6);
            b.text(x + pad, 1, w - 2 * pad, line * 1.4, CutText(l.callNumber, 20), Face::Meiryo, std::min(11.0, line * 2.4));
            b.text(x + pad, 1 + line * 1.4, w - 2 * pad, line, CutText(l.title, 18), Face::Meiryo, std::min(7.0, line * 1.6));
            const QString code = labelCode(l.bookId);
            const double m = moduleFor(code, w);
            const double barsTop = 1 + line * 2.5;
            b.barcode(barsLeft(code, m, x, w), barsTop, code, m, std::max(4.0, h - barsTop - 4.5), 6);
        });
}

}  // namespace reports
