/*
 * Lays out the missing books of a stocktaking as a report::Report and hands it back for the caller
 * to preview. missingList() builds the page header, then sorts the row numbers into storage
 * locations, then writes one band for each book and a closing count band for each location, and
 * last the page footer. One table of column widths places both the head cells and the body cells,
 * so the two stay aligned. The small helpers turn absent dates and classes into empty text.
 */
#include "stocktaking/StocktakingReport.h"

#include <QMap>
#include <QVector>

namespace stocktaking {

using report::Face;

namespace {

const QString DateFormat = QStringLiteral("yyyy/MM/dd");

// An invalid date, as for a book without a last lending, prints as an empty cell.
QString day(const QDate& d) { return d.isValid() ? d.toString(DateFormat) : QString(); }

// NULL and blank are sorted out first, since reading them as a number could print a class the book
// does not have. Format 'g' with 8 digits drops trailing zeros: 913.60 prints as 913.6, and 7.0 as
// 7.
QString ndcText(const core::Row& r) {
    if (r.isNull(QStringLiteral("NDC_ID"))) return QString();
    const QString t = r.text(QStringLiteral("NDC_ID")).trimmed();
    return t.isEmpty() ? QString() : QString::number(r.real(QStringLiteral("NDC_ID")), 'g', 8);
}

}  // namespace

report::Report missingList(const core::Rows& rows, const MissingPrint& print) {
    report::Report r;
    r.title = QStringLiteral("蔵書点検 不明図書一覧");
    r.marginsMm = QMarginsF(10, 10, 10, 10);
    const double width = r.printableWidthMm();  // 190

    struct Column {
        double w;
        QString head;
        Qt::Alignment align;
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    // The widths add up to the printable width: 18 + 30 + 80 + 16 + 21 + 25 = 190. Widening one
    // column means narrowing another, and the order must match the values list further down.
    const QVector<Column> columns{{18, QStringLiteral("図書番号"), centre}, {30, QStringLiteral("請求記号"), left},
                                  {80, QStringLiteral("書　名"), left},     {16, QStringLiteral("NDC"), centre},
                                  {21, QStringLiteral("最終貸出日"), centre}, {25, QStringLiteral("クラス"), left}};

    report::Band head;
    // The column heads start at 25 and are 6 high, which ends exactly at 31, so the first book row
    // joins them without a gap.
    head.heightMm = 31;
    head.text(0, 0, width, 9, r.title, Face::Meiryo, 16, Qt::AlignHCenter | Qt::AlignTop).name = QStringLiteral("title");
    // This header is built once for all locations, so it holds the GroupText marker instead of a
    // name; the names travel in the group field of the bands.
    head.text(0, 11, 110, 7, QStringLiteral("保管場所　") + report::GroupText, Face::Meiryo, 12).name =
        QStringLiteral("location");
    head.text(width - 90, 11, 90, 5,
              QStringLiteral("点検日　%1　　印刷日　%2").arg(day(print.started), day(print.printed)), Face::Meiryo, 9,
              Qt::AlignRight | Qt::AlignTop)
        .name = QStringLiteral("days");
    head.text(0, 18.5, 110, 5, print.scope.isEmpty() ? QString() : QStringLiteral("範囲　") + print.scope, Face::Meiryo,
              9)
        .name = QStringLiteral("scope");
    head.text(width - 110, 17, 110, 5, print.organisation, Face::Meiryo, 9, Qt::AlignRight | Qt::AlignTop).name =
        QStringLiteral("organisation");
    {
        double x = 0;
        // x adds up the widths, so the heads start at 0, 18, 48, 128, 144 and 165 and the last one
        // ends at 190.
        for (const Column& c : columns) {
            report::Item& cell = head.text(x, 25, c.w, 6, c.head, Face::Meiryo, 8, Qt::AlignCenter);
            cell.frame = report::AllSides;
            x += c.w;
        }
    }
    r.pageHeader = head;

    // By location in the order of its code (books without one last), each
    // in the list's own call-number order.
    QMap<qint64, QVector<int>> byLocation;
    QMap<qint64, QString> names;
    // QMap walks its keys in ascending order, so the largest possible key puts the books without a
    // location at the end.
    constexpr qint64 NoLocation = std::numeric_limits<qint64>::max();
    for (int i = 0; i < rows.size(); ++i) {
        const core::Row& row = rows.at(i);
        const bool none = row.isNull(QStringLiteral("HKN_ID")) || row.text(QStringLiteral("HKN_ID")).trimmed().isEmpty();
        const qint64 code = none ? NoLocation : row.integer(QStringLiteral("HKN_ID"));
        // Row numbers are appended in list order, which keeps the call-number order. Rows with
        // codes 2, 1, 2 and none become 1: [1], 2: [0, 2] and NoLocation: [3].
        byLocation[code] << i;
        QString name = row.text(QStringLiteral("HKN"));
        if (none)
            name = NoLocationName;
        else if (name.isEmpty())
            name = QStringLiteral("（保管場所 %1）").arg(code);
        // Written for each row, so the last row of a location settles its name; a location with a
        // code but no name is shown by that code.
        names[code] = name;
    }
    for (auto it = byLocation.cbegin(); it != byLocation.cend(); ++it) {
        const QString group = names.value(it.key());
        for (int i : it.value()) {
            const core::Row& row = rows.at(i);
            report::Band b;
            b.heightMm = 6;
            b.group = group;
            // One value for each column, in the same order, as the loop below reads both by the
            // same index. The book number is padded to seven digits: 123 becomes 0000123.
            const QStringList values{QStringLiteral("%1").arg(row.integer(QStringLiteral("BOOK_ID")), 7, 10, QLatin1Char('0')),
                                     row.text(QStringLiteral("seikyu")),
                                     row.text(QStringLiteral("syomei2")),
                                     ndcText(row),
                                     day(row.date(QStringLiteral("lastLent"))),
                                     row.text(QStringLiteral("className"))};
            double x = 0;
            for (int c = 0; c < columns.size(); ++c) {
                b.cell(x, columns.at(c).w, values.at(c), Face::MSMincho, 9, columns.at(c).align);
                x += columns.at(c).w;
            }
            r.rows.push_back(b);
        }
        report::Band sum;
        sum.heightMm = 10;
        // The count band bears the same group as its books, so it belongs to their location and
        // not to the next one.
        sum.group = group;
        // The size of the index list is the count. A location enters the map only with a book, so
        // no "0冊" line appears, and an empty list gives a report without body bands.
        sum.text(0, 3, width, 6, QStringLiteral("不明　%1冊").arg(it.value().size()), Face::Meiryo, 11,
                 Qt::AlignRight | Qt::AlignTop)
            .name = QStringLiteral("count");
        r.rows.push_back(sum);
    }

    report::Band footer;
    footer.heightMm = 8;
    // The page total is not known while the bands are being built, so both figures go in as
    // markers.
    footer.text(0, 2, width, 5, report::PageNumber + QStringLiteral(" / ") + report::PageCount + QStringLiteral(" ページ"),
                Face::Meiryo, 9, Qt::AlignHCenter | Qt::AlignTop)
        .name = QStringLiteral("page");
    r.pageFooter = footer;
    return r;
}

}  // namespace stocktaking
