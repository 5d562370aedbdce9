// 貸出統計: the school year's four tables and their totals against counts
// made here from the fixture's own loans, the year's boundaries, the print
// read back from its PDF, the workbook's cells, the top list's ties, and
// the main window's button.
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>

#include "app/U_Main2.h"
#include "core/Statistics.h"
#include "printing/PrintFixture.h"
#include "reports/StatisticsChart.h"
#include "reports/StatisticsTables.h"
#include "reports/U_Statistics.h"
#include "support/Xlsx.h"

namespace {

// Checks the school year's lending figures by working them out twice: once by the program, from
// rows written to a database, and once here, from the same loans kept in memory. Library fills
// both sides from one set of lists, so expected() can count without any query. The result is
// turned into rows of text in the window's own row order and compared with the grids, the printed
// PDF and the workbook. summed() must come first in those tests, because the print and the export
// take the figures the window has already summed. The other tests use small fixtures of their own
// for year edges, ties, row order, stocktakings and the main window's button.
struct Loan {
    QString day;  // as stored in kashidashibi
    QString user;
    qint64 book;
};

// An empty isbn means the copy is counted by itself under its book number, while copies with the
// same isbn are counted as one title. A null ndc puts the book's loans in the row 分類なし.
struct BookDef {
    qint64 id;
    QString title;
    QString isbn;
    QVariant ndc;
};

// A null syozoku is a registered user without a class. That differs from a user number found in no
// UserDef, such as 999999, whose loans go to a row of their own.
struct UserDef {
    QString id;
    QString name;
    QVariant syozoku;
};

// Three classes, a user without a class and one who never borrows; books
// in four NDC main classes (two copies of one title), one without a class
// number and one without an ISBN; loans from the March before the year to
// the April after it, by every user, plus loans of a user who is gone and
// of a book that is gone.
struct Library {
    PrintFixture p;
    QVector<UserDef> users;
    QVector<BookDef> books;
    QVector<Loan> loans;
    // The map is ordered by code, and expected() takes its class rows from keys(), so the codes
    // here also settle the order of the rows. Each of the three names begins with a different
    // grade, which gives the chart three grade series for 2024.
    QMap<qint64, QString> classes{{1, QStringLiteral("1年1組")}, {2, QStringLiteral("2年1組")}, {3, QStringLiteral("3年2組")}};

    Library() {
        auto& lib = p.t.lib();
        for (auto it = classes.cbegin(); it != classes.cend(); ++it)
            lib.execute(QStringLiteral("INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (:i, :n)"),
                        {{QStringLiteral("i"), it.key()}, {QStringLiteral("n"), it.value()}});
        // Only 400 and 900 name a main class. 913 is there to show that a finer class does not
        // lend its name to row 9, which must read 9 文学 and not 9 小説.
        lib.execute(QStringLiteral("INSERT INTO NDC (NDC_ID, NDC) VALUES (900, '文学'), (400, '自然科学'), (913, '小説')"));
        users = {{QStringLiteral("000001"), QStringLiteral("山田　一郎"), 1},
                 {QStringLiteral("000002"), QStringLiteral("川口　花子"), 1},
                 {QStringLiteral("000003"), QStringLiteral("森　三太"), 1},  // never borrows
                 {QStringLiteral("000004"), QStringLiteral("石田　四季"), 2},
                 {QStringLiteral("000005"), QStringLiteral("野村　五月"), 2},
                 {QStringLiteral("000006"), QStringLiteral("上田　六花"), 3},
                 {QStringLiteral("000007"), QStringLiteral("中野　七海"), 3},
                 {QStringLiteral("000008"), QStringLiteral("大谷　八雲"), 3},
                 {QStringLiteral("000009"), QStringLiteral("小林　九郎"), QVariant()}};
        // The user number is built from the last four digits of the id, so 000001 becomes 10001.
        // mihenkyakuSU stays 0, in keeping with the loans below, which are all written as
        // returned.
        for (const UserDef& u : users)
            lib.execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) "
                                       "VALUES (:n, :s, :m, 0, :c)"),
                        {{QStringLiteral("n"), u.id}, {QStringLiteral("s"), QStringLiteral("1") + u.id.right(4)},
                         {QStringLiteral("m"), u.name}, {QStringLiteral("c"), u.syozoku}});
        // The main class is the number divided by 100 with the fraction dropped: 953.7 gives 9,
        // 486.0 and 440 both give 4, 210.1 gives 2 and 10.5 gives 0. Books 1 and 2 share title and
        // ISBN, so the top list must join them into one line with two copies.
        books = {{1, QStringLiteral("星の王子さま"), QStringLiteral("9784000000011"), 953.7},
                 {2, QStringLiteral("星の王子さま"), QStringLiteral("9784000000011"), 953.7},
                 {3, QStringLiteral("昆虫のふしぎ"), QStringLiteral("9784000000028"), 486.0},
                 {4, QStringLiteral("日本の歴史"), QStringLiteral("9784000000035"), 210.1},
                 {5, QStringLiteral("図書館のひみつ"), QString(), 10.5},
                 {6, QStringLiteral("なぞなぞ百科"), QStringLiteral("9784000000042"), QVariant()},
                 {7, QStringLiteral("うちゅうの図鑑"), QStringLiteral("9784000000059"), 440}};
        for (const BookDef& b : books) p.book(b.id, b.title, b.isbn, b.ndc);

        // Loans on every ninth day or so, by turns of user and book, from
        // 2024-03-20 to 2025-04-12; the users cycle so that 000003 never
        // borrows.
        const QStringList borrowers{QStringLiteral("000001"), QStringLiteral("000002"), QStringLiteral("000004"),
                                    QStringLiteral("000005"), QStringLiteral("000006"), QStringLiteral("000007"),
                                    QStringLiteral("000008"), QStringLiteral("000009"), QStringLiteral("999999")};
        // 9999 has no BookDef and stands for a book that is gone. The list has 11 entries against
        // 9 borrowers; the two lengths share no factor, so 99 loans go by before a pair of user
        // and book comes round again.
        const QVector<qint64> lent{1, 2, 3, 4, 5, 6, 7, 1, 3, 9999, 1};
        int k = 0;
        // k moves on inside the inner loop and is tested there again, so a day that starts at a
        // multiple of three gets three loans and leaves k at the next multiple. From k = 0 the
        // first day takes k = 0, 1, 2, and the gaps between days then run 2, 3, 4, 5, 1 and
        // repeat. Nothing is random, so every run has the same loans.
        for (QDate d(2024, 3, 20); d <= QDate(2025, 4, 12); d = d.addDays(1 + (k * 7) % 5)) {
            for (int n = 0; n <= k % 3; ++n, ++k)
                loans << Loan{d.toString(Qt::ISODate), borrowers.at((k * 5) % borrowers.size()), lent.at(k % lent.size())};
        }
        // The year's edges.
        loans << Loan{QStringLiteral("2024-03-31"), QStringLiteral("000001"), 3}
              << Loan{QStringLiteral("2024-04-01"), QStringLiteral("000004"), 3}
              << Loan{QStringLiteral("2025-03-31"), QStringLiteral("000006"), 4}
              << Loan{QStringLiteral("2025-04-01"), QStringLiteral("000007"), 4};
        // The rows go in last because insert() looks up each loan's ISBN in books, which has to be
        // filled by then.
        for (const Loan& l : loans) insert(l);
    }

    // Gives an empty string for a book that is not in the list, so a loan of book 9999 is stored
    // without an ISBN, just like a loan of book 5, which has none.
    QString isbnOf(qint64 book) const {
        for (const BookDef& b : books)
            if (b.id == book) return b.isbn;
        return QString();
    }

    // Stores the loan as given out and returned on the same day, with kashiFlg empty. The
    // statistics have to count such finished loans; schoolYearEdges() covers the other case with
    // kashiFlg '1'.
    void insert(const Loan& l) {
        p.t.lib().execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashiFlg, "
                                         "kashidashibi, henkyakubi, ISBN_ID) VALUES (:b, :n, '', '', '', :d, :d, :i)"),
                          {{QStringLiteral("b"), l.book}, {QStringLiteral("n"), l.user}, {QStringLiteral("d"), l.day},
                           {QStringLiteral("i"), isbnOf(l.book)}});
    }
};

