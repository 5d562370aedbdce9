// データ取り込み and 新年度の名簿 against the library, on the engine the
// fixture chooses (support/Engines.h): books and pupils added and updated
// from a school's files, the circulation columns never written, nothing
// half-imported, the leavers of a new school year refused at the desk and
// listed with the books they hold, and the time of a whole catalogue.
#include <QElapsedTimer>
#include <QtTest>

#include "core/Imports.h"
#include "support/Engines.h"
#include "support/SchoolFiles.h"

using namespace core::import;

namespace {

struct Fixture {
    TestDesk t;
    CoreDesk core{t};
    core::Library& lib = *core.library;
    Fixture() { t.openLibrary(); }

    Check read(Kind kind, const QByteArray& bytes, Mode mode) {
        const QString text = decode(bytes, Encoding::Auto);
        QVector<Record> data = parseCsv(text, detectSeparator(text));
        const QStringList header = data.takeFirst().fields;
        const QSet<QString> known = kind == Kind::Books ? lib.imports().bookNumbers() : lib.imports().fixedNumbers();
        const QHash<QString, QString> seito = lib.imports().seitoNumbers();
        return check(kind, data, matchHeader(kind, header), mode,
                     {[known](const QString& k) { return known.contains(k); }, [seito](const QString& s) { return seito.value(s); }});
    }
    core::ImportResult import(Kind kind, const QByteArray& bytes, Mode mode, bool* adjusted = nullptr) {
        const Check c = read(kind, bytes, mode);
        return core::importChecked(lib, kind, c, mode, QDate(2026, 4, 1), [&] {
            core.reservations.adjust();
            if (adjusted) *adjusted = true;
        });
    }
    QVariant value(const QString& sql) { return core.scalar(sql); }
    qint64 count(const QString& sql) { return core.scalar(sql).toLongLong(); }
};

}  // namespace

class tst_importLibrary : public QObject {
    Q_OBJECT
private slots:
    void booksAdded_data();
    void booksAdded();
    void updateLeavesCirculation();
    void nothingHalfImported();
    void newSchoolYear();
    void cardsAndLabelsChosen();
    void lentTheSameDay();
    void wholeCatalogueInTime();
};

void tst_importLibrary::booksAdded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CP932") << schoolfiles::cp932(schoolfiles::catalogue());
    QTest::newRow("UTF-8 with BOM") << schoolfiles::utf8Bom(schoolfiles::catalogue());
}

void tst_importLibrary::booksAdded() {
    QFETCH(QByteArray, bytes);
    Fixture f;
    // A new library has 図書室, 書庫１ and 書庫２ (1 to 3); 開架 is the school's own.
    f.core.execute(QString::fromUtf8("INSERT INTO HKN (HKN_ID, HKN) VALUES (4, '開架')"));
    const core::ImportResult r = f.import(Kind::Books, bytes, Mode::Add);
    QVERIFY2(r.written, qPrintable(r.failure));
    QCOMPARE(r.counts.added, 3);
    QCOMPARE(r.counts.newCodes, QStringList{QString::fromUtf8("郷土資料")});
    QCOMPARE(r.keys, (QStringList{"101", "102", "103"}));
    QCOMPARE(f.value("SELECT syomei2 FROM Book WHERE BOOK_ID=103").toString(), QString::fromUtf8("髙﨑の歴史"));
    QCOMPARE(f.value("SELECT syomei3 FROM Book WHERE BOOK_ID=102").toString(), QString::fromUtf8("童話集\r\n第一巻"));
    QCOMPARE(f.value("SELECT key1 FROM Book WHERE BOOK_ID=101").toString(), QString::fromUtf8("ﾎﾞｯﾁｬﾝ"));
    QCOMPARE(f.value("SELECT ISBN FROM Book WHERE BOOK_ID=101").toString(), QString("9784003101018"));
    QCOMPARE(f.value("SELECT NDC_ID FROM Book WHERE BOOK_ID=101").toDouble(), 913.6);
    QCOMPARE(f.value("SELECT kakaku FROM Book WHERE BOOK_ID=101").toDouble(), 1200.0);
    QCOMPARE(f.count("SELECT HKN_ID FROM Book WHERE BOOK_ID=101"), 4);
    QCOMPARE(f.count("SELECT HKN_ID FROM Book WHERE BOOK_ID=103"), 5);
    QCOMPARE(f.value("SELECT HKN FROM HKN WHERE HKN_ID=5").toString(), QString::fromUtf8("郷土資料"));
    QCOMPARE(f.count("SELECT COUNT(*) FROM Book WHERE kashidashiF=0 AND yoyakuF=0"), 3);
    // The desk finds the book as it does at the counter, registered on its day.
    const auto b = f.lib.books().find(102);
    QVERIFY(b);
    QCOMPARE(b->registered.date(), QDate(2024, 4, 2));
    QCOMPARE(b->callNumber, QString::fromUtf8("913ミ"));
    // The same file again adds nothing: every row is a duplicate.
    const core::ImportResult again = f.import(Kind::Books, bytes, Mode::Add);
    QVERIFY(!again.written);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Book"), 3);
}

