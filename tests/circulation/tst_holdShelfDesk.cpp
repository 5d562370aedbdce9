// The hold shelf at the counter, on the real circulation window: a return
// of a reserved copy kept through the notice's "取り置きする" (with no, one
// and two pupils waiting) and its slip read back; the held copy scanned for
// another pupil at the reader's speed with the real message boxes, refused
// with the refusal sound while the next scans go on, and lent to its
// pupil; and the tab "取り置き": an expired hold in red passed on with its
// slip, then released when nobody waits.
#include <QFileDialog>
#include <QMessageBox>
#include <QTableWidget>
#include <QtTest>

#include "LendingFixture.h"
#include "ScanReader.h"
#include "printing/PdfCheck.h"
#include "printing/Preview.h"
#include "reservations/HoldShelfTab.h"
#include "ui/Sounds.h"

namespace {

const QString Key = QStringLiteral("9784834000825");

// 山田 (000123) holds 43 ぐりとぐら; 46 is another copy of its title on
// the shelf, 47 a book nobody reserved.
struct HoldDesk : LendingFixture {
    QStringList shownInNotice;  // what the notice offered: "keep", "lend"
    QList<ui::Sounds::Kind> heard;

    explicit HoldDesk(int waiters) {
        t.lib().execute(QStringLiteral(
            "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (3, '3年2組');"
            "UPDATE Name SET syozoku_ID = 3;"
            "UPDATE Book SET ISBN = :k WHERE BOOK_ID = 43"),
                        {{QStringLiteral("k"), Key}});
        book(46, QStringLiteral("ぐりとぐら"), Key);
        book(47, QStringLiteral("ちいさいおうち"));
        if (waiters >= 1) reservation(43, 1, QStringLiteral("004567"), QStringLiteral("2025-06-01 09:00:00"), Key);
        if (waiters >= 2) reservation(43, 2, QStringLiteral("004568"), QStringLiteral("2025-06-02 09:00:00"), Key);
        t.desk->sounds.heard = [this](ui::Sounds::Kind k) { heard << k; };
    }

    bool openReturns() {
        if (!open()) return false;
        w().selectTab(TFgyoumu1::TabReturns);
        t.script.clear();
        return w().currentTab() == TFgyoumu1::TabReturns;
    }
    // The notice after a return: "取り置きする" when it is offered.
    void keepOnNotice() {
        t.script.onWindowNamed[QStringLiteral("Fgyoumu1_W2")] = [this](QDialog* d) {
            auto* keep = d->findChild<QPushButton*>(QStringLiteral("Button4"));
            const bool lend = d->findChild<QPushButton*>(QStringLiteral("Button1"))->isVisible();
            shownInNotice << (keep && keep->isVisible() ? QStringLiteral("keep") : QStringLiteral("-"))
                          << (lend ? QStringLiteral("lend") : QStringLiteral("-"));
            (keep->isVisible() ? keep : d->findChild<QPushButton*>(QStringLiteral("BitBtn2")))->click();
        };
    }
    // The preview's pages saved as a PDF through its PDF保存 button.
    int previews = 0;
    void savePreviewAs(const QString& pdf) {
        t.script.onWindowNamed[QStringLiteral("PdfSaveDialog")] = [pdf](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            QVERIFY(dialog);
            dialog->selectFile(pdf);
            d->accept();
        };
        t.script.onWindowNamed[QStringLiteral("Preview")] = [this](QDialog* d) {
            ++previews;
            qobject_cast<TPreview*>(d)->SavePdf->click();
        };
    }
    void giveBack(qint64 book) { scan(child(returns(), "Edit5"), QStringLiteral("%1").arg(book, 7, 10, QLatin1Char('0'))); }
    QString holder(qint64 book) {
        return t.lib().scalar(QStringLiteral("SELECT NAME_ID FROM torioki WHERE BOOK_ID=:b"), {{QStringLiteral("b"), book}}).toString();
    }
    QString deadline(qint64 book) {
        return t.lib().scalar(QStringLiteral("SELECT kigen FROM torioki WHERE BOOK_ID=:b"), {{QStringLiteral("b"), book}}).toString();
    }
};

}  // namespace

class tst_holdShelfDesk : public QObject {
    Q_OBJECT
private slots:
    void returnOffersTheHold_data();
    void returnOffersTheHold();
    void slipFromTheNotice();
    void heldCopyAtReaderSpeed();
    void heldByAnotherDeskBeforeTheCommit();
    void expiredHoldPassedOnThenReleased();
    void slipsOfAClassAtOnce();
};

