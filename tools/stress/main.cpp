// The stress tool: several desks on one library, for minutes, with desks
// killed in the middle of their writes, and the schema's invariants
// checked afterwards.
//
//   stress [--desks N] [--seconds S] [--kills K] [--lose-a-commit] [DATA_FOLDER]
//   stress --server CONNINFO [--desks N] [--seconds S] [--kills K] [--lose-a-commit]
//
// --lose-a-commit deletes the ledger rows of one confirmed lending before
// the first check after a kill: the run must then report it vanished.
// With --server the library is a PostgreSQL database: a fresh catalogue is
// copied into it (it must hold no library yet) and every desk works on it
// through the server engine.
//
// Each desk is this program started again with --worker: a process of its
// own with its own working folder (HM.db3, work list) and its own
// connection to the library file, running the core operations in random
// order, as the counter does. Without a data folder a fresh library with a
// catalogue is made in a temporary folder.
//
// Desk 1 is never killed, so that its resident memory covers the whole
// run; the kills fall on the other desks.
//
// Every commit a desk reported done (a lending, a return, a lending
// cancellation) is recorded, and after each kill the ledger is compared
// with them: no confirmed lending or return may have vanished.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "Invariants.h"
#include "core/Circulation.h"
#include "core/Reservations.h"
#include "engines/postgres/PgConnection.h"
#include "engines/postgres/PgCopy.h"
#include "engines/postgres/PgInvariants.h"
#include "engines/postgres/PgLibrary.h"
#include "engines/postgres/PgSchema.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "store/U_DM.h"
#include "store/U_MakeTable.h"

namespace {

// ---------------------------------------------------------------- catalogue

constexpr int Copies = 600;
// Title numbers run from 0 to 259. The hot books use titles 0 to 7, three copies each, and the
// random draw for the other books can hit those titles again.
constexpr int Titles = 260;
constexpr int Users = 300;
constexpr int HotBooks = 24;  // raced between the desks on purpose
constexpr int LoanLimit = 5;
constexpr int LoanPeriod = 14;
// Used twice: written to Reg for the library and passed by the desks into their own checks. Both
// must agree, and the value must exceed the 2 days given to new books in makeCatalogue.
constexpr int EmbargoDays = 7;
// Books take the numbers 1001 to 1600. anyBook relies on 1601 and above being free for its unknown
// numbers.
constexpr qint64 FirstBook = 1001;
constexpr int FirstSeitoNo = 10001;
constexpr int FirstNameId = 100001;

// Depends on the title alone, so every copy of a title carries the same ISBN. Title 1 gives
// 4000000000 + 7919, hence "9784000007919"; title 0 is divisible by 17 and has none, so the first
// three hot books go without. The last digit is not computed as a check digit.
QString isbnOfTitle(int title) {
    // 978 + 10 digits; a few titles have no ISBN.
    if (title % 17 == 0) return QString();
    return QStringLiteral("978%1").arg(4000000000LL + title * 7919LL, 10, 10, QLatin1Char('0'));
}

// A library as a school keeps it: several copies of many titles, a few
// barred, discarded or new books, users of every class.
void makeCatalogue(store::Connection& lib, const QDate& today) {
    // A fixed seed: each run draws the same titles and flavours, and only the dates move with
    // today.
    QRandomGenerator rng(20);
    store::Transaction t(lib);
    for (int i = 0; i < Copies; ++i) {
        // The first 24 books go in threes, 0 to 2 on title 0 up to 21 to 23 on title 7, so the
        // raced books are also copies of one another.
        const int title = i < HotBooks ? i / 3 : int(rng.bounded(Titles));
        // One draw decides the kind of book, so the kinds exclude each other: 0 to 4 new, 5 to 7
        // barred, 8 to 10 discarded, the remaining 89 in 100 ordinary.
        const int flavour = int(rng.bounded(100));
        // New books are 2 days old, inside the 7 days of embargo; the others are 30 to 1999 days
        // old, well outside it.
        const QDate registered = flavour < 5 ? today.addDays(-2) : today.addDays(-int(rng.bounded(30, 2000)));
        lib.execute(QStringLiteral("INSERT INTO Book (BOOK_ID, tourokubi, syomei2, cyosya1, ISBN, kashidashiF, yoyakuF,"
                                   " kintaiF, haikiF, NDC_ID) VALUES (:id, :day, :title, :author, :isbn, 0, 0, :barred,"
                                   " :discarded, 913)"),
                    {{QStringLiteral("id"), FirstBook + i},
                     {QStringLiteral("day"), registered},
                     {QStringLiteral("title"), QStringLiteral("としょかんの本 第%1巻").arg(title)},
                     {QStringLiteral("author"), QStringLiteral("作者%1").arg(title % 40)},
                     {QStringLiteral("isbn"), isbnOfTitle(title)},
                     {QStringLiteral("barred"), flavour >= 5 && flavour < 8 ? 1 : 0},
                     {QStringLiteral("discarded"), flavour >= 8 && flavour < 11 ? 1 : 0}});
    }
    // Everyone starts with no books held, matching an empty ledger. The class number cycles
    // through 0 to 11, which puts 25 users in each.
    for (int u = 0; u < Users; ++u) {
        lib.execute(QStringLiteral("INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) VALUES"
                                   " (:id, :no, :name, 0, :class)"),
                    {{QStringLiteral("id"), QString::number(FirstNameId + u)},
                     {QStringLiteral("no"), QString::number(FirstSeitoNo + u)},
                     {QStringLiteral("name"), QStringLiteral("利用者　%1").arg(u)},
                     {QStringLiteral("class"), qint64(u % 12)}});
    }
    // An UPDATE, so the row with ID 2 must already be there: on a missing row the statement would
    // change nothing and raise no error. The tables are therefore made before the catalogue.
    lib.execute(QStringLiteral("UPDATE Reg SET N1=:days WHERE ID=2"), {{QStringLiteral("days"), qint64(EmbargoDays)}});
    t.commit();
}

// ---------------------------------------------------------------- a desk

qint64 residentKiB() {
    // The second field of statm counts resident pages; the factor 4 takes a page as 4 KiB, so
    // 25000 pages read as 100000 KiB. Where the file cannot be opened the figure is 0.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4 : 0;
}

// The messages the desk shows for each outcome, as the windows show them.
QString refusalText(core::Refusal r) {
    switch (r) {
    case core::Refusal::NoUser: return QStringLiteral("利用者がいないので、この処理は出来ません。");
    case core::Refusal::OverLimit: return QStringLiteral("貸出数がオーバーしています。");
    case core::Refusal::UnknownBook: return QStringLiteral("この図書はまだ図書登録が出来ていませんので、貸出が出来ません。");
    case core::Refusal::NewBook: return QStringLiteral("この本は新刊図書ですので、まだ貸出が出来ません。");
    case core::Refusal::Barred: return QStringLiteral("この本は「貸出禁止図書」です。");
    case core::Refusal::Discarded: return QStringLiteral("この本は「廃棄図書」です。");
    case core::Refusal::OnLoan: return QStringLiteral("この本は現在、貸出中です。");
    case core::Refusal::AlreadyPicked: return QStringLiteral("既に選択しています。");
    case core::Refusal::Lost: return QStringLiteral("この本は「不明図書」です。");
    case core::Refusal::None: break;
    }
    // Reached for None only, which has no message.
    return QString();
}

// The library of one desk: the file in the data folder, or the server.
std::unique_ptr<core::Library> openLibrary(TDM& dm, const QString& data, const QString& server) {
    // The same server string decides the engine here and in readAny; the cast there is valid only
    // while both follow this one test.
    if (!server.isEmpty()) {
        auto library = std::make_unique<engines::postgres::PgLibrary>(dm, engines::postgres::ServerAddress::fromConninfo(server));
        dm.settings.isbnKeyLength = engines::postgres::schema::openLibrary(library->connection(), dm.settings.workFolder);
        return library;
    }
    TMakeTable make(dm);
    // The data path comes first because libraryFile() on the next line is asked for the file after
    // it.
    dm.settings.dataPath = data;
    dm.FDConnectionMain.setDatabase(dm.libraryFile());
    // The start-up's schema step, while the other desks write.
    for (int attempt = 0;; ++attempt) {
        try {
            make.MakeTBL();
            break;
        } catch (const store::DbError&) {
            // Attempts 0 to 20 are retried after 100 ms each; the 22nd failure is passed on. That
            // allows about two seconds of pauses, beyond whatever time the calls themselves wait,
            // before the desk gives up.
            if (attempt > 20) throw;
            QThread::msleep(100);
        }
    }
    return std::make_unique<engines::sqlite::SqliteLibrary>(dm);
}

// The desk's few reads that no window makes (which open loan to take back,
// which reservation to delete): the same text on either engine.
store::Rows readAny(TDM& dm, core::Library& library, const QString& server, const QString& sql) {
    if (server.isEmpty()) return dm.FDConnectionMain.query(sql);
    // The cast holds because openLibrary builds a PgLibrary whenever the server string is not
    // empty. Passing another string than the one the library was opened with would make it
    // undefined behaviour.
    return static_cast<engines::postgres::PgLibrary&>(library).connection().query(sql);
}

// One simulated counter inside a worker process. step() draws an operation, runs it through the
// core classes and prints the outcome as tab-separated lines on stdout, which Run::drain reads in
// the parent. Nothing but these lines tells the parent what a desk has done, so each is flushed as
// soon as it is written.
class Desk {
public:
    // The library is opened in the middle of the initialiser list: prepare() needs settings_, dm_
    // and server_ ready, and circ_ and res_ need the library it returns. The work list is created
    // last, before the first step() can pick a book into it.
    Desk(const QString& work, const QString& data, const QString& server, quint64 seed)
        : rng_(seed), dm_(settings_, [this] { return clock_.today(); }), server_(server), library_(prepare(work, data)),
          circ_(*library_, settings_, clock_), res_(*library_, settings_, clock_) {
        settings_.userScheme = 4;
        circ_.createWorkList();
    }