// ISO dates sort as text in the order of time, so no parsing is needed. The cut to ten characters
// matters for a value with a time: 2025-03-31 23:59:59 as a whole would compare greater than
// 2025-03-31 and drop out of the year 2024.
bool inYear(const QString& day, int year) {
    const QString d = day.left(10);
    return d >= QStringLiteral("%1-04-01").arg(year) && d <= QStringLiteral("%1-03-31").arg(year + 1);
}
// Turns the calendar month into a column that starts in April: 4 gives 0, 12 gives 8, 1 gives 9
// and 3 gives 11.
int monthColumn(const QString& day) {
    const int m = day.mid(5, 2).toInt();
    return m >= 4 ? m - 4 : m + 8;
}
// Fixed notation with one digit, so whole values keep their decimal: 2 reads 2.0, and 66.666 reads
// 66.7.
QString oneDecimal(double v) { return QString::number(v, 'f', 1); }

// The four tables as the window must show them, counted from the loans.
struct Expected {
    // Each row is the text of one grid line from left to right, with the label or rank first and
    // blank cells kept as empty strings. Every table ends in its 合計 row, and callers rely on
    // last() being that row.
    QVector<QStringList> classes, ndc, top, usage;
};

// Works in two passes. The first sorts each loan of the year into a class row, an NDC row and a
// title group; the second turns these counts into text and adds up the totals. Users are counted
// from the user list and not from the loans, so those who never borrowed still enter the averages
// and percentages.
Expected expected(const Library& f, int year) {
    Expected e;
    QMap<QString, QVariant> classOf;
    for (const UserDef& u : f.users) classOf.insert(u.id, u.syozoku);
    QMap<qint64, BookDef> bookOf;
    for (const BookDef& b : f.books) bookOf.insert(b.id, b);

    // Rows: the classes by code, no class, users gone.
    QStringList rowKeys;
    for (qint64 code : f.classes.keys()) rowKeys << QString::number(code);
    rowKeys << QStringLiteral("none") << QStringLiteral("gone");
    QMap<QString, QVector<qint64>> months;
    QMap<QString, QSet<QString>> who;
    QMap<QString, qint64> people;
    // All rows start with twelve zeros, so a class without a loan in the year is still listed, and
    // the sums below can index any month.
    for (const QString& k : rowKeys) months[k] = QVector<qint64>(12, 0);
    for (const UserDef& u : f.users) ++people[u.syozoku.isNull() ? QStringLiteral("none") : u.syozoku.toString()];
    QVector<QVector<qint64>> ndc(11, QVector<qint64>(12, 0));
    // One line of the top list while it is being counted. present and lent both hold a lowest book
    // number, with -1 for none yet: present considers only books still in the list, lent considers
    // every book borrowed. A group whose present stays -1 has no copy left to take a title from.
    struct Group {
        qint64 loans = 0;
        QSet<qint64> copies;
        qint64 present = -1;  // lowest copy still there
        qint64 lent = -1;
        QString isbn;
    };
    QMap<QString, Group> groups;
    for (const Loan& l : f.loans) {
        if (!inYear(l.day, year)) continue;
        const int m = monthColumn(l.day);
        // contains() has to be asked first. For an unknown user value() returns an invalid
        // QVariant, which is also null, and the loan would land in the row for users without a
        // class. The class is the one the user has now, since the loan itself records none.
        const QString key = !classOf.contains(l.user)        ? QStringLiteral("gone")
                            : classOf.value(l.user).isNull() ? QStringLiteral("none")
                                                              : classOf.value(l.user).toString();
        ++months[key][m];
        // A set, so a user with many loans counts as one borrower. Users who are gone are left out
        // because the row for them shows no number of people to compare with.
        if (key != QStringLiteral("gone")) who[key].insert(l.user);
        // 10 is the row 分類なし. It takes books whose class number is null and also loans of a book
        // that is gone, since its class can no longer be looked up.
        int main = 10;
        if (bookOf.contains(l.book) && !bookOf.value(l.book).ndc.isNull())
            main = int(bookOf.value(l.book).ndc.toDouble() / 100);
        ++ndc[main][m];
        const QString isbn = bookOf.value(l.book).isbn;
        // The letter in front keeps the two kinds of key apart, so a book number can never meet an
        // ISBN written with the same digits. Books 1 and 2 both give I9784000000011 and share a
        // group, while book 5 gives B5 and book 9999 gives B9999.
        Group& g = groups[isbn.isEmpty() ? QStringLiteral("B%1").arg(l.book) : QStringLiteral("I") + isbn];
        g.isbn = isbn;
        ++g.loans;
        g.copies.insert(l.book);
        if (bookOf.contains(l.book) && (g.present < 0 || l.book < g.present)) g.present = l.book;
        if (g.lent < 0 || l.book < g.lent) g.lent = l.book;
    }

    QVector<qint64> colTotal(12, 0);
    qint64 allPeople = 0, allWho = 0;
    for (const QString& k : rowKeys) {
        // The row for users who are gone appears only in a year with loans by them. Classes, and
        // the row for users without a class, stay even when all their months are zero.
        if (k == QStringLiteral("gone") && std::all_of(months[k].begin(), months[k].end(), [](qint64 v) { return v == 0; }))
            continue;
        const QString label = k == QStringLiteral("none")   ? QStringLiteral("（所属なし）")
                              : k == QStringLiteral("gone") ? QStringLiteral("（登録のない利用者）")
                                                            : f.classes.value(k.toLongLong());
        QStringList row{label};
        qint64 total = 0;
        for (int m = 0; m < 12; ++m) {
            row << QString::number(months[k][m]);
            total += months[k][m];
            colTotal[m] += months[k][m];
        }
        row << QString::number(total);
        if (k == QStringLiteral("gone")) {
            row << QString() << QString();
        } else {
            // The divisor cannot be zero here: the fixture gives the classes three, two and three
            // users, and one user has no class. In 2024 the first class has two borrowers among
            // three users, which shows as 66.7.
            row << QString::number(people[k]) << oneDecimal(double(total) / people[k]);
            e.usage << QStringList{label, QString::number(who[k].size()), QString::number(people[k]),
                                   oneDecimal(100.0 * who[k].size() / people[k])};
            allPeople += people[k];
            allWho += who[k].size();
        }
        e.classes << row;
    }
    QStringList totalRow{QStringLiteral("合計")};
    qint64 grand = 0;
    for (qint64 v : colTotal) {
        totalRow << QString::number(v);
        grand += v;
    }
    // The grand total includes the loans of users who are gone, while allPeople holds only the
    // nine registered users. The overall average is therefore not the mean of the class averages
    // and can lie above what the listed classes alone would give.
    totalRow << QString::number(grand) << QString::number(allPeople) << oneDecimal(double(grand) / allPeople);
    e.classes << totalRow;
    // In 2024 every registered user but 000003 borrows, so this row reads 8 of 9, or 88.9.
    e.usage << QStringList{QStringLiteral("合計"), QString::number(allWho), QString::number(allPeople),
                           oneDecimal(100.0 * allWho / allPeople)};

    // A row shows its bare digit unless the NDC table names the main class. The index in this list
    // is the index into ndc, with 分類なし as the eleventh.
    const QStringList ndcLabels{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                QStringLiteral("4 自然科学"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                QStringLiteral("8"), QStringLiteral("9 文学"), QStringLiteral("分類なし")};
    QVector<qint64> ndcTotal(12, 0);
    for (int c = 0; c < 11; ++c) {
        QStringList row{ndcLabels.at(c)};
        qint64 total = 0;
        for (int m = 0; m < 12; ++m) {
            row << QString::number(ndc[c][m]);
            total += ndc[c][m];
            ndcTotal[m] += ndc[c][m];
        }
        e.ndc << (row << QString::number(total));
    }
    QStringList ndcTotalRow{QStringLiteral("合計")};
    for (qint64 v : ndcTotal) ndcTotalRow << QString::number(v);
    // The grand total of the class table serves here too, because the counting pass adds each loan
    // of the year once to a class row and once to an NDC row.
    e.ndc << (ndcTotalRow << QString::number(grand));

    // shown replaces the title in the output only. Keeping it apart leaves the title of a vanished
    // book empty for the sort, so among equal loans such a line comes before the titled ones and
    // is not ordered by its placeholder text.
    struct Ranked {
        QString title, isbn;
        qint64 book, copies, loans;
        QString shown = QString();
    };
    QVector<Ranked> ranked;
    for (const Group& g : groups) {
        const qint64 book = g.present >= 0 ? g.present : g.lent;
        ranked << Ranked{g.present >= 0 ? bookOf.value(g.present).title : QString(), g.isbn, book, qint64(g.copies.size()),
                         g.loans};
        // The number is padded to seven digits, so book 9999 reads （登録のない本 0009999）.
        if (g.present < 0) ranked.last().shown = QStringLiteral("（登録のない本 %1）").arg(book, 7, 10, QLatin1Char('0'));
    }
    // The order leaves no ties open: two groups differ in ISBN or, when neither has one, in book
    // number. That matters because std::sort may swap equal elements. Titles are compared as UTF-8
    // bytes, which is code point order and does not depend on the locale.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.loans != b.loans) return a.loans > b.loans;
        if (a.title != b.title) return a.title.toUtf8() < b.title.toUtf8();
        if (a.isbn != b.isbn) return a.isbn < b.isbn;
        return a.book < b.book;
    });
    qint64 listed = 0;
    for (int i = 0; i < ranked.size() && i < 20; ++i) {
        // Starts from the position and steps back while the line before has as many loans, so ties
        // share the best place and the next count skips the places used. Loans of 3, 2, 2, 1 give
        // ranks 1, 2, 2, 4.
        int rank = i + 1;
        while (rank > 1 && ranked.at(rank - 2).loans == ranked.at(i).loans) --rank;
        e.top << QStringList{QString::number(rank), ranked.at(i).shown.isEmpty() ? ranked.at(i).title : ranked.at(i).shown,
                             ranked.at(i).isbn,
                             QString::number(ranked.at(i).copies), QString::number(ranked.at(i).loans)};
        listed += ranked.at(i).loans;
    }
    // Sums only the lines listed, at most twenty, so it may be smaller than the year's total in
    // the other tables.
    e.top << QStringList{QStringLiteral("合計"), QString(), QString(), QString(), QString::number(listed)};
    return e;
}

