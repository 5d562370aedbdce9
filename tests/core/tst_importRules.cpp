// データ取り込み's rules without a library: the encodings a school's files
// come in, the CSV they are written as, the headers matched to the desk's
// fields, and the check of every row with its line and reason.
#include <QtTest>

#include "core/Import.h"
#include "support/SchoolFiles.h"

using namespace core::import;

namespace {

QVector<Record> dataOf(const QString& text, QStringList* header = nullptr) {
    QVector<Record> all = parseCsv(text, detectSeparator(text));
    // The caller's list is overwritten even for an empty text, and first() is reached only when a
    // record exists, since it may not be called on an empty vector.
    if (header) *header = all.isEmpty() ? QStringList() : all.first().fields;
    if (!all.isEmpty()) all.removeFirst();
    return all;
}

// In the library: 200900 has the operational number 50505.
Check checked(Kind kind, const QString& text, Mode mode = Mode::Add, QSet<QString> inLibrary = {}) {
    QStringList header;
    const QVector<Record> data = dataOf(text, &header);
    // Two lookups stand in for the library: whether a key is registered, and which fixed number
    // holds an operational number, with an empty string when nobody does. The set is captured by
    // value, so the lookup owns its copy.
    Known known{[inLibrary](const QString& k) { return inLibrary.contains(k); },
                [](const QString& s) { return s == QLatin1String("50505") ? QStringLiteral("200900") : QString(); }};
    return check(kind, data, matchHeader(kind, header), mode, known);
}

// Joins the problems of one line, errors marked E: and warnings W:. Comparing the whole string
// also proves that the row has no second problem, and an empty result means it has none.
QString reasonsAt(const Check& c, int line) {
    QStringList r;
    for (const Problem& p : c.problems)
        if (p.line == line) r << QString(p.error ? "E:" : "W:") + p.reason;
    return r.join(" | ");
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table from which the slot of the same name fetches one row per run.
class tst_importRules : public QObject {
    Q_OBJECT
private slots:
    void encodings_data();
    void encodings();
    void csvFields_data();
    void csvFields();
    void headers_data();
    void headers();
    void choicesRemembered();
    void catalogueRead();
    void badBookRows_data();
    void badBookRows();
    void badUserRows_data();
    void badUserRows();
    void seitoNumberPassedOn();
    void updateMode();
    void isbn_data();
    void isbn();
    void problemsFile();
    void classFromGradeAndKumi();
};

void tst_importRules::encodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("detected");
    const QString text = schoolfiles::catalogue();
    QTest::newRow("CP932") << schoolfiles::cp932(text) << int(Encoding::Cp932);
    QTest::newRow("UTF-8 with BOM") << schoolfiles::utf8Bom(text) << int(Encoding::Utf8);
    QTest::newRow("UTF-8 without BOM") << text.toUtf8() << int(Encoding::Utf8);
    // A CP932 text without two-byte characters: ﾀｶﾊｼ is the bytes C0 B6 CA BC, which look like two
    // UTF-8 pairs. Yet C0 never occurs in UTF-8, and B2 (ｲ) cannot follow a comma there, so the
    // answer must be CP932.
    QTest::newRow("CP932 half-width katakana only") << schoolfiles::cp932(QString::fromUtf8("ﾀｶﾊｼ,ｲﾁﾛｳ\r\n"))
                                                     << int(Encoding::Cp932);
}

void tst_importRules::encodings() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, detected);
    QCOMPARE(int(detectEncoding(bytes)), detected);
    // Starts false so that the check below passes only if decode sets it; the override further
    // down starts from true for the same reason.
    bool ok = false;
    const QString text = decode(bytes, Encoding::Auto, &ok);
    QVERIFY(ok);
    // A byte order mark left in the text would become part of the first header cell.
    QVERIFY(!text.startsWith(QChar(0xFEFF)));
    // Only the catalogue rows hold this header. The katakana row skips the comparison because its
    // text is a different one.
    if (text.contains(QString::fromUtf8("図書番号"))) {
        QCOMPARE(text, schoolfiles::catalogue());  // 髙, 﨑, ﾎﾞｯﾁｬﾝ, "1,200" as written
    }
    // The override: a CP932 file read as UTF-8 says it is not clean.
    if (detected == int(Encoding::Cp932)) {
        bool clean = true;
        decode(bytes, Encoding::Utf8, &clean);
        QVERIFY(!clean);
    }
}

