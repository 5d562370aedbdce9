/*
 * Builds a library file in two stages. A scratch desk runs its schema pass on the new file and
 * closes it, then a raw SQLite handle fills the tables. Users and copies are first laid out in
 * arrays indexed by their number. The ledger and reservation inserts then record in further arrays
 * who holds what, and the Book and Name rows are written last because their flags and counts come
 * from those arrays. Random values come from one seeded generator, so adding, dropping or
 * reordering a draw changes the rows after it.
 */
#include "Generate.h"

#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>

#include "app/Desk.h"

namespace bench {

namespace {

// A small fixed generator, so that every machine builds the same library.
struct Random {
    quint64 state;
    explicit Random(quint64 seed) : state(seed) {}
    quint32 next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Unsigned arithmetic wraps at 64 bits by definition. The low bits of such a generator
        // repeat quickly, so only the top 31 are used.
        return quint32(state >> 33);
    }
    // Gives 0 to n-1; n must be positive, as 0 would divide by zero.
    int below(int n) { return int(next() % quint32(n)); }
};

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// One prepared insert, reused for many rows: the binders chain, count parameters from 1, and run()
// writes the row.
struct Stmt {
    sqlite3* db;
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* d, const char* sql) : db(d) { check(sqlite3_prepare_v2(d, sql, -1, &s, nullptr), d, sql); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt& i(int n, qint64 v) { sqlite3_bind_int64(s, n, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite copy the text. Callers pass temporaries such as iso(...),
    // which are gone by the time run() steps the statement.
    Stmt& t(int n, const QByteArray& v) { sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT); return *this; }
    Stmt& null(int n) { sqlite3_bind_null(s, n); return *this; }
    void run() {
        check(sqlite3_step(s), db, sqlite3_sql(s));
        sqlite3_reset(s);
        // Reset keeps the old bindings, so they are cleared too; a parameter not bound for the
        // next row is then NULL instead of the previous row's value.
        sqlite3_clear_bindings(s);
    }
};

QByteArray iso(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1(); }

const char* const kFamily[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤",
                               "吉田", "山田", "佐々木", "山口", "松本", "井上", "木村", "林", "清水", "斎藤"};
const char* const kGiven[] = {"太郎", "花子", "一郎", "陽菜", "蓮", "結衣", "大翔", "葵", "悠真", "凛",
                              "湊", "芽依", "樹", "咲良", "陸", "美咲", "颯太", "心春", "蒼", "結菜"};
const char* const kWords[] = {"はらぺこ", "ぐりとぐら", "星の", "海の", "森の", "ふしぎな", "ちいさな", "おおきな",
                              "ひみつの", "たのしい", "日本の", "世界の", "こども", "科学", "歴史", "物語"};
const char* const kThings[] = {"あおむし", "ぼうけん", "図鑑", "ものがたり", "なぞ", "旅", "ともだち", "学校",
                               "どうぶつ", "うちゅう", "むかしばなし", "いきもの"};

}  // namespace

void generateLibrary(const QString& file, const LibraryShape& shape) {
    QFile::remove(file);
    // The desk's own schema pass makes the tables, indexes and seed rows.
    {
        // Declared before the desk, so the folder is removed only after the desk that works in it
        // is destroyed.
        QTemporaryDir work;
        Desk desk(work.path() + QStringLiteral("/"));
        desk.dm.DataModuleCreate();
        desk.makeTable.MakeHead();
        const QFileInfo info(file);
        desk.settings.dataPath = QDir::toNativeSeparators(info.absolutePath() + QStringLiteral("/"));
        desk.dm.FDConnectionMain.permitCreationOf(file);
        desk.dm.FDConnectionMain.setDatabase(file);
        desk.makeTable.MakeTBL();
        desk.dm.FDConnectionMain.close();
        desk.dm.FDConnectionHM.close();
    }

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a file the schema pass failed to make is an error here, not a
    // new empty database.
    check(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-200000; BEGIN", nullptr,
                       nullptr, nullptr),
          db, "begin");

    Random rnd(20250610);
    const QDate today(2025, 6, 10);
    const QDate first = today.addDays(-3652);

    // Users: fixed number 000001.., operational number 10001...
    std::vector<QByteArray> nameId(shape.users + 1), seitoNo(shape.users + 1), name(shape.users + 1);
    for (int u = 1; u <= shape.users; ++u) {
        nameId[u] = QByteArray::number(u).rightJustified(6, '0');
        seitoNo[u] = QByteArray::number(10000 + u);
        // User 25 gets family name 5 and given name 1; the pairs repeat after 400 users.
        name[u] = QByteArray(kFamily[u % 20]) + kGiven[(u / 20) % 20];
    }

    // Copies: ISBN shared by the copies of a title; a few barred or
    // discarded; registration dates over the ten years.
    std::vector<QByteArray> isbn(shape.copies + 1);
    std::vector<int> title(shape.copies + 1);
    for (int b = 1; b <= shape.copies; ++b) {
        // 7919 shares no factor with 20000, so each run of 20000 copies meets every title once:
        // copies 1, 20001 and 40001 are all title 7919, with ISBN 9784100007919. The 64-bit
        // product matters above about 271,000 copies.
        title[b] = int((qint64(b) * 7919) % shape.titles);
        isbn[b] = "9784" + QByteArray::number(100000000 + title[b]).right(9);
    }