void tst_importLibrary::updateLeavesCirculation() {
    Fixture f;
    f.core.execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, seikyu, kashidashiF, yoyakuF, kintaiF) VALUES (101, '旧書名', '910', 1, 1, 1);"
        "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES ('200001', '10101', '旧姓　一郎', 1);"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, kashidashibi, henkyakuyotei) VALUES (101, '200001', '1', '2026-03-01', '2026-03-08')"));
    const core::ImportResult r =
        f.import(Kind::Books, schoolfiles::cp932(QString::fromUtf8("図書番号,書名,保管場所\r\n101,坊っちゃん,書庫\r\n104,新しい本,\r\n")),
                 Mode::Update);
    QVERIFY2(r.written, qPrintable(r.failure));
    QCOMPARE(r.counts.updated, 1);
    QCOMPARE(r.counts.added, 1);
    const store::Rows b = f.core.query("SELECT syomei2, seikyu, kashidashiF, yoyakuF, kintaiF, HKN_ID FROM Book WHERE BOOK_ID=101");
    QCOMPARE(b.first().text(0), QString::fromUtf8("坊っちゃん"));
    QCOMPARE(b.first().text(1), QString("910"));  // not in the file: kept
    QCOMPARE(b.first().integer(2), 1);
    QCOMPARE(b.first().integer(3), 1);
    QCOMPARE(b.first().integer(4), 1);
    QCOMPARE(b.first().integer(5), 4);  // 書庫 made after the three a new library has
    const core::ImportResult u = f.import(Kind::Users, schoolfiles::cp932(QString::fromUtf8("固定番号,氏名\r\n200001,髙橋　一郎\r\n")),
                                          Mode::Update);
    QVERIFY2(u.written, qPrintable(u.failure));
    QCOMPARE(f.value("SELECT NAME FROM Name WHERE NAME_ID='200001'").toString(), QString::fromUtf8("髙橋　一郎"));
    QCOMPARE(f.count("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='200001'"), 1);
    QCOMPARE(f.value("SELECT seito_No FROM Name WHERE NAME_ID='200001'").toString(), QString("10101"));
    // The loan is still the desk's.
    QCOMPARE(f.core.circulation.checkLoan(101).result, core::LoanCheck::OnLoan);
}

