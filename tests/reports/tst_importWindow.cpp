// The window データ取り込み as a librarian uses it: a school's CP932 roster
// and catalogue opened, their headers matched (and a changed match kept
// for this desk), the check of every row listed and saved for correction,
// the rows written after the question, the new school year with the leaver
// still holding a book listed first and refused at the lending tab, and
// the cards of the rows just imported printed and read back by a scanner.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include "../circulation/CirculationFixture.h"
#include "../printing/PrintFixture.h"
#include "../reservations/ReservationFixture.h"
#include "core/ListSort.h"
#include "core/WorkValues.h"
#include "reservations/ReservationTab.h"
#include "app/U_Main2.h"
#include "core/Imports.h"
#include "reports/U_CardPrint.h"
#include "reports/U_Import.h"
#include "support/Find.h"
#include "support/SchoolFiles.h"

namespace {

// Writes the bytes as given, with no text conversion, so the encoding chosen by the caller reaches
// the window. The file is closed on return, before the caller opens the path. The tests of this
// class share one folder, so each file needs a name of its own.
QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QStringList column(QTableWidget* grid, int c) {
    QStringList out;
    // A cell without an item counts as empty text, so the list has one entry for each row and its
    // indexes match the grid's.
    for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

}  // namespace

class tst_importWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
private slots:
    void rosterOpenedAndImported();
    void changedMatchKeptForTheDesk();
    void badRowsListedAndSaved();
    void newYearListsLeaverAndLendingRefuses();
    void leaverCannotReserve();
    void cardsOfImportedRowsDecode();
    void mainWindowButtonBehindMasterDoor();
};

void tst_importWindow::rosterOpenedAndImported() {
    PrintFixture f;
    TImport& w = *f.desk().importWindow;
    w.KindUsers->setChecked(true);
    QVERIFY(w.openFile(written(dir, "meibo.csv", schoolfiles::cp932(schoolfiles::roster()))));
    QCOMPARE(w.EncodingLabel->text(), QString("Shift_JIS (CP932)"));
    QCOMPARE(w.PreviewGrid->rowCount(), 4);
    // The comma belongs to the name: the field must come through as one cell and not be split in
    // two.
    QCOMPARE(w.PreviewGrid->item(2, 5)->text(), QString::fromUtf8("佐藤, 次郎"));
    QCOMPARE(w.MappingGrid->rowCount(), 7);
    // Each row of the grid is a column of the file, and the box in its second cell names the
    // library's field that column goes to.
    auto* box = qobject_cast<QComboBox*>(w.MappingGrid->cellWidget(6, 1));
    QCOMPARE(box->currentText(), QString::fromUtf8("ふりがな"));
    QCOMPARE(w.Summary->text(), QString::fromUtf8("読んだ行 4、取り込める行 4、取り込めない行 0"));
    // Read as UTF-8 instead, the file says it has unreadable characters.
    w.EncodingBox->setCurrentIndex(1);
    QVERIFY(w.EncodingLabel->text().contains(QString::fromUtf8("読めない文字あり")));
    // Back to the first choice, or the import below would work on the unreadable reading of the
    // file.
    w.EncodingBox->setCurrentIndex(0);

    // Only one answer is queued. It declines the first click's question; the second click finds
    // the queue empty, and the script's own answer lets the import go on.
    f.script().answers.enqueue(ui::Answer::No);
    w.ImportButton->click();
    QCOMPARE(f.t.lib().scalar("SELECT COUNT(*) FROM Name").toInt(), 0);  // declined: nothing
    w.ImportButton->click();
    QVERIFY(f.script().texts().join("|").contains(QString::fromUtf8("4 行を取り込みます。")));
    QCOMPARE(f.script().lastText(), QString::fromUtf8("取り込みました。\n追加 4 件、更新 0 件"));
    QCOMPARE(f.t.lib().scalar("SELECT NAME FROM Name WHERE NAME_ID='200002'").toString(), QString::fromUtf8("山﨑　花子"));
    QCOMPARE(w.Progress->value(), 4);
    // Once written, the same rows cannot be imported again by a second click.
    QVERIFY(!w.ImportButton->isEnabled());
}