    // One operation in the counter's proportions.
    void step() {
        // Shares in 100: lookup 12, lending 22, return 30, cancellation 5, reservation 12, removal
        // of a reservation 10, loan check 9. Returns outnumber lendings in operations, but one
        // lending may take up to five books.
        const int r = int(rng_.bounded(100));
        try {
            if (r < 12) lookup();
            else if (r < 34) lendSome();
            else if (r < 64) giveBack(false);
            else if (r < 69) giveBack(true);
            else if (r < 81) reserve();
            else if (r < 91) removeReservation();
            else loanCheck();
        } catch (const core::LibraryError& e) {
            // Nobody caught it: the window's guard would show the error box.
            failed(QStringLiteral("error box"), e.message());
        } catch (const store::DbError& e) {
            // Both error types count as a failed operation and the desk goes on. Any other
            // standard exception leaves through runWorker to main, ends the process with code 3
            // and is counted as a crash.
            failed(QStringLiteral("error box"), e.message());
        }
    }

    // Counts the D, R and F lines, not calls of step(): a lending with two refused picks adds
    // three, and a removal that finds no reservation adds none.
    qint64 operations() const { return ops_; }

private:
    void done(const QString& op) { record('D', op, QString()); }
    void refused(const QString& op, const QString& message) { record('R', op, message); }
    void failed(const QString& op, const QString& message) { record('F', op, message); }
    // A commit reported done, and a write about to begin.
    void confirmed(const QString& op, const QString& book, const QString& nameId, const QString& lent = QString()) {
        // Field order is C, operation, book, borrower, lending date; drain picks them by position.
        // The date stays empty for a lending.
        std::printf("C\t%s\t%s\t%s\t%s\n", qPrintable(op), qPrintable(book), nameId.toUtf8().constData(),
                    lent.toUtf8().constData());
        // Stdout is a pipe here and would be buffered in blocks. Unflushed lines would die with a
        // killed desk, and its last confirmed commits would never be checked.
        std::fflush(stdout);
    }
    void begins(const QString& op, const QString& book) {
        std::printf("B\t%s\t%s\n", qPrintable(op), qPrintable(book));
        // The flush must come before the caller starts its write. A cancellation committed but
        // never announced would look to the checker like a lending that vanished.
        std::fflush(stdout);
    }
    void record(char kind, const QString& op, const QString& message) {
        // Only answers count as operations; the B and C lines go round this method.
        ++ops_;
        std::printf("%c\t%s\t%s\n", kind, qPrintable(op), message.toUtf8().constData());
        std::fflush(stdout);
    }

