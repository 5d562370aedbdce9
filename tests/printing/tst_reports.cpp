// The control barcode sheet and the two prints of the reservation notice,
// pressed as the librarian presses them and read back from the PDF the
// preview saves: texts and their places, the order of rows, the pages,
// the fonts carried by the file, and the control codes as a scanner reads
// them.
#include <QButtonGroup>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

#include "support/Find.h"

#include "PrintFixture.h"
#include "circulation/LendingTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "printing/ControlSheet.h"
#include "printing/Report.h"
#include "reservations/U_Fgyoumu1_W2.h"
#include "ui/ResultGrid.h"

namespace {

// Margins of the control sheet and the notice sheet: positions in their
// tables count from the printable area's corner.
const double M = 10;

struct Notice : PrintFixture {
    const QString key = QStringLiteral("9784003101018");
    explicit Notice(int scheme = 4) : PrintFixture(scheme) {
        book(101, QStringLiteral("こころ"), key);
        book(102, QStringLiteral("こころ（二冊目）"), key);
        user(QStringLiteral("000001"), QStringLiteral("10101"), QStringLiteral("青木　一郎"));
        user(QStringLiteral("000002"), QStringLiteral("10102"), QStringLiteral("井上　花子"));
        reservation(101, 1, QStringLiteral("000001"), QStringLiteral("2025-06-01 10:00:00"), key, QStringLiteral("電話済"));
        reservation(102, 1, QStringLiteral("000002"), QStringLiteral("2025-06-03 09:30:00"), key);
    }
    TFgyoumu1_W2& window() { return *desk().fgyoumu1W2; }

    // Shows the notice for book 101 as a return does and runs act in it.
    void show(const std::function<void(TFgyoumu1_W2&)>& act) {
        script().onWindowNamed[QStringLiteral("Fgyoumu1_W2")] = [&](QDialog*) { act(window()); };
        window().setup(101, key, false);
        window().showModal();
    }
    static QPushButton* button(TFgyoumu1_W2& w, const char* name) {
        return w.findChild<QPushButton*>(QLatin1String(name));
    }
    static ui::ResultGrid* grid(TFgyoumu1_W2& w) { return w.findChild<ui::ResultGrid*>(QStringLiteral("LibxGrid1")); }
};

}  // namespace

class tst_reports : public QObject {
    Q_OBJECT
private slots:
    void controlSheetTextsAndPlaces();
    void controlSheetScansAsItsFiveWords();
    void savedPdfEmbedsItsFonts();
    void noticeSheet_data();
    void noticeSheet();
    void reserverListOldestFirstUnderTheSelectedTitle();
    void longReserverListRepeatsHeadsAndNumbersPages();
    void previewPagesAndProposesAFileName();
    void printsOnTheChosenPrinter();
    void longRowGrowsAndMovesWholeToTheNextPage();
    void pdfSaveWithNoDocumentsFolder();
    void reserverListTitleWrapsOnThreeLines_data();
    void reserverListTitleWrapsOnThreeLines();
    void noticeTitleEndsWithAnEllipsis();
    void charactersOutsideTheBmp();
};