// A cell without an item reads as empty, which makes it equal to the blanks expected() writes for
// users who are gone and for the top list's totals row.
QVector<QStringList> cells(const QTableWidget* g) {
    QVector<QStringList> out;
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < g->columnCount(); ++c) row << (g->item(r, c) ? g->item(r, c)->text() : QString());
        out << row;
    }
    return out;
}

// Joins a whole table into one string, so a single comparison covers the number of rows, their
// order and every cell.
QString show(const QVector<QStringList>& t) {
    QStringList lines;
    for (const QStringList& r : t) lines << r.join(QLatin1Char('|'));
    return lines.join(QLatin1Char('\n'));
}

// The window over the library, shown, with the year set and 集計 pressed.
TStatistics& summed(Library& f, int year) {
    TStatistics& w = *f.p.desk().statistics;
    w.show();
    // The year must be set after show(), because showing the window puts the current school year
    // into the box. The press on 集計 then fills the grids, the chart and the figures for print and
    // export. The window belongs to the fixture, so the returned reference is good only while f
    // lives.
    w.Nendo->setValue(year);
    w.BtnSum->click();
    return w;
}

}  // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first to
// get the rows for its namesake. Each test builds its own fixture, so none depends on what another
// left behind.
class tst_statistics : public QObject {
    Q_OBJECT
private slots:
    void everyCellAgainstTheLoans();
    void schoolYearEdges_data();
    void schoolYearEdges();
    void yearAtShowing_data();
    void yearAtShowing();
    void topListTiesInAStableOrder();
    void classNamesAndGrades();
    void staffAfterTheClasses();
    void stocktakingsOfTheYear();
    void printReadBack();
    void workbookCellsAreNumbers();
    void mainWindowButton();
};