void tst_importWindow::changedMatchKeptForTheDesk() {
    PrintFixture f;
    // Tab-separated UTF-8 with a supplier's own headers: 本の番号 is not recognised as the book
    // number, while 著者 finds its field without help.
    const QString file = written(dir, "supplier.csv", QString::fromUtf8("本の番号\t本の名前\t著者\r\n501\t雪国\t川端康成\r\n").toUtf8());
    {
        TImport& w = *f.desk().importWindow;
        QVERIFY(w.openFile(file));
        QCOMPARE(w.checked().missingFields, QStringList{QString::fromUtf8("図書番号")});
        // Row 0 is the file's column 本の番号. The required field is chosen by position here, the
        // title below by the field name stored as the box's data.
        qobject_cast<QComboBox*>(w.MappingGrid->cellWidget(0, 1))->setCurrentIndex(1);  // 図書番号
        auto* title = qobject_cast<QComboBox*>(w.MappingGrid->cellWidget(1, 1));
        title->setCurrentIndex(title->findData(QStringLiteral("syomei2")));
        QCOMPARE(w.checked().accepted.size(), 1);
    }
    // Another window on this desk reads the same headers the same way.
    TImport again(f.desk());
    QVERIFY(again.openFile(file));
    QCOMPARE(again.checked().accepted.size(), 1);
    QCOMPARE(again.checked().accepted.first().values.value("syomei2").toString(), QString::fromUtf8("雪国"));
    QCOMPARE(again.checked().accepted.first().values.value("cyosya1").toString(), QString::fromUtf8("川端康成"));
}

void tst_importWindow::badRowsListedAndSaved() {
    PrintFixture f;
    // In the library before the file is opened, so that the file's row for 900 meets a number
    // already taken.
    f.book(900, QString::fromUtf8("前からある本"));
    TImport& w = *f.desk().importWindow;
    const QString bad = QString::fromUtf8(
        "図書番号,ISBN,書名,分類,受入日\r\n"
        "901,9784003101018,よい本,913,2024/4/1\r\n"
        "abc,,本,913,\r\n"
        "900,,同じ番号の本,913,\r\n"
        "902,9784003101019,チェック数字,913,\r\n"
        "903,,分類がない,九百,\r\n"
        "901,,ファイルで二度目,913,\r\n");
    // Through 開く's dialog, as the librarian chooses the file.
    const QString badFile = written(dir, "bad.csv", schoolfiles::cp932(bad));
    // The handler runs while click() is still inside the dialog. A failing QVERIFY in it leaves
    // only the lambda, not the test, and the dialog is then not accepted.
    f.script().onWindowNamed[QStringLiteral("ImportOpenDialog")] = [&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        QVERIFY(dialog);
        dialog->selectFile(badFile);
        d->accept();
    };
    w.OpenButton->click();
    QCOMPARE(w.FileBox->text(), QDir::toNativeSeparators(badFile));
    QCOMPARE(column(w.ProblemGrid, 0), (QStringList{"3", "4", "5", "6", "7"}));
    QCOMPARE(w.ProblemGrid->item(2, 1)->text().left(4), QString::fromUtf8("（注意）"));
    QCOMPARE(w.checked().accepted.size(), 2);
    // 問題の行を保存… proposes a name beside the file and saves where chosen.
    const QString saved = dir.filePath("correct/bad_問題の行.csv");
    // Made beforehand, so that the folder exists when the file chosen in the dialog is written.
    QDir().mkpath(dir.filePath("correct"));
    f.script().onWindowNamed[QStringLiteral("ProblemsSaveDialog")] = [&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QString::fromUtf8("bad_問題の行.csv"));
        dialog->selectFile(saved);
        d->accept();
    };
    w.SaveProblems->click();
    QFile s(saved);
    QVERIFY(s.open(QIODevice::ReadOnly));
    const QVector<core::import::Record> back = core::import::parseCsv(core::import::decode(s.readAll(), core::import::Encoding::Auto), ',');
    // One header and the five listed lines, the one with only a remark included.
    QCOMPARE(back.size(), 6);
    // Two columns, the line number and the reason, stand before the fields of the original row.
    QCOMPARE(back.at(1).fields.mid(0, 3), (QStringList{"3", QString::fromUtf8("図書番号「abc」が数字ではありません"), "abc"}));
    QVERIFY(f.script().lastText().contains(QDir::toNativeSeparators(saved)));  // the desk says where
    // 更新する: the library's book is now an update.
    w.ModeUpdate->setChecked(true);
    QCOMPARE(w.checked().accepted.size(), 3);
}

