// The window "蔵書点検" on the chosen engine: starting with a scope, the
// reader's scans with their own messages and sounds and the list aside,
// the live figures, a scanner's file, the missing list printed by location
// and read back from the PDF, the export, closing with the lost marks, the
// lending tab's refusal of a lost copy, reopening the same day, and the
// main window's button.
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

#include "app/Desk.h"
#include "app/LibraryChoice.h"
#include "store/DeskAddresses.h"
#include "circulation/ScanReader.h"
#include "app/U_Main2.h"
#include "printing/PrintFixture.h"
#include "stocktaking/U_Tenken.h"
#include "support/Engines.h"
#include "support/Xlsx.h"
#include "ui/ResultGrid.h"

namespace {

// 図書室 (HKN 1): books 1-6; 書庫１ (HKN 2): 7 and 8; 9 discarded.
// Book 4 was last lent to a pupil of 3年2組 (and came back); book 5 is out.
struct Window : PrintFixture {
    QStringList opened;
    QList<ui::Sounds::Kind> heard;
    std::unique_ptr<core::Library> engine;

    Window() {
        t.lib().execute(QStringLiteral(
            "INSERT INTO SYOZOKU (SYOZOKU_ID, SYOZOKU) VALUES (2, '3年2組');"
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU, syozoku_ID) VALUES ('000321', '30201', '森　ゆうき', 1, 2);"
            "INSERT INTO Book (BOOK_ID, syomei2, seikyu, NDC_ID, HKN_ID, kashidashiF, haikiF) VALUES "
            "(1, 'ぐりとぐら', 'E/ナ', 726.6, 1, 0, 0),"
            "(2, 'はらぺこあおむし', 'E/カ', 726.6, 1, 0, 0),"
            "(3, 'ファーブル昆虫記', '486/フ', 486, 1, 0, 0),"
            "(4, '日本の歴史', '210/ニ', 210, 1, 0, 0),"
            "(5, 'こまったさんのスパゲティ', '913/テ', 913.6, 1, 1, 0),"
            "(6, '星の王子さま', '953/サ', 953.7, 1, 0, 0),"
            "(7, '理科年表', '403/リ', 403, 2, 0, 0),"
            "(8, '広辞苑', '813/コ', 813.1, 2, 0, 0),"
            "(9, '古い地図帳', '290/チ', 290, 1, 0, 1);"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg) VALUES "
            "(4, '000321', '30201', '2025-05-20', '2025-05-06', '2025-05-19', ''),"
            "(5, '000321', '30201', '2025-06-20', '2025-06-06', NULL, '1')"));
        // The window works on the engine the tests chose.
        static_cast<LibraryChoice&>(*desk().library).use(engineFor(t));
        // Workbooks go into the desk's own temporary folder, as 保存先フォルダ
        // names it, never the tester's home.
        // (Written into the workstation file directly: the library on the
        // server is copied from the file at its first use, after each test's
        // own rows.)
        DeskAddresses::setExportFolder(t.desk->dm.FDConnectionHM, t.workFolder());
        window().openSpreadsheet = [this](const QString& file) {
            opened << file;
            return true;
        };
        desk().sounds.heard = [this](ui::Sounds::Kind k) { heard << k; };
    }

    TTenken& window() { return *desk().tenken; }
    void open() { window().show(); }
    void scan(const QString& label) {
        window().Edit1->setFocus();
        window().Edit1->clear();
        QTest::keyClicks(window().Edit1, label);
        QTest::keyClick(window().Edit1, Qt::Key_Return);
    }
    QStringList figures() {
        TTenken& w = window();
        return {w.LabelTarget->text(), w.LabelChecked->text(), w.LabelOnLoan->text(), w.LabelMissing->text(),
                w.LabelOutside->text()};
    }
    void startInTheRoom() {
        open();
        for (int i = 0; i < window().ListHkn->count(); ++i)
            if (window().ListHkn->item(i)->text() == QStringLiteral("図書室")) window().ListHkn->item(i)->setCheckState(Qt::Checked);
        window().BtnStart->click();
    }
    qint64 number(const QString& sql) {
        return onServer() ? static_cast<testengines::ServerLibrary&>(static_cast<LibraryChoice&>(*desk().library).engine())
                                .real()
                                .db()
                                .scalar(sql)
                                .toLongLong()
                          : t.lib().scalar(sql).toLongLong();
    }
};

}  // namespace

