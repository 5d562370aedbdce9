/*
 * Turns reservation rows into two reports made of bands whose items are placed in millimetres. The
 * list puts its title above the column heads and adds one band per reservation, so the layout can
 * break it over several pages. The notice is a single band as tall as the printable page, placed
 * as the report title with no rows after it, which makes exactly one page. Nothing is measured or
 * painted here: wrapping, growing and page numbers are worked out when the finished report is laid
 * out.
 */
#include "printing/NoticeReports.h"

#include "core/Borrowers.h"

namespace printing {

using report::Face;

namespace {

// Passes both numbers of the row to core::userNumber and lets the scheme decide what is printed.
// The list and the upper copy of the notice go through here; the lower copy reads Seito_No
// directly.
QString userNumberOf(const core::Row& r, int scheme) {
    return core::userNumber(scheme, r.text(QStringLiteral("Seito_No")), r.text(QStringLiteral("Name_ID")));
}

}  // namespace

report::Report reserverList(const core::Rows& rows, int current, int userScheme) {
    report::Report r;
    r.title = QStringLiteral("図書の予約者一覧");
    r.marginsMm = QMarginsF(20, 10, 20, 10);
    const double width = r.printableWidthMm();  // 170

    report::Band title;
    title.heightMm = 17;
    title.text(0, 0, width, 8, QStringLiteral("図書の予約者一覧"), Face::Meiryo, 14, Qt::AlignHCenter | Qt::AlignTop);
    // An index outside the rows, -1 included, gives an empty title; heightOf skips empty texts, so
    // the band then keeps its 17 mm.
    const QString syomei = current >= 0 && current < rows.size() ? rows.at(current).text(QStringLiteral("syomei2"))
                                                                   : QString();
    // The title wraps inside the page's width, right-aligned, on up to
    // three lines; a longer one ends with "…".
    report::Item& shown = title.text(0, 10, width, 5, syomei, Face::Meiryo, 10, Qt::AlignRight | Qt::AlignTop);
    shown.name = QStringLiteral("syomei2");
    shown.wrap = true;
    // The box starts 10 mm down the band, so lines measuring 15 mm in total make the band 10 + 15
    // = 25 mm high and push the column heads down instead of running into them.
    shown.grow = true;
    shown.maxLines = 3;
    r.reportTitle = title;

    report::Band heads;
    // Set before the cells are added, because cell() copies the band's height into each box.
    heads.heightMm = 6;
    const Qt::Alignment centre = Qt::AlignCenter;
    // The offsets and widths here must match those of the row cells below, or the heads no longer
    // stand over their columns; together they take 165 of the 170 mm.
    heads.cell(0, 40, QStringLiteral("予約日時"), Face::Meiryo, 9, centre);
    heads.cell(40, 15, QString(), Face::Meiryo, 9, centre);
    heads.cell(55, 40, QStringLiteral("氏　　名"), Face::Meiryo, 9, centre);
    heads.cell(95, 70, QStringLiteral("メ　　モ"), Face::Meiryo, 9, centre);
    r.pageHeader = heads;

    for (const core::Row& row : rows) {
        report::Band b;
        b.heightMm = 6;
        b.cell(0, 40, report::shortDateTime(row.text(QStringLiteral("yoyakuDTime"))), Face::MSMincho, 9, centre);
        b.cell(40, 15, userNumberOf(row, userScheme), Face::MSMincho, 9, centre);
        b.cell(55, 40, row.text(QStringLiteral("Name")), Face::MSMincho, 9);
        b.cell(95, 70, row.text(QStringLiteral("Memo")), Face::MSMincho, 9);
        r.rows.push_back(b);
    }

    report::Band footer;
    footer.heightMm = 8;
    // PageNumber is a placeholder that is replaced when the page is painted.
    footer.text(0, 2, width, 5, report::PageNumber, Face::Meiryo, 9, Qt::AlignRight | Qt::AlignTop);
    r.pageFooter = footer;
    return r;
}

report::Report reservationNotice(const core::Row& row, int userScheme, bool printTitle) {
    report::Report r;
    r.title = QStringLiteral("予約図書の連絡");
    r.marginsMm = QMarginsF(10, 10, 10, 10);
    report::Band page;
    // A4's 297 mm less the two 10 mm margins.
    page.heightMm = 277;
    const Face mincho = Face::MSMincho;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    const QString heading = QStringLiteral("予約図書の連絡");
    const QString message = QStringLiteral("予約図書の貸出が可能になりましたので連絡します。");
    const QString name = row.text(QStringLiteral("Name"));
    const QString when = report::shortDateTime(row.text(QStringLiteral("yoyakuDTime")));
    const QString syomei = row.text(QStringLiteral("syomei2"));

    // Upper copy: the user number by the desk's scheme.
    page.text(11, 26, 120, 9, heading, mincho, 18);
    page.text(23, 42, 160, 7, message, mincho, 14);
    page.text(24, 55, 19, 5, QStringLiteral("予約者"), mincho, 11, right);
    page.text(53, 55, 60, 5, userNumberOf(row, userScheme), mincho, 11).name = QStringLiteral("memo_No");
    page.text(53, 61, 100, 5, name, mincho, 11);
    page.text(23, 74, 19, 5, QStringLiteral("予約日時"), mincho, 11, right);
    page.text(53, 74, 100, 5, when, mincho, 10);
    page.text(23, 89, 19, 5, QStringLiteral("書　　名"), mincho, 11, right);
    // Wraps without growing: the box stays 16 mm high and a title that needs more lines than fit
    // ends with "…".
    report::Item& upperTitle = page.text(53, 89, 106, 16, syomei, mincho, 10);
    upperTitle.name = QStringLiteral("memo_syomei");
    upperTitle.wrap = true;
    // Hidden rather than left out, so the item can still be found by its name; the caption beside
    // it stays on the page.
    upperTitle.visible = printTitle;

    report::Item cut;
    cut.kind = report::Item::DashDotLine;
    cut.mm = QRectF(QPointF(0, 135), QPointF(r.printableWidthMm(), 135));
    cut.penMm = 0.3;
    page.add(cut);

    // Lower copy: always the operating number and the title.
    page.text(11, 168, 120, 9, heading, mincho, 18);
    page.text(23, 184, 160, 7, message, mincho, 14);
    page.text(23, 197, 19, 5, QStringLiteral("予約者"), mincho, 11, right);
    page.text(53, 197, 60, 5, row.text(QStringLiteral("Seito_No")), mincho, 11);
    page.text(53, 203, 100, 5, name, mincho, 11);
    page.text(22, 216, 19, 5, QStringLiteral("予約日時"), mincho, 11, right);
    page.text(53, 216, 100, 5, when, mincho, 10);
    page.text(22, 231, 19, 5, QStringLiteral("書　　名"), mincho, 11, right);
    page.text(53, 231, 106, 16, syomei, mincho, 10).wrap = true;

    r.reportTitle = page;
    return r;
}

}  // namespace printing
