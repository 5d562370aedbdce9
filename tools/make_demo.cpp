// Builds a demo library for trying the desk out:
//
//     make_demo <folder>
//
// <folder> becomes a working folder (HM.db3 with the settings record of
// "デモ図書館", NDC.CSV) and <folder>/data/ its data folder (KivoData.db3
// with books, users, loans and reservations). Running it again keeps what
// is there and adds nothing twice; the settings record is put back to the
// demo's values (access code: the default code).
//
// The library has the size of a school on its first day with the desk:
// about 300 copies (some titles in two or three copies sharing an ISBN,
// one without ISBN, a few barred, discarded or still inside the new-book
// embargo), about 60 users in their classes, a dozen open loans (some
// overdue) and a few reservations. <folder>/cards-and-labels.pdf holds
// the users' cards and the books' labels as Code 39 barcodes, so that a
// newcomer with a reader can work the desk at once.
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>
#include <cstdio>
#include <vector>

#include "engines/sqlite/SqliteDb.h"
#include "store/HeadRecord.h"
#include "core/Clock.h"
#include "core/IsbnKey.h"
#include "store/RunSettings.h"
#include "store/U_DM.h"
#include "store/U_MakeTable.h"
#include "ui/Barcode.h"

using store::Connection;
using store::Params;

