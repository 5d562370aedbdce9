// The desk's banded report layer: an A4 page with margins in millimetres,
// the bands a report is made of, and the items placed in them. A report is
// built once from its rows (each template is one function) and painted on
// any paged device: the preview, a printer or a PDF file.
//
// Bands, in the order they appear:
//   reportTitle  once, at the top of the first page
//   pageHeader   at the top of every page (under the title on the first)
//   header       once, above the first data row
//   rows         one band per record; a band grows with its wrapped text
//                and moves whole to the next page when it does not fit
//   summary      once, after the last row
//   pageFooter   at the bottom of every page
// Positions and sizes of items are millimetres from the top-left corner of
// their band, whose left edge is the left margin.
#pragma once

#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class QFont;
class QPainter;
class QPagedPaintDevice;
class QPaintDevice;

namespace report {

// The faces the report tables name, and what stands in for them: Meiryo
// is drawn with BIZ UDPGothic, MS Mincho with BIZ UDMincho, then IPAex and
// Noto CJK behind each. The BIZ UD faces map no Kangxi radical onto a
// kanji's glyph, so the text of a saved PDF gives back the kanji printed
// (with IPAex or Noto first, 一, 日, 高, … read back as radicals).
enum class Face { Meiryo, MSMincho };
QFont font(Face face, double points);

// Frame sides of a text item.
enum Side { NoSide = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };

// Replaced by the page number wherever it stands in a text.
inline const QString PageNumber = QStringLiteral("[Page#]");
// Replaced by the number of pages of the page's group, and by its group.
inline const QString PageCount = QStringLiteral("[Pages]");
inline const QString GroupText = QStringLiteral("[Group]");

struct Item {
    enum Kind { Text, Line, Rect, DashDotLine, Barcode, Painted };
    Kind kind = Text;
    QString name;   // for the objects the program sets or hides (memo_title ...)
    QRectF mm;      // place and size in the band; a line runs from topLeft to bottomRight
    QString text;   // a text, or the code word of a barcode
    Face face = Face::Meiryo;
    double points = 9;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;        // break lines to the width (a long word at the frame)
    int maxLines = 0;         // more lines end the last one with "…" (0: no limit;
                              // a wrapped text of fixed height keeps what fits)
    bool grow = false;        // the height grows to hold the wrapped text
    bool fillBand = false;    // the height reaches the bottom of the band
    int frame = NoSide;       // sides framed
    double frameMm = 0.2;     // frame width
    double paddingMm = 0;     // gap between frame and text
    QColor colour = Qt::black;  // text, line and frame colour
    double penMm = 0.2;       // width of a line or a rectangle's edge
    bool visible = true;
    // Barcode: the narrow bar's width and the symbol's human-readable text.
    double moduleMm = 0;
    double barcodeTextPoints = 9;
    // Painted: draws into its box (device pixels) with the painter open on
    // the page; pxPerMm is the device's resolution, so that a drawing
    // shared with a window keeps its proportions on paper.
    std::function<void(QPainter& painter, const QRectF& box, double pxPerMm)> paint;
};

struct Band {
    double heightMm = 0;  // the height as designed; rows may grow beyond it
    QVector<Item> items;
    // Rows of a group stand on pages of their own: a row whose group
    // differs from the row before starts a new page, and the page numbers
    // count from 1 in each group (a class's list for its teacher). Every
    // row of a report without groups is in the one empty group.
    QString group;

    Item& add(const Item& item) {
        items.push_back(item);
        return items.last();
    }
    // A text item in a box of x, y, width, height millimetres.
    Item& text(double x, double y, double w, double h, const QString& text, Face face, double points,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    // A table cell: framed, word-wrapped, growing with its text and as high
    // as the row.
    Item& cell(double x, double w, const QString& text, Face face, double points,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, int frame = AllSides, double frameMm = 0.2);
    Item& line(double x1, double y1, double x2, double y2, double penMm, const QColor& colour = Qt::black);
    Item& rect(double x, double y, double w, double h, double penMm, const QColor& colour);
    // A Code 39 symbol whose first bar stands at x; bars barsMm high, the
    // code word under them.
    Item& barcode(double x, double y, const QString& code, double moduleMm, double barsMm, double textPoints);
    // A drawing of its own (a chart) in a box of x, y, width, height millimetres.
    Item& painted(double x, double y, double w, double h,
                  std::function<void(QPainter& painter, const QRectF& box, double pxPerMm)> paint);
};

struct Report {
    QString title;  // the report's name: the preview's caption and the saved file's name
    QSizeF paperMm{210, 297};
    QMarginsF marginsMm{10, 10, 10, 10};

