/*
 * Builds reports from bands of items, breaks them into pages and paints those pages on a printer,
 * a PDF or the preview's image. Positions are kept in millimetres and turned into device dots with
 * the resolution of the device given to the layout. The layout walks through the report's header,
 * rows and summary one band at a time, so it can stop after any page and go on later. Finished
 * pages hold pointers to the report's bands and the heights measured for them, so the report must
 * stay alive and unchanged while a layout uses it. Measuring and painting share the same font and
 * line-breaking functions, which keeps row heights and printed lines in agreement.
 */
#include "printing/Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <climits>

#include "core/Rows.h"
#include "ui/Barcode.h"

namespace report {

// The two faces stand for lists of families, of which Qt takes the first one installed. Text is
// measured and painted with fonts from here; a font made elsewhere could break lines differently.
QFont font(Face face, double points) {
    QFont f;
    if (face == Face::Meiryo)
        f.setFamilies({QStringLiteral("BIZ UDPGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")});
    else
        f.setFamilies({QStringLiteral("BIZ UDMincho"), QStringLiteral("IPAexMincho"), QStringLiteral("Noto Serif CJK JP")});
    f.setPointSizeF(points);
    // Outlines at their true size: a page measured for the preview keeps
    // its line breaks on paper and in the PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// ---- building bands --------------------------------------------------------

Item& Band::text(double x, double y, double w, double h, const QString& text, Face face, double points,
                 Qt::Alignment align) {
    // The box is relative to the band: paintBand() adds the left margin and the height at which
    // the band was placed. The item is returned by reference so that callers can set its name,
    // wrapping or visibility.
    Item i;
    i.kind = Item::Text;
    i.mm = QRectF(x, y, w, h);
    i.text = text;
    i.face = face;
    i.points = points;
    i.align = align;
    return add(i);
}

// A table cell: its box starts at the band's top and takes the band's height at the time of the
// call, so heightMm has to be set first. It grows with its text, and fillBand stretches its frame
// to the band's final height. If one cell of a 6 mm row needs 11 mm, its neighbours are framed 11
// mm high too.
Item& Band::cell(double x, double w, const QString& text, Face face, double points, Qt::Alignment align, int frame,
                 double frameMm) {
    Item i;
    i.kind = Item::Text;
    i.mm = QRectF(x, 0, w, heightMm);
    i.text = text;
    i.face = face;
    i.points = points;
    i.align = align;
    i.wrap = true;
    i.grow = true;
    i.fillBand = true;
    i.frame = frame;
    i.frameMm = frameMm;
    i.paddingMm = 0.6;
    return add(i);
}

Item& Band::line(double x1, double y1, double x2, double y2, double penMm, const QColor& colour) {
    Item i;
    i.kind = Item::Line;
    // The rectangle merely carries the two end points; its width or height may be zero or
    // negative, and painting still joins the same two points.
    i.mm = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    i.penMm = penMm;
    i.colour = colour;
    return add(i);
}

Item& Band::rect(double x, double y, double w, double h, double penMm, const QColor& colour) {
    Item i;
    i.kind = Item::Rect;
    i.mm = QRectF(x, y, w, h);
    i.penMm = penMm;
    i.colour = colour;
    return add(i);
}

Item& Band::barcode(double x, double y, const QString& code, double moduleMm, double barsMm, double textPoints) {
    Item i;
    i.kind = Item::Barcode;
    const ui::Code39Size size = ui::code39Size(code);
    // The box covers the bars without the quiet zones, so x is where the first bar begins. With
    // 100 modules, 10 of them quiet on either side, and 0.3 mm per module it is (100 - 20) × 0.3 =
    // 24 mm wide.
    i.mm = QRectF(x, y, (size.modules - 2 * size.quiet) * moduleMm, barsMm);
    i.text = code;
    i.moduleMm = moduleMm;
    i.barcodeTextPoints = textPoints;
    return add(i);
}

Item& Band::painted(double x, double y, double w, double h,
                    std::function<void(QPainter& painter, const QRectF& box, double pxPerMm)> paint) {
    Item i;
    i.kind = Item::Painted;
    i.mm = QRectF(x, y, w, h);
    // Kept in the item and called whenever its page is painted, so whatever the function captures
    // must still be valid then.
    i.paint = std::move(paint);
    return add(i);
}

// Searches the single bands first and then the rows from the top, and returns the first match. For
// a name repeated in the rows that is the uppermost row's item. The result is null when no item
// has the name.
Item* Report::find(const QString& name) {
    for (std::optional<Band>* b : {&reportTitle, &pageHeader, &header, &summary, &pageFooter}) {
        if (!*b) continue;
        for (Item& i : (*b)->items)
            if (i.name == name) return &i;
    }
    for (Band& b : rows)
        for (Item& i : b.items)
            if (i.name == name) return &i;
    return nullptr;
}

// The search changes nothing, so the cast merely shares the loop; the caller gets a const pointer.
const Item* Report::find(const QString& name) const { return const_cast<Report*>(this)->find(name); }

// ---- layout ------------------------------------------------------------------

namespace {

// A text with the page number, the group's page count and the group put in.
QString pageText(const QString& text, int pageNumber, int pageCount, const QString& group) {
    // The group's text goes in last, so it is not itself searched for the page placeholders.
    QString t = text;
    return t.replace(PageNumber, QString::number(pageNumber))
        .replace(PageCount, QString::number(pageCount))
        .replace(GroupText, group);
}

}  // namespace

Layout::Layout(const Report& report, QPaintDevice* device) : Layout(report, device, deferred) {
    while (!flow_.done) step();
}

Layout::Layout(const Report& report, QPaintDevice* device, Deferred)
    : report_(report), device_(device), dpmX_(device->logicalDpiX() / 25.4), dpmY_(device->logicalDpiY() / 25.4) {
    // Body bands must end above the footer: paper 297 mm high with a 10 mm bottom margin and an 8
    // mm footer gives a limit of 279 mm.
    const double bottom = report.paperMm.height() - report.marginsMm.bottom();
    flow_.footer = report.pageFooter ? heightOf(*report.pageFooter) : 0;
    flow_.limit = bottom - flow_.footer;
    // Starts with the first row's group, so that row does not open a new page.
    flow_.group = report.rows.isEmpty() ? QString() : report.rows.first().group;
    startPage(true);
    // A grouped report numbers its pages within each group, which needs
    // every page: it is laid out whole.
    const bool grouped = std::any_of(report.rows.begin(), report.rows.end(),
                                     [](const Band& b) { return !b.group.isEmpty(); });
    layOut(grouped ? INT_MAX : 1);
}

bool Layout::layOut(int pages) {
    while (!flow_.done && pages_.size() < pages) step();
    return flow_.done;
}

void Layout::place(const Band& b, double h) {
    // Stores the band's address, not a copy.
    flow_.current.push_back({&b, flow_.y, h});
    flow_.y += h;
}

void Layout::finishPage() {
    // The footer goes at the body's limit even on a page that is partly filled, so it stands at
    // the same height throughout.
    if (report_.pageFooter) flow_.current.push_back({&*report_.pageFooter, flow_.limit, flow_.footer});
    pages_.push_back(flow_.current);
    flow_.current.clear();
    // The pages of a group are numbered from 1.
    const int p = pages_.size() - 1;
    // Compares with the group of the page before: pages of the groups A, A, B are numbered 1, 2,
    // 1. A report without groups has the same empty group on its pages and simply counts on.
    // flow_.group must still be that of the page being closed, so step() changes it afterwards.
    pageNumbers_ << (p > 0 && pageGroups_.at(p - 1) == flow_.group ? pageNumbers_.at(p - 1) + 1 : 1);
    pageGroups_ << flow_.group;
}

void Layout::startPage(bool first) {
    flow_.y = report_.marginsMm.top();
    if (first && report_.reportTitle) place(*report_.reportTitle, heightOf(*report_.reportTitle));
    if (report_.pageHeader) place(*report_.pageHeader, heightOf(*report_.pageHeader));
    // Marks where the body begins, so that step() can tell an empty page from one that already
    // holds a band.
    flow_.bodyTop = flow_.y;
}

// Handles one band per call. flow_.next is -1 for the header, then the row's index, then the
// number of rows for the summary; the call after that closes the last page and fills in the page
// counts.
void Layout::step() {
    const int rows = report_.rows.size();
    const Band* band = nullptr;
    if (flow_.next == -1)
        band = report_.header ? &*report_.header : nullptr;
    else if (flow_.next < rows)
        band = &report_.rows.at(flow_.next);
    else if (flow_.next == rows)
        band = report_.summary ? &*report_.summary : nullptr;
    else {
        finishPage();
        flow_.done = true;
        pageCounts_.resize(pages_.size());
        // Runs backwards so that the last page of a group hands its number to the pages before it:
        // page numbers 1, 2, 1, 2, 3 give the counts 2, 2, 3, 3, 3.
        for (int p = pages_.size() - 1; p >= 0; --p)
            pageCounts_[p] =
                p + 1 < pages_.size() && pageNumbers_.at(p + 1) > 1 ? pageCounts_.at(p + 1) : pageNumbers_.at(p);
        return;
    }
    // Moves on before the early return, otherwise a report without a header or summary would stay
    // at this position for good.
    ++flow_.next;
    if (!band) return;
    // The index was already advanced, hence the - 1. Header and summary are excluded from the test
    // and stay with the current group.
    if (flow_.next - 1 >= 0 && flow_.next - 1 < rows && band->group != flow_.group) {
        finishPage();
        flow_.group = band->group;
        startPage(false);
    }
    // A band that does not fit goes whole to the next page, under that
    // page's header; one taller than a page stands alone on its page.
    const double h = heightOf(*band);
    // With a limit of 279, a 6 mm band at 275 would end at 281 and moves to a new page. The second
    // condition lets a band too tall for any page be placed on an empty one, instead of opening
    // blank pages before it. The small tolerance absorbs rounding in the added heights.
    if (flow_.y + h > flow_.limit + 1e-6 && flow_.y > flow_.bodyTop + 1e-6) {
        finishPage();
        startPage(false);
    }
    place(*band, h);
}

// Splits a text into the lines that are both measured and painted. Width and line height are in
// the device's dots, and maxLines 0 sets no limit.
TextLines breakText(const QString& text, const QFont& f, QPaintDevice* device, double width, bool wrap, int maxLines) {
    TextLines out;
    const QFontMetricsF fm(f, device);
    out.lineHeight = fm.lineSpacing();
    QString t = text;
    // QTextLayout does not break at a newline character but does at the Unicode line separator.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Lines break between words, and a word longer than the frame is
    // broken at the frame rather than run over it.
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    QTextLayout layout(t, f, device);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides how many characters the line takes, so it is set before the line's
        // start and length are read.
        line.setLineWidth(width);
        // Trailing blanks and separators are cut off below, since they would shift centred and
        // right-aligned lines.
        QString piece = t.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back().isSpace())) piece.chop(1);
        out.lines << piece;
    }
    layout.endLayout();
    if (maxLines > 0 && out.lines.size() > maxLines) {
        // What does not fit ends the last line that does with "…".
        QStringList kept = out.lines.mid(0, maxLines);
        QString rest;
        for (int i = maxLines - 1; i < out.lines.size(); ++i) rest += out.lines.at(i);
        QString last;
        for (const QChar c : rest) {
            if (fm.horizontalAdvance(last + c + QChar(0x2026)) > width) break;
            last += c;
        }
        kept.last() = last + QChar(0x2026);
        out.lines = kept;
    }
    return out;
}