class tst_stocktakingWindow : public QObject {
    Q_OBJECT
private slots:
    void scansWithTheirOwnMessagesAndSounds();
    void readerAtFullSpeed();
    void scannerFile();
    void missingListPrintedByLocation();
    void exportSaysWhere();
    void closeMarksLostAndReopens();
    void mainWindowButton();
    void nothingCutOff();
    void scanWithoutStocktakingIsTold();
    void previewFitsTheScreen();
    void missingTitlesGetTheRoom();
};

void tst_stocktakingWindow::scansWithTheirOwnMessagesAndSounds() {
    Window f;
    f.startInTheRoom();
    QVERIFY(f.window().current());
    QVERIFY(f.window().LabelState->text().contains(QStringLiteral("保管場所 図書室")));
    QVERIFY(!f.window().GroupStart->isEnabled());
    QCOMPARE(f.figures(), (QStringList{"6", "0", "1", "5", "0"}));

    f.heard.clear();
    f.scan(QStringLiteral("0000001"));
    QCOMPARE(f.window().LabelMessage->text(), QStringLiteral("点検しました。"));
    QCOMPARE(f.window().LabelBook->text(), QStringLiteral("ぐりとぐら　［E/ナ］"));
    f.scan(QStringLiteral("1"));
    QCOMPARE(f.window().LabelMessage->text(), QStringLiteral("この本は点検済みです。"));
    f.scan(QStringLiteral("7"));
    QCOMPARE(f.window().LabelMessage->text(), QStringLiteral("この本は点検の範囲外です。"));
    f.scan(QStringLiteral("9"));
    QCOMPARE(f.window().LabelMessage->text(), QStringLiteral("この本は「廃棄図書」です。"));
    f.scan(QStringLiteral("4444"));
    QCOMPARE(f.window().LabelMessage->text(), QStringLiteral("この本は登録されていません。"));
    f.scan(QStringLiteral("5"));  // out on loan, yet on the shelf
    QCOMPARE(f.window().LabelMessage->text(), QStringLiteral("点検しました。"));
    QCOMPARE(f.heard, (QList<ui::Sounds::Kind>{ui::Sounds::Done, ui::Sounds::Again, ui::Sounds::Outside, ui::Sounds::Discarded,
                                               ui::Sounds::Refused, ui::Sounds::Done}));
    // No box stands in the way of the next scan.
    QCOMPARE(f.script().messages.size(), 1);  // the question before the start
    QCOMPARE(f.window().ListAside->count(), 4);
    QVERIFY(f.window().ListAside->item(0)->text().contains(QStringLiteral("0004444")));
    QCOMPARE(f.figures(), (QStringList{"6", "2", "0", "4", "3"}));
    // The figures the window keeps are the library's.
    f.window().refreshCounts();
    QCOMPARE(f.figures(), (QStringList{"6", "2", "0", "4", "3"}));
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM TenkenSeen")), 4);
}

// The reader's scans through the desk's input path, a few milliseconds
// apart, into the window opened as the main window opens it, after a click
// on one of its buttons: each reaches the scan box whole, in order, and is
// recorded once.
void tst_stocktakingWindow::readerAtFullSpeed() {
    Window f;
    f.startInTheRoom();
    f.window().hide();
    f.desk().modal.setScript(nullptr);  // real windows: no box may open while scanning
    const QStringList labels{"0000001", "0000002", "0000001", "0000007", "0004444", "0000003", "0000009",
                             "0000004", "0000002", "0000006", "0004444", "0000005"};
    f.heard.clear();
    bool finished = false;
    QTimer::singleShot(0, [&] {
        QApplication::setActiveWindow(&f.window());
        f.window().activateWindow();
        const bool active = QTest::qWaitForWindowActive(&f.window());
        Q_UNUSED(active);
        QTest::mouseClick(f.window().BtnList, Qt::LeftButton);
        ScanReader reader(&f.window());
        reader.read(labels, 15, 2);
        QElapsedTimer clock;
        clock.start();
        int quiet = 0;
        while (clock.elapsed() < 10000 && quiet < 5) {
            QTest::qWait(10);
            quiet = reader.finished() && f.desk().scans.idle() ? quiet + 1 : 0;
        }
        finished = reader.finished();
        f.window().reject();
    });
    f.desk().modal.exec(&f.window());
    QVERIFY(finished);
    QCOMPARE(f.heard.size(), labels.size());
    QCOMPARE(f.heard.count(ui::Sounds::Done), 6);  // 1 2 3 4 6 5
    QCOMPARE(f.heard.count(ui::Sounds::Again), 2);
    QCOMPARE(f.heard.count(ui::Sounds::Refused), 2);
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM TenkenSeen WHERE kind = 0")), 6);
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM TenkenUnknown")), 1);
    QCOMPARE(f.figures(), (QStringList{"6", "6", "0", "0", "3"}));
    QCOMPARE(f.window().Edit1->text(), QStringLiteral("0000005"));
}

