// The preview's page: one page of a report at a time, laid out and painted
// only when it is shown, so that a month's list of some hundred pages shows
// its first page at once. The rest of the pages are laid out a slice at a
// time while the event loop is idle, and the page count grows until it is
// complete. The layout is the printer's own, so the preview breaks its
// pages as the printout and the PDF do.
#pragma once

#include <QImage>
#include <QScrollArea>
#include <QTimer>
#include <memory>

#include "printing/Report.h"

class QLabel;

class PageView : public QScrollArea {
    Q_OBJECT
public:
    // printer: the device whose fonts and resolution lay the pages out.
    PageView(const report::Report& report, QPaintDevice* printer, QWidget* parent = nullptr);
    ~PageView() override;

    // The pages laid out so far; complete() says whether that is all.
    int pageCount() const;
    bool complete() const;
    // Lays out every page now (printing, saving, a caller that needs the
    // final count).
    void completeLayout();
    int currentPage() const { return current_; }  // from 1
    void setCurrentPage(int page);                // laid out on demand
    int paintedPages() const { return painted_; }  // pages painted since the view opened

    void zoomIn(double factor = 1.25);
    void zoomOut(double factor = 1.25);
    void fitToWidth();
    void fitInView();

signals:
    // The page shown, the zoom or the page count changed.
    void previewChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Fit { Width, Page, None };
    void render();
    void layOutSlice();
    double fittedPixelsPerMm() const;

    const report::Report& report_;
    QPaintDevice* printer_;
    std::unique_ptr<report::Layout> layout_;
    QLabel* page_;
    QTimer background_;
    Fit fit_ = Fit::Width;
    double pixelsPerMm_ = 4;
    int current_ = 1;
    int painted_ = 0;
};