void tst_statistics::everyCellAgainstTheLoans() {
    Library f;
    // One window goes through all three years, so figures left over from the year before would
    // show up as differences. 2023 and 2025 are touched only by the loans at the two ends of the
    // fixture.
    for (int year : {2024, 2023, 2025}) {
        const Expected e = expected(f, year);
        TStatistics& w = summed(f, year);
        QVERIFY2(f.p.script().messages.isEmpty(), qPrintable(f.p.script().texts().join('\n')));
        QCOMPARE(show(cells(w.GridClass)), show(e.classes));
        QCOMPARE(show(cells(w.GridNdc)), show(e.ndc));
        QCOMPARE(show(cells(w.GridTop)), show(e.top));
        QCOMPARE(show(cells(w.GridUsage)), show(e.usage));
        // The captions, and the totals row last in bold.
        QCOMPARE(w.GridClass->horizontalHeaderItem(1)->text(), QStringLiteral("4月"));
        QCOMPARE(w.GridClass->horizontalHeaderItem(12)->text(), QStringLiteral("3月"));
        QCOMPARE(w.GridClass->horizontalHeaderItem(15)->text(), QStringLiteral("一人あたり"));
        QVERIFY(w.GridClass->item(w.GridClass->rowCount() - 1, 0)->font().bold());
        // The chart's bars add up to the months of the table, by grade.
        const auto& series = w.Chart->series();
        // その他 gathers the loans without a grade, here those of the user without a class and of the
        // user who is gone. The number of series is checked for 2024 only; the sums below hold for
        // each year.
        if (year == 2024) {
            QCOMPARE(series.size(), 4);  // 1年, 2年, 3年, その他
            QCOMPARE(series.first().label, QStringLiteral("1年"));
            QCOMPARE(series.last().label, QStringLiteral("その他"));
        }
        for (int m = 0; m < 12; ++m) {
            qint64 bar = 0;
            for (const auto& s : series) bar += s.loans[m];
            // The totals row has its label in cell 0, so month m stands in cell m + 1.
            QCOMPARE(QString::number(bar), e.classes.last().at(m + 1));
        }
        QVERIFY(w.BtnPrint->isEnabled() && w.BtnExcel->isEnabled());
        // KIVO_KEEP_PDF=<folder> keeps a picture of the window too.
        const QString keep = qEnvironmentVariable("KIVO_KEEP_PDF");
        if (!keep.isEmpty() && year == 2024) {
            w.resize(1400, 640);
            w.grab().save(QDir(keep).filePath(QStringLiteral("statistics-window.png")));
        }
        // Another year in the box: the figures of the last one go.
        w.Nendo->setValue(year - 5);
        QCOMPARE(w.GridClass->rowCount(), 0);
        QVERIFY(!w.BtnPrint->isEnabled() && !w.BtnExcel->isEnabled());
        w.hide();
    }
    // 2024 has loans by the user who is gone: the row is there.
    const Expected e = expected(f, 2024);
    // The last row is 合計, so the row for users who are gone is the one before it. This guards the
    // test itself: without such loans the comparison above would never have met that row.
    QCOMPARE(e.classes.at(e.classes.size() - 2).first(), QStringLiteral("（登録のない利用者）"));
    QCOMPARE(e.usage.size(), 5);  // three classes, no class, and the totals
}

void tst_statistics::schoolYearEdges_data() {
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("column");  // 0 April .. 11 March
    QTest::newRow("March 31 closes the year before") << "2024-03-31" << 2023 << 11;
    QTest::newRow("April 1 opens the year") << "2024-04-01" << 2024 << 0;
    QTest::newRow("December") << "2024-12-31" << 2024 << 8;
    QTest::newRow("January belongs to the year of the April before") << "2025-01-01" << 2024 << 9;
    QTest::newRow("March 31 closes the year") << "2025-03-31" << 2024 << 11;
    // kashidashibi may hold a time as well. The last second of March 31 must still count for the
    // closing year.
    QTest::newRow("with a time of day") << "2025-03-31 23:59:59" << 2024 << 11;
    QTest::newRow("April 1 opens the next") << "2025-04-01" << 2025 << 0;
}

void tst_statistics::schoolYearEdges() {
    QFETCH(QString, day);
    QFETCH(int, year);
    QFETCH(int, column);
    QCOMPARE(core::SchoolYear::of(QDate::fromString(day.left(10), Qt::ISODate)).year, year);
    QCOMPARE(core::SchoolYear::monthIndex(day.mid(5, 2).toInt()), column);

    PrintFixture p;
    p.user(QStringLiteral("000001"), QStringLiteral("10001"), QStringLiteral("山田　一郎"));
    p.book(1, QStringLiteral("本"), QStringLiteral("9784000000011"), 913.6);
    p.t.lib().execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, ISBN_ID) "
                                     "VALUES (1, '000001', '1', :d, '9784000000011')"),
                      {{QStringLiteral("d"), day}});
    core::Statistics& s = p.desk().library->statistics();
    // The years on both sides are asked for too, so the loan has to be counted in its own year and
    // in no other.
    for (int y : {year - 1, year, year + 1}) {
        const core::YearFigures f = s.schoolYear({y});
        QCOMPARE(f.total(), qint64(y == year ? 1 : 0));
        // Class number 913.6 belongs to main class 9, so the loan has to appear at that index.
        QCOMPARE(f.ndc.at(9).total(), qint64(y == year ? 1 : 0));
        if (y == year) {
            QCOMPARE(f.monthTotals()[column], qint64(1));
            QCOMPARE(f.classes.size(), 1);
            QCOMPARE(f.classes.first().kind, core::ClassLine::NoClass);
            QCOMPARE(f.classes.first().borrowers, qint64(1));
            QCOMPARE(f.top.size(), 1);
        } else {
            QVERIFY(f.top.isEmpty());
            // The line is there even in a year without loans, because it comes from the registered
            // user and not from the loan; only its number of borrowers falls to zero.
            QCOMPARE(f.classes.first().borrowers, qint64(0));
        }
    }
}

