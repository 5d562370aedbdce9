// Reads a rendered report back the way a reader of the paper would: every
// text with its place on the page (pdftotext -bbox-layout), the fonts the
// file carries (pdffonts), and the barcodes a scanner finds on the page
// rendered at 300 dpi (pdftoppm, zbarimg).
#pragma once

#include <QFile>
#include <QFont>
#include <QHash>
#include <QTest>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

struct PdfText {
    // Texts are compared in their plain form (NFKC) with single spaces;
    // "～" printed is read back as the wave dash, the ideographic space
    // separates words. A Kangxi or CJK radical code point is never folded
    // into a kanji: the report faces map no radical onto a kanji's glyph,
    // so one found in the text layer is a fault (see radicals).
    static bool isRadical(uint c) { return c >= 0x2E80 && c <= 0x2FDF; }
    static QString norm(const QString& s) {
        QString out, run;
        for (uint c : s.toUcs4()) {
            if (c == 0x301C) c = 0xFF5E;  // the wave dash shares the glyph of "～"
            const char32_t ch = c;
            if (isRadical(c)) {
                out += run.normalized(QString::NormalizationForm_KC) + QString::fromUcs4(&ch, 1);
                run.clear();
            } else {
                run += QString::fromUcs4(&ch, 1);
            }
        }
        out += run.normalized(QString::NormalizationForm_KC);
        return out.simplified();
    }

    struct Piece {
        QString text;  // the words of one line, joined by single spaces
        QRectF mm;     // from the paper's top-left corner
        int page;      // from 1
    };
    QVector<Piece> pieces;  // every run of consecutive words of a line
    QVector<QVector<Piece>> lines;  // per line, its words
    int pages = 0;
    QString error;
    // The words of the text layer that hold a radical code point.
    QStringList radicals;

    static QString run(const QString& program, const QStringList& args, bool* ok = nullptr) {
        QProcess p;
        p.start(program, args);
        const bool done = p.waitForFinished(120000);
        if (ok) *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    explicit PdfText(const QString& pdf) {
        const QString html = pdf + QStringLiteral(".bbox.html");
        bool ok = false;
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, html}, &ok);
        QFile f(html);
        if (!ok || !f.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("pdftotext failed on ") + pdf;
            return;
        }
        const double mm = 25.4 / 72;
        QXmlStreamReader xml(&f);
        QVector<Piece> line;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("page")) ++pages;
            if (xml.isStartElement() && xml.name() == QLatin1String("line")) line.clear();
            if (xml.isStartElement() && xml.name() == QLatin1String("word")) {
                const auto a = xml.attributes();
                const QRectF r(QPointF(a.value(QLatin1String("xMin")).toDouble() * mm,
                                       a.value(QLatin1String("yMin")).toDouble() * mm),
                               QPointF(a.value(QLatin1String("xMax")).toDouble() * mm,
                                       a.value(QLatin1String("yMax")).toDouble() * mm));
                const QString word = xml.readElementText();
                for (uint c : word.toUcs4())
                    if (isRadical(c)) {
                        radicals << word;
                        break;
                    }
                line.push_back({norm(word), r, pages});
            }
            if (xml.isEndElement() && xml.name() == QLatin1String("line")) lines.push_back(line);
        }
        // Every run of neighbouring words of a row of the page.
        for (int page = 1; page <= pages; ++page)
            for (const QVector<Piece>& row : rows(page))
                for (int i = 0; i < row.size(); ++i) {
                    Piece p = row.at(i);
                    pieces.push_back(p);
                    for (int j = i + 1; j < row.size(); ++j) {
                        p.text += QLatin1Char(' ') + row.at(j).text;
                        p.mm = p.mm.united(row.at(j).mm);
                        pieces.push_back(p);
                    }
                }
        if (xml.hasError()) error = xml.errorString();
        // Every PDF a test reads gives back the kanji printed, not radicals.
        QVERIFY2(radicals.isEmpty(), qPrintable(QStringLiteral("radicals in the text of ") + pdf + QStringLiteral(": ") +
                                                radicals.join(QLatin1Char(' '))));
    }

    // Every place where exactly this text stands (on one page when page > 0).
    QVector<Piece> find(const QString& text, int page = 0) const {
        QVector<Piece> out;
        const QString t = norm(text);
        for (const Piece& p : pieces)
            if (p.text == t && (page == 0 || p.page == page)) out << p;
        return out;
    }
    int count(const QString& text, int page = 0) const { return find(text, page).size(); }

    // The text's top-left corner (or top-right when right is set) lies
    // within tolerance millimetres of (x, y).
    bool at(const QString& text, double x, double y, bool right = false, double tolerance = 1.0, int page = 0) const {
        for (const Piece& p : find(text, page)) {
            const double px = right ? p.mm.right() : p.mm.left();
            if (std::abs(px - x) <= tolerance && std::abs(p.mm.top() - y) <= tolerance) return true;
        }
        return false;
    }
    // Where the text stands, for failure messages.
    QString where(const QString& text) const {
        QStringList w;
        for (const Piece& p : find(text))
            w << QStringLiteral("p%1 (%2, %3)-(%4, %5)")
                     .arg(p.page)
                     .arg(p.mm.left(), 0, 'f', 1)
                     .arg(p.mm.top(), 0, 'f', 1)
                     .arg(p.mm.right(), 0, 'f', 1)
                     .arg(p.mm.bottom(), 0, 'f', 1);
        return text + QStringLiteral(": ") + (w.isEmpty() ? QStringLiteral("nowhere") : w.join(QStringLiteral(", ")));
    }

    // The rows of one page from top to bottom: the words whose tops lie
    // within 1 mm of each other, left to right.
    QVector<QVector<Piece>> rows(int page) const {
        QVector<Piece> words;
        for (const auto& l : lines)
            for (const Piece& w : l)
                if (w.page == page) words << w;
        std::stable_sort(words.begin(), words.end(),
                         [](const Piece& a, const Piece& b) { return a.mm.top() < b.mm.top(); });
        QVector<QVector<Piece>> out;
        for (const Piece& w : words) {
            if (out.isEmpty() || w.mm.top() - out.last().first().mm.top() > 1.0) out.push_back({});
            out.last().push_back(w);
        }
        for (auto& row : out)
            std::stable_sort(row.begin(), row.end(),
                             [](const Piece& a, const Piece& b) { return a.mm.left() < b.mm.left(); });
        return out;
    }
    // The texts of those rows, words joined by single spaces.
    QStringList lineTexts(int page) const {
        QStringList out;
        for (const auto& row : rows(page)) {
            QStringList t;
            for (const Piece& w : row) t << w.text;
            out << t.join(QLatin1Char(' '));
        }
        return out;
    }

    // pdffonts: each font's name and whether the file embeds it.
    static QVector<QPair<QString, bool>> fonts(const QString& pdf) {
        QVector<QPair<QString, bool>> out;
        const QStringList rows = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'));
        for (int i = 2; i < rows.size(); ++i) {
            const QStringList c = rows.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // name type... encoding emb sub uni object ID
            if (c.size() < 7) continue;
            out.push_back({c.first(), c.at(c.size() - 5) == QLatin1String("yes")});
        }
        return out;
    }

    // The codes zbarimg reads on one page rendered at 300 dpi.
    static QStringList barcodes(const QString& pdf, int page = 1) {
        const QString prefix = pdf + QStringLiteral(".page");
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
        QStringList codes = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                            prefix + QStringLiteral(".png")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        codes.sort();
        return codes;
    }
};