void tst_reports::controlSheetTextsAndPlaces() {
    PrintFixture f;
    const QString pdf = f.file(QStringLiteral("control.pdf"));
    LendingTab& tab = *f.desk().fgyoumu1->lendingTab();
    QVERIFY(child<QPushButton>(tab, "Button6")->isEnabled());
    QVERIFY(f.printToPdf([&] { child<QPushButton>(tab, "Button6")->click(); }, pdf));
    QCOMPARE(f.pages, 1);
    const PdfText text(pdf);
    QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
    QCOMPARE(text.pages, 1);
    const struct {
        const char* text;
        double x, y;
    } placed[] = {
        {"画面切替(がめんきりかえ)", 10, 18}, {"貸出画面", 16, 45}, {"返却画面", 112, 42},
        {"貸出処理(かしだししょり)", 10, 166}, {"貸出", 16, 189}, {"取消", 109, 189},
        {"延長", 16, 252},
    };
    for (const auto& p : placed) {
        const QString t = QString::fromUtf8(p.text);
        QVERIFY2(text.at(t, M + p.x, M + p.y), qPrintable(text.where(t)));
    }
    // Each reading stands under its caption, at the caption's left edge.
    const struct {
        const char* caption;
        const char* reading;
    } readings[] = {{"貸出画面", "(かしだしがめん)"}, {"返却画面", "(へんきゃくがめん)"},
                    {"貸出", "(かしだし)"},         {"取消", "(とりけし)"},
                    {"延長", "(えんちょう)"}};
    for (const auto& r : readings) {
        const auto caption = text.find(QString::fromUtf8(r.caption));
        const auto reading = text.find(QString::fromUtf8(r.reading));
        QCOMPARE(caption.size(), 1);
        QCOMPARE(reading.size(), 1);
        QVERIFY(std::abs(reading.first().mm.left() - caption.first().mm.left()) < 1.0);
        QVERIFY(reading.first().mm.top() > caption.first().mm.bottom() - 0.5);
        QVERIFY(reading.first().mm.top() < caption.first().mm.bottom() + 5);
    }
    // The code words in human-readable form, each under its bars, inside
    // its frame.
    for (const char* word : {"LENDING", "RETURN"}) {
        const auto w = text.find(QLatin1String(word));
        QCOMPARE(w.size(), 1);
        QVERIFY2(w.first().mm.top() > M + 72 + 12 && w.first().mm.bottom() < M + 38 + 63, qPrintable(text.where(QLatin1String(word))));
    }
    for (const char* word : {"ACTION", "CANCEL"}) {
        const auto w = text.find(QLatin1String(word));
        QCOMPARE(w.size(), 1);
        QVERIFY2(w.first().mm.top() > M + 215 + 12 && w.first().mm.bottom() < M + 182 + 63, qPrintable(text.where(QLatin1String(word))));
    }
    // The renewal code below the four others, inside its own frame, within
    // the page.
    {
        const auto w = text.find(QStringLiteral("RENEW"));
        QCOMPARE(w.size(), 1);
        QVERIFY2(w.first().mm.top() > M + 253 + 12 && w.first().mm.bottom() < M + 249 + 27,
                 qPrintable(text.where(QStringLiteral("RENEW"))));
    }
}

void tst_reports::controlSheetScansAsItsFiveWords() {
    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("control.pdf"));
    QVERIFY(report::savePdf(printing::controlSheet(), pdf));
    QCOMPARE(PdfText::barcodes(pdf),
             (QStringList{QStringLiteral("ACTION"), QStringLiteral("CANCEL"), QStringLiteral("LENDING"),
                          QStringLiteral("RENEW"), QStringLiteral("RETURN")}));
}

void tst_reports::savedPdfEmbedsItsFonts() {
    Notice f;
    const QString pdf = f.file(QStringLiteral("notice.pdf"));
    QVERIFY(f.printToPdf([&] { f.show([](TFgyoumu1_W2& w) { Notice::button(w, "Button2")->click(); }); }, pdf));
    const auto fonts = PdfText::fonts(pdf);
    QVERIFY(!fonts.isEmpty());
    QStringList names;
    for (const auto& font : fonts) {
        QVERIFY2(font.second, qPrintable(font.first + QStringLiteral(" is not embedded")));
        names << font.first;
    }
    // The Gothic of the heads and the Mincho of the rows: the BIZ UD faces.
    QVERIFY2(names.join(QLatin1Char(' ')).contains(QStringLiteral("BIZUDPGothic")), qPrintable(names.join(' ')));
    QVERIFY2(names.join(QLatin1Char(' ')).contains(QStringLiteral("BIZUDMincho")), qPrintable(names.join(' ')));
}

void tst_reports::noticeSheet_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<bool>("printTitle");
    QTest::addColumn<QString>("upperNumber");
    QTest::newRow("scheme 4, する") << 4 << true << QStringLiteral("10101");
    QTest::newRow("scheme 4, しない") << 4 << false << QStringLiteral("10101");
    QTest::newRow("scheme 5, する") << 5 << true << QStringLiteral("000001");
}