    qint64 anyBook() {
        // Some books race between the desks; a few numbers are unknown.
        const int r = int(rng_.bounded(100));
        // 35 draws in 100 fall on books 1001 to 1024. The last line can hit them too, so the hot
        // books get a little over 37 in 100 altogether.
        if (r < 35) return FirstBook + rng_.bounded(HotBooks);
        // Numbers 1601 to 1650, just past the last book of the catalogue.
        if (r < 38) return FirstBook + Copies + rng_.bounded(50);
        return FirstBook + rng_.bounded(Copies);
    }
    QString anySeitoNo() {
        // One in 50; the users' numbers end at 10300, so this one finds nobody in the made
        // catalogue.
        if (rng_.bounded(50) == 0) return QStringLiteral("99999");  // nobody
        return QString::number(FirstSeitoNo + rng_.bounded(Users));
    }
    QDate today() const { return clock_.today(); }

    // Runs while the object is still being built: it may touch only the members declared before
    // library_. The work folder is set before the data module is created, and MakeHead comes
    // before the library is opened, the same order main follows for a fresh library.
    std::unique_ptr<core::Library> prepare(const QString& work, const QString& data) {
        settings_.workFolder = work;
        dm_.DataModuleCreate();
        TMakeTable(dm_).MakeHead();
        return openLibrary(dm_, data, server_);
    }

    void lookup() {
        const core::BorrowerLookup user = circ_.findBorrower(anySeitoNo());
        if (user.result != core::BorrowerLookup::Found)
            return refused(QStringLiteral("lookup"), QStringLiteral("該当する生徒はいません。"));
        // The list is read for the load it puts on the library; its content is not used.
        circ_.outstandingLoans(user.borrower.nameId);
        done(QStringLiteral("lookup"));
    }

    // Finds a borrower, fills the desk's work list with one to five tries and lends what was
    // picked in a single call. Each refused pick is reported on its own, and the lending as a
    // whole reports one more outcome.
    void lendSome() {
        const QString op = QStringLiteral("lend");
        const core::BorrowerLookup found = circ_.findBorrower(anySeitoNo());
        if (found.result != core::BorrowerLookup::Found) return refused(op, QStringLiteral("該当する生徒はいません。"));
        const QString nameId = found.borrower.nameId;
        circ_.outstandingLoans(nameId);
        // Picks left from an earlier lending that was refused must not go to this borrower.
        circ_.emptyWorkList();
        // Starts at the books already held and grows with each pick, so the limit sees both. A
        // borrower holding 3 who picks 2 is checked at the next book with 5 against the limit of
        // 5.
        int count = found.borrower.held;
        const int wanted = 1 + int(rng_.bounded(5));
        for (int i = 0; i < wanted; ++i) {
            core::BookCheckInput in;
            in.hasUser = true;
            in.nameId = nameId;
            in.limitApplies = true;
            in.loanCount = count;
            in.loanLimit = LoanLimit;
            in.embargoDays = EmbargoDays;
            in.book = circ_.findBook(QString::number(anyBook()));
            const core::BookCheck check = circ_.checkBook(in);
            // The notice: the librarian lends all the same about half the time.
            const bool take = check.verdict == core::Verdict::MayPick ||
                              (check.verdict == core::Verdict::NeedsNotice && rng_.bounded(2) == 0);
            // A refusal is recorded as an operation of its own. A notice the librarian declines is
            // passed over without any record.
            if (check.verdict == core::Verdict::Refused) refused(QStringLiteral("pick"), refusalText(check.refusal));
            if (!take) continue;
            circ_.pick(check.bookId, check.title);
            ++count;
        }
        // Read before lending, so that the confirmations below do not depend on what lend() leaves
        // in the list. It may be empty when every try was refused; lend() is called all the same
        // and its answer is recorded.
        const QList<core::PickedBook> picked = library_->workList().picked();
        switch (circ_.lend(nameId, today(), today().addDays(LoanPeriod))) {
        case core::LendResult::Lent:
            // What the librarian is told is lent: each book to this borrower.
            for (const core::PickedBook& p : picked) confirmed(op, QString::number(p.bookId), nameId);
            // The C lines go out before this D line. A desk killed between them has confirmed
            // fewer books than it lent, which only leaves the checker with less to look for.
            return done(op);
        case core::LendResult::NoUser: return refused(op, QStringLiteral("利用者がいないので、この処理は出来ません。"));
        case core::LendResult::NoList: return refused(op, QStringLiteral("貸出図書のリストがありません。"));
        case core::LendResult::BookGone: return refused(op, QStringLiteral("図書データが見つからないので貸出処理が出来ません。"));
        case core::LendResult::Failed:
            return refused(op, QStringLiteral("貸出処理が正常に出来なかったので、もう一度実行してください。"));
        }
    }

    // Takes one book back, either as a return or as a cancellation of the lending. The result is
    // confirmed with the borrower and lending date that takeBack reports, since this method knows
    // neither.
    void giveBack(bool cancel) {
        const QString op = cancel ? QStringLiteral("cancel") : QStringLiteral("return");
        qint64 book = anyBook();
        // Seven times in ten it aims at a loan that is open now; otherwise the random book stands,
        // which is often not on loan and exercises the refusal.
        if (rng_.bounded(10) < 7) {
            const store::Rows open = readAny(dm_, *library_, server_,
                QStringLiteral("SELECT BOOK_ID FROM kashibo WHERE kashiFlg='1' ORDER BY random() LIMIT 1"));
            // With no open loan in the ledger the random book is kept. The loan read here can also
            // be closed by another desk before takeBack runs, and such a race is an ordinary
            // refusal, not a failure.
            if (!open.isEmpty()) book = open.first().integer(0);
        }
        // A cancellation deletes the open ledger row: said before it is
        // written, so that a desk killed in the middle of one excuses the
        // lending it may have taken away.
        if (cancel) begins(op, QString::number(book));
        const core::TakeBack back = circ_.takeBack(book, cancel);
        switch (back.result) {
        case core::TakeBack::Done:
            // The date goes out as the text takeBack returned, because checkAll compares it as
            // text with the kashidashibi column.
            confirmed(op, QString::number(book), back.nameId, back.loan.lentText);
            return done(op);
        case core::TakeBack::NotOnLoan:
        case core::TakeBack::NoLongerOnLoan:
            return refused(op, QStringLiteral("貸出中の図書ではありません。確認してみてください。"));
        case core::TakeBack::Failed:
            return refused(op, QStringLiteral("返却処理が正常に出来ませんでした。もう一度実行してください。"));
        }
    }