// The expected line is the one in the file where the last record starts, which differs from the
// number of records once a field holds a line break or empty lines are skipped.
void tst_importRules::csvFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");  // of the last record
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("records");
    QTest::newRow("plain") << "a,b,c\r\n1,2,3\r\n" << QStringList{"1", "2", "3"} << 2 << 2;
    QTest::newRow("comma in quotes") << "a,b\n\"x, y\",z\n" << QStringList{"x, y", "z"} << 2 << 2;
    QTest::newRow("doubled quote") << "a\n\"say \"\"hi\"\"\"\n" << QStringList{"say \"hi\""} << 2 << 2;
    QTest::newRow("line break in quotes, next line counted") << "a,b\r\n\"one\r\ntwo\",3\r\nlast,4\r\n"
                                                           << QStringList{"last", "4"} << 4 << 3;
    // The tab is detected as the separator, so the comma in "2, 3" is plain content and needs no
    // quotes.
    QTest::newRow("tab") << "a\tb\n1\t2, 3\n" << QStringList{"1", "2, 3"} << 2 << 2;
    QTest::newRow("empty lines skipped") << "a\n\n1\n\n" << QStringList{"1"} << 3 << 2;
    // A separator at the very end still opens one more field, so "1," gives two fields, the second
    // empty.
    QTest::newRow("no final line break") << "a,b\n1," << QStringList{"1", ""} << 2 << 2;
    QTest::newRow("empty fields") << "a,b,c\n,,x\n" << QStringList{"", "", "x"} << 2 << 2;
}

void tst_importRules::csvFields() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(int, line);
    QFETCH(int, records);
    const QVector<Record> r = parseCsv(text, detectSeparator(text));
    QCOMPARE(r.size(), records);
    QCOMPARE(r.last().fields, fields);
    QCOMPARE(r.last().line, line);
    // Written back and read again, the fields are the same.
    const QVector<Record> again = parseCsv(csvLine(fields) + "\r\n", QLatin1Char(','));
    // The copy is always written with commas, even for the tab case, so csvLine has to quote "2,
    // 3" as well as fields with quotes of their own. first() is the right record because only one
    // line was written.
    QCOMPARE(again.first().fields, fields);
}

void tst_importRules::headers_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("keys");  // per column, "" where none
    QTest::newRow("desk's names") << int(Kind::Books) << QStringList{"図書番号", "書名", "分類", "受入日", "ﾌﾘｶﾅ"}
                                  << QStringList{"BOOK_ID", "syomei2", "NDC_ID", "tourokubi", "key1"};
    // Width and outer spaces do not matter in a header: full-width ＩＳＢＮ matches ISBN, and " 著者１ "
    // matches cyosya1.
    QTest::newRow("full-width and spaces") << int(Kind::Books) << QStringList{"ＩＳＢＮ", " 著者１ ", "NDC", "フリガナ"}
                                           << QStringList{"ISBN", "cyosya1", "NDC_ID", "key1"};
    QTest::newRow("aliases") << int(Kind::Books) << QStringList{"登録番号", "タイトル", "著者", "配架場所", "定価"}
                             << QStringList{"BOOK_ID", "syomei2", "cyosya1", "HKN", "kakaku"};
    // 書名 and タイトル both mean syomei2. The column further left keeps the field and the later one is
    // treated as unmatched, so a field never has two sources.
    QTest::newRow("unknown left out, first wins") << int(Kind::Books) << QStringList{"図書番号", "備考欄", "書名", "タイトル"}
                                                  << QStringList{"BOOK_ID", "", "syomei2", ""};
    QTest::newRow("roster") << int(Kind::Users) << QStringList{"固定番号", "運用番号", "学年", "組", "番号", "氏名", "ふりがな", "所属"}
                            << QStringList{"NAME_ID", "seito_No", "gakunen", "kumi", "bangou", "NAME", "furigana", "SYOZOKU"};
    QTest::newRow("roster, other system") << int(Kind::Users) << QStringList{"個人番号", "出席番号", "児童氏名", "フリガナ", "クラス"}
                                          << QStringList{"NAME_ID", "bangou", "NAME", "furigana", "kumi"};
}

