// Builds a demo library for trying the desk out:
//
//     make_demo <folder>
//
// <folder> becomes a working folder (HM.db3 with the settings record of
// "デモ図書館", NDC.CSV) and <folder>/data/ its data folder (KivoData.db3
// with books, users, loans and reservations). Running it again keeps what
// is there and adds nothing twice; the settings record is put back to the
// demo's values (access code: the default code).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "admin/HeadRecord.h"
#include "store/Clock.h"
#include "store/IsbnKey.h"
#include "store/RunSettings.h"
#include "store/U_DM.h"
#include "store/U_MakeTable.h"

using store::Connection;
using store::Params;

namespace {

// An ISBN-13 of the Japanese group with its check digit.
QString isbn13(const QString& twelve) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (twelve.at(i).digitValue()) * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

struct Book {
    int id;
    const char* title;
    const char* author;
    const char* publisher;
    const char* year;
    double ndc;
    const char* isbn12;  // copies of one title share it
};

// Titles of a school library; copies of one title share their ISBN.
const Book kBooks[] = {
    {1, "吾輩は猫である", "夏目漱石", "岩波書店", "1990", 913.6, "978400310101"},
    {2, "吾輩は猫である", "夏目漱石", "岩波書店", "1990", 913.6, "978400310101"},
    {3, "坊っちゃん", "夏目漱石", "新潮社", "2003", 913.6, "978410101003"},
    {4, "こころ", "夏目漱石", "新潮社", "2004", 913.6, "978410101013"},
    {5, "羅生門・鼻", "芥川龍之介", "新潮社", "2005", 913.6, "978410102501"},
    {6, "蜘蛛の糸・杜子春", "芥川龍之介", "新潮社", "1998", 913.6, "978410102502"},
    {7, "走れメロス", "太宰治", "新潮社", "2005", 913.6, "978410100601"},
    {8, "走れメロス", "太宰治", "新潮社", "2005", 913.6, "978410100601"},
    {9, "銀河鉄道の夜", "宮沢賢治", "新潮社", "1989", 913.6, "978410109203"},
    {10, "銀河鉄道の夜", "宮沢賢治", "新潮社", "1989", 913.6, "978410109203"},
    {11, "銀河鉄道の夜", "宮沢賢治", "新潮社", "1989", 913.6, "978410109203"},
    {12, "注文の多い料理店", "宮沢賢治", "新潮社", "1990", 913.6, "978410109204"},
    {13, "風の又三郎", "宮沢賢治", "岩波書店", "2000", 913.6, "978400311201"},
    {14, "ごんぎつね", "新美南吉", "偕成社", "1986", 913.6, "978403963201"},
    {15, "手袋を買いに", "新美南吉", "偕成社", "1988", 913.6, "978403963202"},
    {16, "舞姫・うたかたの記", "森鷗外", "岩波書店", "1981", 913.6, "978400310601"},
    {17, "高瀬舟", "森鷗外", "岩波書店", "1995", 913.6, "978400310602"},
    {18, "たけくらべ", "樋口一葉", "岩波書店", "1999", 913.6, "978400310251"},
    {19, "山月記・李陵", "中島敦", "岩波書店", "1994", 913.6, "978400311451"},
    {20, "檸檬", "梶井基次郎", "新潮社", "2003", 913.6, "978410109601"},
    {21, "はじめての天体観測", "星野みちる", "くもん出版", "2019", 442.0, "978477432101"},
    {22, "日本の歴史１　縄文・弥生時代", "歴史教育研究会", "ポプラ社", "2018", 210.2, "978459115501"},
    {23, "日本の歴史２　飛鳥・奈良時代", "歴史教育研究会", "ポプラ社", "2018", 210.3, "978459115502"},
    {24, "図解　植物のふしぎ", "緑川しげる", "誠文堂新光社", "2017", 470.0, "978441641801"},
    {25, "世界の国ぐに", "地理学習の会", "あかね書房", "2020", 290.0, "978425104301"},
    {26, "昆虫図鑑", "虫好き研究所", "小学館", "2016", 486.0, "978409217201"},
    {27, "やさしい料理入門", "台所ひろこ", "主婦の友社", "2015", 596.0, "978407411801"},
    {28, "数学パズルに挑戦", "算数ひろば", "講談社", "2021", 410.0, "978406522401"},
    {29, "プログラミングのはじめかた", "情報教育ラボ", "技術評論社", "2022", 7.64, "978429712801"},
    {30, "地球環境を考える", "環境学習会", "岩崎書店", "2019", 519.0, "978426504101"},
    {31, "楽器のしくみ", "音楽室の先生", "音楽之友社", "2014", 763.0, "978427631201"},
    {32, "サッカー上達法", "白石ゴール", "ベースボール・マガジン社", "2018", 783.47, "978458311001"},
    {33, "俳句をつくろう", "五七五の会", "汐文社", "2017", 911.3, "978481132101"},
    {34, "英語で話そう", "ことばの教室", "旺文社", "2020", 837.8, "978401092301"},
    {35, "漢字の成り立ち", "文字の博物館", "大修館書店", "2013", 811.2, "978446921401"},
    {36, "折り紙あそび", "紙ひこうき工房", "ブティック社", "2016", 754.9, "978483478101"},
    {37, "恐竜のなぞ", "化石ハンター", "学研プラス", "2021", 457.8, "978405205101"},
    {38, "星座の神話（貸出禁止：参考図書）", "夜空の会", "偕成社", "2012", 443.8, "978403533201"},
    {39, "体の中を探検しよう（廃棄）", "からだ研究室", "ほるぷ出版", "2005", 491.0, "978459335801"},
    {40, "新着：読書感想文の書き方", "作文の先生", "ポプラ社", "2025", 816.0, "978459118801"},
};
constexpr int kBarred = 38;     // kintaiF
constexpr int kDiscarded = 39;  // haikiF
constexpr int kNewBook = 40;    // registered yesterday

struct User {
    const char* nameId;
    const char* seitoNo;
    int sex;
    const char* name;
    int syozoku;
};

const User kUsers[] = {
    {"100001", "10101", 1, "青木　さくら", 1}, {"100002", "10102", 0, "石井　大翔", 1},
    {"100003", "10103", 1, "上田　結衣", 1},   {"100004", "10104", 0, "遠藤　蓮", 1},
    {"100005", "10105", 1, "小川　陽菜", 1},   {"100006", "10201", 0, "加藤　悠真", 2},
    {"100007", "10202", 1, "木村　美咲", 2},   {"100008", "10203", 0, "佐藤　颯太", 2},
    {"100009", "10204", 1, "鈴木　葵", 2},     {"100010", "10205", 0, "高橋　湊", 2},
    {"100011", "20101", 1, "田中　凛", 3},     {"100012", "20102", 0, "中村　陽翔", 3},
    {"100013", "20103", 1, "山本　芽依", 3},   {"100014", "20104", 0, "渡辺　樹", 3},
    {"100015", "90001", 1, "森田　恵子（教員）", 4},
};

struct Loan {
    int autoId;
    int book;
    const char* nameId;
    int lentDaysAgo;
    int period;           // due date = lending date + period
    int returnedDaysAgo;  // -1: still out
};

// Relative to today: some overdue, some due later, one lent today, and
// returned ones for the daily return list.
const Loan kLoans[] = {
    {1, 5, "100001", 20, 14, -1},  {2, 12, "100001", 3, 14, -1}, {3, 20, "100003", 30, 14, -1},
    {4, 25, "100005", 1, 14, -1},  {5, 1, "100007", 10, 14, -1}, {6, 9, "100012", 5, 14, -1},
    {7, 33, "100010", 0, 14, -1},  {8, 2, "100002", 40, 14, 28}, {9, 8, "100004", 15, 14, 2},
    {10, 14, "100006", 7, 14, 0},  {11, 30, "100008", 25, 14, 12}, {12, 5, "100009", 60, 14, 50},
};

struct Reservation {
    int book;
    int number;
    const char* nameId;
    int daysAgo;
    const char* time;
};

const Reservation kReservations[] = {
    {9, 1, "100002", 4, "10:15:00"},
    {9, 2, "100011", 2, "12:40:00"},
    {20, 1, "100004", 6, "09:05:00"},
};

const char* const kNdcCsv =
    "NDC,分類名\n"
    "0,総記\n"
    "100,哲学\n"
    "200,歴史\n"
    "290,地理・地誌\n"
    "300,社会科学\n"
    "400,自然科学\n"
    "500,技術・工学\n"
    "600,産業\n"
    "700,芸術・美術\n"
    "780,スポーツ\n"
    "800,言語\n"
    "900,文学\n"
    "913.6,日本の小説\n";

QString dateText(const QDate& d) { return d.toString(Qt::ISODate); }

void writeNdcCsv(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw store::DbError(QStringLiteral("cannot write ") + file);
    f.write("\xEF\xBB\xBF");  // UTF-8 with its byte-order mark
    f.write(kNdcCsv);
}

void fillLibrary(Connection& lib, const QDate& today, int keyLength) {
    store::Transaction tx(lib);
    lib.execute(QStringLiteral(
        "INSERT OR IGNORE INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (1, '1年1組');"
        "INSERT OR IGNORE INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (2, '1年2組');"
        "INSERT OR IGNORE INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (3, '2年1組');"
        "INSERT OR IGNORE INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (4, '教職員')"));

    for (const Book& b : kBooks) {
        const QDate registered = b.id == kNewBook ? today.addDays(-1) : QDate(2024, 4, 1).addDays(b.id);
        lib.execute(QStringLiteral(
                        "INSERT OR IGNORE INTO Book (BOOK_ID, tourokubi, syomei2, cyosya1, syuppansya, syuppannen, NDC_ID,"
                        " HKN_ID, ZAIGEN_ID, UKEIRE_ID, kashidashiF, yoyakuF, kintaiF, heikaF, tenkenF, haikiF, ISBN,"
                        " haiki_date, seikyu, kakaku)"
                        " VALUES (:id, :tourokubi, :syomei, :cyosya, :syuppansya, :nen, :ndc, 1, 1, 1, 0, 0, :kintai, 0, 0,"
                        " :haiki, :isbn, :haikiDate, :seikyu, :kakaku)"),
                    {{QStringLiteral("id"), qint64(b.id)},
                     {QStringLiteral("tourokubi"), dateText(registered)},
                     {QStringLiteral("syomei"), QString::fromUtf8(b.title)},
                     {QStringLiteral("cyosya"), QString::fromUtf8(b.author)},
                     {QStringLiteral("syuppansya"), QString::fromUtf8(b.publisher)},
                     {QStringLiteral("nen"), QString::fromUtf8(b.year)},
                     {QStringLiteral("ndc"), b.ndc},
                     {QStringLiteral("kintai"), qint64(b.id == kBarred)},
                     {QStringLiteral("haiki"), qint64(b.id == kDiscarded)},
                     {QStringLiteral("isbn"), isbn13(QString::fromLatin1(b.isbn12))},
                     {QStringLiteral("haikiDate"), b.id == kDiscarded ? QVariant(QStringLiteral("2025-03-31")) : QVariant()},
                     {QStringLiteral("seikyu"), QString::number(int(b.ndc))},
                     {QStringLiteral("kakaku"), 800.0 + 100 * (b.id % 9)}});
    }

    for (const User& u : kUsers)
        lib.execute(QStringLiteral("INSERT OR IGNORE INTO Name (NAME_ID, seito_No, sex, NAME, mihenkyakuSU, syozoku_ID)"
                                   " VALUES (:id, :seito, :sex, :name, 0, :syozoku)"),
                    {{QStringLiteral("id"), QString::fromLatin1(u.nameId)},
                     {QStringLiteral("seito"), QString::fromLatin1(u.seitoNo)},
                     {QStringLiteral("sex"), qint64(u.sex)},
                     {QStringLiteral("name"), QString::fromUtf8(u.name)},
                     {QStringLiteral("syozoku"), qint64(u.syozoku)}});

    auto bookIsbnKey = [&](int bookId) {
        return isbnKey(lib.scalar(QStringLiteral("SELECT ISBN FROM Book WHERE BOOK_ID=:id"), {{QStringLiteral("id"), qint64(bookId)}})
                           .toString(),
                       keyLength);
    };
    auto seitoOf = [&](const char* nameId) {
        return lib.scalar(QStringLiteral("SELECT seito_No FROM Name WHERE NAME_ID=:id"),
                          {{QStringLiteral("id"), QString::fromLatin1(nameId)}})
            .toString();
    };

    for (const Loan& l : kLoans) {
        const QDate lent = today.addDays(-l.lentDaysAgo);
        const bool out = l.returnedDaysAgo < 0;
        lib.execute(QStringLiteral("INSERT OR IGNORE INTO kashibo (AutoID, BOOK_ID, NAME_ID, henkyakuyotei, kashiFlg, seitoNo,"
                                   " kashidashibi, henkyakubi, ISBN_ID)"
                                   " VALUES (:auto, :book, :name, :due, :flg, :seito, :lent, :back, :isbn)"),
                    {{QStringLiteral("auto"), qint64(l.autoId)},
                     {QStringLiteral("book"), qint64(l.book)},
                     {QStringLiteral("name"), QString::fromLatin1(l.nameId)},
                     {QStringLiteral("due"), dateText(lent.addDays(l.period))},
                     {QStringLiteral("flg"), out ? QStringLiteral("1") : QString(QLatin1String(""))},
                     {QStringLiteral("seito"), seitoOf(l.nameId)},
                     {QStringLiteral("lent"), dateText(lent)},
                     {QStringLiteral("back"), out ? QVariant() : QVariant(dateText(today.addDays(-l.returnedDaysAgo)))},
                     {QStringLiteral("isbn"), bookIsbnKey(l.book)}});
    }

    for (const Reservation& r : kReservations) {
        const QDate day = today.addDays(-r.daysAgo);
        store::Rows user = lib.query(QStringLiteral("SELECT seito_No, NAME FROM Name WHERE NAME_ID=:id"),
                                     {{QStringLiteral("id"), QString::fromLatin1(r.nameId)}});
        lib.execute(QStringLiteral("INSERT OR IGNORE INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID,"
                                   " yoyakuDTime, Memo) VALUES (:book, :no, :name, :seito, :uname, :day, :isbn, :dtime, '')"),
                    {{QStringLiteral("book"), qint64(r.book)},
                     {QStringLiteral("no"), qint64(r.number)},
                     {QStringLiteral("name"), QString::fromLatin1(r.nameId)},
                     {QStringLiteral("seito"), user.first().text(0)},
                     {QStringLiteral("uname"), user.first().text(1)},
                     {QStringLiteral("day"), dateText(day)},
                     {QStringLiteral("isbn"), bookIsbnKey(r.book)},
                     {QStringLiteral("dtime"), dateText(day) + QLatin1Char(' ') + QLatin1String(r.time)}});
    }

    // The flags and counters follow the ledger and the reservations.
    lib.execute(QStringLiteral(
        "UPDATE Book SET kashidashiF = EXISTS (SELECT 1 FROM kashibo k WHERE k.BOOK_ID = Book.BOOK_ID AND k.kashiFlg = '1');"
        "UPDATE Name SET mihenkyakuSU = (SELECT COUNT(*) FROM kashibo k WHERE k.NAME_ID = Name.NAME_ID AND k.kashiFlg = '1')"));
    for (const Book& b : kBooks) {
        const QString key = bookIsbnKey(b.id);
        lib.execute(QStringLiteral("UPDATE Book SET yoyakuF = EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID = :id"
                                   " OR (y.ISBN_ID = :key AND y.ISBN_ID <> '')) WHERE BOOK_ID = :id"),
                    {{QStringLiteral("id"), qint64(b.id)}, {QStringLiteral("key"), key}});
    }
    // New books are held back for three days, so that the book registered
    // yesterday shows the embargo.
    lib.execute(QStringLiteral("UPDATE Reg SET N1 = 3 WHERE ID = 2 AND N1 IS NULL"));
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <folder>\n");
        return 2;
    }
    const QChar sep = QDir::separator();
    const QString work = QDir::toNativeSeparators(QDir(QString::fromLocal8Bit(argv[1])).absolutePath()) + sep;
    const QString data = work + QStringLiteral("data") + sep;
    if (!QDir().mkpath(data)) {
        std::fprintf(stderr, "make_demo: cannot create %s\n", qPrintable(data));
        return 1;
    }