void tst_importWindow::newYearListsLeaverAndLendingRefuses() {
    CirculationFixture c;
    TImport& w = *c.t.desk->importWindow;
    w.KindUsers->setChecked(true);
    QVERIFY(w.openFile(written(dir, "y1.csv", schoolfiles::cp932(schoolfiles::roster()))));
    // The first roster must be written before the loan below, since it is what creates user
    // 200004.
    w.ImportButton->click();
    // The pupil's open loan is put together by hand: the flag '1' on the loan, the book marked as
    // lent and the user's count of unreturned books have to agree.
    c.t.lib().execute(QString::fromUtf8(
        "INSERT INTO Book (BOOK_ID, syomei2, kashidashiF) VALUES (700, '卒業までに読む本', 1);"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, kashiFlg, seitoNo, kashidashibi, henkyakuyotei) VALUES (700, '200004', '1', '60101', '2026-03-10', '2026-03-17');"
        "UPDATE Name SET mihenkyakuSU=1 WHERE NAME_ID='200004'"));
    // The next year's roster no longer has 200004, which is what makes this pupil a leaver.
    QVERIFY(w.openFile(written(dir, "y2.csv", schoolfiles::cp932(schoolfiles::nextRoster()))));
    w.ModeNewYear->setChecked(true);
    QCOMPARE(w.mode(), core::import::Mode::NewYear);
    w.ImportButton->click();
    QVERIFY(c.messages().join("|").contains(QString::fromUtf8("名簿にない利用者 4 人は卒業・転出にします。")));
    // The sixth-year pupil and the fixture's three users, who are in no
    // roster; 山田 and 鈴木 still hold books.
    QVERIFY2(c.t.script.lastText().contains(QString::fromUtf8("卒業・転出 4 人（本を返していない人 2 人）")), qPrintable(c.t.script.lastText()));
    // Listed first, book by book, before any problem of the file.
    QCOMPARE(column(w.ProblemGrid, 0), QStringList(4, QString::fromUtf8("卒業・転出")));
    QVERIFY(column(w.ProblemGrid, 1).join("|").contains(QString::fromUtf8("200004 鈴木　三郎 が 0000700 卒業までに読む本 を返していません（返却予定日 2026/03/17）")));

    // At the counter the leaver cannot borrow; the promoted pupil can.
    QVERIFY(c.open());
    // Drops the import's messages, so that the comparisons below see only what the counter says.
    c.t.script.messages.clear();
    // A leaver's card is still recognised but refused with one message, and the box for the name
    // stays empty.
    CirculationFixture::scan(child(c.lending(), "Edit3"), "200004");
    QCOMPARE(c.messages(), QStringList{core::LeftUserText});
    QCOMPARE(child(c.lending(), "Edit6")->text(), QString());
    // The promoted pupil is entered by the operational number of the new roster. The message list
    // must still hold only the leaver's refusal.
    CirculationFixture::scan(child(c.lending(), "Edit3"), "20201");
    QCOMPARE(child(c.lending(), "Edit6")->text(), QString::fromUtf8("髙橋　一郎"));
    QCOMPARE(c.messages(), QStringList{core::LeftUserText});
}