    // Follows the steps of the reservation window: confirm the book, prepare its key, find the
    // user, then write. Nothing is locked between the calls, so a later step can still refuse a
    // book that an earlier one accepted.
    void reserve() {
        const QString op = QStringLiteral("reserve");
        const qint64 book = anyBook();
        const core::BookForReservation b = res_.confirmBook(book, EmbargoDays);
        switch (b.result) {
        case core::BookForReservation::NoBook: return refused(op, QStringLiteral("該当図書がありません。"));
        case core::BookForReservation::NotYet: return refused(op, QStringLiteral("この図書はまだ貸出が出来ません。"));
        case core::BookForReservation::Barred:
            return refused(op, QStringLiteral("この図書は貸出が禁止または廃棄されている図書です。"));
        case core::BookForReservation::Ok: break;
        }
        // An empty optional means that no key could be prepared for the book; it is answered like
        // an unknown book.
        const std::optional<QString> key = res_.prepare(book);
        if (!key) return refused(op, QStringLiteral("該当図書がありません。"));
        const std::optional<core::Borrower> user = res_.findUser(anySeitoNo());
        if (!user) return refused(op, QStringLiteral("該当する生徒はいません。"));
        core::NewReservation r;
        r.bookId = book;
        r.isbnKey = *key;
        r.nameId = user->nameId;
        r.seitoNo = user->seitoNo;
        r.name = user->name;
        if (res_.reserve(r, clock_.now())) return done(op);
        refused(op, QStringLiteral("正常に予約が出来ませんでした。"));
    }

    void removeReservation() {
        const QString op = QStringLiteral("delete reservation");
        // The left join keeps a reservation in the draw even if its book has no row; the ISBN is
        // then null.
        const store::Rows rows = readAny(dm_, *library_, server_, QStringLiteral(
            "SELECT y.Book_ID, y.Name_ID, b.ISBN FROM yoyaku y LEFT JOIN Book b ON b.BOOK_ID=y.Book_ID"
            " ORDER BY random() LIMIT 1"));
        if (rows.isEmpty()) return;  // the list is empty: there is nothing to press
        const store::Row& row = rows.first();
        // Another desk may have deleted this reservation since it was read. Whatever remove()
        // finds, the operation counts as done unless it throws.
        res_.remove(row.integer(QStringLiteral("Book_ID")), row.text(QStringLiteral("Name_ID")),
                    row.text(QStringLiteral("ISBN")));
        done(op);
    }

    void loanCheck() {
        const core::LoanCheck c = circ_.checkLoan(anyBook());
        if (c.result == core::LoanCheck::NotRegistered) return refused(QStringLiteral("loan check"), QStringLiteral("この本は登録されていません。"));
        done(QStringLiteral("loan check"));
    }