// The day is set on the desk's clock, so the year depends on the row and not on the day the test
// runs. The rows from January to March expect the calendar year less one.
void tst_statistics::yearAtShowing_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("year");
    QTest::newRow("June") << QDate(2025, 6, 10) << 2025;
    QTest::newRow("April 1") << QDate(2025, 4, 1) << 2025;
    QTest::newRow("March 31") << QDate(2025, 3, 31) << 2024;
    QTest::newRow("January") << QDate(2026, 1, 5) << 2025;
    QTest::newRow("December 31") << QDate(2025, 12, 31) << 2025;
}

void tst_statistics::yearAtShowing() {
    QFETCH(QDate, today);
    QFETCH(int, year);
    PrintFixture p;
    TStatistics& w = *p.desk().statistics;
    w.show();
    // A year that no row expects is left in the box, so the check passes only if the second
    // showing sets the year anew. The clock is moved while the window is hidden, since the year is
    // taken at the moment of showing.
    w.Nendo->setValue(1999);
    w.hide();
    p.desk().clock.set(QDateTime(today, QTime(9, 0)));
    w.show();
    QCOMPARE(w.Nendo->value(), year);
    QCOMPARE(w.Nendo->text(), QStringLiteral("%1年度").arg(year));
    // Showing the window chooses a year but does not sum it, so there is nothing to print or
    // export yet.
    QVERIFY(!w.BtnPrint->isEnabled());
    QVERIFY(!w.BtnExcel->isEnabled());
    QVERIFY(w.toolTip().contains(QStringLiteral("今の所属")));
    w.hide();
}

void tst_statistics::topListTiesInAStableOrder() {
    PrintFixture p;
    p.user(QStringLiteral("000001"), QStringLiteral("10001"), QStringLiteral("山田　一郎"));
    // Titles in the reverse of their order, so the ledger's order differs
    // from the list's; two titles "か" of different ISBNs; one title lent
    // from two copies of one ISBN; a copy without ISBN; and 24 titles lent
    // once, so the list is cut at 20.
    struct B {
        qint64 id;
        const char* title;
        const char* isbn;
        int loans;
    };
    // Books 15 and 16 share an ISBN and add up to three loans, which puts them first although
    // neither has more than two alone. Book 13 has the higher ISBN of the two か, so sorting by
    // book number would put them the wrong way round.
    const QVector<B> books{{10, "う", "9784000000103", 2}, {11, "い", "9784000000097", 2}, {12, "あ", "9784000000080", 2},
                           {13, "か", "9784000000202", 1}, {14, "か", "9784000000110", 1}, {15, "ふたつ", "9784000000301", 2},
                           {16, "ふたつ", "9784000000301", 1}, {17, "ISBNなし", "", 2}};
    for (const B& b : books) p.book(b.id, QString::fromUtf8(b.title), QString::fromUtf8(b.isbn), 100);
    // The ISBN is handed in and stored with the loan, as it is in the ledger, and may be empty, as
    // for book 17.
    auto lend = [&](qint64 book, const QString& isbn, const QString& day) {
        p.t.lib().execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, ISBN_ID) "
                                         "VALUES (:b, '000001', '', :d, :i)"),
                          {{QStringLiteral("b"), book}, {QStringLiteral("d"), day}, {QStringLiteral("i"), isbn}});
    };
    for (const B& b : books)
        for (int i = 0; i < b.loans; ++i) lend(b.id, QString::fromUtf8(b.isbn), QStringLiteral("2025-05-1%1").arg(i));
    // The titles run backwards from 本Z for book 100 to 本C for book 123, while the ISBNs run
    // forwards from 9784000000900. An order by book or ISBN would therefore differ from the one by
    // title.
    for (int i = 0; i < 24; ++i) {
        p.book(100 + i, QStringLiteral("本%1").arg(QChar(u'Z' - i)), QStringLiteral("97840000009%1").arg(i, 2, 10, QLatin1Char('0')));
        lend(100 + i, QStringLiteral("97840000009%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("2025-06-01"));
    }

    const core::YearFigures f = p.desk().library->statistics().schoolYear({2025});
    QStringList got;
    for (const core::TopTitle& t : f.top) got << QStringLiteral("%1 %2 %3 %4").arg(t.rank).arg(t.title, t.isbnKey).arg(t.loans);
    // ISBNなし begins with a Latin letter and so comes before the kana among the titles lent twice;
    // its two spaces enclose the empty ISBN. Five titles stand above those lent once, which
    // therefore all have rank 6.
    QStringList want{QStringLiteral("1 ふたつ 9784000000301 3"), QStringLiteral("2 ISBNなし  2"),
                     QStringLiteral("2 あ 9784000000080 2"),   QStringLiteral("2 い 9784000000097 2"),
                     QStringLiteral("2 う 9784000000103 2"),   QStringLiteral("6 か 9784000000110 1"),
                     QStringLiteral("6 か 9784000000202 1")};
    // The titles lent once follow by title: 本A .. 本Z (the ledger had them from 本Z).
    for (int i = 0; want.size() < 20; ++i)
        want << QStringLiteral("6 本%1 97840000009%2 1").arg(QChar(u'Z' - 23 + i)).arg(23 - i, 2, 10, QLatin1Char('0'));
    // The loop above fills the places left after seven lines with 13 titles, 本C with ISBN ending
    // 23 down to 本O ending 11. The remaining 11 titles lent once are cut although they tie with
    // those listed.
    QCOMPARE(got.join('\n'), want.join('\n'));
    QCOMPARE(f.top.first().copies, qint64(2));
    QCOMPARE(f.top.at(1).bookId, qint64(17));
    // One title with three loans, four with two and fifteen with one make the 20 lines and 26
    // loans; titles beyond the cut are not counted.
    QCOMPARE(f.topLoans(), qint64(3 + 2 * 4 + 15));
}

void tst_statistics::classNamesAndGrades() {
    struct Case {
        const char* name;
        int grade;
    };
    // 0 means no grade. The digit may be full-width and may follow a space, but 0 itself is not
    // taken as a grade, so 0組 is treated like 教職員.
    for (const Case& c : {Case{"1年1組", 1}, Case{"６年２組", 6}, Case{"教職員", 0}, Case{"", 0}, Case{" 3年", 3}, Case{"0組", 0}})
        QCOMPARE(core::gradeOf(QString::fromUtf8(c.name)), c.grade);

    // Without a grade digit in any class name, the chart has one colour.
    core::YearFigures f;
    core::ClassLine a;
    a.name = QStringLiteral("ひまわり");
    a.loans[0] = 3;
    core::ClassLine b;
    b.kind = core::ClassLine::NoClass;
    b.loans[11] = 2;
    // With no grade to divide by, both lines are merged into a single series: April's 3 loans come
    // from the named class and March's 2 from the users without one. Its label is then 貸出数 and not
    // その他.
    f.classes = {a, b};
    const auto one = core::monthsByGrade(f);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first().label, QStringLiteral("貸出数"));
    QCOMPARE(one.first().loans[0], qint64(3));
    QCOMPARE(one.first().loans[11], qint64(2));

    QCOMPARE(core::perUser(7, 2), QStringLiteral("3.5"));
    // With no users there is no ratio, so the text is empty and a blank cell is shown instead of
    // 0.0.
    QCOMPARE(core::perUser(7, 0), QString());
    QCOMPARE(core::percent(1, 3), QStringLiteral("33.3"));
    QCOMPARE(core::percent(0, 0), QString());

    // A class code that SYOZOKU does not name is listed by its code, and a
    // class with users but no loans is listed with zeros.
    PrintFixture p;
    p.t.lib().execute(QStringLiteral("INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (2, '2年1組')"));
    // The three users cover the three cases: class 7 has no row in SYOZOKU, class 2 has one, and
    // an empty text counts as no class in the same way as NULL does.
    p.t.lib().execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, syozoku_ID) VALUES "
                                     "('000001', '10001', 'あ', 7), ('000002', '10002', 'い', 2), ('000003', '10003', 'う', '')"));
    p.book(1, QStringLiteral("本"), QString(), QVariant());
    p.t.lib().execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, ISBN_ID) "
                                     "VALUES (1, '000001', '', '2025-05-01', '')"));
    const core::YearFigures g = p.desk().library->statistics().schoolYear({2025});
    QStringList rows;
    for (const core::ClassLine& c : g.classes) rows << QStringLiteral("%1:%2:%3:%4").arg(c.name).arg(c.total()).arg(c.users).arg(c.borrowers);
    // The parts are name, loans, users and borrowers. Only the user with code 7 has borrowed, so
    // the other two lines keep their user with zero loans.
    QCOMPARE(rows, (QStringList{QStringLiteral("2年1組:0:1:0"), QStringLiteral("（所属コード 7）:1:1:1"),
                                QStringLiteral("（所属なし）:0:1:0")}));
    QCOMPARE(g.ndc.at(10).total(), qint64(1));  // no class number
    QCOMPARE(g.top.first().title, QStringLiteral("本"));
}