void tst_stocktakingWindow::scannerFile() {
    Window f;
    f.startInTheRoom();
    const QString path = f.file(QStringLiteral("handy.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("\xEF\xBB\xBF" "0000002,2025/06/10 09:12\r\n\r\n0000003,2025/06/10 09:12\r\n0000003\r\nERR\r\n8\r\n5555\r\n");
    out.close();
    f.window().chooseFile = [path](QWidget*) { return path; };
    f.script().clear();
    f.window().BtnFile->click();
    QCOMPARE(f.script().messages.size(), 1);
    const QString summary = f.script().lastText();
    for (const char* line : {"ファイルを読み込みました（5件）。", "新しく点検：2冊", "点検済み（重複）：1冊", "登録のない番号：1件",
                             "点検の範囲外：1冊", "読めない行：1行（5行目）"})
        QVERIFY2(summary.contains(QString::fromUtf8(line)), qPrintable(summary));
    QCOMPARE(f.figures(), (QStringList{"6", "2", "1", "3", "2"}));
}

void tst_stocktakingWindow::missingListPrintedByLocation() {
    Window f;
    f.open();
    f.window().BtnStart->click();  // the whole library
    f.scan(QStringLiteral("1"));
    f.scan(QStringLiteral("8"));
    f.window().BtnList->click();
    // In call-number order: 210, 403, 486, 953, E/カ; 5 is out on loan.
    QStringList listed;
    for (int r = 0; r < f.window().DBGrid1->rowCount(); ++r) listed << f.window().DBGrid1->displayText(r, 0);
    QCOMPARE(listed, (QStringList{"0000004", "0000007", "0000003", "0000006", "0000002"}));

    const QString pdf = f.file(QStringLiteral("missing.pdf"));
    QVERIFY(f.printToPdf([&] { f.window().BtnPrint->click(); }, pdf));
    const PdfText text(pdf);
    QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
    // One location to its pages: 図書室 on page 1, 書庫１ on page 2.
    QCOMPARE(text.pages, 2);
    QCOMPARE(text.count(QStringLiteral("蔵書点検 不明図書一覧"), 1), 1);
    QCOMPARE(text.count(QStringLiteral("保管場所 図書室"), 1), 1);
    QCOMPARE(text.count(QStringLiteral("保管場所 書庫１"), 2), 1);
    QCOMPARE(text.count(QStringLiteral("日本の歴史"), 1), 1);
    QCOMPARE(text.count(QStringLiteral("理科年表"), 2), 1);
    QCOMPARE(text.count(QStringLiteral("不明 4冊"), 1), 1);
    QCOMPARE(text.count(QStringLiteral("不明 1冊"), 2), 1);
    // The last lending of 日本の歴史: its day and class, never the pupil.
    QCOMPARE(text.count(QStringLiteral("2025/05/06"), 1), 1);
    QCOMPARE(text.count(QStringLiteral("3年2組"), 1), 1);
    for (const PdfText::Piece& piece : text.pieces) {
        QVERIFY(!piece.text.contains(QStringLiteral("森")));
        QVERIFY(!piece.text.contains(QStringLiteral("30201")));
    }
    QCOMPARE(text.count(QStringLiteral("ぐりとぐら")), 0);
    QCOMPARE(text.count(QStringLiteral("こまったさんのスパゲティ")), 0);
    QCOMPARE(text.count(QStringLiteral("点検日 2025/06/10"), 1), 1);
    QCOMPARE(text.count(QStringLiteral("みどり小学校図書館"), 1), 1);
}

void tst_stocktakingWindow::exportSaysWhere() {
    Window f;
    f.open();
    f.window().BtnStart->click();
    f.window().BtnExcel->click();
    QCOMPARE(f.opened.size(), 1);
    QVERIFY(QFileInfo(f.opened.first()).fileName().startsWith(QStringLiteral("蔵書点検_不明図書_20250610_")));
    QCOMPARE(QFileInfo(f.opened.first()).absolutePath(), QDir(f.t.workFolder()).absolutePath());
    QVERIFY(f.script().lastText().contains(QDir::toNativeSeparators(f.opened.first())));
    const XlsxSheet sheet = XlsxSheet::read(f.opened.first());
    QVERIFY(sheet.ok);
    QCOMPARE(sheet.row(0, 7), (QStringList{"図書番号", "請求記号", "書名", "NDC", "保管場所", "最終貸出日", "クラス"}));
    QCOMPARE(sheet.rows.size(), 8);  // 7 missing books: 5 is out, 9 discarded
    QCOMPARE(sheet.row(1, 7), (QStringList{"0000004", "210/ニ", "日本の歴史", "210", "図書室", "2025/05/06", "3年2組"}));
}

void tst_stocktakingWindow::closeMarksLostAndReopens() {
    Window f;
    f.startInTheRoom();
    for (const char* l : {"1", "2", "3", "4"}) f.scan(QString::fromLatin1(l));
    f.script().clear();
    f.window().BtnClose->click();  // Yes to closing, Yes to the lost marks
    QCOMPARE(f.script().messages.size(), 3);
    QVERIFY(f.script().messages.at(1).text.startsWith(QStringLiteral("不明の図書 1冊を「不明図書」にしますか？")));
    QVERIFY(f.script().lastText().contains(QStringLiteral("1冊を「不明図書」にしました。")));
    QVERIFY(!f.window().current());
    QCOMPARE(f.number(QStringLiteral("SELECT BOOK_ID FROM FumeiBook")), 6);
    QCOMPARE(f.number(QStringLiteral("SELECT fumei FROM Tenken")), 1);
    QCOMPARE(f.number(QStringLiteral("SELECT tenkenzumi FROM Tenken")), 4);
    QVERIFY(f.window().BtnReopen->isEnabled());
    // The scan box stays the reader's: a scan now is told, not lost.
    QVERIFY(f.window().Edit1->isEnabled());
    QVERIFY(!f.window().BtnClose->isEnabled() && !f.window().BtnFile->isEnabled());

    // The lending check tells the librarian.
    core::BookCheckInput in;
    in.hasUser = true;
    in.nameId = QStringLiteral("000321");
    in.limitApplies = false;
    core::Circulation lending(*f.desk().library, f.desk().settings, f.desk().clock);
    lending.createWorkList();
    in.book = lending.findBook(QStringLiteral("6"));
    QCOMPARE(lending.checkBook(in).refusal, core::Refusal::Lost);

    // Reopened the same day, the marks are gone.
    f.window().BtnReopenClick();
    QVERIFY(f.window().current());
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM FumeiBook")), 0);
    QCOMPARE(f.figures(), (QStringList{"6", "4", "1", "1", "0"}));
    f.scan(QStringLiteral("6"));
    QCOMPARE(f.figures(), (QStringList{"6", "5", "1", "0", "0"}));

    // The year's record: each stocktaking with its figures.
    f.window().BtnClose->click();
    f.script().clear();
    f.window().BtnHistory->click();
    QCOMPARE(f.script().texts(),
             (QStringList{QStringLiteral("これまでの蔵書点検（新しい順）\n2025/06/10〜2025/06/10　範囲：保管場所 図書室　"
                                         "対象冊数 6冊　点検済み 5冊　貸出中 1冊　不明 0冊（不明図書にした 0冊）　点検外の読み取り 0件")}));
}

void tst_stocktakingWindow::mainWindowButton() {
    Window f;
    TMain2& m = *f.desk().main;
    QCOMPARE(m.BtnTenken->text(), QStringLiteral("蔵書点検"));
    QVERIFY(!m.BtnTenken->isEnabled());
    m.BtnTenkenClick();
    QCOMPARE(f.script().windows, QStringList());
    // The window fits the smallest screen of the desk.
    QVERIFY(f.window().width() <= 1024 && f.window().height() <= 768);
    QVERIFY(f.window().minimumSizeHint().width() <= 1024 && f.window().minimumSizeHint().height() <= 768);
}

// The window at its size on a 1024 × 768 screen: the example in the NDC box
// is read whole, and the list aside shows each scan's line whole (its
// message, the label and the title), without a sideways scroll.
void tst_stocktakingWindow::nothingCutOff() {
    Window f;
    f.t.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2, seikyu, NDC_ID, HKN_ID, kashidashiF, haikiF) VALUES "
                                     "(10, 'ハリー・ポッターと賢者の石　ハリー・ポッター・シリーズ　第一巻', '933/ロ', 933, 2, 0, 0)"));
    f.startInTheRoom();
    QApplication::processEvents();
    TTenken& w = f.window();
    QVERIFY(w.width() <= 1024 && w.height() <= 768);
    QLineEdit* ndc = w.EditNdc;
    QVERIFY(!ndc->placeholderText().isEmpty());
    // The text's room: the box less its frame and its text margins.
    const int room = ndc->width() - 2 * ndc->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4 -
                     ndc->textMargins().left() - ndc->textMargins().right();
    QVERIFY2(ndc->fontMetrics().horizontalAdvance(ndc->placeholderText()) <= room,
             qPrintable(QStringLiteral("%1 in %2").arg(ndc->fontMetrics().horizontalAdvance(ndc->placeholderText())).arg(room)));
    f.scan(QStringLiteral("10"));  // outside the room's scope, with its long title
    f.scan(QStringLiteral("4444"));
    QCOMPARE(w.ListAside->count(), 2);
    QApplication::processEvents();
    QCOMPARE(w.ListAside->horizontalScrollBar()->maximum(), 0);
    for (int i = 0; i < w.ListAside->count(); ++i) {
        const QRect line = w.ListAside->visualItemRect(w.ListAside->item(i));
        QVERIFY2(line.right() <= w.ListAside->viewport()->width(), qPrintable(w.ListAside->item(i)->text()));
        QVERIFY(line.height() >= w.ListAside->fontMetrics().height());
    }
    QVERIFY(w.ListAside->item(0)->text().contains(QStringLiteral("0004444")));
    QVERIFY(w.ListAside->item(1)->text().contains(QStringLiteral("第一巻")));
}

