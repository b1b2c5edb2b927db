/*
 * Reads an .xlsx file back with libzip so tests can check a written workbook. readXlsx pulls XML
 * parts through zipEntry and fills one XlsxContent in a fixed order. Shared strings come first,
 * because sheet cells refer to them by index, then the first sheet's name, then per-style bold,
 * size and border flags, then the cells of sheet1.xml. The accessors turn a row and column into an
 * "A1" reference and look it up in those tables. A file that cannot be opened yields an empty
 * XlsxContent.
 */
#pragma once
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>
#include <zip.h>

namespace qav::test {

// What a written workbook's first sheet holds: cell texts (shared or inline strings,
// numbers as written), whether a cell's font is bold, its font size, plus the sheet's
// page setup. Rows and columns are 1-based rows and 0-based columns ("A" = 0).
struct XlsxContent {
    QString sheetName;
    QHash<QString, QString> cells;   // "A1" -> text
    QHash<QString, int> styles;      // "A1" -> style index
    // Indexed by cell style number, each entry resolved from the font or border that style points
    // at.
    QList<bool> xfBold;
    QList<double> xfSize;
    QList<bool> xfBorder;
    QString sheetXml;

    // Bijective base 26: col 25 gives "Z". Col 26 gives c = 27, so 'A' from 26 % 26, then c = 1
    // adds another 'A', and ref(3, 26) is "AA3".
    static QString ref(int row, int col)
    {
        QString letters;
        for (int c = col + 1; c > 0; c = (c - 1) / 26)
            letters.prepend(QChar('A' + (c - 1) % 26));
        return letters + QString::number(row);
    }
    QString text(int row, int col) const { return cells.value(ref(row, col)); }
    bool has(int row, int col) const { return styles.contains(ref(row, col)) || cells.contains(ref(row, col)); }
    bool bold(int row, int col) const
    {
        const int s = styles.value(ref(row, col), 0);
        return s < xfBold.size() && xfBold[s];
    }
    double size(int row, int col) const
    {
        const int s = styles.value(ref(row, col), 0);
        return s < xfSize.size() ? xfSize[s] : 0;
    }
    bool border(int row, int col) const
    {
        // Unlike bold and size, an unlisted cell defaults to -1, so it never reports a border.
        const int s = styles.value(ref(row, col), -1);
        return s >= 0 && s < xfBorder.size() && xfBorder[s];
    }
};

inline QByteArray zipEntry(zip_t* z, const char* name)
{
    zip_stat_t st;
    // A missing entry returns an empty array.
    if (zip_stat(z, name, 0, &st) != 0)
        return {};
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        return {};
    QByteArray data(qsizetype(st.size), '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    return data;
}

inline XlsxContent readXlsx(const QString& path)
{
    XlsxContent x;
    int err = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z)
        return x;
    QStringList shared;
    {
        QXmlStreamReader r(zipEntry(z, "xl/sharedStrings.xml"));
        QString cur;
        bool in = false;
        while (!r.atEnd()) {
            r.readNext();
            // All t texts inside one si are joined, so a string split into runs comes back whole;
            // in keeps t elements outside si from counting.
            if (r.isStartElement() && r.name() == u"si") {
                cur.clear();
                in = true;
            } else if (r.isStartElement() && r.name() == u"t" && in) {
                cur += r.readElementText();
            } else if (r.isEndElement() && r.name() == u"si") {
                shared << cur;
                in = false;
            }
        }
    }
    {
        QXmlStreamReader r(zipEntry(z, "xl/workbook.xml"));
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"sheet") {
                x.sheetName = r.attributes().value("name").toString();
                break;
            }
        }
    }
    {
        QList<bool> fontBold;
        QList<double> fontSize;
        QList<bool> borderHas;
        QXmlStreamReader r(zipEntry(z, "xl/styles.xml"));
        QString section;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement()) {
                if (r.isEndElement() && (r.name() == u"fonts" || r.name() == u"cellXfs" || r.name() == u"borders"))
                    section.clear();
                continue;
            }
            const auto n = r.name();
            // cellStyleXfs is its own section so its xf entries are not taken as cell styles; only
            // cellXfs lines up with a cell's s index.
            if (n == u"fonts" || n == u"cellXfs" || n == u"borders" || n == u"cellStyleXfs")
                section = n.toString();
            else if (section == "fonts" && n == u"font") {
                fontBold << false;
                fontSize << 11;
            } else if (section == "fonts" && n == u"b")
                fontBold.last() = true;
            else if (section == "fonts" && n == u"sz")
                fontSize.last() = r.attributes().value("val").toDouble();
            else if (section == "borders" && n == u"border")
                borderHas << false;
            else if (section == "borders" && (n == u"left" || n == u"top") && r.attributes().hasAttribute("style"))
                borderHas.last() = true;
            else if (section == "cellXfs" && n == u"xf") {
                // A border counts only when its left or top edge has a style attribute.
                const int f = r.attributes().value("fontId").toInt();
                const int b = r.attributes().value("borderId").toInt();
                x.xfBold << (f < fontBold.size() && fontBold[f]);
                x.xfSize << (f < fontSize.size() ? fontSize[f] : 0);
                x.xfBorder << (b < borderHas.size() && borderHas[b]);
            }
        }
    }
    {
        x.sheetXml = QString::fromUtf8(zipEntry(z, "xl/worksheets/sheet1.xml"));
        QXmlStreamReader r(x.sheetXml);
        QString refName, type;
        while (!r.atEnd()) {
            r.readNext();
            // Every c is recorded in styles even with no value; refName and type carry over to its
            // v or t child.
            if (r.isStartElement() && r.name() == u"c") {
                refName = r.attributes().value("r").toString();
                type = r.attributes().value("t").toString();
                x.styles.insert(refName, r.attributes().value("s").toInt());
            } else if (r.isStartElement() && r.name() == u"v") {
                const QString v = r.readElementText();
                // A shared index outside the list gives an empty string; other values stay as
                // written.
                x.cells.insert(refName, type == "s" ? shared.value(v.toInt()) : v);
            } else if (r.isStartElement() && r.name() == u"t" && type == "inlineStr") {
                x.cells.insert(refName, r.readElementText());
            }
        }
    }
    zip_close(z);
    return x;
}

} // namespace qav::test