// 教職員 and any group without a grade come after the classes, whatever
// their codes; then the users without a class.
// The year's report lists the stocktakings begun in the school year and
// closed, with their figures; an open one, and those of other years, are
// not its own.
void tst_statistics::stocktakingsOfTheYear() {
    // An open stocktaking gets a null closing date, a closed one ends two days after it began. The
    // missing count also goes into markedLost, so each record can be told by one number.
    auto record = [](qint64 id, const QDate& started, bool open, int missing) {
        core::StocktakingRecord r;
        r.id = id;
        r.started = started;
        r.open = open;
        r.closed = open ? QDate() : started.addDays(2);
        r.counts = core::StocktakingCounts{300, 280, 15, missing, 2};
        r.markedLost = missing;
        return r;
    };
    // The records are given newest first, while the result is expected oldest first, so the
    // function has to reorder them and not just filter. What decides is the day of the start:
    // 2025-03-24 still belongs to 2024.
    const QList<core::StocktakingRecord> all{
        record(4, QDate(2025, 4, 1), true, 0),      // the next year's, open
        record(3, QDate(2025, 3, 24), false, 3),    // the spring break: still 2024年度
        record(2, QDate(2024, 7, 22), false, 5),    // the summer break
        record(1, QDate(2024, 3, 25), false, 9)};   // 2023年度
    core::YearFigures f;
    f.year = core::SchoolYear{2024};
    core::withStocktakings(f, all);
    QCOMPARE(f.stocktakings.size(), 2);
    QCOMPARE(f.stocktakings.first().id, qint64(2));
    QCOMPARE(f.stocktakings.last().id, qint64(3));

    const QVector<reports::Table> tables = reports::statisticsTables(f);
    // The fifth table is added only when there is a stocktaking to list, and it comes last, which
    // is why last() is used to reach it.
    QCOMPARE(tables.size(), 5);
    const reports::Table& t = tables.last();
    QCOMPARE(t.name, QStringLiteral("蔵書点検"));
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(t.rows.first().first().text, QStringLiteral("2024/07/22"));
    QCOMPARE(t.rows.first().at(5).value, 5.0);
    // Column 1 is the closing day: started on 2025-03-24 and closed two days later.
    QCOMPARE(t.rows.last().at(1).text, QStringLiteral("2025/03/26"));

    // A year without a closed stocktaking keeps its four tables.
    f.year = core::SchoolYear{2025};
    // The same figures are filled a second time, so the call must replace the earlier list and not
    // add to it. The only record begun in 2025 is still open, which leaves the list empty.
    core::withStocktakings(f, all);
    QVERIFY(f.stocktakings.isEmpty());
    QCOMPARE(reports::statisticsTables(f).size(), 4);
}