void tst_holdShelfDesk::returnOffersTheHold_data() {
    QTest::addColumn<int>("waiters");
    QTest::addColumn<QString>("kept");
    QTest::newRow("nobody waits: no notice") << 0 << "";
    QTest::newRow("one waiter") << 1 << "004567";
    QTest::newRow("two waiters: the first") << 2 << "004567";
}

void tst_holdShelfDesk::returnOffersTheHold() {
    QFETCH(int, waiters);
    QFETCH(QString, kept);
    HoldDesk f(waiters);
    f.keepOnNotice();
    f.recordConfirmation();
    f.t.script.answers.enqueue(ui::Answer::No);  // no slip
    QVERIFY(f.openReturns());
    f.giveBack(43);

    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=43 AND kashiFlg='1'")), qint64(0));
    const QStringList offered = waiters ? QStringList{QStringLiteral("keep"), QStringLiteral("-")} : QStringList();
    QCOMPARE(f.shownInNotice, offered);
    QCOMPARE(f.holder(43), kept);
    if (!waiters) {
        QCOMPARE(f.messages(), QStringList());
        return;
    }
    QCOMPARE(f.deadline(43).left(10), QStringLiteral("2025-06-17"));
    QCOMPARE(f.messages(), QStringList{QStringLiteral("佐藤花子さんの取り置きにしました。取り置き期限は2025年6月17日（火）です。\n"
                                                      "取り置き票を印刷しますか？")});
    QCOMPARE(f.previews, 0);
    // The other copy on the shelf goes to the second waiter, if any.
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), qint64(waiters));
}

void tst_holdShelfDesk::slipFromTheNotice() {
    HoldDesk f(1);
    f.keepOnNotice();
    f.recordConfirmation();
    const QString pdf = f.t.dir.filePath(QStringLiteral("slip.pdf"));
    f.savePreviewAs(pdf);  // the question's answer is Yes
    QVERIFY(f.openReturns());
    f.giveBack(43);
    QCOMPARE(f.holder(43), QStringLiteral("004567"));
    QCOMPARE(f.previews, 1);
    const PdfText text(pdf);
    QCOMPARE(text.pages, 1);
    QCOMPARE(text.count(QStringLiteral("予約の本が届きました")), 1);
    QCOMPARE(text.count(QStringLiteral("佐藤花子 さん")), 1);
    QCOMPARE(text.count(QStringLiteral("3年2組")), 1);
    QCOMPARE(text.count(QStringLiteral("ぐりとぐら")), 1);
    QCOMPARE(text.count(QStringLiteral("2025年6月17日（火）まで")), 1);
}

void tst_holdShelfDesk::heldCopyAtReaderSpeed() {
    HoldDesk f(1);
    f.t.lib().execute(QStringLiteral("UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=43;"
                                     "UPDATE kashibo SET kashiFlg='', henkyakubi='2025-06-10' WHERE BOOK_ID=43;"
                                     "INSERT INTO torioki (BOOK_ID, yoyakuBook_ID, yoyaku_No, NAME_ID, toriokibi, kigen)"
                                     " VALUES (43, 43, 1, '004567', '2025-06-10', '2025-06-17')"));
    f.t.desk->modal.setScript(nullptr);  // the real boxes, closed by the librarian
    QVERIFY(f.open());
    ScanReader reader(&f.w());
    Librarian librarian(reader);
    auto settle = [&] {
        QElapsedTimer clock;
        clock.start();
        int quiet = 0;
        while (clock.elapsed() < 20000) {
            QTest::qWait(10);
            quiet = reader.finished() && librarian.done() && f.t.desk->scans.idle() ? quiet + 1 : 0;
            if (quiet >= 5) return true;
        }
        return false;
    };

    // 鈴木 at the reader's speed: the held copy is refused with its pupil's
    // name and the refusal sound; the box is read and closed, and the next
    // book and the commit go on.
    reader.read({"12346", "0000043"}, 60);
    QVERIFY(settle());
    QCOMPARE(librarian.messages, QStringList{QStringLiteral("この本は佐藤花子さんの取り置き本です。")});
    QCOMPARE(f.heard.count(ui::Sounds::Refused), 1);
    QCOMPARE(f.workList(), QList<qint64>());
    reader.read({"0000047", "ACTION"}, 60);
    QVERIFY(settle());
    QCOMPARE(librarian.messages.size(), 1);
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=47 AND NAME_ID='004568'")),
             qint64(1));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=43")), qint64(0));
    QCOMPARE(f.holder(43), QStringLiteral("004567"));

    // 佐藤 herself: no refusal, no notice; the copy leaves the shelf with
    // her reservation.
    reader.read({"12345", "0000043", "ACTION"}, 60);
    QVERIFY(settle());
    QCOMPARE(librarian.messages.size(), 1);
    QCOMPARE(librarian.windows.count(QStringLiteral("Fgyoumu1_W2")), 0);
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=43 AND NAME_ID='004567'")),
             qint64(1));
    QCOMPARE(f.holder(43), QString());
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), qint64(0));
    QCOMPARE(f.bookFlag(43, "yoyakuF"), qint64(0));
    QCOMPARE(f.heard.count(ui::Sounds::Refused), 1);
}