    // The open loans: distinct copies, lent in the last three weeks.
    std::vector<char> onLoan(shape.copies + 1, 0), reserved(shape.copies + 1, 0);
    std::vector<int> openCount(shape.users + 1, 0);
    {
        Stmt ins(db,
                 "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashiFlg, kashidashibi, henkyakubi, ISBN_ID)"
                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        const qint64 closed = shape.ledgerRows - shape.openLoans;
        for (qint64 i = 0; i < closed; ++i) {
            // Spreads the closed loans evenly, in date order, over days 0 to 3629. The latest
            // return is 20 days later, day 3649, still before today at day 3652.
            const QDate lent = first.addDays(int(i * 3630 / qMax<qint64>(closed, 1)));
            const int b = 1 + rnd.below(shape.copies);
            const int u = 1 + rnd.below(shape.users);
            // The empty QByteArray binds as empty text, not NULL; that is how a closed loan's
            // kashiFlg differs from the "1" of an open one.
            ins.i(1, b).t(2, nameId[u]).t(3, seitoNo[u]).t(4, iso(lent.addDays(14))).t(5, QByteArray())
                .t(6, iso(lent)).t(7, iso(lent.addDays(1 + rnd.below(20)))).t(8, isbn[b]);
            ins.run();
        }
        for (int k = 0; k < shape.openLoans; ++k) {
            int b = 0;
            // Redraws until the copy is neither lent nor a multiple of 997 or 991, which the Book
            // rows flag as kintaiF and haikiF. openLoans must not exceed the copies left (49,900
            // of 50,000), or the loop never ends.
            do b = 1 + rnd.below(shape.copies);
            while (onLoan[b] || b % 997 == 0 || b % 991 == 0);
            onLoan[b] = 1;
            const int u = 1 + rnd.below(shape.users);
            ++openCount[u];
            // Lent 0 to 20 days ago and due after 14, so loans of 15 days or more are overdue; the
            // overdue list measurement needs some.
            const QDate lent = today.addDays(-rnd.below(21));
            ins.i(1, b).t(2, nameId[u]).t(3, seitoNo[u]).t(4, iso(lent.addDays(14))).t(5, "1").t(6, iso(lent)).null(7)
                .t(8, isbn[b]);
            ins.run();
        }
    }

    // Reservations: numbered per copy, flags on every copy of the title.
    {
        Stmt ins(db,
                 "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID, yoyakuDTime, Memo)"
                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '')");
        std::vector<int> lastNo(shape.copies + 1, 0);
        std::vector<char> titleReserved(shape.titles, 0);
        for (int r = 0; r < shape.reservations; ++r) {
            const int b = 1 + rnd.below(shape.copies);
            const int u = 1 + rnd.below(shape.users);
            const QDate day = today.addDays(-rnd.below(365));
            const QByteArray when = iso(day) + " " +
                                    QByteArray::number(8 + rnd.below(9)).rightJustified(2, '0') + ":" +
                                    QByteArray::number(rnd.below(60)).rightJustified(2, '0') + ":" +
                                    QByteArray::number(rnd.below(60)).rightJustified(2, '0');
            ins.i(1, b).i(2, ++lastNo[b]).t(3, nameId[u]).t(4, seitoNo[u]).t(5, name[u]).t(6, iso(day)).t(7, isbn[b])
                .t(8, when);
            ins.run();
            titleReserved[title[b]] = 1;
        }
        // A reservation row names one copy, but yoyakuF is set for its whole title, so this waits
        // until all reservations are drawn.
        for (int b = 1; b <= shape.copies; ++b) reserved[b] = titleReserved[title[b]];
    }

    {
        Stmt ins(db,
                 "INSERT INTO Book (BOOK_ID, tourokubi, syomei2, cyosya1, syuppansya, NDC_ID, HKN_ID, seikyu, ISBN,"
                 " kashidashiF, yoyakuF, kintaiF, haikiF) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        for (int b = 1; b <= shape.copies; ++b) {
            const int t = title[b];
            // Title 7919 takes word 15 and thing 2, giving "物語図鑑 7919"; the number keeps titles
            // distinct once the 192 word pairs repeat.
            const QByteArray syomei = QByteArray(kWords[t % 16]) + kThings[(t / 16) % 12] + " " + QByteArray::number(t);
            const int ndc = (t * 37) % 1000;
            ins.i(1, b).t(2, iso(first.addDays(int((qint64(b) * 3600) / shape.copies)))).t(3, syomei)
                .t(4, QByteArray(kFamily[t % 20]) + kGiven[(t / 7) % 20]).t(5, "こども出版").i(6, ndc).i(7, 1 + b % 3)
                .t(8, QByteArray::number(ndc) + " " + QByteArray::number(t % 50)).t(9, isbn[b]).i(10, onLoan[b])
                .i(11, reserved[b]).i(12, b % 997 == 0).i(13, b % 991 == 0);
            ins.run();
        }
    }

    {
        Stmt ins(db, "INSERT INTO Name (NAME_ID, seito_No, sex, NAME, mihenkyakuSU, syozoku_ID) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        for (int u = 1; u <= shape.users; ++u) {
            // openCount was tallied as the open loans were written, so mihenkyakuSU agrees with
            // the ledger.
            ins.t(1, nameId[u]).t(2, seitoNo[u]).i(3, u % 2).t(4, name[u]).i(5, openCount[u]).i(6, 1 + u % 30);
            ins.run();
        }
    }

    // No new-book embargo, no fixed due date.
    check(sqlite3_exec(db, "UPDATE Reg SET N1=0, N2=0 WHERE ID=2; COMMIT; PRAGMA journal_mode=DELETE",
                       nullptr, nullptr, nullptr),
          db, "commit");
}

}  // namespace bench