void tst_reports::noticeSheet() {
    QFETCH(int, scheme);
    QFETCH(bool, printTitle);
    QFETCH(QString, upperNumber);
    Notice f(scheme);
    const QString pdf = f.file(QStringLiteral("notice.pdf"));
    QVERIFY(f.printToPdf(
        [&] {
            f.show([&](TFgyoumu1_W2& w) {
                QVERIFY(Notice::button(w, "Button3")->isEnabled());
                Notice::grid(w)->setCurrentRow(0);
                auto* group = w.findChild<QButtonGroup*>();
                QVERIFY(group);
                group->button(printTitle ? 0 : 1)->click();
                Notice::button(w, "Button3")->click();
            });
        },
        pdf));
    QCOMPARE(f.pages, 1);
    const PdfText text(pdf);
    QCOMPARE(text.pages, 1);

    const QString heading = QStringLiteral("予約図書の連絡");
    const QString message = QStringLiteral("予約図書の貸出が可能になりましたので連絡します。");
    QVERIFY2(text.at(heading, M + 11, M + 26) && text.at(heading, M + 11, M + 168), qPrintable(text.where(heading)));
    QVERIFY2(text.at(message, M + 23, M + 42) && text.at(message, M + 23, M + 184), qPrintable(text.where(message)));
    // Labels right-aligned in their 19 mm boxes.
    const QString reserver = QStringLiteral("予約者");
    const QString when = QStringLiteral("予約日時");
    QVERIFY2(text.at(reserver, M + 24 + 19, M + 55, true) && text.at(reserver, M + 23 + 19, M + 197, true),
             qPrintable(text.where(reserver)));
    QVERIFY2(text.at(when, M + 23 + 19, M + 74, true) && text.at(when, M + 22 + 19, M + 216, true),
             qPrintable(text.where(when)));
    // The upper copy's number by the desk's scheme, the lower's always the
    // operating number.
    QVERIFY2(text.at(upperNumber, M + 53, M + 55), qPrintable(text.where(upperNumber)));
    QVERIFY2(text.at(QStringLiteral("10101"), M + 53, M + 197), qPrintable(text.where(QStringLiteral("10101"))));
    const QString name = QStringLiteral("青木　一郎");
    QVERIFY2(text.at(name, M + 53, M + 61) && text.at(name, M + 53, M + 203), qPrintable(text.where(name)));
    const QString time = QStringLiteral("2025/06/01 10:00:00");
    QVERIFY2(text.at(time, M + 53, M + 74) && text.at(time, M + 53, M + 216), qPrintable(text.where(time)));
    // "しない" takes the title off the upper copy only.
    const QString title = QStringLiteral("こころ");
    QVERIFY2(text.at(title, M + 53, M + 231), qPrintable(text.where(title)));
    QCOMPARE(text.count(title), printTitle ? 2 : 1);
    if (printTitle) QVERIFY2(text.at(title, M + 53, M + 89), qPrintable(text.where(title)));
}

void tst_reports::reserverListOldestFirstUnderTheSelectedTitle() {
    Notice f;
    f.reservation(101, 2, QStringLiteral("000002"), QStringLiteral("2025-05-20 08:00:00"), f.key,
                  QStringLiteral("至急"));
    const QString pdf = f.file(QStringLiteral("list.pdf"));
    int rowAfter = -1;
    QVERIFY(f.printToPdf(
        [&] {
            f.show([&](TFgyoumu1_W2& w) {
                Notice::grid(w)->setCurrentRow(2);  // the reservation of the second copy
                Notice::button(w, "Button2")->click();
                rowAfter = Notice::grid(w)->currentRow();
            });
        },
        pdf));
    QCOMPARE(rowAfter, 0);  // the list is back on its first row
    const PdfText text(pdf);
    const double left = 20;
    QVERIFY2(text.at(QStringLiteral("図書の予約者一覧"), (210 - text.find(QStringLiteral("図書の予約者一覧")).value(0).mm.width()) / 2, 10),
             qPrintable(text.where(QStringLiteral("図書の予約者一覧"))));
    QVERIFY2(text.at(QStringLiteral("こころ（二冊目）"), 210 - 20, 20, true, 1.5),
             qPrintable(text.where(QStringLiteral("こころ（二冊目）"))));
    for (const char* head : {"予約日時", "氏　　名", "メ　　モ"}) QCOMPARE(text.count(QString::fromUtf8(head)), 1);
    // Rows oldest first: time, user number, name, memo.
    const QStringList lines = text.lineTexts(1);
    const int first = lines.indexOf(PdfText::norm(QStringLiteral("2025/05/20 08:00:00 10102 井上　花子 至急")));
    QVERIFY2(first > 0, qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.value(first + 1), PdfText::norm(QStringLiteral("2025/06/01 10:00:00 10101 青木　一郎 電話済")));
    QCOMPARE(lines.value(first + 2), PdfText::norm(QStringLiteral("2025/06/03 09:30:00 10102 井上　花子")));
    // The time centred in its 40 mm head, the name from the 氏名 column.
    const auto time = text.find(QStringLiteral("2025/05/20 08:00:00"));
    QCOMPARE(time.size(), 1);
    QVERIFY(std::abs(time.first().mm.center().x() - (left + 20)) < 1.0);
    const auto name = text.find(QStringLiteral("井上　花子"));
    QVERIFY(!name.isEmpty());
    QVERIFY(name.first().mm.left() > left + 55 && name.first().mm.left() < left + 57);
}