void tst_importRules::headers() {
    QFETCH(int, kind);
    QFETCH(QStringList, header);
    QFETCH(QStringList, keys);
    // The map runs from field key to column index, the opposite direction to the table's list of
    // keys per column.
    const QMap<QString, int> m = matchHeader(Kind(kind), header);
    for (int i = 0; i < keys.size(); ++i) {
        if (keys.at(i).isEmpty()) {
            // An unmatched column must not turn up under any key, so its index is searched among
            // all the values of the map.
            QVERIFY2(!m.values().contains(i), qPrintable(header.at(i)));
            continue;
        }
        // The default of -1 matters: a plain lookup gives 0 for a missing key, which would pass
        // for the first column.
        QCOMPARE(m.value(keys.at(i), -1), i);
    }
}

void tst_importRules::choicesRemembered() {
    // The librarian maps two headers the desk does not know and leaves one
    // it would have read; the text kept per desk gives the same choice back.
    const Choices chosen{{"本の名前", "syomei2"}, {"番号（図書）", "BOOK_ID"}, {"ISBN", ""}};
    const Choices again = choicesFromText(choicesText(chosen));
    QCOMPARE(again, chosen);
    const QMap<QString, int> m = matchHeader(Kind::Books, {"番号（図書）", "本の名前", "ISBN"}, again);
    QCOMPARE(m.value("BOOK_ID", -1), 0);
    QCOMPARE(m.value("syomei2", -1), 1);
    // An empty key is a choice of its own, "do not read this column". It has to survive the round
    // trip through text, or the header ISBN would be matched by name again.
    QVERIFY(!m.contains("ISBN"));
}

void tst_importRules::catalogueRead() {
    const QString text = decode(schoolfiles::cp932(schoolfiles::catalogue()), Encoding::Auto);
    const Check c = checked(Kind::Books, text);
    QCOMPARE(c.rowsRead, 3);
    QCOMPARE(c.rowsRefused, 0);
    QCOMPARE(c.accepted.size(), 3);
    const Row& b = c.accepted.at(1);
    QCOMPARE(b.key, QString("102"));
    QCOMPARE(b.line, 3);
    QCOMPARE(b.values.value("syomei2").toString(), QString::fromUtf8("銀河鉄道の夜、ほか"));
    QCOMPARE(b.values.value("syomei3").toString(), QString::fromUtf8("童話集\r\n第一巻"));
    QCOMPARE(b.values.value("NDC_ID").toDouble(), 913.0);
    QCOMPARE(b.values.value("tourokubi").toDate(), QDate(2024, 4, 2));
    QCOMPARE(b.values.value("key1").toString(), QString::fromUtf8("ｷﾞﾝｶﾞﾃﾂﾄﾞｳﾉﾖﾙ"));
    // The storage place is delivered in the row's code, apart from the values keyed by field.
    QCOMPARE(b.code, QString::fromUtf8("開架"));
    const Row& a = c.accepted.at(0);
    QCOMPARE(a.values.value("ISBN").toString(), QString("9784003101018"));
    // Prices are compared as numbers: the grouping comma that the file writes, as in "1,200", must
    // not cut the value short or have the row refused.
    QCOMPARE(a.values.value("kakaku").toDouble(), 1200.0);
    QCOMPARE(a.values.value("BOOK_ID").toLongLong(), 101);
    const Row& h = c.accepted.at(2);
    QCOMPARE(h.values.value("syomei2").toString(), QString::fromUtf8("髙﨑の歴史"));
    QCOMPARE(h.values.value("cyosya2").toString(), QString::fromUtf8("山﨑花子"));
    QCOMPARE(h.values.value("kakaku").toDouble(), 2500.0);
    QVERIFY(!h.values.contains("ISBN"));  // empty: nothing written
    // The line of the third record follows the line break inside the second.
    QCOMPARE(h.line, 5);
}

