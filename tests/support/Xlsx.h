// Reads back a workbook the desk wrote: its first sheet's cells (shared
// strings resolved), the kind of every cell, the column widths, the frozen
// pane and whether the title cells are bold. The parts come out of the zip
// through the unzip command.
#pragma once

#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

struct XlsxSheet {
    bool ok = false;                 // the file opened and held a first sheet
    QVector<QStringList> rows;       // rows[0] is sheet row 1; missing cells are ""
    QStringList cellTypes;           // the t attribute of every cell ("s": shared text)
    QVector<QStringList> types;      // the t attribute by place, as rows ("" for a number)
    int formulas = 0;                // <f> elements: cells the program would evaluate
    QMap<int, double> widths;        // sheet column (0-based) -> width
    QString frozen;                  // the pane's topLeftCell when the pane is frozen
    QStringList boldCells;           // references of the cells drawn bold

    // Sheet row i (0-based) padded to width cells: an empty text leaves no cell.
    QStringList row(int i, int width) const {
        QStringList r = rows.value(i);
        while (r.size() < width) r << QString();
        return r;
    }

    static QByteArray part(const QString& file, const QString& member) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
        if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) return QByteArray();
        return unzip.readAllStandardOutput();
    }

    // "C7" -> column 2, row 6.
    static void cellAt(const QString& ref, int& column, int& row) {
        column = 0;
        int i = 0;
        for (; i < ref.size() && ref.at(i).isLetter(); ++i) column = column * 26 + (ref.at(i).unicode() - 'A' + 1);
        column -= 1;
        row = ref.mid(i).toInt() - 1;
    }

    // The names of the workbook's sheets, in their order.
    static QStringList sheetNames(const QString& file) {
        QStringList names;
        QXmlStreamReader xml(part(file, QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
                names << xml.attributes().value(QLatin1String("name")).toString();
        }
        return names;
    }

    // Sheet number `sheet` (from 1) of the workbook.
    static XlsxSheet read(const QString& file, int sheetNumber = 1) {
        XlsxSheet out;
        const QByteArray sheet = part(file, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheetNumber));
        if (sheet.isEmpty()) return out;

        QStringList shared;
        QXmlStreamReader sst(part(file, QStringLiteral("xl/sharedStrings.xml")));
        while (!sst.atEnd()) {
            sst.readNext();
            if (sst.isStartElement() && sst.name() == QLatin1String("si")) shared << QString();
            if (sst.isStartElement() && sst.name() == QLatin1String("t") && !shared.isEmpty())
                shared.last() += sst.readElementText();
        }

        // Which cell styles carry a bold font.
        QVector<bool> boldFont, boldStyle;
        QXmlStreamReader styles(part(file, QStringLiteral("xl/styles.xml")));
        QString section;
        while (!styles.atEnd()) {
            styles.readNext();
            if (!styles.isStartElement()) continue;
            const QString n = styles.name().toString();
            if (n == QLatin1String("fonts") || n == QLatin1String("cellXfs") || n == QLatin1String("cellStyleXfs"))
                section = n;
            else if (n == QLatin1String("font") && section == QLatin1String("fonts"))
                boldFont << false;
            else if (n == QLatin1String("b") && section == QLatin1String("fonts") && !boldFont.isEmpty())
                boldFont.last() = true;
            else if (n == QLatin1String("xf") && section == QLatin1String("cellXfs"))
                boldStyle << boldFont.value(styles.attributes().value(QLatin1String("fontId")).toInt());
        }

        QXmlStreamReader xml(sheet);
        int column = 0, row = 0;
        QString type;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("col")) {
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    out.widths[c - 1] = a.value(QLatin1String("width")).toDouble();
            } else if (xml.name() == QLatin1String("pane")) {
                if (a.value(QLatin1String("state")) == QLatin1String("frozen"))
                    out.frozen = a.value(QLatin1String("topLeftCell")).toString();
            } else if (xml.name() == QLatin1String("c")) {
                const QString ref = a.value(QLatin1String("r")).toString();
                cellAt(ref, column, row);
                type = a.value(QLatin1String("t")).toString();
                out.cellTypes << type;
                if (boldStyle.value(a.value(QLatin1String("s")).toInt())) out.boldCells << ref;
                while (out.rows.size() <= row) out.rows << QStringList();
                while (out.rows[row].size() <= column) out.rows[row] << QString();
                while (out.types.size() <= row) out.types << QStringList();
                while (out.types[row].size() <= column) out.types[row] << QString();
                out.types[row][column] = type;
            } else if (xml.name() == QLatin1String("f")) {
                ++out.formulas;
            } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
                const QString v = xml.readElementText();
                out.rows[row][column] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
            }
        }
        out.ok = !xml.hasError();
        return out;
    }
};