void tst_importLibrary::nothingHalfImported() {
    Fixture f;
    Check c = f.read(Kind::Books, schoolfiles::utf8Bom(schoolfiles::catalogue()), Mode::Add);
    QCOMPARE(c.accepted.size(), 3);
    // The last row cannot be written (a column the library lacks): the
    // rows before it and the new code go back with it.
    Row broken;
    broken.key = "999";
    broken.exists = true;
    broken.values = {{"BOOK_ID", 999}, {"nosuchcolumn", "x"}};
    c.accepted.push_back(broken);
    const core::ImportResult r = core::importChecked(f.lib, Kind::Books, c, Mode::Update, QDate(2026, 4, 1), {});
    QVERIFY(!r.written);
    QVERIFY(r.failure.startsWith(QString::fromUtf8("取り込みできませんでした。何も書き込んでいません。")));
    QCOMPARE(f.count("SELECT COUNT(*) FROM Book"), 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM HKN"), 3);  // 開架 and 郷土資料 not made
    QVERIFY(!f.core.inTransaction());
}

void tst_importLibrary::newSchoolYear() {
    Fixture f;
    QVERIFY(f.import(Kind::Users, schoolfiles::cp932(schoolfiles::roster()), Mode::Add).written);
    QCOMPARE(f.value("SELECT s.SYOZOKU FROM Name n JOIN SYOZOKU s ON s.SYOZOKU_ID=n.syozoku_ID WHERE n.NAME_ID='200003'").toString(),
             QString::fromUtf8("1年2組"));
    QCOMPARE(f.value("SELECT furigana FROM Meibo WHERE NAME_ID='200002'").toString(), QString::fromUtf8("ﾔﾏｻｷ ﾊﾅｺ"));
    // The sixth-year pupil holds a book; the first-year pupil a reservation
    // under the old operational number.
    f.core.execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, kashidashiF) VALUES (700, '卒業までに読む本', 1);"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN) VALUES (701, '予約の本', '9784003101018');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, seitoNo, kashidashibi, henkyakuyotei) VALUES (700, '200004', '1', '60101', '2026-03-10', '2026-03-17');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, seitoNo, kashidashibi, henkyakuyotei, henkyakubi) VALUES (701, '200004', '', '60101', '2026-01-10', '2026-01-17', '2026-01-15');"
        "UPDATE Name SET mihenkyakuSU=1 WHERE NAME_ID='200004';"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, ISBN_ID, yoyakuDTime) VALUES (701, 1, '200001', '10101', '髙橋　一郎', '978400310101', '2026-03-20 10:00:00')"));

    bool adjusted = false;
    const core::ImportResult r = f.import(Kind::Users, schoolfiles::cp932(schoolfiles::nextRoster()), Mode::NewYear, &adjusted);
    QVERIFY2(r.written, qPrintable(r.failure));
    QVERIFY(adjusted);
    QCOMPARE(r.counts.updated, 3);
    QCOMPARE(r.counts.added, 1);
    QCOMPARE(r.counts.left, 1);
    // Promotions: new class, number and operational number.
    const store::Rows p = f.core.query(
        "SELECT n.seito_No, s.SYOZOKU, m.gakunen, m.kumi, m.bangou FROM Name n JOIN SYOZOKU s ON s.SYOZOKU_ID=n.syozoku_ID"
        " JOIN Meibo m ON m.NAME_ID=n.NAME_ID WHERE n.NAME_ID='200001'");
    QCOMPARE(p.first().text(0), QString("20201"));
    QCOMPARE(p.first().text(1), QString::fromUtf8("2年2組"));
    QCOMPARE(p.first().integer(2), 2);
    QCOMPARE(p.first().text(3), QString("2"));
    QCOMPARE(p.first().integer(4), 1);
    // The reservation follows its user's new number (予約簿調整).
    QCOMPARE(f.value("SELECT Seito_No FROM yoyaku WHERE Name_ID='200001'").toString(), QString("20201"));
    // The new pupil takes the operational number the sixth-year pupil gave up.
    const core::BorrowerLookup newPupil = f.core.circulation.findBorrower("10101");
    QCOMPARE(newPupil.result, core::BorrowerLookup::Found);
    QCOMPARE(newPupil.borrower.nameId, QString("200005"));
    // A pupil added later cannot take a number someone has.
    const Check taken = f.read(Kind::Users, QString::fromUtf8("固定番号,運用番号,氏名\n200006,20101,転入　五郎\n").toUtf8(), Mode::Add);
    QCOMPARE(taken.problems.size(), 1);
    QCOMPARE(taken.problems.first().reason, QString::fromUtf8("運用番号 20101 は固定番号 200002 の利用者が使っています"));
    // The leaver keeps the history, cannot borrow, and is listed with the book.
    QVERIFY(f.lib.imports().hasLeft("200004"));
    QVERIFY(!f.lib.imports().hasLeft("200001"));
    QCOMPARE(f.lib.imports().presentUsers(), (QSet<QString>{"200001", "200002", "200003", "200005"}));
    QCOMPARE(f.core.circulation.findBorrower("200004").result, core::BorrowerLookup::Left);
    QCOMPARE(f.count("SELECT COUNT(*) FROM kashibo WHERE NAME_ID='200004'"), 2);
    QCOMPARE(f.value("SELECT Seito_NO2 FROM Name WHERE NAME_ID='200004'").toString(), QString("60101"));
    QCOMPARE(f.value("SELECT taisyobi FROM Meibo WHERE NAME_ID='200004'").toDate(), QDate(2026, 4, 1));
    QCOMPARE(r.holding.size(), 1);
    QCOMPARE(r.holding.first().nameId, QString("200004"));
    QCOMPARE(r.holding.first().name, QString::fromUtf8("鈴木　三郎"));
    QCOMPARE(r.holding.first().className, QString::fromUtf8("6年1組"));
    QCOMPARE(r.holding.first().books.size(), 1);
    QCOMPARE(r.holding.first().books.first().bookId, 700);
    QCOMPARE(r.holding.first().books.first().due, QDate(2026, 3, 17));
    const QString report = core::importReport(Check{}, r);
    QVERIFY2(report.contains(QString::fromUtf8("0000700 卒業までに読む本")), qPrintable(report));
    // Back in a later roster (a pupil who moved away and came back).
    const core::ImportResult back = f.import(
        Kind::Users, QString::fromUtf8("固定番号,運用番号,氏名,学年,組\n200004,30101,鈴木　三郎,3,1\n").toUtf8(), Mode::Update);
    QVERIFY(back.written);
    QVERIFY(f.lib.imports().hasLeft("200004"));  // 更新する alone does not bring a leaver back
}