    // The members are built in this order and destroyed in reverse, and the order matters: dm_
    // holds a callback that reads clock_, library_ is built on dm_, and circ_ and res_ work on
    // *library_. Moving one above what it uses would hand it an object that does not exist yet.
    QRandomGenerator rng_;
    RunSettings settings_;
    Clock clock_;
    TDM dm_;
    QString server_;
    std::unique_ptr<core::Library> library_;
    core::Circulation circ_;
    core::Reservations res_;
    qint64 ops_ = 0;
};

// The body of a desk process. The end is an absolute time shared by all desks, so one restarted
// after a kill stops with the others instead of running its full time again.
int runWorker(const QString& work, const QString& data, const QString& server, qint64 endMs, quint64 seed) {
    QDir().mkpath(work);
    Desk desk(work, data, server, seed);
    // The operation count 0 marks this as the starting figure for drain. It is taken after the
    // library is open, so the cost of opening is not mistaken for growth during the run.
    std::printf("M\t0\t%lld\n", residentKiB());
    std::fflush(stdout);
    // The clock is read between operations only: one under way at the end is finished and
    // reported.
    while (QDateTime::currentMSecsSinceEpoch() < endMs) {
        desk.step();
        if (desk.operations() % 1000 == 0) {
            std::printf("M\t%lld\t%lld\n", desk.operations(), residentKiB());
            std::fflush(stdout);
        }
    }
    // Gives the parent the closing figure whatever the count is at the end. The E line after it
    // has no case in drain; the parent learns of the end from the process state.
    std::printf("M\t%lld\t%lld\n", desk.operations(), residentKiB());
    std::printf("E\n");
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------- the run

struct Tally {
    qint64 done = 0, refused = 0, failed = 0;
    // A sorted map, so the report lists the refusals grouped by operation.
    QMap<QString, qint64> refusals;  // "op: message"
    QMap<QString, qint64> failures;
};

// What the parent knows about one desk, kept across its restarts: id and starts carry on, while
// the process, the half-read line and the finished flag are renewed by start().
struct Worker {
    int id = 0;
    QProcess* process = nullptr;
    // Output received but not yet ended by a newline.
    QByteArray pending;
    int starts = 0;
    qint64 memStartKiB = 0, memEndKiB = 0, memOps = 0;
    bool finished = false;
    qint64 pendingCancel = 0;  // a cancellation begun and not yet answered
};

// The commits the desks reported done.
struct Confirmed {
    // Counts, not flags: a book is lent again and again during a run, and each lending is expected
    // to have its own ledger row.
    QHash<qint64, qint64> lent;       // lendings per book
    QHash<qint64, qint64> cancelled;  // cancellations per book (each deletes one ledger row)
    QHash<QString, qint64> returned;  // returns per "book, borrower, lending date"
    qint64 lendings = 0, returns = 0, cancellations = 0;
};

// Used for the desks' reports and for the ledger rows alike, so that the two can be looked up in
// one another. A tab cannot occur inside a reported field, as drain splits the lines on it.
QString returnKey(const QString& book, const QString& nameId, const QString& lent) {
    return book + QLatin1Char('\t') + nameId + QLatin1Char('\t') + lent;
}

// The parent's side: starts the desks, collects their output, kills and restarts some of them, and
// checks the library after each kill and once at the end. All of it happens in one thread, so
// while a check runs the other desks keep writing but no further kill falls.
class Run {
public:
    Run(int desks, int seconds, int kills, QString data, QString server, QString base)
        : desks_(desks), seconds_(seconds), kills_(kills), data_(std::move(data)), server_(std::move(server)),
          base_(std::move(base)) {}

    int exec() {
        QTextStream out(stdout);
        // data_ must end with a slash. With a server it is empty and this path is not opened.
        const QString libraryFile = data_ + TDM::dbFileName();
        // Set before the first start(), which hands it to the desks.
        endMs_ = QDateTime::currentMSecsSinceEpoch() + qint64(seconds_) * 1000;

        // The kills at random moments, the first desk spared.
        QRandomGenerator rng(quint32(QDateTime::currentMSecsSinceEpoch()));
        // Moments from 2 seconds after the start to about 1 second before the end: with 5 seconds
        // the draw is below 2000 ms, giving 2000 to 3999. The minimum of 5 seconds that main
        // enforces keeps the bound positive.
        QList<qint64> killAt;
        if (desks_ > 1)
            for (int i = 0; i < kills_; ++i)
                killAt << QDateTime::currentMSecsSinceEpoch() + 2000 + rng.bounded(qint64(seconds_) * 1000 - 3000);
        // The loop below looks only at the first entry, so the moments must be in order.
        std::sort(killAt.begin(), killAt.end());

        workers_.resize(desks_);
        for (int i = 0; i < desks_; ++i) {
            workers_[i].id = i + 1;
            start(workers_[i], rng.generate64());
        }

        int killsDone = 0, killsInWrite = 0, checks = 0, crashes = 0;
        QStringList breaks;
        while (true) {
            for (Worker& w : workers_) drain(w);
            for (Worker& w : workers_) {
                if (w.finished || w.process->state() != QProcess::NotRunning) continue;
                // A second drain: the desk may have written its last lines between the drain above
                // and its end.
                drain(w);
                w.finished = true;
                // A desk killed on purpose does not normally arrive here, because it is replaced
                // in the same pass that kills it. What remains is a desk that crashed or returned
                // a code other than 0.
                if (w.process->exitStatus() != QProcess::NormalExit || w.process->exitCode() != 0) {
                    ++crashes;
                    out << "desk " << w.id << " ended abnormally (exit " << w.process->exitCode() << "): "
                        << QString::fromUtf8(w.process->readAllStandardError()).trimmed() << "\n";
                    out.flush();
                }
            }
            if (std::all_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.finished; })) break;

            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // At most one kill per pass. When checks take long the moments pile up, and those
            // still waiting in the last half second are dropped, so the report can show fewer
            // kills than were asked for.
            if (!killAt.isEmpty() && now >= killAt.first() && now < endMs_ - 500) {
                killAt.removeFirst();
                // Index 0 is left out: with 4 desks the draw gives 0 to 2, hence desks 2 to 4.
                // There are at least two desks here, as the list of moments stays empty with one.
                Worker& victim = workers_[1 + rng.bounded(desks_ - 1)];
                if (!victim.finished && victim.process->state() == QProcess::Running) {
                    victim.process->kill();  // SIGKILL
                    victim.process->waitForFinished(5000);
                    victim.process->waitForReadyRead(0);
                    // Everything the desk wrote before it died must be read before pendingCancel
                    // is judged below. An answer still in the pipe would otherwise leave a
                    // finished cancellation counted as uncertain.
                    drain(victim);
                    ++killsDone;
                    // A cancellation it had begun may have been written.
                    if (victim.pendingCancel) ++uncertainCancels_[victim.pendingCancel];
                    victim.pendingCancel = 0;
                    // A journal left behind: the desk died inside a write.
                    if (server_.isEmpty() && QFile::exists(libraryFile + QStringLiteral("-journal"))) ++killsInWrite;
                    // Every commit whole or absent, the invariants kept, and
                    // no commit a desk reported done gone from the ledger.
                    stress::Breaks b = checkAll(libraryFile);
                    ++checks;
                    for (const QString& line : b.lines) breaks << QStringLiteral("after kill %1 (desk %2): %3").arg(killsDone).arg(victim.id).arg(line);
                    for (const QString& line : b.lines) out << "BREAK after kill " << killsDone << ": " << line << "\n";
                    out.flush();
                    // The killed process is deleted only after the check, since checkAll goes
                    // through every worker's process. The new one gets the same desk folder with
                    // whatever the dead one left in it, and a new seed.
                    delete victim.process;
                    start(victim, rng.generate64());
                }
            }
            // QProcess learns of output and ends through the event loop.
            QCoreApplication::processEvents();
            // Keeps the loop from spinning; kills and output are noticed to within about this
            // pause, checks apart.
            QThread::msleep(20);
        }

        // By now every desk has ended, so this picture holds the final state and every confirmed
        // commit is due in it.
        const stress::Breaks last = checkAll(libraryFile);
        ++checks;
        for (const QString& line : last.lines) breaks << QStringLiteral("at the end: ") + line;

        out << "\n";
        if (server_.isEmpty()) {
            out << "library: " << QDir::toNativeSeparators(libraryFile) << "\n";
            out << "desks: " << desks_ << ", seconds: " << seconds_ << ", kills: " << killsDone << " (" << killsInWrite
                << " inside a write of the library file)\n";
        } else {
            out << "library: the server " << engines::postgres::ServerAddress::fromConninfo(server_).describe() << "\n";
            out << "desks: " << desks_ << ", seconds: " << seconds_ << ", kills: " << killsDone << "\n";
        }
        out << "operations: " << (tally_.done + tally_.refused + tally_.failed) << " (done " << tally_.done
            << ", refused " << tally_.refused << ", failed " << tally_.failed << ")\n";
        out << "refused with the system's message:\n";
        for (auto it = tally_.refusals.cbegin(); it != tally_.refusals.cend(); ++it)
            out << "  " << it.value() << "\t" << it.key() << "\n";
        out << "failed (error box):\n";
        for (auto it = tally_.failures.cbegin(); it != tally_.failures.cend(); ++it)
            out << "  " << it.value() << "\t" << it.key() << "\n";
        out << "resident memory (KiB, last start of each desk):\n";
        for (const Worker& w : workers_)
            out << "  desk " << w.id << ": start " << w.memStartKiB << ", end " << w.memEndKiB << " after "
                << w.memOps << " operations (" << w.starts << " start" << (w.starts > 1 ? "s" : "") << ")\n";
        out << "desk crashes: " << crashes << "\n";
        out << "confirmed commits: " << confirmed_.lendings << " books lent, " << confirmed_.returns << " returns, "
            << confirmed_.cancellations << " cancellations; vanished from the ledger: " << vanished_ << "\n";
        out << "checker's read lock: longest " << QString::number(lockMaxUs_ / 1000.0, 'f', 1) << " ms, mean "
            << QString::number(checks ? lockSumUs_ / 1000.0 / checks : 0.0, 'f', 1) << " ms over " << checks
            << " checks; the comparison outside it: longest " << QString::number(compareMaxMs_) << " ms\n";
        out << "invariant checks: " << checks << "\n";
        for (const QString& line : breaks) out << "  " << line << "\n";
        out << "invariant breaks: " << breaks.size() << "\n";
        out.flush();
        // Refused and failed operations do not spoil the result; only a broken check or a crashed
        // desk gives 1.
        return breaks.isEmpty() && crashes == 0 ? 0 : 1;
    }

private:
    // One picture of the library: the file copied in one short read, or a
    // snapshot transaction on the server (which holds no lock: the desks
    // write on while it reads).
    struct Picture {
        stress::Snapshot file;
        std::unique_ptr<engines::postgres::Connection> server;
        // Declared after the connection it works on, so it is destroyed first. It refers to the
        // connection on the heap, which stays in place when the Picture is moved.
        std::unique_ptr<engines::postgres::Transaction> snapshot;
        // Must be true before query() is called. A server that failed part-way has lost its
        // snapshot, and one that never connected has neither server nor file copy.
        bool ok() const { return server ? bool(snapshot) : bool(file.copy); }
        store::Rows query(const QString& sql) { return server ? server->query(sql) : file.copy->query(sql); }
    };
    Picture takePicture(const QString& libraryFile, QStringList& problems) {
        if (server_.isEmpty()) return Picture{stress::snapshot(libraryFile), nullptr, nullptr};
        Picture p;
        try {
            p.server = std::make_unique<engines::postgres::Connection>(engines::postgres::ServerAddress::fromConninfo(server_));
            // Repeatable read keeps every later query on the same snapshot; otherwise the
            // invariants and the ledger counts could see different states while the desks write.
            p.snapshot = std::make_unique<engines::postgres::Transaction>(*p.server, engines::postgres::Connection::Isolation::RepeatableRead);
            // Without this query the snapshot would be fixed only by the first check, after the
            // desks' output has been read. A cancellation made in between would then be missing
            // from the ledger without being known here.
            p.server->query(QStringLiteral("SELECT 1"));  // the snapshot is taken at the first statement
        } catch (const core::LibraryError& e) {
            // Makes ok() false, so the comparisons are skipped. The problem line itself is still
            // returned and counts as a break.
            p.snapshot.reset();
            problems << QStringLiteral("the check could not read the server: ") + e.message();
        }
        return p;
    }

