/*
 * Shows one page of a report as an image on a label inside a scroll area. One layout object is
 * shared by the idle timer, which extends it page by page, by jumps to a page not reached yet, and
 * by the painting. Page changes, zooming and, while a fit mode is on, resizing lead to a fresh
 * image; those and layout progress are announced with previewChanged. The report and the printer
 * are not copied, so both must outlive the view.
 */
#include "printing/PageView.h"

#include <climits>

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

namespace {

// A slice of the background layout: short enough that a scan typed
// meanwhile is not kept waiting.
constexpr int kSliceMs = 15;
constexpr int kGapMm = 4;  // grey border around the page

}  // namespace

// The deferred layout already holds the first page when it returns, so render() has something to
// paint. A grouped report is complete by then and the timer is not started.
PageView::PageView(const report::Report& report, QPaintDevice* printer, QWidget* parent)
    : QScrollArea(parent), report_(report), printer_(printer),
      layout_(std::make_unique<report::Layout>(report, printer, report::Layout::deferred)),
      page_(new QLabel) {
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    page_->setAlignment(Qt::AlignCenter);
    setWidget(page_);
    setWidgetResizable(false);
    background_.setInterval(0);
    connect(&background_, &QTimer::timeout, this, &PageView::layOutSlice);
    if (!layout_->complete()) background_.start();
    render();
}

PageView::~PageView() = default;

int PageView::pageCount() const { return layout_->pageCount(); }
bool PageView::complete() const { return layout_->complete(); }

// Emits even when the layout was complete before, so a slot on previewChanged must not call this.
void PageView::completeLayout() {
    layout_->layOut(INT_MAX);
    background_.stop();
    emit previewChanged();
}

// Asks for one page at a time and checks the clock between pages, so a slice overruns by at most
// the page in progress.
void PageView::layOutSlice() {
    QElapsedTimer t;
    t.start();
    while (!layout_->complete() && t.elapsed() < kSliceMs) layout_->layOut(layout_->pageCount() + 1);
    if (layout_->complete()) background_.stop();
    emit previewChanged();
}

void PageView::setCurrentPage(int page) {
    if (page > layout_->pageCount()) layout_->layOut(page);
    // Asking for page 5 of a 3-page report lays out all 3 and lands on 3; page 0, from 前頁 on the
    // first page, becomes 1 and changes nothing.
    page = qBound(1, page, qMax(1, layout_->pageCount()));
    if (page == current_) return;
    current_ = page;
    render();
}

void PageView::zoomIn(double factor) {
    // Leaving the fit mode keeps a later resize from undoing the chosen zoom.
    fit_ = Fit::None;
    pixelsPerMm_ = qMin(pixelsPerMm_ * factor, 40.0);
    render();
}

void PageView::zoomOut(double factor) {
    fit_ = Fit::None;
    pixelsPerMm_ = qMax(pixelsPerMm_ / factor, 0.5);
    render();
}

void PageView::fitToWidth() {
    fit_ = Fit::Width;
    render();
}

void PageView::fitInView() {
    fit_ = Fit::Page;
    render();
}

void PageView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (fit_ != Fit::None) render();
}

double PageView::fittedPixelsPerMm() const {
    const QSizeF paper = report_.paperMm + QSizeF(2 * kGapMm, 2 * kGapMm);
    // Room for the vertical scroll bar is kept whether it shows or not, so its coming and going
    // does not change the width fit. With 210 mm paper and 872 pixels of room the result is 872 /
    // 218 = 4 pixels per mm.
    const QSize room = maximumViewportSize() - QSize(verticalScrollBar()->sizeHint().width(), 0);
    const double byWidth = room.width() / paper.width();
    if (fit_ == Fit::Width) return byWidth;
    return qMin(byWidth, maximumViewportSize().height() / paper.height());
}

void PageView::render() {
    if (fit_ != Fit::None) pixelsPerMm_ = qMax(0.5, fittedPixelsPerMm());
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: 210 mm at 4 pixels per mm on a 1.5× screen is 1260 pixels wide.
    const QSize size = (report_.paperMm * pixelsPerMm_ * ratio).toSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The image takes the printer's resolution, so the fonts resolve to
    // the sizes the layout measured; the painter scales them to the screen.
    image.setDotsPerMeterX(qRound(printer_->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(printer_->logicalDpiY() / 0.0254));
    if (current_ <= layout_->pageCount()) {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // The layout paints in printer dots. At 600 dpi a 210 mm page is about 4961 dots wide, so
        // an 840-pixel image needs a scale of about 0.169.
        painter.scale(size.width() / (report_.paperMm.width() * printer_->logicalDpiX() / 25.4),
                      size.height() / (report_.paperMm.height() * printer_->logicalDpiY() / 25.4));
        layout_->paintPage(painter, current_ - 1);
        ++painted_;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    page_->setPixmap(pixmap);
    const int gap = qRound(kGapMm * pixelsPerMm_);
    page_->resize(pixmap.deviceIndependentSize().toSize() + QSize(2 * gap, 2 * gap));
    emit previewChanged();
}
