/*
 * Each public function encodes its text afresh with zint and reads the resulting list of vector
 * rectangles, so nothing is kept between calls. encode() yields a symbol or null, extent()
 * measures its bars, and paint() scales them into a rectangle and sets the text below them.
 * drawCode39() paints with the caller's painter, code39Image() paints on an image it sizes itself,
 * and code39Size() only measures.
 */
#include "ui/Barcode.h"

#include <QPaintDevice>
#include <QPainter>
#include <cfloat>
#include <memory>
#include <zint.h>

namespace ui {

namespace {

// Deleting the symbol also frees its vector and rectangles, so pointers into them hold only while
// the Symbol lives.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// The bars of the symbol as zint lays them out (vector units), with the
// quiet zones a reader needs on both sides.
Symbol encode(const QString& text) {
    Symbol s(ZBarcode_Create());
    if (!s) return nullptr;
    s->symbology = BARCODE_CODE39;
    s->option_2 = 0;  // no check character
    s->show_hrt = 0;  // the text is drawn by drawCode39 itself
    s->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray data = text.toLatin1();
    // zint's warnings rank below ZINT_ERROR and pass; errors give null. Encoding has to come
    // first, because the vector is built from the encoded symbol.
    if (data.isEmpty() || ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                          data.size()) >= ZINT_ERROR)
        return nullptr;
    if (ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector) return nullptr;
    return s;
}

struct Extent {
    float top = FLT_MAX, bottom = -FLT_MAX, narrow = FLT_MAX;
};

// The result means something only if there is a rectangle: with none, narrow stays FLT_MAX and
// bottom stays below top, so callers also test the list.
Extent extent(const zint_vector* v) {
    Extent e;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        e.top = std::min(e.top, r->y);
        e.bottom = std::max(e.bottom, r->y + r->height);
        e.narrow = std::min(e.narrow, r->width);
    }
    return e;
}

// Height kept free for the text. 10 points at 96 dpi give 10 * 96 / 72 * 1.3 = 17.3; without a
// point size, a rect 100 high gives 22.
double textHeight(QPainter& painter, const QRectF& rect, const Code39Style& style) {
    if (!style.showText) return 0;
    if (style.textPointSize > 0) {
        const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
        return style.textPointSize * dpi / 72.0 * 1.3;
    }
    return rect.height() * 0.22;
}

}  // namespace

namespace {

// Bars in the rect's upper part, the text in its lower th pixels.
bool paint(QPainter& painter, const zint_symbol* s, const QRectF& rect, const QString& text, const Code39Style& style,
           double th) {
    const zint_vector* v = s->vector;
    const Extent e = extent(v);
    if (!v->rectangles || e.bottom <= e.top || v->width <= 0) return false;
    // The bars keep a height of at least 1 even when the text would take the whole rect.
    const QRectF bars(rect.left(), rect.top(), rect.width(), std::max(1.0, rect.height() - th));
    const double fx = bars.width() / v->width;
    // Measured from the highest to the lowest bar edge, so the bars fill their part exactly; the
    // width scale covers the quiet zones too.
    const double fy = bars.height() / (e.bottom - e.top);

    // The pen, brush and font changed below are the caller's; restore() gives them back.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        painter.drawRect(QRectF(bars.left() + r->x * fx, bars.top() + (r->y - e.top) * fy, r->width * fx,
                                r->height * fy));
    if (style.showText && th > 0) {
        QFont f = painter.font();
        if (!style.textFamily.isEmpty()) f.setFamily(style.textFamily);
        if (style.textPointSize > 0)
            f.setPointSizeF(style.textPointSize);
        else
            f.setPixelSize(std::max(6, int(th * 0.8)));
        painter.setFont(f);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect.left(), bars.bottom(), rect.width(), th), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    painter.restore();
    return true;
}

}  // namespace

bool drawCode39(QPainter& painter, const QRectF& rect, const QString& text, const Code39Style& style) {
    Symbol s = encode(text);
    if (!s) return false;
    return paint(painter, s.get(), rect, text, style, textHeight(painter, rect, style));
}

// Dividing by the narrowest bar turns vector units into modules: a width of 200 with bars from 2
// wide, the first at x = 20, gives 100 modules and a quiet zone of 10.
Code39Size code39Size(const QString& text) {
    Symbol s = encode(text);
    if (!s || !s->vector->rectangles) return {};
    const Extent e = extent(s->vector);
    float left = FLT_MAX;
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next) left = std::min(left, r->x);
    return {s->vector->width / e.narrow, left / e.narrow};
}

QImage code39Image(const QString& text, int moduleWidth, int barHeight, const Code39Style& style) {
    Symbol s = encode(text);
    if (!s || !s->vector->rectangles) return QImage();
    const Extent e = extent(s->vector);
    // Whole pixels per narrow bar keep every bar edge sharp for a reader.
    const double fx = std::max(1, moduleWidth) / double(e.narrow);
    const int width = int(std::lround(s->vector->width * fx));
    // The text strip is added below barHeight, not taken from it: 50 gives 12 more rows, an image
    // 62 high and, in paint(), a 9 pixel font.
    const int th = style.showText ? std::max(10, barHeight / 4) : 0;
    QImage image(width, barHeight + th, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    Code39Style st = style;
    st.textPointSize = 0;  // an image sizes its text in pixels
    paint(p, s.get(), QRectF(0, 0, width, barHeight + th), text, st, th);
    p.end();
    return image;
}

// Refused text gives a null image and so a null pixmap.
QPixmap code39Pixmap(const QString& text, int moduleWidth, int barHeight, const Code39Style& style) {
    return QPixmap::fromImage(code39Image(text, moduleWidth, barHeight, style));
}

}  // namespace ui