    std::optional<Band> reportTitle, pageHeader, header, summary, pageFooter;
    QVector<Band> rows;

    // The object of that name in any band; nullptr when there is none.
    Item* find(const QString& name);
    const Item* find(const QString& name) const;
    double printableWidthMm() const { return paperMm.width() - marginsMm.left() - marginsMm.right(); }
};

// A text broken into the lines it prints on, each lineHeight device
// pixels high.
struct TextLines {
    QStringList lines;
    double lineHeight = 0;
};
TextLines breakText(const QString& text, const QFont& font, QPaintDevice* device, double width, bool wrap,
                    int maxLines);

// The report laid out on one device: where each band stands on which page.
// Texts are measured with the device's own fonts, so the pages come out
// the same on the preview, a printer and a PDF.
class Layout {
public:
    // Lays out every page.
    Layout(const Report& report, QPaintDevice* device);
    // Lays out the first page only; layOut() lays out the rest on demand,
    // so a long report shows its first page at once.
    enum Deferred { deferred };
    Layout(const Report& report, QPaintDevice* device, Deferred);

    // Lays out pages until at least `pages` exist or the report ends;
    // true when every page is laid out.
    bool layOut(int pages);
    bool complete() const { return flow_.done; }
    // The pages laid out so far: all of them once complete().
    int pageCount() const { return pages_.size(); }
    // Paints one page; the painter is open on the device the layout was
    // made for, its origin at the paper's corner.
    void paintPage(QPainter& painter, int page) const;

    struct Placed {
        const Band* band;
        double yMm;       // top of the band from the paper's top edge
        double heightMm;  // its height on the page
    };
    const QVector<Placed>& page(int i) const { return pages_.at(i); }

private:
    double heightOf(const Band& band) const;
    int maxLinesOf(const Item& item) const;
    struct TextLines linesOf(const Item& item, const QString& text) const;
    double textHeightMm(const Item& item) const;
    void paintBand(QPainter& painter, const Placed& placed, int page) const;
    // Places the next band (the header, each row, the summary in turn).
    void step();
    void startPage(bool first);
    void finishPage();
    void place(const Band& band, double heightMm);

    const Report& report_;
    QPaintDevice* device_;
    double dpmX_, dpmY_;  // device pixels per millimetre
    QVector<QVector<Placed>> pages_;
    // Where the laying out stands.
    struct Flow {
        int next = -1;  // -1 the header, then the rows by index, then the summary
        double y = 0, bodyTop = 0, limit = 0, footer = 0;
        QVector<Placed> current;
        QString group;  // the group of the rows on the page being laid out
        bool done = false;
    } flow_;
    // Per page: its group, its number in the group and the group's pages.
    QVector<QString> pageGroups_;
    QVector<int> pageNumbers_, pageCounts_;
};

// Paints every page of the report on a device already set to A4 with no
// margins of its own (QPrinter with full page, QPdfWriter). False when the
// painter cannot be opened on it.
bool paint(const Report& report, QPagedPaintDevice* device);

// Writes the report to a PDF file with its fonts embedded. False when the
// file cannot be written.
bool savePdf(const Report& report, const QString& file);

// How the desk prints dates and times in reports: the short date form
// (2025/06/10) and with the time (2025/06/10 09:30:00). A stored value that
// is no date prints as it is.
QString shortDate(const QString& stored);
QString shortDateTime(const QString& stored);
// A book number with seven digits and leading zeros; empty for an empty value.
QString bookNumber(const QString& stored);
// An NDC class as the catalogue writes it: three digits before the point
// (7 → 007, 2.7 → 002.7, 210.76 → 210.76); a text that is no number prints
// as it is.
QString ndcClass(const QString& stored);

}  // namespace report
