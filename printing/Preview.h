// The desk's report preview: the pages of one report, paged and zoomed,
// printed on a chosen printer or saved as a PDF file. It is shown modally
// through the modal seam and returns to the window that opened it.
#pragma once

#include <QDialog>
#include <QPrinter>

#include "printing/Report.h"

class QLabel;
class PageView;
class QPushButton;
namespace ui {
class Modal;
}

class TPreview : public QDialog {
    Q_OBJECT
public:
    // pdfFile: the file the save dialog proposes.
    TPreview(ui::Modal& modal, const report::Report& report, const QString& pdfFile, QWidget* parent = nullptr);

    // Every page: the layout is finished first when it is still running.
    int pageCount() const;
    int currentPage() const;  // from 1
    QString proposedPdfFile() const { return pdfFile_; }

    void PrintClick();    // 印刷: the printer dialog, then the pages on that printer
    void SavePdfClick();  // PDF保存: the save dialog, then the file

    PageView* PreviewView;
    QPushButton* FirstPage;
    QPushButton* PriorPage;
    QPushButton* NextPage;
    QPushButton* LastPage;
    QLabel* PageLabel;
    QPushButton* ZoomIn;
    QPushButton* ZoomOut;
    QPushButton* FitWidth;
    QPushButton* FitPage;
    QPushButton* Print;
    QPushButton* SavePdf;
    QPushButton* Close;

signals:
    // The pages went to a printer or into a PDF file (not when they were
    // only looked at, nor when printing or saving failed or was cancelled).
    void printedOrSaved();

private:
    void showPageNumber();

    ui::Modal& modal_;
    const report::Report& report_;
    QString pdfFile_;
    QPrinter printer_;
};