void tst_reports::longReserverListRepeatsHeadsAndNumbersPages() {
    Notice f;
    // 100 more reservations of the title, made in no particular order.
    for (int i = 0; i < 100; ++i) {
        const int minute = (i * 37) % 100;
        f.user(QStringLiteral("1%1").arg(minute, 5, 10, QLatin1Char('0')), QStringLiteral("2%1").arg(minute, 4, 10, QLatin1Char('0')),
               QStringLiteral("利用者%1").arg(minute, 3, 10, QLatin1Char('0')));
        f.reservation(101, 10 + i, QStringLiteral("1%1").arg(minute, 5, 10, QLatin1Char('0')),
                      QStringLiteral("2025-04-01 %1:%2:00").arg(10 + minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0')),
                      f.key);
    }
    const QString pdf = f.file(QStringLiteral("long.pdf"));
    QVERIFY(f.printToPdf([&] { f.show([](TFgyoumu1_W2& w) { Notice::button(w, "Button2")->click(); }); }, pdf));
    const PdfText text(pdf);
    QCOMPARE(text.pages, 3);
    QCOMPARE(f.pages, 3);
    QStringList names;
    for (int p = 1; p <= text.pages; ++p) {
        for (const char* head : {"予約日時", "氏　　名", "メ　　モ"})
            QVERIFY2(text.count(QString::fromUtf8(head), p) == 1, qPrintable(QStringLiteral("page %1").arg(p)));
        // The page number at the right edge of the footer.
        QVERIFY2(text.at(QString::number(p), 210 - 20, 297 - 10 - 8 + 2, true, 1.0, p),
                 qPrintable(text.where(QString::number(p))));
        for (const QString& line : text.lineTexts(p))
            if (line.contains(PdfText::norm(QStringLiteral("利用者")))) names << line.section(QLatin1Char(' '), 3, 3);
    }
    // Every reservation once, oldest first, across the pages.
    QCOMPARE(names.size(), 100);
    for (int i = 0; i < 100; ++i) QCOMPARE(names.at(i), PdfText::norm(QStringLiteral("利用者%1").arg(i, 3, 10, QLatin1Char('0'))));
}

void tst_reports::previewPagesAndProposesAFileName() {
    PrintFixture f;
    QStringList shown;
    QString proposed;
    int pages = 0;
    bool maximised = false;
    f.script().onWindowNamed[QStringLiteral("Preview")] = [&](QDialog* d) {
        auto* p = qobject_cast<TPreview*>(d);
        pages = p->pageCount();
        proposed = p->proposedPdfFile();
        // A screen lower than the preview's 960 pixels and its title bar
        // (the offscreen screen here, 1366×768 at a counter) gets it
        // maximised, so it never runs off the screen.
        const QRect room = p->screen()->availableGeometry();
        maximised = room.height() >= 1000 || (p->windowState() & Qt::WindowMaximized);
        for (QPushButton* b : p->findChildren<QPushButton*>()) shown << b->text();
        const QString keep = qEnvironmentVariable("KIVO_KEEP_PDF");
        if (!keep.isEmpty()) p->grab().save(QDir(keep).filePath(QStringLiteral("preview.png")));
        p->Close->click();
    };
    LendingTab& tab = *f.desk().fgyoumu1->lendingTab();
    child<QPushButton>(tab, "Button6")->click();
    QCOMPARE(f.script().windows, QStringList{QStringLiteral("Preview")});
    QCOMPARE(pages, 1);
    QVERIFY(maximised);
    QVERIFY(shown.contains(QStringLiteral("印刷")));
    QVERIFY(shown.contains(QStringLiteral("PDF保存")));
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty() || !QDir(docs).exists()) docs = QDir::homePath();
    QCOMPARE(proposed, QDir(docs).filePath(QStringLiteral("制御バーコード_20250610.pdf")));
    QVERIFY(f.script().messages.isEmpty());
}