int Layout::maxLinesOf(const Item& item) const {
    // An explicit limit wins. Otherwise texts that do not wrap, or whose box grows, have no limit,
    // which is returned as 0.
    if (item.maxLines > 0) return item.maxLines;
    if (!item.wrap || item.grow) return 0;
    // A wrapped text in a box of fixed height keeps the lines that fit.
    const QFontMetricsF fm(font(item.face, item.points), device_);
    const double room = (item.mm.height() - 2 * item.paddingMm) * dpmY_;
    // The 0.05 lets in a line that misses by a trace: 15.9 mm of room with 4 mm lines gives 3.975
    // + 0.05, so 4 lines. At least one line is kept, however low the box.
    return std::max(1, int(room / fm.lineSpacing() + 0.05));
}

TextLines Layout::linesOf(const Item& item, const QString& text) const {
    // Padding wider than the box would give a negative width, so one dot is the least.
    const double width = std::max(1.0, (item.mm.width() - 2 * item.paddingMm) * dpmX_);
    return breakText(text, font(item.face, item.points), device_, width, item.wrap, maxLinesOf(item));
}

double Layout::textHeightMm(const Item& item) const {
    const TextLines t = linesOf(item, item.text);
    // Three lines of 50 dots at 10 dots per mm with 0.6 mm padding need 15 + 1.2 = 16.2 mm.
    return t.lines.size() * t.lineHeight / dpmY_ + 2 * item.paddingMm;
}