namespace {

// An ISBN-13 of the Japanese group with its check digit.
QString isbn13(const QString& twelve) {
    // Weights the digits 1 and 3 in turn. For "978400310101" the even positions add up to 20 and
    // the odd ones to 14, so the sum is 20 + 3 * 14 = 62 and the check digit 10 - 2 = 8. The text
    // must hold at least twelve digits.
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (twelve.at(i).digitValue()) * (i % 2 ? 3 : 1);
    // The outer remainder turns 10 into 0 when the sum is itself a multiple of ten.
    return twelve + QString::number((10 - sum % 10) % 10);
}

// A book as collection() makes it. The ISBN stays without its check digit here; fillLibrary adds
// that when it writes the row.
struct Book {
    int id;
    QString title;
    QString author;
    QString publisher;
    QString year;
    // The class as a number, so leading zeros are lost: class 007.64 is held as 7.64.
    double ndc;
    QString isbn12;  // copies of one title share it; empty: no ISBN
};

// Titles of a school library; copies of one title share their ISBN.
const struct {
    // Must run from 1 to 40 without a gap: collection() numbers the books by position and uses
    // this id only for the date and the special cases.
    int id;
    const char *title, *author, *publisher, *year;
    double ndc;
    const char* isbn12;
} kFirstBooks[] = {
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
// Titles added for a school's first day, each with its number of copies.
struct Title {
    // A title carries neither number nor ISBN; collection() gives out both from its place in the
    // list.
    const char *title, *author, *publisher, *year;
    double ndc;
    int copies;
};

// Adding, removing or moving a title, or changing its copies, shifts the numbers and ISBNs of the
// books after it. The loans and reservations below name books by number, for example 62 and 201,
// and a folder filled earlier keeps its old rows.
const Title kMoreTitles[] = {
    {"杜子春", "芥川龍之介", "岩波書店", "2001", 913.6, 2},
    {"トロッコ・一塊の土", "芥川龍之介", "新潮社", "1999", 913.6, 1},
    {"雪わたり", "宮沢賢治", "福音館書店", "1995", 913.6, 1},
    {"セロ弾きのゴーシュ", "宮沢賢治", "偕成社", "1989", 913.6, 2},
    {"よだかの星", "宮沢賢治", "偕成社", "1987", 913.6, 1},
    {"赤いろうそくと人魚", "小川未明", "偕成社", "2002", 913.6, 1},
    {"一房の葡萄", "有島武郎", "岩波書店", "1988", 913.6, 1},
    {"蜘蛛の糸", "芥川龍之介", "偕成社", "2007", 913.6, 1},
    {"三四郎", "夏目漱石", "新潮社", "1986", 913.6, 1},
    {"夢十夜", "夏目漱石", "岩波書店", "1986", 913.6, 1},
    {"人間失格", "太宰治", "新潮社", "2006", 913.6, 1},
    {"富嶽百景", "太宰治", "岩波書店", "1998", 913.6, 1},
    {"清兵衛と瓢簞・網走まで", "志賀直哉", "新潮社", "1968", 913.6, 1},
    {"にごりえ", "樋口一葉", "岩波書店", "1999", 913.6, 1},
    {"野菊の墓", "伊藤左千夫", "新潮社", "1955", 913.6, 1},
    {"二十四の瞳", "壺井栄", "新潮社", "2005", 913.6, 2},
    {"路傍の石", "山本有三", "新潮社", "1980", 913.6, 1},
    {"次郎物語", "下村湖人", "岩波書店", "1990", 913.6, 1},
    {"坊っちゃん（児童版）", "夏目漱石", "講談社", "2012", 913.6, 2},
    {"注文の多い料理店（絵本）", "宮沢賢治", "偕成社", "2016", 913.6, 1},
    {"トム・ソーヤーの冒険", "マーク・トウェイン", "岩波書店", "2001", 933.6, 2},
    {"ハックルベリー・フィンの冒険", "マーク・トウェイン", "岩波書店", "2001", 933.6, 1},
    {"宝島", "スティーヴンソン", "岩波書店", "2000", 933.6, 2},
    {"ロビンソン・クルーソー", "デフォー", "偕成社", "1998", 933.6, 1},
    {"ガリバー旅行記", "スウィフト", "岩波書店", "1999", 933.6, 1},
    {"小公女", "バーネット", "偕成社", "2001", 933.6, 2},
    {"小公子", "バーネット", "偕成社", "2001", 933.6, 1},
    {"秘密の花園", "バーネット", "岩波書店", "2005", 933.6, 2},
    {"赤毛のアン", "モンゴメリ", "講談社", "2008", 933.6, 3},
    {"若草物語", "オルコット", "講談社", "2009", 933.6, 2},
    {"ふしぎの国のアリス", "ルイス・キャロル", "岩波書店", "2000", 933.6, 2},
    {"鏡の国のアリス", "ルイス・キャロル", "岩波書店", "2000", 933.6, 1},
    {"ピーター・パン", "バリー", "講談社", "2003", 933.6, 1},
    {"オズの魔法使い", "ボーム", "岩波書店", "2003", 933.6, 2},
    {"シャーロック・ホームズの冒険", "コナン・ドイル", "偕成社", "2011", 933.6, 3},
    {"バスカヴィル家の犬", "コナン・ドイル", "偕成社", "2011", 933.6, 1},
    {"クリスマス・キャロル", "ディケンズ", "岩波書店", "2001", 933.6, 1},
    {"十五少年漂流記", "ヴェルヌ", "講談社", "2005", 953.6, 2},
    {"海底二万里", "ヴェルヌ", "岩波書店", "2005", 953.6, 1},
    {"八十日間世界一周", "ヴェルヌ", "岩波書店", "2006", 953.6, 1},
    {"三銃士", "デュマ", "岩波書店", "2002", 953.6, 1},
    {"レ・ミゼラブル（少年少女版）", "ユゴー", "偕成社", "2004", 953.6, 1},
    {"フランダースの犬", "ウィーダ", "講談社", "2006", 933.6, 1},
    {"ハイジ", "シュピリ", "岩波書店", "2003", 943.6, 2},
    {"飛ぶ教室", "ケストナー", "岩波書店", "2006", 943.6, 1},
    {"グリム童話集", "グリム兄弟", "岩波書店", "2004", 943.6, 2},
    {"アンデルセン童話集", "アンデルセン", "岩波書店", "2004", 949.7, 2},
    {"イソップ物語", "イソップ", "岩波書店", "2000", 991.7, 1},
    {"西遊記", "呉承恩", "岩波書店", "2001", 923.5, 2},
    {"三国志", "羅貫中", "偕成社", "2008", 923.5, 3},
    {"アラビアン・ナイト", "（伝承）", "岩波書店", "2001", 929.7, 1},
    {"ギリシア神話", "（伝承）", "偕成社", "2003", 164.3, 1},
    {"日本の昔話", "（伝承）", "福音館書店", "2000", 388.1, 2},
    {"百人一首の世界", "和歌の会", "ポプラ社", "2018", 911.1, 2},
    {"はじめての俳句づくり", "季語研究会", "汐文社", "2019", 911.3, 1},
    {"詩のあそびば", "ことばの広場", "理論社", "2017", 911.5, 1},
    {"かんたん！理科の実験", "実験教室", "くもん出版", "2020", 407.0, 2},
    {"雲と天気のひみつ", "空模様研究所", "ポプラ社", "2019", 451.0, 1},
    {"火山と地震", "大地の学校", "岩崎書店", "2018", 453.0, 1},
    {"人のからだ図鑑", "からだ研究室", "小学館", "2020", 491.3, 1},
    {"魚のくらし", "水辺の会", "偕成社", "2016", 487.5, 1},
    {"鳥の図鑑", "野鳥の会", "小学館", "2017", 488.0, 1},
    {"宇宙のはなし", "星野みちる", "くもん出版", "2021", 440.0, 2},
    {"ロボットのしくみ", "情報教育ラボ", "技術評論社", "2022", 548.3, 1},
    {"電気のふしぎ", "実験教室", "くもん出版", "2019", 427.0, 1},
    {"わかる！算数の図鑑", "算数ひろば", "講談社", "2021", 410.0, 1},
    {"SDGsってなんだろう", "環境学習会", "岩崎書店", "2022", 519.0, 2},
    {"ごみのゆくえ", "環境学習会", "岩崎書店", "2020", 518.5, 1},
    {"水はどこから来るの", "水辺の会", "ポプラ社", "2019", 517.0, 1},
    {"日本の祭り", "民俗の会", "あかね書房", "2017", 386.1, 1},
    {"くらしと法律", "社会科の先生", "岩崎書店", "2021", 320.0, 1},
    {"新聞のつくりかた", "学級新聞研究会", "ポプラ社", "2018", 70.0, 1},
    {"図書館のつかいかた", "学校図書館の会", "少年写真新聞社", "2020", 15.0, 2},
    {"調べ学習のすすめ", "学校図書館の会", "ポプラ社", "2019", 2.7, 1},
    {"はじめての手話", "ことばの教室", "偕成社", "2018", 369.2, 1},
    {"世界の料理", "台所ひろこ", "主婦の友社", "2017", 596.2, 1},
    {"お菓子づくり入門", "台所ひろこ", "主婦の友社", "2018", 596.6, 1},
    {"はじめての裁縫", "手芸の会", "ブティック社", "2016", 594.0, 1},
    {"絵の描きかた", "美術室の先生", "汐文社", "2015", 725.0, 1},
    {"やさしい書道", "筆の会", "大修館書店", "2016", 728.0, 1},
    {"合唱のひみつ", "音楽室の先生", "音楽之友社", "2017", 767.4, 1},
    {"バスケットボール上達法", "白石ゴール", "ベースボール・マガジン社", "2019", 783.1, 1},
    {"水泳のコツ", "白石ゴール", "ベースボール・マガジン社", "2018", 785.2, 1},
    {"将棋入門", "盤上の会", "講談社", "2020", 796.0, 2},
    {"手品で遊ぼう", "ふしぎ倶楽部", "あかね書房", "2017", 779.3, 1},
    {"ことわざ・慣用句の本", "ことばの教室", "旺文社", "2019", 813.4, 2},
    {"作文がすきになる本", "作文の先生", "ポプラ社", "2020", 816.0, 1},
    {"はじめての英会話", "ことばの教室", "旺文社", "2021", 837.8, 1},
    {"ローマ字であそぼう", "ことばの教室", "旺文社", "2018", 811.8, 1},
};

// Series of the reference and study shelves, one copy a volume.
struct Series {
    // Unlike the copies of a Title, each volume becomes a book with an ISBN of its own.
    const char *title, *author, *publisher, *year;
    double ndc;
    int volumes;
};

// A change in the number of volumes moves the numbers of the series, biographies and single books
// added after it.
const Series kSeries[] = {
    {"学習まんが　日本の歴史", "歴史教育研究会", "ポプラ社", "2018", 210.1, 12},
    {"科学のなぜ？", "実験教室", "くもん出版", "2019", 404.0, 10},
    {"世界の国ぐにを調べよう", "地理学習の会", "あかね書房", "2020", 290.0, 8},
    {"日本の地理", "地理学習の会", "ポプラ社", "2019", 291.0, 8},
    {"くらしの中の算数", "算数ひろば", "講談社", "2021", 410.0, 6},
    {"ことばの図鑑", "ことばの教室", "旺文社", "2017", 810.0, 5},
    {"職業ガイド　しごとの図鑑", "キャリア教育の会", "岩崎書店", "2022", 366.2, 8},
    {"生きもの観察ノート", "虫好き研究所", "小学館", "2018", 460.0, 6},
    {"おはなしのくに", "童話の会", "福音館書店", "2015", 913.0, 10},
    {"世界の名作絵本", "絵本の会", "偕成社", "2016", 726.6, 10},
    {"４７都道府県のひみつ", "地理学習の会", "ポプラ社", "2021", 291.0, 8},
    {"はじめての図鑑", "図鑑編集部", "小学館", "2019", 403.8, 8},
    {"日本の伝統文化", "民俗の会", "あかね書房", "2018", 382.1, 6},
    {"みんなのプログラミング", "情報教育ラボ", "技術評論社", "2022", 7.64, 5},
};

// Biographies, one copy each.
const char* const kBiographies[] = {
    "エジソン", "キュリー夫人", "ナイチンゲール", "野口英世", "ヘレン・ケラー", "ライト兄弟", "坂本龍馬",
    "織田信長", "徳川家康", "紫式部", "伊能忠敬", "杉原千畝", "宮沢賢治", "津田梅子", "ガリレオ",
    "アインシュタイン", "ベートーヴェン", "葛飾北斎", "マザー・テレサ", "牧野富太郎",
};

// Books in the reference corner (barred from lending).
const struct {
    const char *title, *author, *publisher, *year;
    double ndc;
} kReference[] = {
    {"例解　国語辞典", "辞書編集部", "三省堂", "2020", 813.1},
    {"漢字の辞典", "辞書編集部", "学研プラス", "2021", 813.2},
    {"こども百科事典", "百科編集部", "小学館", "2019", 31.0},
};

// Copies registered within the last days, still inside the embargo.
const struct {
    const char *title, *author, *publisher;
    double ndc;
    // Counted back from the day of the run; 0 means registered today.
    int daysAgo;
} kJustArrived[] = {
    {"新着：みんなの防災ブック", "防災教育の会", "ポプラ社", 369.3, 0},
    {"新着：AIってなんだろう", "情報教育ラボ", "技術評論社", 7.1, 2},
};

// The school's own book, printed for its anniversary: no ISBN.
const char* const kNoIsbnTitle = "わたしたちの学校（創立五十周年記念誌）";

// These three are ids in kFirstBooks, whose titles already say what is special about them, so
// number and row have to change together.
constexpr int kBarred = 38;     // kintaiF (and the reference corner)
constexpr int kDiscarded = 39;  // haikiF
constexpr int kNewBook = 40;    // registered yesterday

// A book together with what only the library row needs. Both flags are off unless collection()
// sets them.
struct BookRow {
    Book book;
    QDate registered;
    bool barred = false;
    bool discarded = false;
};

// The whole collection, numbered from 1. The first forty are those of the
// first version of the demo, so an old demo folder keeps its numbers.
std::vector<BookRow> collection(const QDate& today) {
    // The size of this list is the running number: the next book gets size + 1.
    std::vector<BookRow> rows;
    // Appends one book and returns a pointer to it so that the caller can set a flag. The next add
    // may move the vector's storage, so the pointer must be used before then.
    auto add = [&](const QString& title, const QString& author, const QString& publisher, const QString& year, double ndc,
                   const QString& isbn12, const QDate& registered) {
        BookRow r;
        r.book = {int(rows.size()) + 1, title, author, publisher, year, ndc, isbn12};
        r.registered = registered;
        rows.push_back(r);
        return &rows.back();
    };
    for (const auto& b : kFirstBooks) {
        // The new book is dated yesterday and the others one day apart: book 1 on 2024-04-02, book
        // 2 on 2024-04-03.
        BookRow* r = add(QString::fromUtf8(b.title), QString::fromUtf8(b.author), QString::fromUtf8(b.publisher),
                         QString::fromUtf8(b.year), b.ndc, QString::fromLatin1(b.isbn12),
                         b.id == kNewBook ? today.addDays(-1) : QDate(2024, 4, 1).addDays(b.id));
        r->barred = b.id == kBarred;
        r->discarded = b.id == kDiscarded;
    }
    // Further titles get ISBNs of their own from a running number.
    int serial = 0;
    // Each call moves on by 37 and pads to seven digits: the first gives 500037, so
    // "978480500037", which is the twelve digits isbn13 expects. Two calls never give the same
    // ISBN.
    auto nextIsbn = [&] { return QStringLiteral("97848%1").arg(500000 + 37 * ++serial, 7, 10, QLatin1Char('0')); };
    const QDate opened(2024, 3, 20);  // the collection as it was catalogued before the desk
    for (const Title& t : kMoreTitles) {
        // Fetched once before the loop over the copies, so that all copies of a title share it.
        const QString isbn = nextIsbn();
        // The dates are spread over 300 days before the opening date: the first copy here finds 40
        // books in the list and is dated 40 days earlier, 2024-02-09. The cast comes before the
        // minus because the size is unsigned.
        for (int c = 0; c < t.copies; ++c)
            add(QString::fromUtf8(t.title), QString::fromUtf8(t.author), QString::fromUtf8(t.publisher),
                QString::fromUtf8(t.year), t.ndc, isbn, opened.addDays(-int(rows.size() % 300)));
    }
    // nextIsbn is called inside the inner loop here, which is what gives each volume its own ISBN.
    for (const Series& s : kSeries)
        for (int v = 1; v <= s.volumes; ++v) {
            const QString volume = QString::number(v);
            QString wide;
            // 0xFF10 is the full-width zero, so volume 12 becomes "１２" digit by digit.
            for (QChar ch : volume) wide += QChar(0xFF10 + ch.digitValue());  // full-width digits
            add(QString::fromUtf8(s.title) + QStringLiteral("　") + wide, QString::fromUtf8(s.author),
                QString::fromUtf8(s.publisher), QString::fromUtf8(s.year), s.ndc, nextIsbn(),
                opened.addDays(-int(rows.size() % 300)));
        }
    // One book for each person, with the same author, publisher, year and class for all of them.
    for (const char* person : kBiographies)
        add(QStringLiteral("伝記　") + QString::fromUtf8(person), QStringLiteral("伝記編集委員会"), QStringLiteral("ポプラ社"),
            QStringLiteral("2019"), 280.0, nextIsbn(), opened.addDays(-int(rows.size() % 300)));
    // The flag is set through the pointer at once, before the next add can move the books.
    for (const auto& r : kReference)
        add(QString::fromUtf8(r.title), QString::fromUtf8(r.author), QString::fromUtf8(r.publisher), QString::fromUtf8(r.year),
            r.ndc, nextIsbn(), opened)
            ->barred = true;
    // A worn-out copy taken off the shelf.
    add(QStringLiteral("学習図鑑　昆虫（旧版）"), QStringLiteral("虫好き研究所"), QStringLiteral("小学館"), QStringLiteral("1998"),
        486.0, nextIsbn(), QDate(2010, 4, 1))
        ->discarded = true;
    // The empty ISBN makes fillLibrary store an empty text instead of calling isbn13, which needs
    // twelve digits.
    add(QString::fromUtf8(kNoIsbnTitle), QStringLiteral("記念誌編集委員会"), QStringLiteral("（自費出版）"),
        QStringLiteral("2020"), 376.2, QString(), opened);
    // The year and the dates follow the day of the run, so in a fresh folder these books are still
    // new whenever the demo is built.
    for (const auto& j : kJustArrived)
        add(QString::fromUtf8(j.title), QString::fromUtf8(j.author), QString::fromUtf8(j.publisher), QString::number(today.year()),
            j.ndc, nextIsbn(), today.addDays(-j.daysAgo));
    return rows;
}

// A user as users() makes it, with two numbers: nameId is the key that loans and reservations
// refer to, and seitoNo is the operational number made from class and place.
struct User {
    QString nameId;
    QString seitoNo;
    // 1 takes the given name from kGirls, 0 from kBoys.
    int sex;
    QString name;
    int syozoku;
};

// Classes: 1年1組 .. 3年2組 and the staff (SYOZOKU_ID 4, as in the first demo).
const struct {
    // The ids skip 4, which belongs to the staff; a new class must not take it.
    int id;
    const char* name;
    const char* prefix;  // grade and class in the operational number
} kClasses[] = {
    {1, "1年1組", "101"}, {2, "1年2組", "102"}, {3, "2年1組", "201"}, {5, "2年2組", "202"},
    {6, "3年1組", "301"}, {7, "3年2組", "302"},
};
constexpr int kStaff = 4;
// Counts the pupils that kFirstUsers already put in the class, so a class with five of them gets
// five more.
constexpr int kPupilsPerClass = 10;

// The first fifteen users are those of the first demo.
const struct {
    // Within a class the numbers run from 01 without a gap, because users() continues after the
    // count of pupils it finds. The count of fifteen is also built into the number users() starts
    // from.
    const char *nameId, *seitoNo;
    int sex;
    const char* name;
    int syozoku;
} kFirstUsers[] = {
    {"100001", "10101", 1, "青木　さくら", 1}, {"100002", "10102", 0, "石井　大翔", 1},
    {"100003", "10103", 1, "上田　結衣", 1},   {"100004", "10104", 0, "遠藤　蓮", 1},
    {"100005", "10105", 1, "小川　陽菜", 1},   {"100006", "10201", 0, "加藤　悠真", 2},
    {"100007", "10202", 1, "木村　美咲", 2},   {"100008", "10203", 0, "佐藤　颯太", 2},
    {"100009", "10204", 1, "鈴木　葵", 2},     {"100010", "10205", 0, "高橋　湊", 2},
    {"100011", "20101", 1, "田中　凛", 3},     {"100012", "20102", 0, "中村　陽翔", 3},
    {"100013", "20103", 1, "山本　芽依", 3},   {"100014", "20104", 0, "渡辺　樹", 3},
    {"100015", "90001", 1, "森田　恵子（教員）", 4},
};

// users() has the lengths of the three name lists written into it as 30, 15 and 15; a name added
// or removed here needs the matching number changed there.
const char* const kSurnames[] = {"浅野", "井上", "岡田", "川口", "北村", "小林", "斎藤", "清水", "杉山", "高木",
                                 "千葉", "土屋", "中川", "西田", "野村", "橋本", "平野", "福田", "前田", "松本",
                                 "三浦", "村上", "矢野", "山口", "吉田", "和田", "今井", "大野", "菊地", "久保"};
const char* const kGirls[] = {"愛", "杏", "彩花", "花", "結菜", "咲良", "紬", "七海", "陽葵", "真央",
                              "美月", "芽生", "優奈", "莉子", "楓"};
const char* const kBoys[] = {"朝陽", "蒼", "岳", "湊斗", "健太", "航", "翔", "大和", "拓海", "悠斗",
                             "陸", "律", "亮", "蓮司", "悠人"};

// Starts with the fixed users, fills each class up to ten and adds a second teacher: 60 pupils and
// 2 staff, numbered 100001 to 100062. Nothing is random, so each run gives the same people.
std::vector<User> users() {
    std::vector<User> list;
    for (const auto& u : kFirstUsers)
        list.push_back({QString::fromLatin1(u.nameId), QString::fromLatin1(u.seitoNo), u.sex, QString::fromUtf8(u.name),
                        u.syozoku});
    // The first number after the fifteen fixed users.
    int next = 16;
    auto add = [&](const QString& seito, int sex, int syozoku) {
        // Counts the generated users from 0 and is taken before next is raised below. The steps
        // 11, 7 and 4 share no factor with the list lengths 30 and 15, so the index passes through
        // a whole list before it repeats.
        const int i = next - 16;
        const QString given = QString::fromUtf8(sex ? kGirls[(i * 7) % 15] : kBoys[(i * 4) % 15]);
        list.push_back({QStringLiteral("1%1").arg(next++, 5, 10, QLatin1Char('0')), seito, sex,
                        QString::fromUtf8(kSurnames[(i * 11) % 30]) + QStringLiteral("　") + given, syozoku});
    };
    for (const auto& c : kClasses) {
        // Pupils the first demo already had keep their numbers.
        int first = 1;
        // Class 1 has five pupils from the fixed list, so first ends at 6 and the new numbers run
        // from 10106 to 10110.
        for (const User& u : list)
            if (u.syozoku == c.id) ++first;
        // Odd places are girls and even ones boys, the same pattern as among the fixed pupils.
        for (int n = first; n <= kPupilsPerClass; ++n)
            add(QString::fromLatin1(c.prefix) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), n % 2, c.id);
    }
    add(QStringLiteral("90002"), 0, kStaff);
    // The suffix goes on the user just added, so this line must directly follow that call.
    list.back().name += QStringLiteral("（教員）");
    return list;
}

// Days are counted back from the run, so the mix of overdue and current loans is the same whenever
// a fresh demo is built.
struct Loan {
    // Fixed here rather than given out by the database, so that a second run meets the same row
    // and ignores it.
    int autoId;
    int book;
    const char* nameId;
    int lentDaysAgo;
    // Loan 1 was lent 20 days ago for 14 days, so it is 6 days overdue; loan 2 was lent 3 days ago
    // and is due in 11.
    int period;           // due date = lending date + period
    // 0 means returned today. fillLibrary treats a negative value as still out.
    int returnedDaysAgo;  // -1: still out
};

// Relative to today: some overdue, some due later, one lent today, and
// returned ones for the daily return list.
const Loan kLoans[] = {
    {1, 5, "100001", 20, 14, -1},  {2, 12, "100001", 3, 14, -1}, {3, 20, "100003", 30, 14, -1},
    {4, 25, "100005", 1, 14, -1},  {5, 1, "100007", 10, 14, -1}, {6, 9, "100012", 5, 14, -1},
    {7, 33, "100010", 0, 14, -1},  {8, 2, "100002", 40, 14, 28}, {9, 8, "100004", 15, 14, 2},
    {10, 14, "100006", 7, 14, 0},  {11, 30, "100008", 25, 14, 12}, {12, 5, "100009", 60, 14, 50},
    {13, 62, "100030", 18, 14, -1}, {14, 75, "100041", 4, 14, -1}, {15, 110, "100052", 16, 14, -1},
    {16, 150, "100024", 2, 14, -1}, {17, 201, "100061", 9, 14, -1}, {18, 88, "100035", 12, 14, 1},
    {19, 130, "100047", 6, 14, 0},
};

// The seito number, the name and the ISBN key are not listed here; fillLibrary reads them from the
// rows it has written.
struct Reservation {
    int book;
    // The place in the queue for this book: book 9 has two people waiting, numbered 1 and 2.
    int number;
    const char* nameId;
    int daysAgo;
    const char* time;
};

// Books 9, 20 and 62 each have an open loan in kLoans, to someone other than the people waiting. A
// change to those loans should keep this so.
const Reservation kReservations[] = {
    {9, 1, "100002", 4, "10:15:00"},
    {9, 2, "100011", 2, "12:40:00"},
    {20, 1, "100004", 6, "09:05:00"},
    {62, 1, "100033", 3, "13:20:00"},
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

// Gives the form 2024-04-02, which sorts by date even as text.
QString dateText(const QDate& d) { return d.toString(Qt::ISODate); }

// Replaces the file on each run. A failure is thrown as DbError, so main reports it in the same
// way as a database error.
void writeNdcCsv(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw store::DbError(QStringLiteral("cannot write ") + file);
    f.write("\xEF\xBB\xBF");  // UTF-8 with its byte-order mark
    f.write(kNdcCsv);
}

// Fills the tables, which must already exist. The order matters: loans and reservations read the
// books and users written before them, and the flags at the end are worked out from both. INSERT
// OR IGNORE leaves a row that is already there as it is, so what was changed in an old demo
// library is not overwritten.
void fillLibrary(Connection& lib, const QDate& today, int keyLength) {
    // Covers all statements below; the commit is reached only when none of them has thrown.
    store::Transaction tx(lib);
    for (const auto& c : kClasses)
        lib.execute(QStringLiteral("INSERT OR IGNORE INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (:id, :name)"),
                    {{QStringLiteral("id"), qint64(c.id)}, {QStringLiteral("name"), QString::fromUtf8(c.name)}});
    // The staff are not in kClasses, so their row is written separately.
    lib.execute(QStringLiteral("INSERT OR IGNORE INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (:id, '教職員')"),
                {{QStringLiteral("id"), qint64(kStaff)}});

    const std::vector<BookRow> books = collection(today);
    for (const BookRow& r : books) {
        const Book& b = r.book;
        // kashidashiF and yoyakuF start at 0 and get their values from the updates at the end. The
        // call number is the whole part of the class, so 913.6 gives "913" and 7.64 gives "7". The
        // price runs from 800 to 1600 by the number: book 10 has 10 % 9 = 1 and costs 900.
        lib.execute(QStringLiteral(
                        "INSERT OR IGNORE INTO Book (BOOK_ID, tourokubi, syomei2, cyosya1, syuppansya, syuppannen, NDC_ID,"
                        " HKN_ID, ZAIGEN_ID, UKEIRE_ID, kashidashiF, yoyakuF, kintaiF, heikaF, tenkenF, haikiF, ISBN,"
                        " haiki_date, seikyu, kakaku)"
                        " VALUES (:id, :tourokubi, :syomei, :cyosya, :syuppansya, :nen, :ndc, 1, 1, 1, 0, 0, :kintai, 0, 0,"
                        " :haiki, :isbn, :haikiDate, :seikyu, :kakaku)"),
                    {{QStringLiteral("id"), qint64(b.id)},
                     {QStringLiteral("tourokubi"), dateText(r.registered)},
                     {QStringLiteral("syomei"), b.title},
                     {QStringLiteral("cyosya"), b.author},
                     {QStringLiteral("syuppansya"), b.publisher},
                     {QStringLiteral("nen"), b.year},
                     {QStringLiteral("ndc"), b.ndc},
                     {QStringLiteral("kintai"), qint64(r.barred)},
                     {QStringLiteral("haiki"), qint64(r.discarded)},
                     {QStringLiteral("isbn"), b.isbn12.isEmpty() ? QString(QLatin1String("")) : isbn13(b.isbn12)},
                     {QStringLiteral("haikiDate"), r.discarded ? QVariant(QStringLiteral("2025-03-31")) : QVariant()},
                     {QStringLiteral("seikyu"), QString::number(int(b.ndc))},
                     {QStringLiteral("kakaku"), 800.0 + 100 * (b.id % 9)}});
    }

    // mihenkyakuSU starts at 0 and is counted from the loans once they are written.
    for (const User& u : users())
        lib.execute(QStringLiteral("INSERT OR IGNORE INTO Name (NAME_ID, seito_No, sex, NAME, mihenkyakuSU, syozoku_ID)"
                                   " VALUES (:id, :seito, :sex, :name, 0, :syozoku)"),
                    {{QStringLiteral("id"), u.nameId},
                     {QStringLiteral("seito"), u.seitoNo},
                     {QStringLiteral("sex"), qint64(u.sex)},
                     {QStringLiteral("name"), u.name},
                     {QStringLiteral("syozoku"), qint64(u.syozoku)}});

    // Reads the ISBN from the library and not from the list above, so that the key fits the stored
    // row even when an older one was kept. Loans, reservations and the reservation flags all take
    // their key from here, which is what makes them comparable.
    auto bookIsbnKey = [&](int bookId) {
        return isbnKey(lib.scalar(QStringLiteral("SELECT ISBN FROM Book WHERE BOOK_ID=:id"), {{QStringLiteral("id"), qint64(bookId)}})
                           .toString(),
                       keyLength);
    };
    // Also reads the stored row, so that a loan carries the number the user has in this library.
    auto seitoOf = [&](const char* nameId) {
        return lib.scalar(QStringLiteral("SELECT seito_No FROM Name WHERE NAME_ID=:id"),
                          {{QStringLiteral("id"), QString::fromLatin1(nameId)}})
            .toString();
    };

    for (const Loan& l : kLoans) {
        const QDate lent = today.addDays(-l.lentDaysAgo);
        // Decides two columns together: an open loan has the flag '1' and no return date, a
        // returned one an empty flag and its date.
        const bool out = l.returnedDaysAgo < 0;
        // Loan 8 was lent 40 days ago, was due 26 days ago and came back 28 days ago, so it was
        // returned two days early.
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
        // The reservation row keeps its own copy of number and name. first() needs a result, so
        // each nameId in kReservations must be one that users() creates.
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
    // A copy counts as reserved through its own number or through the same ISBN key, so the
    // reservation of book 9 also marks its other copies 10 and 11. The loop is needed because the
    // key is built by isbnKey and not in SQL. The test for an empty key keeps books without an
    // ISBN from matching one another.
    for (const BookRow& r : books) {
        const QString key = bookIsbnKey(r.book.id);
        lib.execute(QStringLiteral("UPDATE Book SET yoyakuF = EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID = :id"
                                   " OR (y.ISBN_ID = :key AND y.ISBN_ID <> '')) WHERE BOOK_ID = :id"),
                    {{QStringLiteral("id"), qint64(r.book.id)}, {QStringLiteral("key"), key}});
    }
    // New books are held back for three days, so that the book registered
    // yesterday shows the embargo.
    lib.execute(QStringLiteral("UPDATE Reg SET N1 = 3 WHERE ID = 2 AND N1 IS NULL"));
    tx.commit();
}

// ---- The sheet of cards and labels --------------------------------------

// Millimetres on the A4 page of the writer.
struct Page {
    // Held by reference: px asks for the resolution on each call, so it follows the value set on
    // the writer. At 600 dots to the inch a card's 86 mm become about 2031 dots.
    QPdfWriter& pdf;
    double px(double mm) const { return mm * pdf.resolution() / 25.4; }
    QRectF rect(double x, double y, double w, double h) const { return QRectF(px(x), px(y), px(w), px(h)); }
};

QFont sheetFont(double pointSize, bool bold = false) {
    QFont f;
    // Tried in this order. One of them, or another font with Japanese characters, has to be
    // installed for the names and titles to be readable.
    f.setFamilies({QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

// Draws one line and shortens it with an ellipsis when it is wider than the box, as long titles
// are on a label. The colour is the painter's current pen.
void drawText(QPainter& p, const QRectF& r, const QString& text, const QFont& font, int flags = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(font);
    // The text is measured for the painter's device; widths measured for a screen would not fit
    // the 600 dots of the sheet.
    p.drawText(r, flags, QFontMetricsF(font, p.device()).elidedText(text, Qt::ElideRight, r.width()));
}

// Cards of 86 x 54 mm, two by five to a page; labels of 48 x 24 mm, four by
// eleven. The bars are drawn as they are, so every copy scans.
bool writeCardsAndLabels(const QString& file, Connection& lib, const QString& library) {
    // Reads users and books back from the library, so the sheet shows what is stored, rows kept
    // from an earlier run included. Returns false when the PDF cannot be begun or finished.
    QPdfWriter pdf(file);
    pdf.setTitle(library + QStringLiteral("　利用者カードと図書ラベル"));
    pdf.setCreator(QStringLiteral("make_demo"));
    pdf.setResolution(600);
    // Without margins the millimetres of Page count from the corner of the paper, which the card
    // and label positions below rely on. Resolution and layout are set before the painter begins.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                  QPageLayout::Millimeter));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    const Page page{pdf};
    ui::Code39Style code;
    code.textFamily = QStringLiteral("IPAexGothic");
    code.textPointSize = 8;
    // Shared by cards and labels. The painter starts on a page of its own, so only later headings
    // ask for a new one, and the first label sheet does not land on the last page of cards.
    bool firstPage = true;
    auto newPage = [&](const QString& heading) {
        if (!firstPage) pdf.newPage();
        firstPage = false;
        // The loops below leave a black pen behind, but the heading does not depend on that.
        p.setPen(Qt::black);
        drawText(p, page.rect(19, 4, 172, 8), heading, sheetFont(10, true));
    };

    // The comparison with 4 is 0 for pupils and 1 for the staff, which puts the staff last; it
    // must agree with kStaff. The left join keeps a user whose class has no row.
    store::Rows people = lib.query(QStringLiteral(
        "SELECT n.NAME_ID, n.seito_No, n.NAME, s.SYOZOKU FROM Name n LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"
        " ORDER BY n.syozoku_ID = 4, n.seito_No"));
    for (int i = 0; i < people.size(); ++i) {
        // The place on the page from 0 to 9, column by remainder and row by division: slot 3 is
        // the second column of the second row, at 105 mm and 67.5 mm.
        const int slot = i % 10;
        if (slot == 0) newPage(library + QStringLiteral("　利用者カード（線で切り取って使います）"));
        // Two cards of 86 mm and margins of 19 mm make the 210 mm of A4; five of 54 mm and margins
        // of 13.5 mm make the 297 mm. The heading ends at 12 mm, just above the first row.
        const QRectF card = page.rect(19 + (slot % 2) * 86, 13.5 + (slot / 2) * 54, 86, 54);
        const store::Row& u = people.at(i);
        p.setPen(QPen(Qt::gray, page.px(0.2), Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(card);
        // Back from the grey of the cutting line, since drawText uses the pen as it finds it.
        p.setPen(Qt::black);
        // Leaves 6 mm free on either side, so the text has 74 mm and the bars, set in by another 4
        // mm on each side, have 66 mm.
        const double x = card.left() + page.px(6), w = card.width() - page.px(12);
        drawText(p, QRectF(x, card.top() + page.px(4), w, page.px(6)), library + QStringLiteral("　利用者カード"),
                 sheetFont(9, true));
        drawText(p, QRectF(x, card.top() + page.px(11), w, page.px(6)),
                 u.text(3) + QStringLiteral("　利用者番号 ") + u.text(1), sheetFont(9));
        drawText(p, QRectF(x, card.top() + page.px(17), w, page.px(9)), u.text(2), sheetFont(14, true));
        // The bars carry NAME_ID, while the number printed as text above them is seito_No.
        ui::drawCode39(p, QRectF(x + page.px(4), card.top() + page.px(28), w - page.px(8), page.px(20)), u.text(0), code);
    }

    // Has no condition, so barred and discarded books get a label too.
    store::Rows shelf = lib.query(QStringLiteral("SELECT BOOK_ID, syomei2 FROM Book ORDER BY BOOK_ID"));
    for (int i = 0; i < shelf.size(); ++i) {
        // Four columns by eleven rows make 44; this number and the two uses of 4 below belong
        // together.
        const int slot = i % 44;
        if (slot == 0) newPage(library + QStringLiteral("　図書ラベル（本の裏表紙に貼ります）"));
        // Four labels of 48 mm leave 9 mm at each side, and eleven of 24 mm leave 16.5 mm above
        // and below.
        const QRectF label = page.rect(9 + (slot % 4) * 48, 16.5 + (slot / 4) * 24, 48, 24);
        const store::Row& b = shelf.at(i);
        p.setPen(QPen(Qt::gray, page.px(0.15), Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(label);
        p.setPen(Qt::black);
        drawText(p, QRectF(label.left() + page.px(2), label.top() + page.px(1.2), label.width() - page.px(4), page.px(4.5)),
                 b.text(1), sheetFont(7));
        // Padded to seven digits: book 1 is printed as 0000001.
        const QString number = QStringLiteral("%1").arg(b.integer(0), 7, 10, QLatin1Char('0'));
        ui::drawCode39(p, QRectF(label.left() + page.px(2), label.top() + page.px(6.5), label.width() - page.px(4), page.px(16)),
                       number, code);
    }
    // Ends the painting and with it the PDF, so its result is part of the answer.
    return p.end();
}

}  // namespace

// Builds the demo in a fixed order: folders, NDC file, settings record, library tables, rows, then
// the sheet drawn from those rows. With --server the settings record is changed to the server only
// after all this. Returns 2 for wrong arguments and 1 when a step fails.
int main(int argc, char** argv) {
    // A command-line tool: no display needed for the sheet.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // --server: the desk is set up as 初期設定 sets a desk on a server (the
    // script moves the library there); no password is written.
    const bool onServer = argc == 6 && QByteArray(argv[2]) == "--server";
    // Two forms are accepted: the folder alone, or the folder, --server in second place and
    // exactly three values after it.
    if (argc != 2 && !onServer) {
        std::fprintf(stderr, "usage: make_demo <folder> [--server <host or socket folder> <database> <user>]\n");
        return 2;
    }
    const QChar sep = QDir::separator();
    // Made absolute and given a closing separator, because the file names below are simply
    // appended to it.
    const QString work = QDir::toNativeSeparators(QDir(QString::fromLocal8Bit(argv[1])).absolutePath()) + sep;
    const QString data = work + QStringLiteral("data") + sep;
    // Also creates the working folder above it, and succeeds when both are already there.
    if (!QDir().mkpath(data)) {
        std::fprintf(stderr, "make_demo: cannot create %s\n", qPrintable(data));
        return 1;
    }

    try {
        writeNdcCsv(work + QStringLiteral("NDC.CSV"));

        RunSettings settings;
        Clock clock;
        // Takes its date from the same clock that fillLibrary is given further down.
        TDM dm(settings, [&clock] { return clock.today(); });
        TMakeTable makeTable(dm);
        makeTable.showMessage = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
        // Has to come before MakeTBL, so that the numbered schema steps are part of what it runs.
        engines::sqlite::addVersionedSteps(makeTable);
        settings.workFolder = work;
        dm.DataModuleCreate();
        // Comes before the write below, which puts its values into the settings record.
        makeTable.MakeHead();
        // Written on each run, so the desk's name, loan settings and data folder return to these
        // values even in an old folder. PM2 is 0 here also for --server, and is changed further
        // down.
        HeadRecord::write(dm.FDConnectionHM, {{QStringLiteral("meisyou"), QStringLiteral("デモ図書館")},
                                              {QStringLiteral("PM5"), qint64(0)},
                                              {QStringLiteral("PM1"), qint64(14)},
                                              {QStringLiteral("kashisuu"), qint64(5)},
                                              {QStringLiteral("PM2"), qint64(0)},
                                              {QStringLiteral("PathName1"), data}});

        settings.dataPath = data;
        settings.userScheme = int(UserScheme::OperationalNumber);
        // On a first run the data folder holds no library yet, so this comes before the connection
        // is pointed at the file and the tables are made.
        dm.permitNewLibrary(data);
        dm.FDConnectionMain.setDatabase(dm.libraryFile());
        // fillLibrary only inserts and updates rows, so the tables have to be there first.
        makeTable.MakeTBL();
        fillLibrary(dm.FDConnectionMain, clock.today(), settings.isbnKeyLength);

        const QString sheet = work + QStringLiteral("cards-and-labels.pdf");
        // By now the rows are committed: when the sheet fails the program ends with 1, but the
        // library stays filled.
        if (!writeCardsAndLabels(sheet, dm.FDConnectionMain, QStringLiteral("デモ図書館"))) {
            std::fprintf(stderr, "make_demo: cannot write %s\n", qPrintable(sheet));
            return 1;
        }

        // Replaces only these columns and leaves the name and loan settings written above. It
        // comes last because the library itself is built in the local file. 5432 is PostgreSQL's
        // usual port.
        if (onServer)
            HeadRecord::write(dm.FDConnectionHM, {{QStringLiteral("PM2"), qint64(RunSettings::ServerKind)},
                                                  {QStringLiteral("HostName"), QString::fromLocal8Bit(argv[3])},
                                                  {QStringLiteral("portNo"), qint64(5432)},
                                                  {QStringLiteral("DataBaseName"), QString::fromLocal8Bit(argv[4])},
                                                  {QStringLiteral("UserName"), QString::fromLocal8Bit(argv[5])}});

        // Counts what the library holds now, not what this run added, so a second run on an
        // unchanged folder reports the same numbers.
        const qint64 bookCount = dm.FDConnectionMain.scalar(QStringLiteral("SELECT COUNT(*) FROM Book")).toLongLong();
        const qint64 userCount = dm.FDConnectionMain.scalar(QStringLiteral("SELECT COUNT(*) FROM Name")).toLongLong();
        std::printf("demo library in %s: %lld books, %lld users; cards and labels in %s\n", qPrintable(data),
                    static_cast<long long>(bookCount), static_cast<long long>(userCount), qPrintable(sheet));
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "make_demo: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