void tst_reports::printsOnTheChosenPrinter() {
    PrintFixture f;
    const QString out = f.file(QStringLiteral("printer.pdf"));
    bool cancelled = false;
    f.script().onWindowNamed[QStringLiteral("PrintDialog")] = [&](QDialog* d) {
        auto* dialog = qobject_cast<QPrintDialog*>(d);
        QVERIFY(dialog);
        if (!cancelled) {
            cancelled = true;  // the first time the librarian changes her mind
            dialog->reject();
            return;
        }
        // The printer chosen: a file printer, so that the test can read it.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(out);
        dialog->done(QDialog::Accepted);
    };
    f.script().onWindowNamed[QStringLiteral("Preview")] = [&](QDialog* d) {
        auto* p = qobject_cast<TPreview*>(d);
        p->Print->click();
        QVERIFY(!QFile::exists(out));
        p->Print->click();
    };
    child<QPushButton>(f.desk().fgyoumu1->lendingTab(), "Button6")->click();
    QVERIFY(QFile::exists(out));
    QVERIFY(f.script().messages.isEmpty());
    QCOMPARE(PdfText::barcodes(out).size(), 5);
    QVERIFY(PdfText(out).count(QStringLiteral("画面切替(がめんきりかえ)")) == 1);
}

void tst_reports::longRowGrowsAndMovesWholeToTheNextPage() {
    // A layout of its own: a row whose memo wraps over several lines grows,
    // and a row that no longer fits moves whole under the next page's head.
    report::Report r;
    r.title = QStringLiteral("試験");
    r.marginsMm = QMarginsF(20, 10, 20, 10);
    report::Band head;
    head.heightMm = 6;
    head.cell(0, 170, QStringLiteral("見出し"), report::Face::Meiryo, 9);
    r.pageHeader = head;
    for (int i = 0; i < 40; ++i) {
        report::Band b;
        b.heightMm = 6;
        b.cell(0, 30, QStringLiteral("行%1").arg(i), report::Face::MSMincho, 9);
        b.cell(30, 40, i == 39 ? QString(QStringLiteral("長いメモの文章です。")).repeated(16) : QString(), report::Face::MSMincho, 9);
        r.rows.push_back(b);
    }
    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grow.pdf"));
    QVERIFY(report::savePdf(r, pdf));
    const PdfText text(pdf);
    QCOMPARE(text.pages, 2);
    QCOMPARE(text.count(QStringLiteral("見出し"), 2), 1);
    QCOMPARE(text.count(QStringLiteral("行39"), 2), 1);  // the grown row moved whole
    QCOMPARE(text.count(QStringLiteral("行38"), 1), 1);
    // Its memo wraps into many lines inside the 40 mm column.
    int memoLines = 0;
    for (const auto& p : text.pieces)
        if (p.page == 2 && p.text.contains(QStringLiteral("メモ"))) {
            ++memoLines;
            QVERIFY(p.mm.left() >= 20 + 30 && p.mm.right() <= 20 + 70 + 0.5);
        }
    QVERIFY(memoLines >= 5);
}

void tst_reports::pdfSaveWithNoDocumentsFolder() {
    const QByteArray home = qgetenv("HOME");
    const QTemporaryDir dir;
    qputenv("HOME", dir.path().toLocal8Bit());
    PrintFixture f;
    QString proposed;
    f.script().onWindowNamed[QStringLiteral("PdfSaveDialog")] = [](QDialog* d) { d->accept(); };  // as proposed
    f.script().onWindowNamed[QStringLiteral("Preview")] = [&](QDialog* d) {
        auto* p = qobject_cast<TPreview*>(d);
        proposed = p->proposedPdfFile();
        p->SavePdf->click();
    };
    const QStringList workingFolder = QDir::current().entryList(QDir::Files);
    child<QPushButton>(*f.desk().fgyoumu1->lendingTab(), "Button6")->click();
    qputenv("HOME", home);
    // No documents folder: the home folder, and the file is saved there.
    const QString expected = QDir(dir.path()).filePath(QStringLiteral("制御バーコード_20250610.pdf"));
    QCOMPARE(proposed, expected);
    QVERIFY(QFileInfo::exists(expected));
    QCOMPARE(PdfText::barcodes(expected).size(), 5);
    QCOMPARE(QDir::current().entryList(QDir::Files), workingFolder);
    QVERIFY(f.script().messages.isEmpty());
}

