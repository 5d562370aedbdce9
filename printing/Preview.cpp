/*
 * Shows one report in a dialog with buttons for paging, zooming, printing and saving as PDF. One
 * QPrinter, set to the report's paper, serves both as the measuring device of the page view and as
 * the target of printing, so it is set up before the view is created and again around each print.
 * The view lays out its pages bit by bit and signals each change, which refreshes the page label.
 * Printing and saving run their dialogs through the modal seam, log and show a failure, and emit
 * printedOrSaved on success, while the preview stays open.
 */
#include "printing/Preview.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "printing/PageView.h"
#include "core/Log.h"
#include "ui/Modal.h"

namespace {

// Every device the desk prints on takes the report's own paper and
// margins: the paper's corner is the painter's origin.
void fitToReport(QPrinter& printer, const report::Report& report) {
    printer.setFullPage(true);
    // FuzzyMatch lets a size close to a standard one count as that paper, so 210 × 297 mm becomes
    // A4. The report's own margins are part of its layout, hence the zero margins below.
    printer.setPageSize(QPageSize(report.paperMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

// The report is kept by reference, here and in the page view, so the caller's report has to
// outlive the dialog. The view and the buttons are children of the dialog and are deleted with it.
TPreview::TPreview(ui::Modal& modal, const report::Report& report, const QString& pdfFile, QWidget* parent)
    : QDialog(parent), modal_(modal), report_(report), pdfFile_(pdfFile), printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("Preview"));
    setWindowTitle(QStringLiteral("印刷プレビュー　") + report.title);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // As tall as a page wants, never more than the screen has: on a small
    // screen (1366×768) the preview opens maximised.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize wanted(900, 960);
    if (screen) {
        const QRect room = screen->availableGeometry();
        resize(wanted.boundedTo(room.size() - QSize(0, 40)));  // the title bar
        // The 40 pixels stand for the title bar again. With 1366×768 available, 768 is less than
        // 960 + 40, so the window is maximised; the size set above, 900×728, is the one it has
        // when restored.
        if (room.height() < wanted.height() + 40 || room.width() < wanted.width())
            setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        resize(wanted);
    }
    // Has to come before the PageView is made, which measures texts and breaks pages on this
    // printer.
    fitToReport(printer_, report_);
    printer_.setDocName(report.title);

    // Only the page shown is laid out and painted; the rest follow while
    // the desk is idle.
    PreviewView = new PageView(report_, &printer_, this);
    PreviewView->setObjectName(QStringLiteral("PreviewView"));
    // From here until PageLabel is created nothing may make the view emit this signal, because
    // showPageNumber writes to that label.
    connect(PreviewView, &PageView::previewChanged, this, &TPreview::showPageNumber);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        b->setAutoDefault(false);
        // Twelve controls in one row: each as wide as its caption, not the
        // style's wider least, so that 閉じる stays on a 1024-wide screen.
        QString text = caption;
        // The ampersand marks the shortcut key and is not drawn, so 閉じる(&C) is measured as 閉じる(C).
        text.remove(QLatin1Char('&'));
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 18);
        return b;
    };
    FirstPage = button("FirstPage", QStringLiteral("|◀ 先頭"));
    PriorPage = button("PriorPage", QStringLiteral("◀ 前頁"));
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    PageLabel->setAlignment(Qt::AlignCenter);
    PageLabel->setMinimumWidth(90);
    NextPage = button("NextPage", QStringLiteral("次頁 ▶"));
    LastPage = button("LastPage", QStringLiteral("最終 ▶|"));
    ZoomIn = button("ZoomIn", QStringLiteral("拡大"));
    ZoomOut = button("ZoomOut", QStringLiteral("縮小"));
    FitWidth = button("FitWidth", QStringLiteral("幅に合わせる"));
    FitPage = button("FitPage", QStringLiteral("ページ全体"));
    Print = button("Print", QStringLiteral("印刷"));
    SavePdf = button("SavePdf", QStringLiteral("PDF保存"));
    Close = button("Close", QStringLiteral("閉じる(&C)"));