void tst_importWindow::leaverCannotReserve() {
    ReservationLibrary lib;
    lib.book(101, QString::fromUtf8("坊っちゃん"), "9784003101018");
    lib.user("200004", "60101", QString::fromUtf8("鈴木　三郎"));
    lib.user("200001", "10101", QString::fromUtf8("髙橋　一郎"));
    // Marks the user as having left straight in the database, without an import, so that this test
    // depends on the reservation tab alone.
    lib.lib().execute("INSERT INTO Meibo (NAME_ID, taisyoF, taisyobi) VALUES ('200004', 1, '2026-04-01')");
    WorkValues work;
    core::ListSort sort;
    ReservationTab tab(lib.desk(), work, sort);
    tab.show();
    // Enters a reservation by keyboard: first the book number, then the user, each closed with
    // Return. The boxes are cleared first because the second call types into the same ones.
    auto reserve = [&](const QString& user) {
        // Only the first pair spells out its type; the loop's list takes it from there, and the
        // second can be written in plain braces.
        for (const auto& [name, text] : {std::pair<const char*, QString>{"Edit11", "101"}, {"Edit8", user}}) {
            QLineEdit* e = tab.findChild<QLineEdit*>(QLatin1String(name));
            e->setFocus();
            e->clear();
            QTest::keyClicks(e, text);
            QTest::keyClick(e, Qt::Key_Return);
        }
    };
    reserve("200004");
    QCOMPARE(lib.t.script.texts(), QStringList{core::LeftUserText});
    QCOMPARE(lib.lib().scalar("SELECT COUNT(*) FROM yoyaku").toInt(), 0);
    lib.t.script.messages.clear();
    // Entered by operational number this time; the reservation is stored under the fixed number
    // 200001.
    reserve("10101");
    QCOMPARE(lib.lib().scalar("SELECT COUNT(*) FROM yoyaku WHERE Name_ID='200001'").toInt(), 1);
}

void tst_importWindow::cardsOfImportedRowsDecode() {
    PrintFixture f;
    TImport& w = *f.desk().importWindow;
    w.KindUsers->setChecked(true);
    QVERIFY(w.openFile(written(dir, "cards.csv", schoolfiles::utf8Bom(schoolfiles::roster()))));
    w.ImportButton->click();
    TCardPrint& p = *w.cardPrint();
    // The whole scene plays inside CardsButton->click() below, while the card window is open, so
    // what the lambda captures by reference is still alive.
    f.script().onWindowNamed[QStringLiteral("CardPrint")] = [&](QDialog*) {
        // The choice of the rows just imported is open and already selected because an import came
        // directly before.
        QVERIFY(p.ByImported->isEnabled());
        QVERIFY(p.ByImported->isChecked());
        p.SheetBox->setCurrentIndex(1);  // 4 × 11
        const QString pdf = f.file("cards.pdf");
        QVERIFY(f.printToPdf([&] { p.PreviewButton->click(); }, pdf));
        QCOMPARE(PdfText::barcodes(pdf), (QStringList{"200001", "200002", "200003", "200004"}));
        // Labels by a range of book numbers; none yet: the desk says so.
        p.Labels->setChecked(true);
        // The library holds no books, so the range 1 to 99 finds nothing and the click ends in a
        // message instead of a preview.
        p.FromBox->setText("1");
        p.ToBox->setText("99");
        p.PreviewButton->click();
        QCOMPARE(f.script().lastText(), QString::fromUtf8("印刷する行がありません。"));
        // A class.
        p.Cards->setChecked(true);
        p.ByClass->setChecked(true);
        p.ClassBox->setCurrentIndex(p.ClassBox->findText(QString::fromUtf8("1年2組")));
        const QString cls = f.file("class.pdf");
        QVERIFY(f.printToPdf([&] { p.PreviewButton->click(); }, cls));
        // Of the four imported pupils only 200003 is in this class.
        QCOMPARE(PdfText::barcodes(cls), QStringList{"200003"});
    };
    w.CardsButton->click();
    // The cards and the class each opened a preview; the empty label range opened none.
    QCOMPARE(f.previews, 2);
}

void tst_importWindow::mainWindowButtonBehindMasterDoor() {
    TestDesk t{true};
    TMain2& m = *t.desk->main;
    QVERIFY(m.BtnImport);
    // isVisibleTo asks whether the button would show if its window did, so the main window need
    // not be shown in this test.
    QVERIFY(!m.BtnImport->isVisibleTo(&m));
    m.Label5DblClick();
    QVERIFY(m.BtnImport->isVisibleTo(&m));
    QCOMPARE(m.BtnImport->text(), QString::fromUtf8("データ取り込み"));
    QVERIFY(!m.BtnImport->isEnabled());  // until the start-up has run
    // The import window has to fit a screen of 1024 by 768.
    QVERIFY(t.desk->importWindow->width() <= 1024 && t.desk->importWindow->height() <= 768);
}

QTEST_MAIN(tst_importWindow)
#include "tst_importWindow.moc"