void tst_reports::reserverListTitleWrapsOnThreeLines_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("lines");
    QTest::newRow("60 characters, the column's most") << 60 << 2;
    QTest::newRow("200 characters") << 200 << 3;
}

void tst_reports::reserverListTitleWrapsOnThreeLines() {
    QFETCH(int, length);
    QFETCH(int, lines);
    Notice f;
    // Kanji that other faces share with radicals, in a title of `length`.
    const QString base = QStringLiteral("一日一冊田んぼの高い面から青空を見上げる子どもたちの物語と歌");
    const QString title = base.repeated(length / base.size() + 1).left(length);
    f.t.lib().execute(QStringLiteral("UPDATE Book SET syomei2=:t"), {{QStringLiteral("t"), title}});
    const QString pdf = f.file(QStringLiteral("title.pdf"));
    QVERIFY(f.printToPdf([&] { f.show([](TFgyoumu1_W2& w) { Notice::button(w, "Button2")->click(); }); }, pdf));
    const PdfText text(pdf);
    // The lines under the heading and above the column heads, right-aligned
    // at the right margin, inside the page's width.
    QStringList read;
    for (const auto& row : text.rows(1)) {
        const PdfText::Piece& first = row.first();
        if (first.mm.top() < 18 || first.text == PdfText::norm(QStringLiteral("予約日時"))) continue;
        if (read.size() == lines) break;
        QString line;
        for (const auto& w : row) line += w.text;
        QVERIFY2(row.first().mm.left() >= 20 - 0.1 && std::abs(row.last().mm.right() - 190) < 1.0,
                 qPrintable(text.where(row.first().text)));
        read << line;
    }
    QCOMPARE(read.size(), lines);
    const QString joined = read.join(QString());
    if (length <= 60) {
        QCOMPARE(joined, PdfText::norm(title));
    } else {
        const QString ellipsis = PdfText::norm(QString(QChar(0x2026)));
        QVERIFY2(joined.endsWith(ellipsis), qPrintable(joined));
        QVERIFY(PdfText::norm(title).startsWith(joined.chopped(ellipsis.size())));
    }
}

void tst_reports::noticeTitleEndsWithAnEllipsis() {
    Notice f;
    const QString title = QStringLiteral("とても長い書名の本が予約されました").repeated(12);
    f.t.lib().execute(QStringLiteral("UPDATE Book SET syomei2=:t"), {{QStringLiteral("t"), title}});
    const QString pdf = f.file(QStringLiteral("notice-title.pdf"));
    QVERIFY(f.printToPdf(
        [&] {
            f.show([&](TFgyoumu1_W2& w) {
                Notice::grid(w)->setCurrentRow(0);
                Notice::button(w, "Button3")->click();
            });
        },
        pdf));
    const PdfText text(pdf);
    // The lower copy's title box (16 mm from 231 mm): its last line ends
    // with "…", and nothing of the title stands below the box.
    QString last;
    for (const auto& row : text.rows(1)) {
        const double top = row.first().mm.top();
        if (top < M + 231 - 0.5) continue;
        QVERIFY2(top < M + 231 + 16, qPrintable(text.where(row.first().text)));
        last = row.last().text;
    }
    QVERIFY2(last.endsWith(PdfText::norm(QString(QChar(0x2026)))), qPrintable(last));
}

void tst_reports::charactersOutsideTheBmp() {
    // 𠮷 (U+20BB7) lies outside the BMP; the page shows it from a fallback
    // face, but Qt's PDF writer leaves it out of the text layer (see
    // docs/administration.md, "The text of saved PDFs"); the characters
    // around it must come back whole.
    report::Report r;
    r.title = QStringLiteral("試験");
    report::Band b;
    b.heightMm = 10;
    b.text(0, 0, 150, 8, QStringLiteral("𠮷野家の一日"), report::Face::MSMincho, 12);
    r.rows.push_back(b);
    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("nonbmp.pdf"));
    QVERIFY(report::savePdf(r, pdf));
    const PdfText text(pdf);
    QString all;
    for (const auto& p : text.pieces) all += p.text;
    QVERIFY2(all.contains(QStringLiteral("野家の一日")), qPrintable(all));
    qInfo("text layer: %s", qPrintable(all));
}

QTEST_MAIN(tst_reports)
#include "tst_reports.moc"