void tst_importLibrary::cardsAndLabelsChosen() {
    Fixture f;
    QVERIFY(f.import(Kind::Users, schoolfiles::cp932(schoolfiles::roster()), Mode::Add).written);
    QVERIFY(f.import(Kind::Books, schoolfiles::cp932(schoolfiles::catalogue()), Mode::Add).written);
    QVERIFY(f.import(Kind::Users, schoolfiles::cp932(schoolfiles::nextRoster()), Mode::NewYear).written);
    const qint64 cls = f.count(QString::fromUtf8("SELECT SYOZOKU_ID FROM SYOZOKU WHERE SYOZOKU='2年1組'"));
    core::CardChoice byClass;
    byClass.classCode = cls;
    QStringList ids;
    for (const core::CardUser& u : f.lib.imports().cards(byClass)) ids << u.nameId;
    QCOMPARE(ids, (QStringList{"200002", "200003"}));
    core::CardChoice range{"200001", "200009", {}, {}};
    ids.clear();
    for (const core::CardUser& u : f.lib.imports().cards(range)) ids << u.nameId;
    QCOMPARE(ids.size(), 4);
    QVERIFY(!ids.contains("200004"));  // left: no card
    core::CardChoice given{{}, {}, {}, {"200005", "200004", "200001"}};
    ids.clear();
    for (const core::CardUser& u : f.lib.imports().cards(given)) ids << u.nameId;
    QCOMPARE(ids, (QStringList{"200005", "200001"}));
    core::LabelChoice labels;
    labels.bookIds = {103, 101};
    const QVector<core::BookLabel> l = f.lib.imports().labels(labels);
    QCOMPARE(l.size(), 2);
    QCOMPARE(l.first().bookId, 103);
    QCOMPARE(l.first().callNumber, QString::fromUtf8("213タ"));
    core::LabelChoice span;
    span.from = 102;
    span.to = 103;
    QCOMPARE(f.lib.imports().labels(span).size(), 2);
}