// The band's own height is the minimum. Visible, growing texts can raise it, counted from their
// offset within the band; other items do not, even when they reach below it.
double Layout::heightOf(const Band& band) const {
    double h = band.heightMm;
    for (const Item& i : band.items)
        if (i.visible && i.kind == Item::Text && i.grow && !i.text.isEmpty())
            h = std::max(h, i.mm.y() + textHeightMm(i));
    return h;
}

// Pages are counted from 0 here, while the numbers printed on them start at 1.
void Layout::paintPage(QPainter& painter, int page) const {
    for (const Placed& p : pages_.at(page)) paintBand(painter, p, page);
}

void Layout::paintBand(QPainter& painter, const Placed& placed, int page) const {
    const double left = report_.marginsMm.left();
    auto px = [&](double xMm, double yMm) { return QPointF((left + xMm) * dpmX_, (placed.yMm + yMm) * dpmY_); };
    auto pen = [&](const QColor& c, double mm) {
        // At least one dot wide, so that thin frames do not vanish on a device of low resolution.
        QPen p(c, std::max(1.0, mm * dpmX_));
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    };

    painter.save();
    for (const Item& i : placed.band->items) {
        if (!i.visible) continue;
        switch (i.kind) {
        case Item::Text: {
            double h = i.mm.height();
            if (i.grow && !i.text.isEmpty()) h = std::max(h, textHeightMm(i));
            // Stretches the cell from its own offset to the bottom of the placed band, which may
            // have been raised by a neighbour.
            if (i.fillBand) h = std::max(h, placed.heightMm - i.mm.y());
            const QRectF r(px(i.mm.x(), i.mm.y()), px(i.mm.right(), i.mm.y() + h));
            if (i.frame != NoSide) {
                painter.setPen(pen(i.colour, i.frameMm));
                if (i.frame & Left) painter.drawLine(r.topLeft(), r.bottomLeft());
                if (i.frame & Top) painter.drawLine(r.topLeft(), r.topRight());
                if (i.frame & Right) painter.drawLine(r.topRight(), r.bottomRight());
                if (i.frame & Bottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
            }
            const QMarginsF pad(i.paddingMm * dpmX_, i.paddingMm * dpmY_, i.paddingMm * dpmX_, i.paddingMm * dpmY_);
            const QRectF box = r.marginsRemoved(pad);
            const QFont f = font(i.face, i.points);
            painter.setFont(f);
            painter.setPen(i.colour);
            // Every line is as high as the face's own line: a character
            // drawn from a fallback face makes no row taller than another.
            const TextLines t = linesOf(i, pageText(i.text, pageNumbers_.at(page), pageCounts_.value(page), pageGroups_.at(page)));
            const QFontMetricsF fm(f, device_);
            const double total = t.lines.size() * t.lineHeight;
            double y = box.top();
            if (i.align & Qt::AlignVCenter) y += (box.height() - total) / 2;
            if (i.align & Qt::AlignBottom) y += box.height() - total;
            for (const QString& line : t.lines) {
                const double w = fm.horizontalAdvance(line);
                double x = box.left();
                if (i.align & Qt::AlignHCenter) x += (box.width() - w) / 2;
                if (i.align & Qt::AlignRight) x += box.width() - w;
                // drawText() takes the baseline, so the ascent is added to the top of the line.
                painter.drawText(QPointF(x, y + fm.ascent()), line);
                y += t.lineHeight;
            }
            break;
        }
        case Item::Line:
        case Item::DashDotLine: {
            QPen p = pen(i.colour, i.penMm);
            // Dash lengths are multiples of the pen's width: a 0.3 mm pen draws dashes of 3.6 mm
            // and dots of 0.6 mm with gaps of 1.2 mm.
            if (i.kind == Item::DashDotLine) p.setDashPattern({12, 4, 2, 4});
            painter.setPen(p);
            painter.drawLine(px(i.mm.left(), i.mm.top()), px(i.mm.right(), i.mm.bottom()));
            break;
        }
        case Item::Rect:
            painter.setPen(pen(i.colour, i.penMm));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(px(i.mm.x(), i.mm.y()), px(i.mm.right(), i.mm.bottom())));
            break;
        case Item::Barcode: {
            const ui::Code39Size size = ui::code39Size(i.text);
            if (size.modules <= 0) break;
            const QFont textFont = font(Face::Meiryo, i.barcodeTextPoints);
            ui::Code39Style style;
            style.textFamily = textFont.families().value(0);
            style.textPointSize = i.barcodeTextPoints;
            // Height kept for the text under the bars: points become dots, plus 30 per cent. At
            // 600 dpi a 10 point text gets 10 × 600 / 72 × 1.3, about 108 dots.
            const double textPx = i.barcodeTextPoints * device_->logicalDpiY() / 72.0 * 1.3;
            // Moved left by the quiet zone that barcode() left out of the box, so that the bars
            // themselves begin at the item's x.
            const QPointF corner = px(i.mm.x() - size.quiet * i.moduleMm, i.mm.y());
            const QRectF r(corner, QSizeF(size.modules * i.moduleMm * dpmX_, i.mm.height() * dpmY_ + textPx));
            ui::drawCode39(painter, r, i.text, style);
            break;
        }
        case Item::Painted:
            if (i.paint) {
                // Keeps the pen, brush or transformation set by the function away from the items
                // painted after it.
                painter.save();
                i.paint(painter, QRectF(px(i.mm.x(), i.mm.y()), px(i.mm.right(), i.mm.bottom())), dpmX_);
                painter.restore();
            }
            break;
        }
    }
    painter.restore();
}

