/*
 * Builds two printed lists as banded reports, one row band per record in the order the rows
 * arrive, and leaves page breaks and painting to the report layer. Each builder sets the margins
 * first, because the printable width that follows from them (180 mm in both) fixes the column
 * positions. Headings and cells then use the same millimetre positions, edges() adds the thick
 * outer borders to each row, and a line at the top of the summary closes the table. An empty input
 * still gives title, headings and summary.
 */
#include "printing/ListReports.h"

namespace printing {

using report::Face;

namespace {

const double Thin = 0.2;
// Three times the 0.2 mm default frame of a cell; it draws the table's outline and frames the
// reservation list's headings.
const double Thick = 0.6;

// The thick left and right edges of a table row: frames of zero width at
// both ends, as high as the row.
void edges(report::Band& b, double width) {
    // Both cells frame their left side: at zero width that side is the line itself, once at 0 and
    // once at the right end of the table. A cell is as high as its row, so the edges follow a row
    // that grows with wrapped text.
    b.cell(0, 0, QString(), Face::MSMincho, 9, Qt::AlignLeft, report::Left, Thick);
    b.cell(width, 0, QString(), Face::MSMincho, 9, Qt::AlignLeft, report::Left, Thick);
}

// Zero and empty print nothing in the daily list's last four columns.
QString unlessZero(const QString& v) {
    const QString t = v.trimmed();
    if (t.isEmpty()) return QString();
    bool number = false;
    // "0" and "0.00" both parse to 0 and come back empty. A date such as "2025/06/10" is no number
    // and is returned as it came, untrimmed.
    const double d = t.toDouble(&number);
    return number && d == 0 ? QString() : v;
}

}  // namespace

report::Report dailyList(const core::Rows& rows, const DailyListTexts& texts) {
    report::Report r;
    // The title also goes into the caption and the proposed file name, so a blank at the end of
    // memo_title is cut here.
    r.title = texts.memo_title.trimmed();
    r.marginsMm = QMarginsF(15, 10, 15, 10);
    const double width = r.printableWidthMm();  // 180

    report::Band title;
    title.heightMm = 17;
    // The 70 mm box starts at (180 - 70) / 2 = 55 mm. The name is set on the returned reference at
    // once, since adding another item may move the items in memory.
    title.text((width - 70) / 2, 0, 70, 8, texts.memo_title, Face::Meiryo, 14, Qt::AlignHCenter | Qt::AlignTop).name =
        QStringLiteral("memo_title");
    title.text(0, 10, 100, 5, texts.meisyou, Face::Meiryo, 10);
    title.text(width - 90, 10, 90, 5, texts.memo_hani, Face::Meiryo, 10, Qt::AlignRight | Qt::AlignTop).name =
        QStringLiteral("memo_hani");
    r.reportTitle = title;

    report::Band heads;
    heads.heightMm = 5;
    const Qt::Alignment centre = Qt::AlignCenter;
    // The widths add up to the printable 180 mm (35 + 72 + 13 + 20 + 20 + 20). The cells below
    // repeat these positions as plain numbers, so a changed column has to be changed there too.
    const struct {
        double x, w;
        const char* text;
    } columns[] = {{0, 35, "氏　　名"},      {35, 72, "書　　　名"},   {107, 13, "NDC"},
                   {120, 20, "貸　出　日"}, {140, 20, "返済予定日"}, {160, 20, "返　済　日"}};
    for (const auto& c : columns) heads.cell(c.x, c.w, QString::fromUtf8(c.text), Face::MSMincho, 9, centre);
    r.pageHeader = heads;

    for (const core::Row& row : rows) {
        report::Band b;
        b.heightMm = 5;
        // A row whose borrower was forgotten after the retention period
        // names nobody.
        const bool forgotten = row.has(QStringLiteral("wasurebi")) && !row.text(QStringLiteral("wasurebi")).isEmpty();
        // Number and name share one cell. A row without the column wasurebi counts as not
        // forgotten.
        b.cell(0, 35,
               forgotten ? QStringLiteral("（記録なし）")
                         : row.text(QStringLiteral("seito_No")) + QLatin1Char(' ') + row.text(QStringLiteral("name")),
               Face::MSMincho, 9);
        // Book number and title stand together under the 72 mm heading: 15 + 57 mm, from 35 to
        // 107.
        b.cell(35, 15, report::bookNumber(row.text(QStringLiteral("BOOK_ID"))), Face::MSMincho, 9, centre);
        b.cell(50, 57, row.text(QStringLiteral("syomei2")), Face::MSMincho, 9);
        // The class as the catalogue writes it, whole in its 13 mm column.
        b.cell(107, 13, report::ndcClass(unlessZero(row.text(QStringLiteral("NDC_ID")))), Face::MSMincho, 9, centre);
        // A stored 0 is emptied before the conversion, because shortDate prints a value that is no
        // date as it is and would put the 0 on the page.
        b.cell(120, 20, report::shortDate(unlessZero(row.text(QStringLiteral("kashidashibi")))), Face::MSMincho, 9, centre);
        b.cell(140, 20, report::shortDate(unlessZero(row.text(QStringLiteral("henkyakuyotei")))), Face::MSMincho, 9, centre);
        b.cell(160, 20, report::shortDate(unlessZero(row.text(QStringLiteral("henkyakubi")))), Face::MSMincho, 9, centre);
        edges(b, width);
        r.rows.push_back(b);
    }

    report::Band summary;
    summary.heightMm = 9;
    summary.line(0, 0, width, 0, Thick);
    summary.text(0, 2, 70, 6, QStringLiteral("件数　　") + QString::number(rows.size()), Face::Meiryo, 12);
    summary.text(73, 2, 100, 6, texts.kashidashinin, Face::Meiryo, 12).name = QStringLiteral("kashidashinin");
    r.summary = summary;

    report::Band footer;  // empty
    footer.heightMm = 5;
    r.pageFooter = footer;
    return r;
}

report::Report reservationList(const QVector<core::Row>& rows, const QString& meisyou) {
    report::Report r;
    r.title = QStringLiteral("予約者一覧表");
    // The left margin is wider than the right, yet the width stays 210 - 20 - 10 = 180 mm.
    r.marginsMm = QMarginsF(20, 10, 10, 10);
    const double width = r.printableWidthMm();  // 180

    report::Band title;
    title.heightMm = 20;
    title.text(0, 0, width, 8, QStringLiteral("予　約　者　一　覧　表"), Face::Meiryo, 14, Qt::AlignHCenter | Qt::AlignTop);
    title.text(0, 13, 120, 5, meisyou, Face::Meiryo, 9);
    r.reportTitle = title;

    report::Band heads;
    heads.heightMm = 6;
    const Qt::Alignment centre = Qt::AlignCenter;
    const struct {
        double x, w;
        const char* text;
    } columns[] = {{0, 15, "図書番号"}, {15, 60, "書　　　籍"}, {75, 40, "氏　　　名"}, {115, 20, "予約日時"}, {135, 45, "メモ"}};
    for (const auto& c : columns)
        heads.cell(c.x, c.w, QString::fromUtf8(c.text), Face::Meiryo, 8, centre, report::AllSides, Thick);
    // Set as header, not pageHeader as in the daily list: these headings stand once above the
    // first row and do not repeat on later pages.
    r.header = heads;

    for (const core::Row& row : rows) {
        report::Band b;
        b.heightMm = 5;
        b.cell(0, 15, report::bookNumber(row.text(QStringLiteral("Book_ID"))), Face::MSMincho, 8, centre);
        b.cell(15, 60, row.text(QStringLiteral("syomei2")), Face::MSMincho, 9);
        b.cell(75, 40, row.text(QStringLiteral("Name")), Face::MSMincho, 9);
        // The cell wraps when date and time need more than 20 mm, and the row grows with it.
        b.cell(115, 20, report::shortDateTime(row.text(QStringLiteral("yoyakuDTime"))), Face::MSMincho, 9, centre);
        b.cell(135, 45, row.text(QStringLiteral("Memo")), Face::MSMincho, 9);
        edges(b, width);
        r.rows.push_back(b);
    }

    report::Band summary;
    summary.heightMm = 3;
    summary.line(0, 0, width, 0, Thick);
    r.summary = summary;

    report::Band footer;
    footer.heightMm = 8;
    footer.text(0, 2, width, 5, report::PageNumber, Face::Meiryo, 9, Qt::AlignRight | Qt::AlignTop);
    r.pageFooter = footer;
    return r;
}

}  // namespace printing
