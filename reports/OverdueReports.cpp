/*
 * Turns the flat rows of the overdue list into two reports made of bands measured in millimetres.
 * teacherList walks the rows in order, cuts them into runs of one class and closes each run with a
 * count band, so it relies on a class's rows being adjacent. reminderSlips first regroups the rows
 * with byPupil, which needs no such order, and then draws the pupils two to a band through slip.
 * The slip constants and bookLineHeight decide through booksOnSlip how many books a slip can name.
 */
#include "reports/OverdueReports.h"

#include <QHash>

namespace reports {

using report::Face;

namespace {

const QString DateFormat = QStringLiteral("yyyy/MM/dd");

QString day(const QDate& d) { return d.isValid() ? d.toString(DateFormat) : QString(); }

// Pads with zeros to seven digits, so 42 gives 0000042; a longer number is kept whole.
QString bookNumber(qint64 id) { return QStringLiteral("%1").arg(id, 7, 10, QLatin1Char('0')); }

// The rows of one class, or of the pupils without one, belong together.
bool sameClass(const core::OverdueRow& a, const core::OverdueRow& b) {
    return a.classCode == b.classCode && a.className == b.className;
}

}  // namespace

// The hash maps each nameId to the index of its group in out, so the rows of one pupil need not be
// adjacent: A, B, A gives {A, A}, {B}. A group is created only when there is a row to put in it
// and so is never empty, which slip relies on.
QVector<QVector<core::OverdueRow>> byPupil(const QVector<core::OverdueRow>& rows) {
    QVector<QVector<core::OverdueRow>> out;
    QHash<QString, int> at;
    for (const core::OverdueRow& r : rows) {
        const QString key = r.nameId;
        auto it = at.find(key);
        if (it == at.end()) {
            // out.size() is read before the push_back, so it is the index the new group is about
            // to get.
            it = at.insert(key, out.size());
            out.push_back({});
        }
        out[it.value()].push_back(r);
    }
    return out;
}

// ---- 延滞図書一覧 ------------------------------------------------------------

report::Report teacherList(const QVector<core::OverdueRow>& rows, const OverduePrint& print) {
    report::Report r;
    r.title = QStringLiteral("延滞図書一覧");
    r.marginsMm = QMarginsF(10, 10, 10, 10);
    const double width = r.printableWidthMm();  // 190

    struct Column {
        double w;
        QString head;
        Qt::Alignment align;
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Without the titles, the name takes the title's room.
    QVector<Column> columns{{18, QStringLiteral("利用者番号"), centre},
                            {print.withTitles ? 32.0 : 86.0, QStringLiteral("氏　名"), left},
                            {17, QStringLiteral("図書番号"), centre}};
    // Has to stand at the same place as o.title in the values below, or the cells would shift
    // against their captions. The widths add up to 190 either way: 32 + 54 for name and title, or
    // 86 for the name alone.
    if (print.withTitles) columns.push_back({54, QStringLiteral("書　名"), left});
    columns << Column{21, QStringLiteral("貸出日"), centre} << Column{21, QStringLiteral("返却予定日"), centre}
            << Column{13.5, QStringLiteral("延滞日数"), right} << Column{13.5, QStringLiteral("督促回数"), right};

    report::Band head;
    head.heightMm = 30;
    head.text(0, 0, width, 9, r.title, Face::Meiryo, 16, Qt::AlignHCenter | Qt::AlignTop).name = QStringLiteral("title");
    head.text(0, 11, 110, 7, report::GroupText, Face::Meiryo, 13).name = QStringLiteral("class");
    head.text(width - 80, 11, 80, 5, QStringLiteral("基準日　") + day(print.baseDate), Face::Meiryo, 10,
              Qt::AlignRight | Qt::AlignTop)
        .name = QStringLiteral("baseDate");
    head.text(width - 110, 17, 110, 5, print.organisation, Face::Meiryo, 10, Qt::AlignRight | Qt::AlignTop).name =
        QStringLiteral("organisation");
    {
        double x = 0;
        for (const Column& c : columns) {
            // The caption row runs from 24 to 30, the foot of the header band, so nothing
            // separates it from the rows below.
            report::Item& cell = head.text(x, 24, c.w, 6, c.head, Face::Meiryo, c.w < 20 ? 7 : 8, Qt::AlignCenter);
            cell.frame = report::AllSides;
            x += c.w;
        }
    }
    r.pageHeader = head;

    // Each class: its books, then its counts, on pages of its own.
    int first = 0;
    // Each pass takes one run of rows with the same class. The row at first matches itself, so end
    // moves on by at least one: the loop ends and cls is never empty. A class split into two runs
    // would get two blocks and two counts.
    while (first < rows.size()) {
        int end = first;
        while (end < rows.size() && sameClass(rows.at(end), rows.at(first))) ++end;
        const QVector<core::OverdueRow> cls = rows.mid(first, end - first);
        // The group is the class name, which the page header shows.
        for (const core::OverdueRow& o : cls) {
            report::Band b;
            b.heightMm = 6;
            b.group = o.className;
            QStringList values{o.userNumber, o.name, bookNumber(o.bookId)};
            if (print.withTitles) values << o.title;
            // A book with no reminder yet shows an empty cell, not 0; the string is still added,
            // as the loop below reads one value per column.
            values << day(o.lent) << day(o.due) << QString::number(o.daysOverdue)
                   << (o.reminders > 0 ? QString::number(o.reminders) : QString());
            double x = 0;
            for (int c = 0; c < columns.size(); ++c) {
                b.cell(x, columns.at(c).w, values.at(c), Face::MSMincho, 9, columns.at(c).align);
                x += columns.at(c).w;
            }
            r.rows.push_back(b);
        }
        report::Band sum;
        sum.heightMm = 10;
        // The counts join the group of the rows above them, so that they belong to the same class
        // name. The last row exists because cls has at least one.
        sum.group = r.rows.last().group;
        sum.text(0, 3, width, 6,
                 QStringLiteral("冊数　%1冊　　人数　%2人").arg(cls.size()).arg(core::pupilCount(cls)), Face::Meiryo,
                 11, Qt::AlignRight | Qt::AlignTop)
            .name = QStringLiteral("counts");
        r.rows.push_back(sum);
        first = end;
    }

    report::Band footer;
    footer.heightMm = 8;
    footer.text(0, 2, width, 5, report::PageNumber + QStringLiteral(" / ") + report::PageCount + QStringLiteral(" ページ"),
                Face::Meiryo, 9, Qt::AlignHCenter | Qt::AlignTop)
        .name = QStringLiteral("page");
    r.pageFooter = footer;
    return r;
}

// ---- 督促状 ------------------------------------------------------------------

namespace {

// The page: 8 mm margins, two columns of slips, three rows of them.
const double SlipMargin = 8;
const double SlipWidth = (210 - 2 * SlipMargin) / 2;  // 97
// 3 × 93.6 = 280.8, against the 297 - 16 = 281 mm between the margins, so there is almost no room
// to make a slip taller.
const double SlipHeight = 93.6;                       // three to a page within the margins
const double Pad = 5;                                 // inside each slip
const double BooksTop = 32;                           // the first book line
const double BooksBottom = 74;                        // the last one ends above the message

// A title may wrap to two lines and needs 8 mm; a number takes one line of 5.
double bookLineHeight(bool withTitles) { return withTitles ? 8 : 5; }

void cutLine(report::Band& b, double x1, double y1, double x2, double y2) {
    report::Item& i = b.line(x1, y1, x2, y2, 0.2, QColor(0x70, 0x70, 0x70));
    i.kind = report::Item::DashDotLine;
}

// Draws one pupil's slip with its left edge at x within the band. books must not be empty, since
// the pupil's details come from its first row.
void slip(report::Band& b, double x, const QVector<core::OverdueRow>& books, const OverduePrint& print) {
    const core::OverdueRow& pupil = books.first();
    const double w = SlipWidth - 2 * Pad;
    x += Pad;
    b.text(x, 4, w, 8, QStringLiteral("図書館からのお知らせ"), Face::Meiryo, 14, Qt::AlignHCenter | Qt::AlignTop).name =
        QStringLiteral("heading");
    b.text(x, 14, w, 5, pupil.className + QStringLiteral("　") + pupil.userNumber, Face::Meiryo, 10).name =
        QStringLiteral("class");
    b.text(x, 20, w, 7, pupil.name + QStringLiteral("　さん"), Face::Meiryo, 12).name = QStringLiteral("name");

    // The books: title (when printed) or else the book's number, then the
    // lending date and the due date. Without titles the number is what lets
    // the pupil and the librarian tell the books apart.
    const double dateW = 20;
    const double numberW = 18;
    const double titleW = w - 2 * dateW;
    // Where the lending date starts. With w = 87, titles give 47 and the two dates end flush at
    // 87; without them it is 37, the number fills 19 to 37 and the dates end at 77.
    const double dx = print.withTitles ? titleW : w - 2 * dateW - 10;
    if (print.withTitles)
        b.text(x, BooksTop - 5, titleW, 4.5, QStringLiteral("書名"), Face::Meiryo, 8);
    else
        b.text(x + dx - numberW, BooksTop - 5, numberW, 4.5, QStringLiteral("図書番号"), Face::Meiryo, 8,
               Qt::AlignHCenter | Qt::AlignTop);
    b.text(x + dx, BooksTop - 5, dateW, 4.5, QStringLiteral("貸出日"), Face::Meiryo, 8, Qt::AlignHCenter | Qt::AlignTop);
    b.text(x + dx + dateW, BooksTop - 5, dateW, 4.5, QStringLiteral("返却予定日"), Face::Meiryo, 8,
           Qt::AlignHCenter | Qt::AlignTop);
    b.line(x, BooksTop - 0.5, x + w, BooksTop - 0.5, 0.2);

    const double h = bookLineHeight(print.withTitles);
    // With titles there is room for 5 lines: 5 books are all named, while 7 give 4 named and a
    // last line for the other 3.
    const int room = booksOnSlip(print.withTitles);
    // More books than lines: the last line counts the rest.
    const int named = books.size() <= room ? books.size() : room - 1;
    double y = BooksTop;
    for (int i = 0; i < named; ++i) {
        const core::OverdueRow& o = books.at(i);
        if (print.withTitles) {
            report::Item& t = b.text(x, y + 0.5, titleW - 1, h - 1, o.title, Face::MSMincho, 8.5);
            t.wrap = true;  // two lines at most; the rest is cut at the box
            t.name = QStringLiteral("title");
        }
        const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignTop;
        if (!print.withTitles)
            b.text(x + dx - numberW, y + 0.5, numberW, 4.5, bookNumber(o.bookId), Face::MSMincho, 8.5, centre).name =
                QStringLiteral("bookNumber");
        b.text(x + dx, y + 0.5, dateW, 4.5, day(o.lent), Face::MSMincho, 8.5, centre);
        b.text(x + dx + dateW, y + 0.5, dateW, 4.5, day(o.due), Face::MSMincho, 8.5, centre);
        y += h;
    }
    if (named < books.size())
        b.text(x, y + 0.5, w, 4.5, QStringLiteral("ほか %1 冊").arg(books.size() - named), Face::MSMincho, 8.5).name =
            QStringLiteral("more");
    b.text(x + w - 24, 21, 24, 5, QStringLiteral("計 %1 冊").arg(books.size()), Face::Meiryo, 9, Qt::AlignRight | Qt::AlignTop)
        .name = QStringLiteral("count");

    b.text(x, 76, w, 5, QStringLiteral("返却期限が過ぎています。図書館に返してください。"), Face::Meiryo, 9).name =
        QStringLiteral("message");
    b.text(x, 84, w - 24, 5, print.organisation, Face::Meiryo, 8.5).name = QStringLiteral("organisation");
    b.text(x + w - 24, 84, 24, 5, day(print.baseDate), Face::Meiryo, 8.5, Qt::AlignRight | Qt::AlignTop).name =
        QStringLiteral("baseDate");
}

}  // namespace

// Cutting to int keeps whole lines only: 42 / 8 gives 5 with titles, 42 / 5 gives 8 without.
int booksOnSlip(bool withTitles) { return int((BooksBottom - BooksTop) / bookLineHeight(withTitles)); }

report::Report reminderSlips(const QVector<core::OverdueRow>& rows, const OverduePrint& print) {
    report::Report r;
    r.title = QStringLiteral("督促状");
    r.marginsMm = QMarginsF(SlipMargin, SlipMargin, SlipMargin, SlipMargin);
    const QVector<QVector<core::OverdueRow>> pupils = byPupil(rows);
    // One band holds a row of two slips; three bands fill a page.
    for (int p = 0; p < pupils.size(); p += 2) {
        report::Band b;
        b.heightMm = SlipHeight;
        // The band's row on its page: p = 0, 2, 4 give 0, 1, 2, and p = 6 starts again at 0. The
        // top row has no slips above it to be cut from, so it gets no horizontal line.
        const int onPage = (p / 2) % (SlipsPerPage / 2);
        if (onPage > 0) cutLine(b, 0, 0, 2 * SlipWidth, 0);
        cutLine(b, SlipWidth, 0, SlipWidth, SlipHeight);
        slip(b, 0, pupils.at(p), print);
        if (p + 1 < pupils.size()) slip(b, SlipWidth, pupils.at(p + 1), print);
        r.rows.push_back(b);
    }
    return r;
}

}  // namespace reports