// ---- devices -------------------------------------------------------------------

bool paint(const Report& report, QPagedPaintDevice* device) {
    // Laid out in full for this device before painting starts, so page numbers and counts are
    // final on the first page.
    const Layout layout(report, device);
    QPainter painter;
    if (!painter.begin(device)) return false;
    for (int p = 0; p < layout.pageCount(); ++p) {
        // Called between pages; the device already starts with one, and a call before the first
        // would leave a blank sheet.
        if (p > 0) device->newPage();
        layout.paintPage(painter, p);
    }
    return painter.end();
}

// Returns false when painting cannot begin on the file or does not end properly. The writer's
// margins are zero because the layout adds the report's own.
bool savePdf(const Report& report, const QString& file) {
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(report.paperMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setResolution(1200);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("貸出・返却"));
    return paint(report, &writer);
}

// ---- printed values --------------------------------------------------------------

QString shortDate(const QString& stored) {
    const QDate d = core::Row::asDate(QVariant(stored));
    // A value that cannot be read as a date is printed as it is stored rather than dropped.
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : stored;
}

QString shortDateTime(const QString& stored) {
    const QDateTime dt = core::Row::asDateTime(QVariant(stored));
    if (!dt.isValid()) return stored;
    // A value without a time of day prints as its date alone.
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy/MM/dd"));
    return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Pads whole numbers to seven digits: "123" becomes "0000123", and longer numbers stay whole.
// Blank input gives an empty text; anything else that is not a number comes back as stored.
QString bookNumber(const QString& stored) {
    if (stored.trimmed().isEmpty()) return QString();
    bool ok = false;
    const qint64 n = stored.trimmed().toLongLong(&ok);
    return ok ? QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')) : stored;
}

// Brings the part before the point to at least three digits and keeps the decimals: "7.5" becomes
// "007.5", and "0007" loses one zero to become "007". A longer number without leading zeros is not
// cut, and text of another form is returned unchanged.
QString ndcClass(const QString& stored) {
    const QString t = stored.trimmed();
    static const QRegularExpression number(QStringLiteral("^(\\d+)(\\.\\d+)?$"));
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch()) return stored;
    QString whole = m.captured(1);
    while (whole.size() > 3 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    return whole.rightJustified(3, QLatin1Char('0')) + m.captured(2);
}

}  // namespace report