    // The invariants and the confirmed commits on one picture of the library.
    // The lendings and returns to look for are those reported before the
    // picture was taken (so they were committed before it); the
    // cancellations that may have deleted a lending's row are all those
    // reported or begun until the desks' output is read after it.
    stress::Breaks checkAll(const QString& libraryFile) {
        for (Worker& w : workers_) drain(w);
        // Done once: the flag is cleared inside. While no lending has been confirmed it stays set
        // and waits for the next check.
        if (loseACommit_ && !confirmed_.lent.isEmpty()) {
            // The checker's own test: the ledger rows of one book lent and
            // confirmed disappear, as a lost commit would.
            loseACommit_ = false;
            const qint64 book = confirmed_.lent.cbegin().key();
            const QString lose = QStringLiteral("DELETE FROM kashibo WHERE BOOK_ID=:b");
            if (server_.isEmpty()) {
                store::Connection c;
                c.setDatabase(libraryFile);
                // The other desks are still writing to the file, so the deletion has to be ready
                // to wait for its turn.
                c.setBusyTimeout(20000);
                c.execute(lose, {{QStringLiteral("b"), book}});
            } else {
                engines::postgres::Connection c(engines::postgres::ServerAddress::fromConninfo(server_));
                c.execute(lose, {{QStringLiteral("b"), book}});
            }
            QTextStream(stdout) << "(--lose-a-commit: the ledger rows of book " << book << " deleted)\n";
        }
        // The copy has to be made before the picture. Taken afterwards, it could hold lendings
        // committed after the picture, and these would be reported as vanished.
        const Confirmed before = confirmed_;
        QStringList problems;
        Picture picture = takePicture(libraryFile, problems);
        stress::Snapshot& s = picture.file;
        lockMaxUs_ = qMax(lockMaxUs_, s.lockMicroseconds);
        lockSumUs_ += s.lockMicroseconds;
        QElapsedTimer compare;
        compare.start();
        // Reads the desks' output once more, now after the picture. A cancellation contained in
        // the picture had its B line flushed before its write, so that line is already in the
        // pipe; waiting up to 20 ms lets QProcess fetch it.
        for (Worker& w : workers_) {
            if (w.process && w.process->state() == QProcess::Running) w.process->waitForReadyRead(20);
            drain(w);
        }
        // An upper limit of the deleted rows per book: confirmed cancellations, those of killed
        // desks whose fate is unknown, and those begun and unanswered now. Counting one too many
        // can only make the check milder, never raise a false alarm.
        QHash<qint64, qint64> mayBeCancelled = confirmed_.cancelled;
        for (auto it = uncertainCancels_.cbegin(); it != uncertainCancels_.cend(); ++it) mayBeCancelled[it.key()] += it.value();
        for (const Worker& w : workers_)
            if (w.pendingCancel) ++mayBeCancelled[w.pendingCancel];

        stress::Breaks b;
        b.lines = problems;
        if (server_.isEmpty()) {
            // Replaces b as a whole, which loses nothing: takePicture adds problems only when a
            // server is used.
            b = stress::checkSnapshot(s);
        } else if (picture.ok()) {
            try {
                b.lines << engines::postgres::checkInvariants(*picture.server);
            } catch (const core::LibraryError& e) {
                b.lines << QStringLiteral("the check could not read the server: ") + e.message();
            }
        }
        if (picture.ok()) {
            try {
                QHash<qint64, qint64> rows;
                // Open and returned loans are counted together, because a return keeps its row and
                // only a cancellation removes it.
                for (const store::Row& r : picture.query(QStringLiteral("SELECT BOOK_ID, COUNT(*) FROM kashibo GROUP BY BOOK_ID")))
                    rows.insert(r.integer(0), r.integer(1));
                for (auto it = before.lent.cbegin(); it != before.lent.cend(); ++it) {
                    // The fewest rows the book must have. Lent 3 times with 1 cancellation
                    // confirmed and 1 uncertain, it is owed 1: one row passes, none is a loss.
                    // Late cancellations can push the figure below zero, and then nothing is
                    // reported.
                    const qint64 owed = it.value() - mayBeCancelled.value(it.key());
                    if (rows.value(it.key()) < owed) {
                        // Counted per book and per check, not per row: a loss that is still there
                        // at the next check is counted again.
                        ++vanished_;
                        b.lines << QStringLiteral("a confirmed lending vanished: book %1 lent %2 times, cancelled at most %3, "
                                                  "ledger rows %4")
                                       .arg(it.key()).arg(it.value()).arg(mayBeCancelled.value(it.key())).arg(rows.value(it.key()));
                    }
                }
                QHash<QString, qint64> back;
                // An empty kashiFlg marks a returned loan, as '1' marks an open one. The rows are
                // grouped by the same three fields, in the same order, as returnKey joins them.
                for (const store::Row& r : picture.query(QStringLiteral(
                         "SELECT BOOK_ID, NAME_ID, kashidashibi, COUNT(*) FROM kashibo WHERE kashiFlg='' GROUP BY 1, 2, 3")))
                    back.insert(returnKey(r.text(0), r.text(1), r.text(2)), r.integer(3));
                for (auto it = before.returned.cbegin(); it != before.returned.cend(); ++it) {
                    // No allowance for cancellations here, since those delete open rows. The
                    // numbers matter: two reported returns of one book by one borrower with the
                    // same lending date need two rows.
                    if (back.value(it.key()) < it.value()) {
                        ++vanished_;
                        b.lines << QStringLiteral("a confirmed return vanished: %1 (%2 reported, %3 in the ledger)")
                                       .arg(QString(it.key()).replace(QLatin1Char('\t'), QLatin1Char(' ')))
                                       .arg(it.value()).arg(back.value(it.key()));
                    }
                }
            } catch (const store::DbError& e) {
                // The picture may come from either engine, each with its own error type. A
                // comparison that could not be made counts as a break, so the run cannot pass
                // without it.
                b.lines << QStringLiteral("the ledger could not be compared: ") + e.message();
            } catch (const core::LibraryError& e) {
                b.lines << QStringLiteral("the ledger could not be compared: ") + e.message();
            }
        }
        // Covers the wait for the desks' output and the invariant checks as well as the comparison
        // of the ledger.
        compareMaxMs_ = qMax(compareMaxMs_, compare.elapsed());
        return b;
    }

