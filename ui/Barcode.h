// Code 39 barcodes drawn from zint's vector output with QPainter, so that
// one symbol looks the same on the screen, in a preview and on paper.
// Narrow to wide bar ratio 1:2, no check character: a reader delivers
// exactly the encoded text.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace ui {

struct Code39Style {
    bool showText = true;     // the encoded text under the bars
    QString textFamily;       // empty: the painter's current font family
    double textPointSize = 0; // 0: zint's size for the symbol, scaled with it
};

// Draws the symbol of text into rect (bars, quiet zones and text scaled to
// fill it). False when zint refuses the text (characters outside Code 39).
bool drawCode39(QPainter& painter, const QRectF& rect, const QString& text, const Code39Style& style = {});

// The symbol as an image: each narrow bar moduleWidth pixels wide, the bars
// barHeight pixels high, white background. A null image when the text
// cannot be encoded.
// The width of the symbol of text in narrow-bar modules, quiet zones
// included, and the quiet zone on each side; both 0 when the text cannot be
// encoded. A report places the symbol by its modules.
struct Code39Size {
    double modules = 0;
    double quiet = 0;
};
Code39Size code39Size(const QString& text);

QImage code39Image(const QString& text, int moduleWidth = 2, int barHeight = 50, const Code39Style& style = {});
QPixmap code39Pixmap(const QString& text, int moduleWidth = 2, int barHeight = 50, const Code39Style& style = {});

}  // namespace ui
