// The same library on both engines gives the same answers: one library
// file with the cases that tell dialects apart (NULLs in sorted columns,
// Latin and Japanese names, operational numbers that are no numbers, class
// codes without a name, books without a class number or an ISBN, loans of
// users and books that are gone, reservations without a time) is read
// through the SQLite engine and, copied onto the server, through the
// PostgreSQL engine; every list, figure and value must be equal.
#include <QtTest>

#include "core/DailyLists.h"
#include "core/Statistics.h"
#include "support/Engines.h"
#include "support/PgTestServer.h"

namespace {

// Runs one SQL script into a SQLite library file, has a server database made from that file, then
// puts the same questions to both engines and compares the answers. Rows are compared cell by cell
// through sameColumns; structured results are first flattened to text, so one comparison covers
// fields and order. initTestCase builds the pair of engines that the later slots share. The
// figures quoted in the tests below come from this script, so a changed row here can take away the
// edge case a test depends on.
const char* const Seeds =
    "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (1, '1年1組'), (2, '2年1組'), (3, '');"
    "INSERT INTO NDC (NDC_ID, NDC) VALUES (0, '総記'), (400, '自然科学'), (900, '文学'), (913, '小説');"
    "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) VALUES"
    " ('000001', '10001', '山田　一郎', 2, 1), ('000002', '10002', '佐藤　花子', 1, 2),"
    " ('000003', '9', 'Abe Taro', 1, NULL), ('000004', '00010', 'abe jiro', 0, 3),"
    " ('000005', NULL, '名前だけ', 1, 1), ('000006', 'x12', '記号', 0, 7);"
    "INSERT INTO Book (BOOK_ID, syomei2, ISBN, NDC_ID, HKN_ID, kashidashiF, seikyu, tourokubi) VALUES"
    " (1, 'ぐりとぐら', '9784834000825', 913, 1, 1, '913ナ', '2020-04-01'),"
    " (2, 'ぐりとぐら', '9784834000825', 913, 2, 1, '913ナ', '2021-04-01'),"
    " (3, 'スイミー', '9784769020196', 401.5, NULL, 1, NULL, NULL),"
    " (4, '百科事典', '', NULL, 1, 0, '031', '2019-01-10'),"
    " (5, 'はらぺこあおむし', '978403328010', 0, 1, 1, NULL, NULL),"
    " (6, 'Zebra book', '9780000000002', 1200, 1, 0, NULL, NULL);"
    "INSERT INTO kashibo (AutoID, BOOK_ID, NAME_ID, seitoNo, kashidashibi, henkyakuyotei, henkyakubi, kashiFlg, ISBN_ID) VALUES"
    " (1, 1, '000001', '10001', '2025-05-01', '2025-05-15', NULL, '1', '9784834000825'),"
    " (2, 2, '000002', '10002', '2025-05-20', '2025-06-03', NULL, '1', '9784834000825'),"
    " (3, 3, '000003', '9', '2025-06-01', '2025-06-09', NULL, '1', '9784769020196'),"
    " (4, 5, '000005', NULL, '2025-06-02', '2025-06-05', NULL, '1', '978403328010'),"
    " (5, 1, '000004', '00010', '2025-04-10', '2025-04-24', '2025-04-20', '', '9784834000825'),"
    " (6, 4, '000001', '10001', '2025-04-11', '2025-04-25', '2025-04-21', '', ''),"
    " (7, 6, '000099', '99999', '2025-07-01', '2025-07-15', '2025-07-10', '', '9780000000002'),"
    " (8, 77, '000002', '10002', '2025-08-01', '2025-08-15', '2025-08-10', '', '9781111111111'),"
    " (9, 2, '000006', 'x12', '2026-03-31', '2026-04-14', '2026-04-01', '', '9784834000825'),"
    " (10, 3, '000001', '10001', '2025-03-31', '2025-04-14', '2025-04-10', '', '9784769020196'),"
    " (11, 4, '000003', '9', '2025-06-01', '2025-06-15', '2025-06-01', '', ''),"
    " (12, 6, '000001', '10001', '2025-06-01', '2025-06-09', NULL, '1', '9780000000002');"
    "UPDATE Book SET kashidashiF=1 WHERE BOOK_ID=6;"
    "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, yoyakuDTime, ISBN_ID, Memo) VALUES"
    " (1, 1, '000002', '10002', '佐藤', '2025-06-01', '2025-06-01 09:00:00', '9784834000825', 'a'),"
    " (2, 1, '000004', '00010', 'abe', '2025-06-02', NULL, '9784834000825', NULL),"
    " (3, 1, '000001', '10001', '山田', '2025-06-03', '2025-06-03 08:00:00', '', 'b'),"
    " (4, 1, '000099', '99999', '誰か', '2025-06-04', '2025-06-04 10:00:00', '', NULL),"
    " (1, 2, '000005', NULL, '名前', '2025-06-05', '2025-06-01 09:00:00', '9784834000825', NULL);"
    "INSERT INTO tokusoku (AutoID, tokusokubi) VALUES (1, '2025-05-20'), (1, '2025-06-01'), (3, '2025-06-10');"
    "INSERT INTO enchou (AutoID, enchoubi, moto_yotei) VALUES (2, '2025-05-27', '2025-05-27');"
    "UPDATE Reg SET N1=3, N2=1, D2='2025-07-18' WHERE ID=2;"
    "INSERT INTO Reg (ID, N1) VALUES (20, 3)";

// Cells by position, for the failure message of lists(); the comparison itself goes by column
// name.
QString textOf(const core::Rows& rows) {
    QStringList lines;
    for (const core::Row& r : rows) {
        QStringList cells;
        for (int i = 0; i < r.size(); ++i) cells << r.text(i);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

// The same columns by name on both engines (the server folds the names).
QString sameColumns(const core::Rows& file, const core::Rows& server) {
    // Checked first because the loop below indexes the server's rows by the file's row count.
    if (file.size() != server.size()) return QStringLiteral("rows %1 / %2").arg(file.size()).arg(server.size());
    // Rows are matched by position, so the same rows in another order count as a difference.
    for (int i = 0; i < file.size(); ++i)
        for (const QString& name : file.at(i).names()) {
            // Reading a column that is not there throws, so its absence is reported by name before
            // the texts are read.
            if (!server.at(i).has(name)) return QStringLiteral("no column %1 on the server").arg(name);
            // Compared as the text the desk reads: a number and a text with the same digits are
            // equal, whatever type each engine returned.
            if (file.at(i).text(name) != server.at(i).text(name))
                return QStringLiteral("row %1 %2: %3 / %4").arg(i).arg(name, file.at(i).text(name), server.at(i).text(name));
        }
    // An empty text means no difference; lists() tests for that.
    return QString();
}

QString overdueText(const core::OverdueList& l) {
    QStringList out;
    // Each arg() call fills the lowest numbers still open: the loan takes %1, the class %2, the
    // four texts in one call %3 to %6, the book %7, and so on to the last reminder in %13. A new
    // field therefore needs its place in both the pattern and the chain. A loan without a class
    // shows "-", which no class number can be mistaken for.
    for (const core::OverdueRow& r : l.rows)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13")
                   .arg(r.loanId)
                   .arg(r.classCode ? QString::number(*r.classCode) : QStringLiteral("-"))
                   .arg(r.className, r.nameId, r.userNumber, r.name)
                   .arg(r.bookId)
                   .arg(r.title, r.lent.toString(Qt::ISODate), r.due.toString(Qt::ISODate))
                   .arg(r.daysOverdue)
                   .arg(r.reminders)
                   .arg(r.lastReminder.toString(Qt::ISODate));
    return out.join(QLatin1Char('\n'));
}

// Classes, NDC lines and top titles go into one text, each line opening with its kind. The loan
// counts of a line stand in brackets, so 2, 0 and 1 give [2,0,1] and a loan counted in the wrong
// place shows even when the sum agrees.
QString figuresText(const core::YearFigures& f) {
    QStringList out;
    for (const core::ClassLine& c : f.classes) {
        QStringList m;
        for (qint64 n : c.loans) m << QString::number(n);
        out << QStringLiteral("class %1 %2 %3 users %4 borrowers %5 [%6]")
                   .arg(int(c.kind))
                   .arg(c.code)
                   .arg(c.name)
                   .arg(c.users)
                   .arg(c.borrowers)
                   .arg(m.join(QLatin1Char(',')));
    }
    for (const core::NdcLine& n : f.ndc) {
        QStringList m;
        for (qint64 v : n.loans) m << QString::number(v);
        out << QStringLiteral("ndc %1 %2 [%3]").arg(n.mainClass).arg(n.name, m.join(QLatin1Char(',')));
    }
    for (const core::TopTitle& t : f.top)
        out << QStringLiteral("top %1 %2 %3 %4 %5 %6 %7")
                   .arg(t.rank)
                   .arg(t.title, t.isbnKey)
                   .arg(t.bookId)
                   .arg(t.registered)
                   .arg(t.copies)
                   .arg(t.loans);
    return out.join(QLatin1Char('\n'));
}

}  // namespace

// The engines are built once and shared by the slots, which read from them and leave the seeded
// rows as they are.
class tst_enginesAgree : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lists_data();
    void lists();
    void overdue();
    void statistics();
    void values();

private:
    // Members are destroyed from the last to the first: both engines go before the server database
    // and the desk whose `dm` they were given. Keep them declared after those two.
    std::unique_ptr<TestDesk> t_;
    std::shared_ptr<testpg::Database> db_;
    std::unique_ptr<engines::sqlite::SqliteLibrary> file_;
    std::unique_ptr<engines::postgres::PgLibrary> server_;
};

void tst_enginesAgree::initTestCase() {
    t_ = std::make_unique<TestDesk>();
    t_->openLibrary(4);
    // Thirteen is the length of keys such as 9784834000825 in the seeds. It is set before the rows
    // go in and before either engine is built.
    t_->desk->settings.isbnKeyLength = 13;
    // The script is a plain char literal with Japanese text, so it has to be decoded as UTF-8.
    t_->lib().execute(QString::fromUtf8(Seeds));
    // The server's copy is taken from the file here, so the seeds must already be in it; a row
    // added to the file later would be missing on the server.
    db_ = testengines::databaseFor(t_->desk->dm.libraryFile());
    file_ = std::make_unique<engines::sqlite::SqliteLibrary>(t_->desk->dm);
    server_ = std::make_unique<engines::postgres::PgLibrary>(t_->desk->dm, db_->address());
}

void tst_enginesAgree::lists_data() {
    QTest::addColumn<int>("which");
    // The position of a name is the case number in lists(): the tenth, "reservations of a title",
    // runs as case 9. Names and cases have to be added or moved together; the last one, 11, is
    // reached through `default`.
    const char* names[] = {"outstanding loans",   "name search (Latin, either case)", "name search (Japanese)",
                           "lending list",        "return list",                      "reservations by user number",
                           "reservations by fixed number", "reservations of one user", "reservations of a fixed number",
                           "reservations of a title", "waiting list of a title",     "waiting list of a copy"};
    for (int i = 0; i < int(sizeof names / sizeof *names); ++i) QTest::newRow(names[i]) << i;
}

void tst_enginesAgree::lists() {
    QFETCH(int, which);
    // Takes the common interface, so both engines get literally the same call.
    auto read = [which](core::Library& lib) -> core::Rows {
        using Q = core::ReservationQuery;
        switch (which) {
        // The seeds leave two loans of this user open, 1 and 12.
        case 0: return lib.loans().outstanding(QStringLiteral("000001"));
        // The seeds hold both 'Abe Taro' and 'abe jiro'. SQLite's LIKE ignores the case of Latin
        // letters and PostgreSQL's does not, so the same plain LIKE on both would find different
        // rows.
        case 1: return lib.borrowers().searchNames(QStringLiteral("abe"));
        case 2: return lib.borrowers().searchNames(QStringLiteral("田"));
        // Both ends of the range are tried: loan 9 was lent on its last day, 2026-03-31, and loan
        // 10 on 2025-03-31, the day before it starts.
        case 3: return lib.dailyLists().read(core::DailyKind::Lending, QDate(2025, 4, 1), QDate(2026, 3, 31)).rows;
        // Runs a month longer than the lending range, which takes in loan 9, returned on
        // 2026-04-01.
        case 4: return lib.dailyLists().read(core::DailyKind::Returns, QDate(2025, 4, 1), QDate(2026, 4, 30)).rows;
        case 5: return lib.reservations().list({Q::AllByUser, 4, {}, 0, {}});
        case 6: return lib.reservations().list({Q::AllByUser, 5, {}, 0, {}});
        // Here the user is given by seito_No; the next case gives a NAME_ID, 000004, through the
        // same field.
        case 7: return lib.reservations().list({Q::ByUser, 0, QStringLiteral("10002"), 0, {}});
        case 8: return lib.reservations().list({Q::ByUser, 0, QStringLiteral("000004"), 0, {}});
        case 9: return lib.reservations().list({Q::ByBook, 0, {}, 2, QStringLiteral("9784834000825")});
        // Three seeded reservations carry this key: two with the same time, 2025-06-01 09:00:00,
        // and one with none. SQLite sorts NULLs first by default and PostgreSQL last, so both the
        // tie and the NULL need a settled order for the rows to match.
        case 10: return lib.reservations().waitingList(2, QStringLiteral("9784834000825"));
        default: return lib.reservations().waitingList(3, QString());
        }
    };
    const core::Rows file = read(*file_);
    const core::Rows server = read(*server_);
    // Two empty results would be equal and prove nothing, so a case must find rows in the file.
    QVERIFY2(!file.isEmpty(), "the case reads no rows");
    const QString difference = sameColumns(file, server);
    QVERIFY2(difference.isEmpty(), qPrintable(difference + QStringLiteral("\nfile:\n") + textOf(file) +
                                              QStringLiteral("\nserver:\n") + textOf(server)));
}

void tst_enginesAgree::overdue() {
    // On 2025-06-10 the open loans 1, 2, 3, 4 and 12 are 26, 7, 1, 5 and 1 days past their due
    // dates. The values 1 and 7 in the queries thus each meet a loan exactly at that number, where
    // < and <= part.
    for (const core::OverdueQuery& q : {core::OverdueQuery{QDate(2025, 6, 10), 1, std::nullopt},
                                        core::OverdueQuery{QDate(2025, 6, 10), 7, std::nullopt},
                                        core::OverdueQuery{QDate(2025, 6, 10), 1, qint64(1)}}) {
        const QString file = overdueText(file_->overdue().list(q));
        // Guards against two empty lists passing as equal.
        QVERIFY(!file.isEmpty());
        QCOMPARE(overdueText(server_->overdue().list(q)), file);
    }
    QCOMPARE(server_->overdue().classes().size(), file_->overdue().classes().size());
    // User 000001 has two open loans past due, 000005 has one but no user number, and the one loan
    // of 000004 is back, so a count of nothing is compared too.
    for (const char* who : {"000001", "000002", "000005", "000004"})
        QCOMPARE(server_->overdue().overdueCount(QLatin1String(who), QDate(2025, 6, 10)),
                 file_->overdue().overdueCount(QLatin1String(who), QDate(2025, 6, 10)));
}

void tst_enginesAgree::statistics() {
    // Loan 10, of 2025-03-31, and loan 9, of 2026-03-31, lie on the last day before an April
    // start. An engine that drew the boundary a day off would put a loan in another year than its
    // partner does.
    for (int year : {2024, 2025}) {
        const QString file = figuresText(file_->statistics().schoolYear({year}));
        QCOMPARE(figuresText(server_->statistics().schoolYear({year})), file);
    }
}

void tst_enginesAgree::values() {
    // Book 3 has neither call number nor registration date, book 4 has an empty ISBN and no class
    // number, and 99 does not exist.
    for (qint64 id : {1, 3, 4, 99}) {
        const std::optional<core::Book> f = file_->books().find(id);
        const std::optional<core::Book> s = server_->books().find(id);
        // Comes before any field is read: if one engine finds the book and the other does not, the
        // test ends here instead of reading an empty optional. When both find nothing, the loop
        // goes on to the next id.
        QCOMPARE(bool(s), bool(f));
        if (!f) continue;
        QCOMPARE(s->isbn, f->isbn);
        QCOMPARE(s->title, f->title);
        QCOMPARE(s->callNumber, f->callNumber);
        QCOMPARE(s->storageCode, f->storageCode);
        QCOMPARE(s->registered.date(), f->registered.date());
        QCOMPARE(s->onLoan, f->onLoan);
    }
    // The result is read without a check, so each id needs an open loan. In the seeds loan 1 is of
    // book 1 and loan 2 of book 2, both still out.
    for (qint64 id : {1, 2})
        QCOMPARE(server_->loans().openLoan(id)->dueText, file_->loans().openLoan(id)->dueText);
    QCOMPARE(server_->books().storageName(2), file_->books().storageName(2));
    // 000099 has a loan and a reservation in the seeds but no row in Name; the engines must agree
    // that the user is absent.
    for (const char* who : {"000001", "000003", "000099"}) {
        QCOMPARE(server_->borrowers().held(QLatin1String(who)), file_->borrowers().held(QLatin1String(who)));
        QCOMPARE(bool(server_->borrowers().byNameId(QLatin1String(who))), bool(file_->borrowers().byNameId(QLatin1String(who))));
    }
    // A number looked up in a column that also holds 'x12' and NULL. SQLite casts such a text to
    // 0, PostgreSQL stops with an error, so a bare cast on the server would fail on another user's
    // row.
    QCOMPARE(server_->borrowers().bySeitoNumber(10001)->nameId, file_->borrowers().bySeitoNumber(10001)->nameId);
    QCOMPARE(server_->reservations().waiting(1, QStringLiteral("9784834000825")),
             file_->reservations().waiting(1, QStringLiteral("9784834000825")));
    // Book 1 has reservations numbered 1 and 2.
    QCOMPARE(server_->reservations().lastNumber(1), file_->reservations().lastNumber(1));
    // Read without a check, so both libraries must have their shared options row; the values are
    // copied out and stay valid after the call.
    const core::SharedOptions fs = *file_->options().shared();
    const core::SharedOptions ss = *server_->options().shared();
    QCOMPARE(ss.embargoDays, fs.embargoDays);
    QCOMPARE(ss.fixedDueFlag, fs.fixedDueFlag);
    QCOMPARE(ss.fixedDueDate, fs.fixedDueDate);
    QCOMPARE(server_->options().embargoDays(), file_->options().embargoDays());
    QCOMPARE(server_->options().userScheme(), file_->options().userScheme());
    QCOMPARE(server_->renewals().limit(), file_->renewals().limit());
}

QTEST_GUILESS_MAIN(tst_enginesAgree)
#include "tst_enginesAgree.moc"