    // Starts or restarts a desk. The caller must have deleted an earlier process, as the pointer
    // is overwritten.
    void start(Worker& w, quint64 seed) {
        w.process = new QProcess;
        // A line cut short by the kill is dropped; kept, it would be joined to the first line of
        // the new process.
        w.pending.clear();
        w.finished = false;
        ++w.starts;
        // Error text must stay out of stdout, where it would be read as protocol lines; exec()
        // prints it when a desk ends abnormally.
        w.process->setProcessChannelMode(QProcess::SeparateChannels);
        const QString work = base_ + QStringLiteral("/desk%1/").arg(w.id);
        // The desk number directly after --worker is not part of a pair; main reads the pairs from
        // the argument after it. Data or server may be an empty string and is passed all the same,
        // which keeps the pairs in step.
        w.process->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--worker"), QString::number(w.id), QStringLiteral("--work"), work,
                          QStringLiteral("--data"), data_, QStringLiteral("--server"), server_,
                          QStringLiteral("--until"), QString::number(endMs_),
                          QStringLiteral("--seed"), QString::number(seed)});
        w.process->waitForStarted();
    }

    // Takes whatever output has arrived and books each complete line into the tallies and the
    // confirmed commits. It does not wait, so it can be called at any time, also on a process that
    // has ended.
    void drain(Worker& w) {
        w.pending += w.process->readAllStandardOutput();
        int nl;
        // Only lines with their newline count. The rest stays in pending until more output
        // completes it.
        while ((nl = w.pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> f = w.pending.left(nl).split('\t');
            w.pending.remove(0, nl + 1);
            if (f.isEmpty() || f.at(0).isEmpty()) continue;
            // value() gives an empty field where the line is shorter, so short lines need no
            // separate test.
            const QString op = QString::fromUtf8(f.value(1));
            const QString message = QString::fromUtf8(f.value(2));
            const char kind = f.at(0).at(0);
            // Any answer ends the cancellation begun before it.
            if (kind == 'D' || kind == 'R' || kind == 'F' || kind == 'C') w.pendingCancel = 0;
            switch (kind) {
            case 'D': ++tally_.done; break;
            case 'R': ++tally_.refused; ++tally_.refusals[op + QStringLiteral(": ") + message]; break;
            case 'F': ++tally_.failed; ++tally_.failures[op + QStringLiteral(": ") + message]; break;
            case 'B':
                if (op == QLatin1String("cancel")) w.pendingCancel = f.value(2).toLongLong();
                break;
            case 'C': {
                const qint64 book = f.value(2).toLongLong();
                if (op == QLatin1String("lend")) {
                    // Booked from the C line, one for each book; the D line that follows only
                    // raises the tally.
                    ++confirmed_.lent[book];
                    ++confirmed_.lendings;
                } else if (op == QLatin1String("cancel")) {
                    ++confirmed_.cancelled[book];
                    ++confirmed_.cancellations;
                } else if (op == QLatin1String("return")) {
                    // Built from the text as it was sent, without turning it into numbers or
                    // dates, to match the ledger's text in checkAll.
                    ++confirmed_.returned[returnKey(QString::fromUtf8(f.value(2)), QString::fromUtf8(f.value(3)),
                                                    QString::fromUtf8(f.value(4)))];
                    ++confirmed_.returns;
                }
                break;
            }
            case 'M':
                // A restarted desk sends 0 again and overwrites the start figure, so start and end
                // in the report belong to the same process.
                if (f.value(1) == "0") w.memStartKiB = f.value(2).toLongLong();
                w.memOps = f.value(1).toLongLong();
                w.memEndKiB = f.value(2).toLongLong();
                break;
            default: break;
            }
        }
    }

    int desks_, seconds_, kills_;
public:
    // Set by main before exec(); checkAll clears it once the rows are deleted.
    bool loseACommit_ = false;

private:
    QString data_, server_, base_;
    qint64 endMs_ = 0;
    QVector<Worker> workers_;
    Tally tally_;
    Confirmed confirmed_;
    QHash<qint64, qint64> uncertainCancels_;  // begun by a desk that was then killed
    qint64 vanished_ = 0;
    qint64 lockMaxUs_ = 0, lockSumUs_ = 0, compareMaxMs_ = 0;
};