void tst_statistics::staffAfterTheClasses() {
    PrintFixture p;
    // 教職員 has code 4, between two second-year classes, so an order by code alone would put it
    // third. The full-width digits of ３年１組 have to be read as a grade, or that class would be
    // placed among the groups without one.
    p.t.lib().execute(QStringLiteral("INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES "
                                     "(1, '1年1組'), (3, '2年1組'), (4, '教職員'), (5, '2年2組'), (6, '３年１組')"));
    p.t.lib().execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, syozoku_ID) VALUES "
                                     "('000001', '10001', 'あ', 1), ('000002', '10002', 'い', 3), ('000003', '10003', 'う', 4),"
                                     "('000004', '10004', 'え', 5), ('000005', '10005', 'お', 6), ('000006', '10006', 'か', NULL)"));
    // No loan exists in this fixture; the lines come from the registered users alone.
    const core::YearFigures g = p.desk().library->statistics().schoolYear({2025});
    QStringList names;
    for (const core::ClassLine& c : g.classes) names << c.name;
    QCOMPARE(names, (QStringList{"1年1組", "2年1組", "2年2組", "３年１組", "教職員", "（所属なし）"}));
    // The tables and their print take that order.
    const QVector<reports::Table> tables = reports::statisticsTables(g);
    QStringList first;
    for (const QVector<reports::Cell>& r : tables.first().rows) first << r.first().text;
    // Comparing the whole list also shows that rows holds no 合計 line.
    QCOMPARE(first, names);
}

void tst_statistics::printReadBack() {
    Library f;
    const Expected e = expected(f, 2024);
    TStatistics& w = summed(f, 2024);
    const QString pdf = f.p.file(QStringLiteral("statistics.pdf"));
    // The press runs inside printToPdf(), which sends the output to the given file, so the checks
    // below read what would be on the paper.
    QVERIFY(f.p.printToPdf([&] { w.BtnPrint->click(); }, pdf));
    QVERIFY2(f.p.script().messages.isEmpty(), qPrintable(f.p.script().texts().join('\n')));
    PdfText text(pdf);
    QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
    QCOMPARE(text.pages, f.p.pages);

    QVERIFY(text.count(QStringLiteral("貸出統計 2024年度"), 1) >= 1);
    QCOMPARE(text.count(QStringLiteral("みどり小学校図書館")), 1);
    QCOMPARE(text.count(QStringLiteral("2024/04/01 ～ 2025/03/31")), 1);
    for (int page = 1; page <= text.pages; ++page)
        QVERIFY2(text.count(QStringLiteral("- %1 -").arg(page), page) == 1, qPrintable(QString::number(page)));
    // The title is at the top of the first page, the page number at its foot.
    const auto title = text.find(QStringLiteral("貸出統計 2024年度"), 1);
    // The title may occur more than once on the page, so one occurrence within the top 20 mm is
    // enough. The page number has to lie below 270 mm, measured from the top edge.
    QVERIFY(std::any_of(title.begin(), title.end(), [](const PdfText::Piece& p) { return p.mm.top() < 20; }));
    QVERIFY(text.find(QStringLiteral("- 1 -"), 1).first().mm.top() > 270);

    QStringList lines;
    for (int page = 1; page <= text.pages; ++page) lines << text.lineTexts(page);
    for (const QString& name : {QStringLiteral("月別・クラス別"), QStringLiteral("分類別"), QStringLiteral("よく借りられた本"),
                                QStringLiteral("利用状況")})
        QVERIFY2(lines.contains(name), qPrintable(name));
    // Every row of the tables, the totals included, as a line of the paper.
    auto printed = [](const QStringList& row) {
        QStringList words;
        for (const QString& c : row)
            if (!c.isEmpty()) words << PdfText::norm(c);
        return words.join(QLatin1Char(' '));
    };
    for (const auto* table : {&e.classes, &e.ndc, &e.top, &e.usage})
        for (const QStringList& row : *table)
            QVERIFY2(lines.contains(printed(row)), qPrintable(printed(row) + QStringLiteral("\n---\n") + lines.join('\n')));
    // Cell 13 of the totals row is the year's total, after the label and twelve months. The
    // parentheses may be read back in either width, so both spellings are accepted.
    QVERIFY(lines.contains(QStringLiteral("月別の貸出数(%1冊)").arg(e.classes.last().at(13))) ||
            lines.contains(PdfText::norm(QStringLiteral("月別の貸出数（%1冊）").arg(e.classes.last().at(13)))));

    // Only counts: no user's name or number is on the paper.
    const QString all = lines.join('\n');
    // User ids are looked for as whole words because their digits also occur inside ISBNs:
    // 9784000000011 contains 000001. Names are searched for in the full text, family and given
    // name separately, so half a name would be found too.
    const QStringList words = all.split(QRegularExpression(QStringLiteral("\\s+")));
    for (const UserDef& u : f.users) {
        for (const QString& part : u.name.split(QChar(0x3000)))
            QVERIFY2(!all.contains(PdfText::norm(part)), qPrintable(u.name));
        QVERIFY2(!words.contains(u.id), qPrintable(u.id));
    }
}