void tst_importLibrary::lentTheSameDay() {
    // A new library from a catalogue and a roster only: the card's number
    // finds the pupil and the label's number the book, and the book is lent.
    Fixture f;
    QVERIFY(f.import(Kind::Books, schoolfiles::cp932(schoolfiles::catalogue()), Mode::Add).written);
    QVERIFY(f.import(Kind::Users, schoolfiles::cp932(schoolfiles::roster()), Mode::Add).written);
    const core::BorrowerLookup pupil = f.core.circulation.findBorrower("200002");
    QCOMPARE(pupil.result, core::BorrowerLookup::Found);
    QCOMPARE(pupil.borrower.name, QString::fromUtf8("山﨑　花子"));
    QCOMPARE(pupil.borrower.held, 0);
    const auto book = f.core.circulation.findBook("0000103");
    QVERIFY(book);
    f.core.circulation.createWorkList();
    f.core.circulation.pick(book->bookId, book->title);
    QCOMPARE(f.core.circulation.lend("200002", QDate(2025, 6, 10), QDate(2025, 6, 24)), core::LendResult::Lent);
    QCOMPARE(f.core.circulation.checkLoan(103).result, core::LoanCheck::OnLoan);
    QCOMPARE(f.count("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='200002'"), 1);
    // A later update of the catalogue leaves the loan as it is.
    QVERIFY(f.import(Kind::Books, schoolfiles::utf8Bom(schoolfiles::catalogue()), Mode::Update).written);
    QCOMPARE(f.count("SELECT kashidashiF FROM Book WHERE BOOK_ID=103"), 1);
}

void tst_importLibrary::wholeCatalogueInTime() {
    // A school's whole catalogue, read, checked and written in one go: on
    // the file within 10 seconds for 50 000 books (the server is timed too).
    const int books = 50000;
    QString text = QString::fromUtf8("図書番号,ISBN,書名,著者1,出版社,出版年,請求記号,分類,受入日,保管場所,価格,ﾌﾘｶﾅ\r\n");
    const QStringList places{QString::fromUtf8("開架"), QString::fromUtf8("書庫"), QString::fromUtf8("郷土資料")};
    for (int i = 1; i <= books; ++i)
        text += QString::fromUtf8("%1,9784003101018,\"本の題名 第%1巻, 上\",髙橋一郎,岩波書店,2020,913タ,913.6,2024/04/01,%2,1200,ﾎﾝﾉﾀﾞｲﾒｲ\r\n")
                    .arg(i, 7, 10, QLatin1Char('0'))
                    .arg(places.at(i % 3));
    const QByteArray bytes = schoolfiles::cp932(text);
    Fixture f;
    QElapsedTimer timer;
    timer.start();
    const Check c = f.read(Kind::Books, bytes, Mode::Add);
    const qint64 checkedMs = timer.elapsed();
    int calls = 0;
    const core::ImportResult r =
        core::importChecked(f.lib, Kind::Books, c, Mode::Add, QDate(2026, 4, 1), {}, [&](int, int) { ++calls; });
    const qint64 ms = timer.elapsed();
    qInfo("%d books on %s: read and checked in %lld ms, written in %lld ms", books, qPrintable(testEngine()), checkedMs,
          ms - checkedMs);
    QVERIFY2(r.written, qPrintable(r.failure));
    QCOMPARE(r.counts.added, books);
    QVERIFY(calls > 2);  // the progress moved
    QCOMPARE(f.count("SELECT COUNT(*) FROM Book"), books);
    QCOMPARE(f.count("SELECT COUNT(*) FROM HKN"), 6);
    if (!onServer()) QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
}

QTEST_MAIN(tst_importLibrary)
#include "tst_importLibrary.moc"