int usage() {
    std::fprintf(stderr,
                 "usage: stress [--desks N] [--seconds S] [--kills K] [--lose-a-commit] [DATA_FOLDER]\n"
                 "       stress --server CONNINFO [--desks N] [--seconds S] [--kills K] [--lose-a-commit]\n");
    // The same code main returns for a missing library or a server it cannot use; 1 is kept for a
    // run that found breaks or crashes.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    // Must be the first argument, as start() passes it. A desk therefore never reaches the option
    // parsing below.
    if (args.value(0) == QLatin1String("--worker")) {
        QMap<QString, QString> o;
        // Index 0 is --worker and index 1 the desk number, so the names stand at 2, 4, 6 and so
        // on, each followed by its value.
        for (int i = 2; i + 1 < args.size(); i += 2) o[args.at(i)] = args.at(i + 1);
        try {
            return runWorker(o.value(QStringLiteral("--work")), o.value(QStringLiteral("--data")),
                             o.value(QStringLiteral("--server")), o.value(QStringLiteral("--until")).toLongLong(), o.value(QStringLiteral("--seed")).toULongLong());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            // The parent sees the code as an abnormal end and prints the message from stderr with
            // it.
            return 3;
        }
    }

    int desks = 4, seconds = 600, kills = 0;
    bool loseACommit = false;  // tests the check of confirmed commits
    QString data, server;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        bool ok = true;
        // The value is consumed with the option. An option given last without its value matches no
        // branch and ends in usage(), as does a number that cannot be read.
        if (a == QLatin1String("--desks") && i + 1 < args.size()) desks = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--seconds") && i + 1 < args.size()) seconds = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--kills") && i + 1 < args.size()) kills = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--lose-a-commit")) loseACommit = true;
        else if (a == QLatin1String("--server") && i + 1 < args.size()) server = args.at(++i);
        else if (!a.startsWith(QLatin1String("--")) && data.isEmpty()) data = a;
        else return usage();
        if (!ok) return usage();
    }
    // Below 5 seconds there would be too little room for the kill moments in exec(). Server and
    // data folder exclude each other because a server run always starts from a fresh catalogue.
    if (desks < 1 || seconds < 5 || kills < 0 || (!server.isEmpty() && !data.isEmpty())) return usage();

    // Holds the desks' working folders even when a data folder was given. It must live until
    // exec() has returned, as its destructor removes the folder.
    QTemporaryDir temp;
    const QString base = temp.path();
    if (data.isEmpty()) {
        // A fresh library with its catalogue.
        data = base + QStringLiteral("/data/");
        QDir().mkpath(data);
        RunSettings settings;
        Clock clock;
        TDM dm(settings, [&clock] { return clock.today(); });
        // Set before DataModuleCreate, as in Desk::prepare.
        settings.workFolder = base + QStringLiteral("/maker/");
        QDir().mkpath(settings.workFolder);
        dm.DataModuleCreate();
        TMakeTable make(dm);
        make.MakeHead();
        settings.dataPath = data;
        // Needed here because the file does not exist yet; the desks, which open an existing
        // library, do not call it.
        dm.permitNewLibrary(data);
        dm.FDConnectionMain.setDatabase(dm.libraryFile());
        make.MakeTBL();
        makeCatalogue(dm.FDConnectionMain, clock.today());
        if (!server.isEmpty()) {
            // The same catalogue on the server, in one transaction.
            try {
                engines::postgres::Connection c(engines::postgres::ServerAddress::fromConninfo(server));
                // Tested before anything is written, so a database in use is left as it is.
                if (engines::postgres::schema::holdsLibrary(c)) {
                    std::fprintf(stderr, "the database already holds a library: give stress an empty one\n");
                    return 2;
                }
                QTextStream notes(stderr);
                engines::postgres::Transaction t(c);
                engines::postgres::copyLibrary(dm.FDConnectionMain, c, notes);
                t.commit();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cannot put the catalogue on the server: %s\n", e.what());
                return 2;
            }
        }
        // The maker's connection is closed before the desks start on the file.
        dm.FDConnectionMain.close();
    } else {
        // Made absolute with a slash at the end, because the file name is simply appended to it
        // here, in Run and in the later check.
        data = QDir(data).absolutePath() + QLatin1Char('/');
        if (!QFile::exists(data + TDM::dbFileName())) {
            std::fprintf(stderr, "no %s in %s\n", qPrintable(TDM::dbFileName()), qPrintable(data));
            return 2;
        }
    }

    // With a server the data path is passed empty: the file was only the source of the copy, and
    // the desks work on the server alone.
    Run run(desks, seconds, kills, server.isEmpty() ? data : QString(), server, base);
    if (server.isEmpty()) {
        // Breaks found now are printed but do not stop the run. They let the reader tell old
        // damage in a given library from damage done by the run.
        const stress::Breaks before = stress::checkLibrary(data + TDM::dbFileName());
        if (!before.ok()) {
            std::printf("the library breaks the invariants before the run:\n");
            for (const QString& line : before.lines) std::printf("  %s\n", qPrintable(line));
        }
    }
    run.loseACommit_ = loseACommit;
    return run.exec();
}