// The cells follow the header in badBookRows: number, ISBN, title, author, class, date, price,
// storage place. A row may stop early, and the cells it lacks count as empty.
void tst_importRules::badBookRows_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");  // "E:..." refused, "W:..." kept and flagged
    QTest::newRow("no book number") << ",9784003101018,本" << "E:図書番号がありません";
    QTest::newRow("book number not numeric") << "12a4,,本" << "E:図書番号「12a4」が数字ではありません";
    QTest::newRow("book number too large") << "12345678,,本" << "E:図書番号「12345678」が1から9999999までの数ではありません";
    QTest::newRow("duplicate in file") << "0000500,,別の本" << "E:図書番号 500 が 2 行目と重複しています";
    QTest::newRow("duplicate in library") << "900,,本" << "E:図書番号 900 はすでに登録されています（「更新する」で更新できます）";
    // The first twelve digits, weighted 1 and 3 in turn, add up to 62, so the check digit must be
    // 8 and not 9. This is the one case here that warns and still keeps the row.
    QTest::newRow("wrong check digit, kept") << "601,9784003101019,本" << "W:ISBN「9784003101019」のチェック数字または桁数が正しくありません（そのまま取り込みます）";
    QTest::newRow("NDC not a class number") << "602,,本,,abc" << "E:NDC「abc」が分類番号ではありません";
    QTest::newRow("NDC four digits") << "603,,本,,9130" << "E:NDC「9130」が分類番号ではありません";
    // One character over the limit of 60; the reason reports both the limit and the length found.
    QTest::newRow("title too long") << "604,," + QString(61, QChar(0x3042)) << "E:書名が長すぎます（60文字まで、61文字）";
    QTest::newRow("no title") << "605,,,,913" << "E:書名がありません";
    QTest::newRow("date") << "606,,本,,,2024/13/40" << "E:登録日「2024/13/40」が日付ではありません";
    QTest::newRow("price") << "607,,本,,,,たかい" << "E:価格「たかい」が数ではありません";
    QTest::newRow("storage too long") << "608,,本,,,,," + QString(25, QChar(0x30A2)) << "E:保管場所が長すぎます（24文字まで、25文字）";
}

void tst_importRules::badBookRows() {
    QFETCH(QString, row);
    QFETCH(QString, reason);
    // One good row first (line 2), then the bad one (line 3).
    const QString text = "図書番号,ISBN,書名,著者,分類,登録日,価格,保管場所\n500,,よい本\n" + row + "\n";
    const Check c = checked(Kind::Books, text, Mode::Add, {"900"});
    QCOMPARE(reasonsAt(c, 3), reason);
    // The good row must stay clean even in the duplicate case: the later row is blamed and the
    // earlier one is still accepted.
    QCOMPARE(reasonsAt(c, 2), QString());
    const bool refused = reason.startsWith("E:");
    // An error takes the row out, leaving only the good one. A warning leaves both rows accepted
    // and the refused count at 0.
    QCOMPARE(c.accepted.size(), refused ? 1 : 2);
    QCOMPARE(c.rowsRefused, refused ? 1 : 0);
}