void tst_holdShelfDesk::heldByAnotherDeskBeforeTheCommit() {
    HoldDesk f(1);
    f.t.lib().execute(QStringLiteral("UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=43;"
                                     "UPDATE kashibo SET kashiFlg='', henkyakubi='2025-06-10' WHERE BOOK_ID=43"));
    f.answerNotice(true);  // 佐藤 waits; the librarian lends to 鈴木 all the same
    QVERIFY(f.openFor(QStringLiteral("12346")));
    f.scanBook(QStringLiteral("0000043"));
    f.scanBook(QStringLiteral("0000047"));
    QCOMPARE(f.workList(), (QList<qint64>{43, 47}));
    // Another desk keeps 43 for 佐藤 before this one commits.
    f.t.lib().execute(QStringLiteral("INSERT INTO torioki (BOOK_ID, yoyakuBook_ID, yoyaku_No, NAME_ID, toriokibi, kigen)"
                                     " VALUES (43, 43, 1, '004567', '2025-06-10', '2025-06-17')"));
    f.t.script.clear();
    f.recordConfirmation();
    f.scanBook(QStringLiteral("ACTION"));
    QCOMPARE(f.messages(), QStringList{QStringLiteral("この本は佐藤花子さんの取り置き本です。\n0000043　ぐりとぐら")});
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=47 AND NAME_ID='004568'")),
             qint64(1));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=43")), qint64(0));
    QCOMPARE(f.holder(43), QStringLiteral("004567"));
}

void tst_holdShelfDesk::expiredHoldPassedOnThenReleased() {
    HoldDesk f(2);
    f.t.lib().execute(QStringLiteral("UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=43;"
                                     "UPDATE kashibo SET kashiFlg='', henkyakubi='2025-06-01' WHERE BOOK_ID=43;"
                                     "INSERT INTO torioki (BOOK_ID, yoyakuBook_ID, yoyaku_No, NAME_ID, toriokibi, kigen)"
                                     " VALUES (43, 43, 1, '004567', '2025-06-01', '2025-06-08')"));
    QVERIFY(f.open());
    f.w().selectTab(TFgyoumu1::TabHoldShelf);
    auto* tab = f.w().findChild<HoldShelfTab*>(QStringLiteral("HoldShelfTab"));
    QVERIFY(tab);
    auto* grid = child<QTableWidget>(tab, "HoldGrid");
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("佐藤花子"));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("3年2組"));
    QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("ぐりとぐら"));
    QCOMPARE(grid->item(0, 5)->text(), QStringLiteral("2025/06/08"));
    QCOMPARE(grid->item(0, 6)->text(), QStringLiteral("期限切れ"));
    QCOMPARE(grid->item(0, 0)->foreground().color(), QColor(0xC0, 0, 0));
    QCOMPARE(child<QLabel>(tab, "HoldCount")->text(), QStringLiteral("取り置き 1 冊（期限切れ 1 冊）"));

    // Nothing selected: the tab says so.
    f.t.script.clear();
    grid->clearSelection();
    child<QPushButton>(tab, "PassOnButton")->click();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("取り置きの本を選んでください。")});

    // 次の予約者へ: 佐藤's reservation goes, 鈴木 gets the copy with a new
    // deadline, and the slip is printed.
    f.t.script.clear();
    const QString pdf = f.t.dir.filePath(QStringLiteral("next.pdf"));
    f.savePreviewAs(pdf);
    grid->selectRow(0);
    child<QPushButton>(tab, "PassOnButton")->click();
    QCOMPARE(f.messages(), (QStringList{QStringLiteral("佐藤花子さんの予約を取り消して、次の予約者の取り置きにしますか？"),
                                        QStringLiteral("鈴木一郎さんの取り置きにしました。取り置き期限は2025年6月17日（火）です。\n"
                                                       "取り置き票を印刷しますか？")}));
    QCOMPARE(f.holder(43), QStringLiteral("004568"));
    QCOMPARE(f.deadline(43).left(10), QStringLiteral("2025-06-17"));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku WHERE Name_ID='004567'")), qint64(0));
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("鈴木一郎"));
    QCOMPARE(grid->item(0, 6)->text(), QStringLiteral("取り置き中"));
    QCOMPARE(f.previews, 1);
    const PdfText text(pdf);
    QCOMPARE(text.count(QStringLiteral("鈴木一郎 さん")), 1);
    QCOMPARE(text.count(QStringLiteral("2025年6月17日（火）まで")), 1);

    // Nobody waits after 鈴木: passing on changes nothing; 取り置き解除 puts
    // the copy back, and nobody reserves the title any more.
    f.t.script.clear();
    grid->selectRow(0);
    child<QPushButton>(tab, "PassOnButton")->click();
    QCOMPARE(f.messages().last(), QStringLiteral("次の予約者はいません。本を棚に戻すときは「取り置き解除」を押してください。"));
    QCOMPARE(f.holder(43), QStringLiteral("004568"));
    f.t.script.clear();
    grid->selectRow(0);
    child<QPushButton>(tab, "ReleaseButton")->click();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("鈴木一郎さんの取り置きと予約を解除して、本を棚に戻しますか？")});
    QCOMPARE(f.holder(43), QString());
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM yoyaku")), qint64(0));
    QCOMPARE(f.bookFlag(43, "yoyakuF"), qint64(0));
    QCOMPARE(f.bookFlag(46, "yoyakuF"), qint64(0));
}