// No stocktaking open: the window opens with the focus in the scan box, and
// a scan there says what to do instead of vanishing; nothing is recorded.
void tst_stocktakingWindow::scanWithoutStocktakingIsTold() {
    Window f;
    f.open();
    QApplication::processEvents();
    TTenken& w = f.window();
    QVERIFY(!w.current());
    QVERIFY(w.Edit1->isEnabled());
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.Edit1));
    f.heard.clear();
    f.scan(QStringLiteral("0000001"));
    QCOMPARE(f.script().lastText(), QStringLiteral("点検中の蔵書点検がありません。「点検開始」で始めてください。"));
    QCOMPARE(f.heard, QList<ui::Sounds::Kind>{ui::Sounds::Refused});
    QCOMPARE(w.Edit1->text(), QString());
    QCOMPARE(w.DateEdit1->date(), f.desk().clock.today());
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM TenkenSeen")), 0);
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM Tenken")), 0);
}

// The missing list's preview in the desk's own face on a 1024 × 768 screen:
// its buttons, 閉じる(&C) the last of them, stay inside the window.
void tst_stocktakingWindow::previewFitsTheScreen() {
    Desk::applyFont();
    Window f;
    f.open();
    f.window().BtnStart->click();
    int widest = 0;
    QStringList outside;
    f.script().onWindowNamed[QStringLiteral("Preview")] = [&](QDialog* d) {
        widest = d->minimumSizeHint().width();
        d->setWindowState(Qt::WindowNoState);
        d->resize(1024 - 8, 700);  // the screen less the window's frame
        QApplication::processEvents();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (!d->rect().contains(b->geometry()) || b->width() < b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))))
                outside << b->text();
        d->reject();
    };
    f.window().BtnPrint->click();
    QVERIFY(widest > 0);
    QVERIFY2(widest <= 1024 - 8, qPrintable(QString::number(widest)));
    QCOMPARE(outside, QStringList());
}

// The missing books' titles take the grid's room to spare (the column the
// librarian reads), not the class column beside it.
void tst_stocktakingWindow::missingTitlesGetTheRoom() {
    Window f;
    f.open();
    f.window().BtnStart->click();
    f.window().BtnList->click();
    QApplication::processEvents();
    QHeaderView* header = f.window().DBGrid1->view()->horizontalHeader();
    const int title = header->sectionSize(2);
    for (int c = 0; c < header->count(); ++c)
        if (c != 2 && !header->isSectionHidden(c)) QVERIFY2(header->sectionSize(c) < title, qPrintable(QString::number(c)));
    const QFontMetrics fm(f.window().DBGrid1->view()->font());
    QVERIFY(fm.horizontalAdvance(QStringLiteral("こまったさんのスパゲティ")) + 8 <= title);
}

QTEST_MAIN(tst_stocktakingWindow)
#include "tst_stocktakingWindow.moc"