    connect(FirstPage, &QPushButton::clicked, this, [this] { PreviewView->setCurrentPage(1); });
    // No range check here: on page 1 this passes 0, and 次頁 on the last page passes one more than
    // there are. The buttons stay enabled, so setCurrentPage has to cope with such numbers.
    connect(PriorPage, &QPushButton::clicked, this, [this] { PreviewView->setCurrentPage(currentPage() - 1); });
    connect(NextPage, &QPushButton::clicked, this, [this] { PreviewView->setCurrentPage(currentPage() + 1); });
    // This pageCount() is the dialog's own and finishes the layout first. The view's count could
    // still be growing and would lead to a page in the middle of the report.
    connect(LastPage, &QPushButton::clicked, this, [this] { PreviewView->setCurrentPage(pageCount()); });
    connect(ZoomIn, &QPushButton::clicked, this, [this] { PreviewView->zoomIn(1.25); });
    connect(ZoomOut, &QPushButton::clicked, this, [this] { PreviewView->zoomOut(1.25); });
    connect(FitWidth, &QPushButton::clicked, this, [this] { PreviewView->fitToWidth(); });
    connect(FitPage, &QPushButton::clicked, this, [this] { PreviewView->fitInView(); });
    connect(Print, &QPushButton::clicked, this, &TPreview::PrintClick);
    connect(SavePdf, &QPushButton::clicked, this, &TPreview::SavePdfClick);
    // No button accepts the dialog, so its result says nothing about printing; callers learn of
    // that through printedOrSaved.
    connect(Close, &QPushButton::clicked, this, &QDialog::reject);

    auto* bar = new QHBoxLayout;
    // The list type is spelled out because a label among the buttons leaves no common type to
    // deduce; the lists below hold buttons alone.
    for (QWidget* w : std::initializer_list<QWidget*>{FirstPage, PriorPage, PageLabel, NextPage, LastPage})
        bar->addWidget(w);
    bar->addSpacing(16);
    for (QWidget* w : {ZoomIn, ZoomOut, FitWidth, FitPage}) bar->addWidget(w);
    bar->addStretch();
    for (QWidget* w : {Print, SavePdf, Close}) bar->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(PreviewView, 1);
    // Fills the label for the first time, since signals sent while the view was being constructed
    // were not yet connected.
    showPageNumber();
}

// Can take a while on a long report. showPageNumber asks the view instead, so that showing the
// number does not force the whole layout.
int TPreview::pageCount() const {
    PreviewView->completeLayout();
    return PreviewView->pageCount();
}
int TPreview::currentPage() const { return PreviewView->currentPage(); }

// With 5 pages laid out so far the label reads "1 / 5… ページ"; once the layout is complete with 12
// pages it reads "1 / 12 ページ".
void TPreview::showPageNumber() {
    // While the pages are still being laid out the count is not final.
    PageLabel->setText(QStringLiteral("%1 / %2%3 ページ")
                           .arg(currentPage())
                           .arg(PreviewView->pageCount())
                           .arg(PreviewView->complete() ? QString() : QStringLiteral("…")));
}

void TPreview::PrintClick() {
    QPrintDialog dialog(&printer_, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setWindowTitle(QStringLiteral("印刷"));
    if (modal_.exec(&dialog) != QDialog::Accepted) return;
    // The dialog may have chosen another printer, paper or orientation, so the report's own page
    // setup is put back before painting.
    fitToReport(printer_, report_);
    // The printer's state is read after painting, so an error that arises during the job counts as
    // a failure too.
    const bool printed = report::paint(report_, &printer_) && printer_.printerState() != QPrinter::Error;
    if (!printed) {
        core::log::write(QStringLiteral("印刷"), QStringLiteral("%1 を印刷できませんでした（プリンター %2）")
                                                     .arg(report_.title, printer_.printerName()));
        // A printer without a name, as when the output goes to a file, is reported by its output
        // file.
        modal_.error(this, QStringLiteral("印刷できませんでした。\nプリンター「%1」の状態を確認してください。")
                               .arg(printer_.printerName().isEmpty() ? printer_.outputFileName()
                                                                     : printer_.printerName()));
    }
    // The preview's own printer stays set to the report's paper.
    fitToReport(printer_, report_);
    if (printed) emit printedOrSaved();
}

void TPreview::SavePdfClick() {
    QFileDialog dialog(this, QStringLiteral("PDF保存"), pdfFile_, QStringLiteral("PDF ファイル (*.pdf)"));
    dialog.setObjectName(QStringLiteral("PdfSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // The question about overwriting is asked below through modal_; without this option the user
    // would be asked twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(pdfFile_);
    if (modal_.exec(&dialog) != QDialog::Accepted) return;
    // value(0) gives an empty string when nothing is selected, and the save then ends quietly.
    const QString file = dialog.selectedFiles().value(0);
    if (file.isEmpty()) return;
    // Answering no ends the save altogether; the file dialog does not open again.
    if (QFileInfo::exists(file) &&
        !modal_.ask(this, QStringLiteral("%1 は既にあります。\n上書きしますか？").arg(QFileInfo(file).fileName())))
        return;
    if (!report::savePdf(report_, file)) {
        core::log::write(QStringLiteral("印刷"), QStringLiteral("PDFを保存できませんでした: ") + file);
        modal_.error(this, QStringLiteral("PDFファイルを保存できませんでした。\n%1").arg(file));
    } else {
        // The next save proposes the file just written. After a failure the earlier proposal
        // stays.
        pdfFile_ = file;
        emit printedOrSaved();
    }
}