void tst_holdShelfDesk::slipsOfAClassAtOnce() {
    HoldDesk f(2);
    // 佐藤 and 鈴木 (3年2組) each have a copy waiting, 山田 (another class)
    // one whose deadline has passed.
    f.t.lib().execute(QStringLiteral(
        "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (4, '4年1組');"
        "UPDATE Name SET syozoku_ID = 4 WHERE NAME_ID = '000123';"
        "UPDATE Book SET kashidashiF=0 WHERE BOOK_ID=43;"
        "UPDATE kashibo SET kashiFlg='', henkyakubi='2025-06-01' WHERE BOOK_ID=43;"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime, ISBN_ID) VALUES (47, 1, '000123', '2025-06-01 08:00:00', '');"
        "INSERT INTO torioki (BOOK_ID, yoyakuBook_ID, yoyaku_No, NAME_ID, toriokibi, kigen) VALUES "
        "(43, 43, 1, '004567', '2025-06-09', '2025-06-16'), (46, 43, 2, '004568', '2025-06-10', '2025-06-17'),"
        "(47, 47, 1, '000123', '2025-06-01', '2025-06-08')"));
    QVERIFY(f.open());
    f.w().selectTab(TFgyoumu1::TabHoldShelf);
    auto* tab = f.w().findChild<HoldShelfTab*>(QStringLiteral("HoldShelfTab"));
    auto* grid = child<QTableWidget>(tab, "HoldGrid");
    QCOMPARE(grid->rowCount(), 3);
    QStringList order;
    for (int r = 0; r < grid->rowCount(); ++r) order << grid->item(r, 0)->text();
    QCOMPARE(order, (QStringList{QStringLiteral("佐藤花子"), QStringLiteral("鈴木一郎"), QStringLiteral("山田太郎")}));
    const QString pdf = f.t.dir.filePath(QStringLiteral("class.pdf"));
    f.savePreviewAs(pdf);
    grid->selectRow(1);
    child<QPushButton>(tab, "ClassSlipsButton")->click();
    QCOMPARE(f.previews, 1);
    const PdfText text(pdf);
    QCOMPARE(text.count(QStringLiteral("予約の本が届きました")), 2);
    QCOMPARE(text.count(QStringLiteral("佐藤花子 さん")), 1);
    QCOMPARE(text.count(QStringLiteral("鈴木一郎 さん")), 1);
    QCOMPARE(text.count(QStringLiteral("山田太郎 さん")), 0);
    QCOMPARE(text.count(QStringLiteral("2025年6月16日（月）まで")), 1);
}

QTEST_MAIN(tst_holdShelfDesk)
#include "tst_holdShelfDesk.moc"