void tst_importRules::badUserRows_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    // A number that is too short is refused and not filled up with zeros to six digits.
    QTest::newRow("fixed number of 5") << "20001,10102,花子" << "E:固定番号「20001」が6文字の数字ではありません";
    QTest::newRow("fixed number of 7") << "2000011,10102,花子" << "E:固定番号「2000011」が6文字の数字ではありません";
    QTest::newRow("no fixed number") << ",10102,花子" << "E:固定番号がありません";
    QTest::newRow("operational number of 4") << "200002,1010,花子" << "E:運用番号「1010」が5文字の数字ではありません";
    QTest::newRow("operational number twice") << "200002,10101,花子" << "E:運用番号 10101 が 2 行目と重複しています";
    QTest::newRow("fixed number twice") << "200001,10102,花子" << "E:固定番号 200001 が 2 行目と重複しています";
    QTest::newRow("name too long") << "200002,10102," + QString(41, QChar(0x5B50)) << "E:氏名が長すぎます（40文字まで、41文字）";
    QTest::newRow("no name") << "200002,10102," << "E:氏名がありません";
    QTest::newRow("full-width digits read") << "２００００２,１０１０２,花子" << "";
    QTest::newRow("operational number held in the library") << "200002,50505,花子" << "E:運用番号 50505 は固定番号 200900 の利用者が使っています";
    // The holder of 50505 is this same person, so there is no clash. No library keys are passed in
    // this test, so 200900 is not refused as already registered either.
    QTest::newRow("own operational number again") << "200900,50505,花子" << "";
}

void tst_importRules::badUserRows() {
    QFETCH(QString, row);
    QFETCH(QString, reason);
    const QString text = "固定番号,運用番号,氏名\n200001,10101,太郎\n" + row + "\n";
    const Check c = checked(Kind::Users, text);
    QCOMPARE(reasonsAt(c, 3), reason);
    QCOMPARE(c.accepted.size(), reason.isEmpty() ? 2 : 1);
    // Picks out the full-width row, whose key and operational number must come out in ordinary
    // digits.
    if (reason.isEmpty() && row.startsWith(QString::fromUtf8("２"))) {
        QCOMPARE(c.accepted.last().key, QString("200002"));
        QCOMPARE(c.accepted.last().values.value("seito_No").toString(), QString("10102"));
    }
}

void tst_importRules::seitoNumberPassedOn() {
    // 200900 gets a new number in the same file, so 50505 is free for
    // 200002; in a new year's roster anyone missing gives theirs up.
    const QString text = "固定番号,運用番号,氏名\n200002,50505,花子\n200900,60606,次郎\n";
    QCOMPARE(checked(Kind::Users, text, Mode::Update, {"200900"}).rowsRefused, 0);
    const QString alone = "固定番号,運用番号,氏名\n200002,50505,花子\n";
    QCOMPARE(checked(Kind::Users, alone, Mode::Update).rowsRefused, 1);
    QCOMPARE(checked(Kind::Users, alone, Mode::NewYear).rowsRefused, 0);
}

void tst_importRules::updateMode() {
    const QString text = "図書番号,保管場所\n900,書庫\n901,書庫\n";
    // 更新する: the book the library has is updated with only what the file
    // gives; a new one without a title is refused.
    const Check c = checked(Kind::Books, text, Mode::Update, {"900"});
    QCOMPARE(c.accepted.size(), 1);
    QVERIFY(c.accepted.first().exists);
    // Only the key is among the values: a field whose column is not in the file gets no entry, not
    // an empty one.
    QCOMPARE(c.accepted.first().values.keys(), QStringList{"BOOK_ID"});
    QCOMPARE(c.accepted.first().code, QString::fromUtf8("書庫"));
    QCOMPARE(reasonsAt(c, 3), QString("E:書名がありません"));
    // A file without the key column cannot be read at all.
    const Check none = checked(Kind::Books, "書名\n本\n");
    // The missing field is named by its Japanese label, not by its key BOOK_ID.
    QCOMPARE(none.missingFields, QStringList{"図書番号"});
    QVERIFY(none.accepted.isEmpty());
}