void tst_statistics::workbookCellsAreNumbers() {
    Library f;
    const Expected e = expected(f, 2024);
    TStatistics& w = summed(f, 2024);
    // This desk's 保存先フォルダ.
    const QString folder = f.p.file(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    f.p.desk().library->options().storeExportFolder(folder);
    QString opened;
    // Stands in for starting a spreadsheet program: it notes the path and reports success, so
    // nothing is launched and the test can open the file itself.
    w.openSpreadsheet = [&](const QString& file) {
        opened = file;
        return true;
    };
    // No: nothing written.
    f.p.script().answers.enqueue(ui::Answer::No);
    w.BtnExcel->click();
    QVERIFY(opened.isEmpty());
    QCOMPARE(f.p.script().lastText(), QStringLiteral("Excelに出力しますか？"));

    w.BtnExcel->click();
    QVERIFY(!opened.isEmpty());
    // In the chosen folder, named for what and when.
    QCOMPARE(QFileInfo(opened).absolutePath(), QDir(folder).absolutePath());
    QVERIFY2(QFileInfo(opened).fileName().startsWith(QStringLiteral("貸出統計_2024年度_20250610_")), qPrintable(opened));
    QCOMPARE(XlsxSheet::sheetNames(opened),
             (QStringList{QStringLiteral("月別・クラス別"), QStringLiteral("分類別"), QStringLiteral("よく借りられた本"),
                          QStringLiteral("利用状況")}));
    const QVector<QStringList>* tables[4] = {&e.classes, &e.ndc, &e.top, &e.usage};
    const QTableWidget* grids[4] = {w.GridClass, w.GridNdc, w.GridTop, w.GridUsage};
    for (int s = 0; s < 4; ++s) {
        // Sheets are numbered from 1 in the workbook, while the arrays here start at 0.
        const XlsxSheet sheet = XlsxSheet::read(opened, s + 1);
        QVERIFY(sheet.ok);
        QCOMPARE(sheet.formulas, 0);
        // Freezing at A2 keeps the caption row in view while the rows below it scroll.
        QCOMPARE(sheet.frozen, QStringLiteral("A2"));
        const int width = grids[s]->columnCount();
        QStringList captions;
        for (int c = 0; c < width; ++c) captions << grids[s]->horizontalHeaderItem(c)->text();
        QCOMPARE(sheet.row(0, width), captions);
        const QVector<QStringList>& want = *tables[s];
        QCOMPARE(sheet.rows.size(), want.size() + 1);
        for (int r = 0; r < want.size(); ++r) {
            const QStringList got = sheet.row(r + 1, width);
            QStringList types = sheet.types.value(r + 1);
            while (types.size() < width) types << QString();
            for (int c = 0; c < width; ++c) {
                const QString cell = want.at(r).at(c);
                bool number = false;
                cell.toDouble(&number);
                // The rank, counts, ratios and totals are numbers; labels
                // (the NDC class "0" too), titles and ISBNs text.
                const bool text = s == 2 ? (c == 1 || c == 2) : c == 0;
                if (number && !text) {
                    // In the xlsx format a cell without a type is a number, the same as type n,
                    // while s marks a shared string.
                    QVERIFY2(types.at(c).isEmpty() || types.at(c) == QLatin1String("n"),
                             qPrintable(QStringLiteral("sheet %1 row %2 col %3: %4").arg(s + 1).arg(r + 1).arg(c).arg(types.at(c))));
                    // Compared as numbers and not as text, because a ratio shown as 2.0 may be
                    // stored as 2.
                    QCOMPARE(got.at(c).toDouble(), cell.toDouble());
                } else {
                    QCOMPARE(got.at(c), cell);
                    if (!cell.isEmpty()) QCOMPARE(types.at(c), QStringLiteral("s"));
                }
            }
        }
        // Cell names count from 1 and the captions take row 1, so the last of want.size() rows is
        // row want.size() + 1. sheet.row() counts from 0, so the same row has the index
        // want.size() below.
        QVERIFY(sheet.boldCells.contains(QStringLiteral("A%1").arg(want.size() + 1)));  // the totals row
        QCOMPARE(sheet.row(want.size(), width).first(), QStringLiteral("合計"));
    }
    // No name or user number in any sheet.
    const QString strings = QString::fromUtf8(XlsxSheet::part(opened, QStringLiteral("xl/sharedStrings.xml")));
    QVERIFY(strings.contains(QStringLiteral("1年1組")));
    for (const UserDef& u : f.users) QVERIFY(!strings.contains(u.name));
    // Removed so that the next export is the only file in the folder, which the count of one below
    // relies on.
    QFile::remove(opened);

    // No spreadsheet program: the workbook stays and the message says where.
    w.openSpreadsheet = [](const QString&) { return false; };
    f.p.script().clear();
    w.BtnExcel->click();
    const QStringList left = QDir(folder).entryList(QDir::Files);
    QCOMPARE(left.size(), 1);
    const QString kept = QDir::toNativeSeparators(QDir(folder).filePath(left.first()));
    QCOMPARE(f.p.script().lastText(), QStringLiteral("Excelを起動できません。\nファイルは %1 に保存しました。").arg(kept));
    QVERIFY(XlsxSheet::read(kept).ok);
    // The export must not leave a copy in the temporary folder. Only this file's name is looked
    // for, so workbooks left there by other programs do not matter.
    QVERIFY(!QDir(QDir::tempPath()).entryList({QStringLiteral("貸出統計*")}, QDir::Files).contains(left.first()));
}

void tst_statistics::mainWindowButton() {
    TestDesk t(true);
    t.hm().execute(QStringLiteral("INSERT INTO Head (ID, meisyou, PathName1, PM5) VALUES (1, 'テスト', :p, 1234)"),
                   {{QStringLiteral("p"), t.dataFolder()}});
    // Answers the dialog PW as soon as it appears by pressing its button. It has to be in place
    // before FormActivate() starts the program up.
    t.script.onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) {
        w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    };
    TMain2& m = *t.desk->main;
    QCOMPARE(m.BtnStatistics->text(), QStringLiteral("貸出統計"));
    // Before the start-up has completed it is off and does nothing.
    QVERIFY(!m.BtnStatistics->isEnabled());
    // Called directly because click() on a disabled button does nothing; this shows that the
    // handler itself also refuses before the start-up is complete.
    m.BtnStatisticsClick();
    QVERIFY(!t.script.windows.contains(QStringLiteral("Statistics")));

    // A new library, asked for as the data path dialog asks.
    t.desk->dm.permitNewLibrary(t.dataFolder());
    m.FormActivate();
    QVERIFY(m.started());
    QVERIFY(m.BtnStatistics->isEnabled());
    QDialog* first = nullptr;
    // Runs each time the window opens and closes it again from inside, so the press that opened it
    // can return and the next one can follow. Comparing with desk->statistics both times shows
    // that the same object is reused.
    t.script.onWindowNamed[QStringLiteral("Statistics")] = [&](QDialog* d) {
        if (!first) first = d;
        QCOMPARE(d, static_cast<QDialog*>(t.desk->statistics.get()));
        QCOMPARE(d->windowTitle(), QStringLiteral("貸出統計"));
        auto* close = d->findChild<QPushButton*>(QStringLiteral("BtnClose"));
        QCOMPARE(close->text(), QStringLiteral("閉じる(&C)"));
        close->click();
    };
    m.BtnStatistics->click();
    m.BtnStatistics->click();
    QCOMPARE(t.script.windows.count(QStringLiteral("Statistics")), 2);  // one window, reused
    QVERIFY(first);
    QVERIFY(t.script.messages.isEmpty());
}

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// declared in a source file, so its generated moc code has to be included at the end, after the
// declaration.
QTEST_MAIN(tst_statistics)
#include "tst_statistics.moc"