    try {
        writeNdcCsv(work + QStringLiteral("NDC.CSV"));

        RunSettings settings;
        Clock clock;
        TDM dm(settings, clock);
        TMakeTable makeTable(dm);
        makeTable.showMessage = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
        settings.workFolder = work;
        dm.DataModuleCreate();
        makeTable.MakeHead();
        HeadRecord::write(dm.FDConnectionHM, {{QStringLiteral("meisyou"), QStringLiteral("デモ図書館")},
                                              {QStringLiteral("PM5"), qint64(0)},
                                              {QStringLiteral("PM1"), qint64(14)},
                                              {QStringLiteral("kashisuu"), qint64(5)},
                                              {QStringLiteral("PM2"), qint64(0)},
                                              {QStringLiteral("PathName1"), data}});

        settings.dataPath = data;
        settings.userScheme = int(UserScheme::OperationalNumber);
        dm.FDConnectionMain.setDatabase(dm.libraryFile());
        makeTable.MakeTBL();
        fillLibrary(dm.FDConnectionMain, clock.today(), settings.isbnKeyLength);

        const qint64 books = dm.FDConnectionMain.scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toLongLong();
        const qint64 users = dm.FDConnectionMain.scalar(QStringLiteral("SELECT COUNT(*) FROM Name")).toLongLong();
        std::printf("demo library in %s: %lld books, %lld users\n", qPrintable(data), static_cast<long long>(books),
                    static_cast<long long>(users));
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "make_demo: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