void tst_importRules::isbn_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");
    QTest::newRow("13 with hyphens") << "978-4-00-310101-8" << "9784003101018" << true;
    QTest::newRow("13 wrong") << "9784003101010" << "9784003101010" << false;
    // The check digit is computed anew: 978 is put before 400310101, the old 4 is dropped, and the
    // weighted sum of 62 gives 8.
    QTest::newRow("10 becomes 13") << "4-00-310101-4" << "9784003101018" << true;
    // X stands for 10: the weighted sum of 89 plus 10 is 99, a multiple of 11. As 13 digits the
    // sum is 86, hence the final 4.
    QTest::newRow("10 with X") << "4-00-310109-X" << "9784003101094" << true;
    // With 5 at the end the sum is 78, not a multiple of 11, so the number is not converted and
    // keeps its ten digits.
    QTest::newRow("10 wrong kept as is") << "4003101015" << "4003101015" << false;
    QTest::newRow("full-width") << "ＩＳＢＮ９７８－４－００－３１０１０１－８" << "9784003101018" << true;
    QTest::newRow("12 digits") << "978400310101" << "978400310101" << false;
}

void tst_importRules::isbn() {
    QFETCH(QString, cell);
    QFETCH(QString, stored);
    QFETCH(bool, valid);
    // Starts as the opposite of the expected answer, so the test fails if normalIsbn leaves it
    // untouched.
    bool v = !valid;
    QCOMPARE(normalIsbn(cell, &v), stored);
    QCOMPARE(v, valid);
}

void tst_importRules::problemsFile() {
    const QString text = QString::fromUtf8("図書番号,書名\nx1,\"本, その1\"\n500,よい本\n,\"二行の\n書名\"\n");
    QStringList header;
    const QVector<Record> data = dataOf(text, &header);
    // No library lookups are given here; the reasons expected below come from the file alone.
    const Check c = check(Kind::Books, data, matchHeader(Kind::Books, header), Mode::Add, {});
    const QByteArray csv = problemsCsv(header, data, c.problems);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QVector<Record> back = parseCsv(decode(csv, Encoding::Auto), QLatin1Char(','));
    // The header and the two refused rows. The good row 500 is left out, so the file holds just
    // what has to be corrected.
    QCOMPARE(back.size(), 3);
    QCOMPARE(back.at(0).fields, (QStringList{"行", "理由", "図書番号", "書名"}));
    QCOMPARE(back.at(1).fields, (QStringList{"2", "図書番号「x1」が数字ではありません", "x1", "本, その1"}));
    QCOMPARE(back.at(2).fields, (QStringList{"4", "図書番号がありません", "", "二行の\n書名"}));
}

void tst_importRules::classFromGradeAndKumi() {
    const Check c = checked(Kind::Users, schoolfiles::roster());
    QCOMPARE(c.accepted.size(), 4);
    // Without a 所属 column the class name is built from grade and kumi: 1 and 1 give 1年1組.
    QCOMPARE(c.accepted.at(0).code, QString::fromUtf8("1年1組"));
    QCOMPARE(c.accepted.at(2).code, QString::fromUtf8("1年2組"));
    QCOMPARE(c.accepted.at(2).values.value("NAME").toString(), QString::fromUtf8("佐藤, 次郎"));
    // Furigana and grade are read from the row's roster map, whereas the name is among its values.
    QCOMPARE(c.accepted.at(0).roster.value("furigana").toString(), QString::fromUtf8("ﾀｶﾊｼ ｲﾁﾛｳ"));
    QCOMPARE(c.accepted.at(3).roster.value("gakunen").toLongLong(), 6);
    // 所属 given: the file's own name wins.
    const Check own = checked(Kind::Users, "固定番号,氏名,学年,組,所属\n200001,太郎,1,1,ひまわり学級\n");
    QCOMPARE(own.accepted.first().code, QString::fromUtf8("ひまわり学級"));
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(tst_importRules)
#include "tst_importRules.moc"
