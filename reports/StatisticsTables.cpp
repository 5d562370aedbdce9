/*
 * Lays out one year's figures as four or five tables, each with captions, rows, column widths and,
 * for some, a total row and a note. Most figures arrive ready in YearFigures; what is worked out
 * here is mainly the rates and the monthly totals of the 分類別 table. Cells match captions and
 * widths by position alone, so a new column has to go in at the same place in the captions, the
 * rows, the total and the widths.
 */
#include "reports/StatisticsTables.h"

namespace reports {

namespace {

QStringList monthCaptions() {
    QStringList c;
    for (int i = 0; i < 12; ++i) c << core::SchoolYear::monthCaption(i);
    return c;
}

// Adds one cell per month in the order of the array, which has to match that of monthCaptions.
void addMonths(QVector<Cell>& row, const core::MonthCounts& m) {
    for (qint64 v : m) row << Cell::count(v);
}

// first is the label column, after the columns right of the months. The months take 12 × 9.3 =
// 111.6 mm, so the class table comes to 31 + 111.6 + 40 = 182.6.
QVector<double> monthWidths(double first, std::initializer_list<double> after) {
    QVector<double> w{first};
    for (int i = 0; i < 12; ++i) w << 9.3;
    for (double a : after) w << a;
    return w;
}

}  // namespace

QString classesNote() {
    return QStringLiteral("クラスは利用者の今の所属で集計します。年度が始まって所属を新しいクラスに改めた後は、"
                          "その年度のクラスと一致します。");
}

QVector<Table> statisticsTables(const core::YearFigures& f) {
    QVector<Table> out;

    {
        Table t;
        t.name = QStringLiteral("月別・クラス別");
        t.captions << QStringLiteral("クラス") << monthCaptions() << QStringLiteral("合計") << QStringLiteral("人数")
                   << QStringLiteral("一人あたり");
        for (const core::ClassLine& c : f.classes) {
            QVector<Cell> row{Cell::label(c.name)};
            addMonths(row, c.loans);
            row << Cell::count(c.total());
            // This kind of line shows no number of users and no rate; two empty labels hold their
            // places so that the row keeps its 16 cells.
            if (c.kind == core::ClassLine::Unregistered)
                row << Cell::label(QString()) << Cell::label(QString());
            else
                row << Cell::count(c.users) << Cell::ratio(core::perUser(c.total(), c.users));
            t.rows << row;
        }
        t.total << Cell::label(QStringLiteral("合計"));
        addMonths(t.total, f.monthTotals());
        t.total << Cell::count(f.total()) << Cell::count(f.users()) << Cell::ratio(core::perUser(f.total(), f.users()));
        t.widthsMm = monthWidths(31, {13, 11, 16});
        t.note = classesNote();
        out << t;
    }
    {
        Table t;
        t.name = QStringLiteral("分類別");
        t.captions << QStringLiteral("分類") << monthCaptions() << QStringLiteral("合計");
        // Starts at zero and takes in each row's months below, so this total row is the sum of the
        // rows shown.
        core::MonthCounts all{};
        for (const core::NdcLine& n : f.ndc) {
            QVector<Cell> row{Cell::label(n.label())};
            addMonths(row, n.loans);
            row << Cell::count(n.total());
            t.rows << row;
            for (int i = 0; i < 12; ++i) all[i] += n.loans[i];
        }
        t.total << Cell::label(QStringLiteral("合計"));
        addMonths(t.total, all);
        t.total << Cell::count(core::sum(all));
        t.widthsMm = monthWidths(38, {14});
        out << t;
    }
    {
        Table t;
        t.name = QStringLiteral("よく借りられた本");
        t.captions << QStringLiteral("順位") << QStringLiteral("書名") << QStringLiteral("ISBN") << QStringLiteral("冊数")
                   << QStringLiteral("貸出数");
        // A book that is not registered shows its number in place of the title, padded to seven
        // digits: 123 gives 0000123.
        for (const core::TopTitle& b : f.top)
            t.rows << QVector<Cell>{Cell::count(b.rank),
                                    Cell::label(b.registered ? b.title
                                                             : QStringLiteral("（登録のない本 %1）").arg(b.bookId, 7, 10, QLatin1Char('0'))), Cell::label(b.isbnKey), Cell::count(b.copies),
                                    Cell::count(b.loans)};
        // The empty labels keep the loans under 貸出数, the fifth column.
        t.total << Cell::label(QStringLiteral("合計")) << Cell::label(QString()) << Cell::label(QString())
                << Cell::label(QString()) << Cell::count(f.topLoans());
        t.widthsMm = {12, 110, 32, 14, 16};
        t.note = QStringLiteral("同じISBNの本は冊数をまとめて数えます。貸出数の同じ本は書名の順です。");
        out << t;
    }
    {
        Table t;
        t.name = QStringLiteral("利用状況");
        t.captions << QStringLiteral("クラス") << QStringLiteral("借りた人数") << QStringLiteral("人数")
                   << QStringLiteral("利用率（％）");
        for (const core::ClassLine& c : core::usageLines(f))
            t.rows << QVector<Cell>{Cell::label(c.name), Cell::count(c.borrowers), Cell::count(c.users),
                                    Cell::ratio(core::percent(c.borrowers, c.users))};
        // The rate comes from the year's own figures, not from the rates above: averaging 10 of 20
        // and 30 of 30 would give 75, while 40 of 50 is 80.
        t.total << Cell::label(QStringLiteral("合計")) << Cell::count(f.borrowers()) << Cell::count(f.users())
                << Cell::ratio(core::percent(f.borrowers(), f.users()));
        t.widthsMm = {40, 26, 26, 26};
        t.note = classesNote();
        out << t;
    }
    // A year without a stocktaking has no such table at all, not an empty one. t.total is left
    // empty here, so code that draws the tables must cope with a missing total row.
    if (!f.stocktakings.isEmpty()) {
        // For the annual report: each stocktaking of the year with the
        // figures recorded when it was closed.
        Table t;
        t.name = QStringLiteral("蔵書点検");
        t.captions << QStringLiteral("点検日") << QStringLiteral("終了日") << QStringLiteral("対象冊数")
                   << QStringLiteral("点検済み") << QStringLiteral("貸出中") << QStringLiteral("不明")
                   << QStringLiteral("点検外の読み取り") << QStringLiteral("不明図書とした冊数");
        for (const core::StocktakingRecord& s : f.stocktakings)
            t.rows << QVector<Cell>{Cell::label(s.started.toString(QStringLiteral("yyyy/MM/dd"))),
                                    Cell::label(s.closed.toString(QStringLiteral("yyyy/MM/dd"))),
                                    Cell::count(s.counts.target),
                                    Cell::count(s.counts.checked),
                                    Cell::count(s.counts.onLoan),
                                    Cell::count(s.counts.missing),
                                    Cell::count(s.counts.outside),
                                    Cell::count(s.markedLost)};
        t.widthsMm = {24, 24, 20, 20, 18, 16, 30, 32};
        t.note = QStringLiteral("貸出中の本は書架にある本として数えます。");
        out << t;
    }
    return out;
}

}  // namespace reports
