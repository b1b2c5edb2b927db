/*
 * Reads an .xlsx file back for test checks: entry pulls one part out of the zip archive with
 * libzip, and read parses the shared strings, the styles, the first sheet's name and then sheet1's
 * cells, column widths and page setup with QXmlStreamReader. The parts are read in that order
 * because a cell of type "s" indexes the shared strings, and a cell's style indexes cellXfs, whose
 * entries index fonts and borders. The result is an XlsxBook whose cells are keyed by references
 * such as "B3"; at and value give an empty cell for any reference not present.
 */
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <map>
#include <vector>
#include <zip.h>

namespace qav::test {

// A workbook read back from its XML: the first sheet's cells with their formulas and
// styles, the column widths and the page setup.
struct XlsxBook {
    struct Cell {
        QString value;   // shared strings resolved
        QString type;    // "s" text, "" number, "str" formula text
        QString formula; // without "="
        bool bold = false;
        QString border;  // the cell's left border style: "thin", "thick", ...
        QString topBorder;
    };
    // Keyed by reference text in string order, so "A10" sorts before "A2".
    std::map<QString, Cell> cells;
    std::map<int, double> widths; // column (1-based) -> width
    QString orientation;
    // -1 means the sheet had no pageMargins element.
    double leftMargin = -1, rightMargin = -1;
    QString sheetName;

    const Cell& at(const QString& ref) const
    {
        // A static empty cell, so a missing reference returns a reference that stays valid.
        static const Cell none;
        auto it = cells.find(ref);
        return it == cells.end() ? none : it->second;
    }
    QString value(const QString& ref) const { return at(ref).value; }
    bool has(const QString& ref) const { return cells.count(ref) > 0; }
    // The texts of one row, columns A.. until the last cell.
    QStringList row(int r, int columns) const
    {
        QStringList out;
        for (int c = 0; c < columns; ++c)
            out << value(QString(QChar(u'A' + c)) + QString::number(r));
        return out;
    }

    static QByteArray entry(const QString& path, const char* name)
    {
        // Returns an empty array when the archive can't be opened or the part is missing;
        // otherwise the whole uncompressed size from zip_stat is allocated and read in one call.
        int err = 0;
        zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &err);
        if (!z)
            return {};
        QByteArray out;
        zip_stat_t st;
        if (zip_stat(z, name, 0, &st) == 0) {
            if (zip_file_t* f = zip_fopen(z, name, 0)) {
                out.resize(qsizetype(st.size));
                zip_fread(f, out.data(), st.size);
                zip_fclose(f);
            }
        }
        zip_close(z);
        return out;
    }

    static XlsxBook read(const QString& path)
    {
        XlsxBook book;
        QStringList shared;
        {
            // The texts of every <t> inside one <si> are joined, so rich-text runs become one
            // string; a string's index is its position in `shared`.
            QXmlStreamReader x(entry(path, "xl/sharedStrings.xml"));
            QString current;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == u"si")
                    current.clear();
                else if (x.isStartElement() && x.name() == u"t")
                    current += x.readElementText();
                else if (x.isEndElement() && x.name() == u"si")
                    shared << current;
            }
        }
        // styles: fonts (bold), borders (left and top style), cellXfs -> (font, border)
        std::vector<bool> fontBold;
        std::vector<std::pair<QString, QString>> borders;
        std::vector<std::pair<int, int>> xfs;
        {
            QXmlStreamReader x(entry(path, "xl/styles.xml"));
            QString section;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement()) {
                    const auto n = x.name();
                    // section tells which list an element belongs to; cellStyleXfs is tracked too
                    // so its <xf> elements are not counted as cellXfs entries.
                    if (n == u"fonts" || n == u"borders" || n == u"cellXfs" || n == u"cellStyleXfs")
                        section = n.toString();
                    else if (n == u"font" && section == u"fonts")
                        fontBold.push_back(false);
                    else if (n == u"b" && section == u"fonts")
                        fontBold.back() = true;
                    else if (n == u"border" && section == u"borders")
                        borders.push_back({});
                    else if (n == u"left" && section == u"borders")
                        borders.back().first = x.attributes().value("style").toString();
                    else if (n == u"top" && section == u"borders")
                        borders.back().second = x.attributes().value("style").toString();
                    else if (n == u"xf" && section == u"cellXfs")
                        xfs.push_back({x.attributes().value("fontId").toInt(), x.attributes().value("borderId").toInt()});
                } else if (x.isEndElement()) {
                    const auto n = x.name();
                    if (n == u"fonts" || n == u"borders" || n == u"cellXfs" || n == u"cellStyleXfs")
                        section.clear();
                }
            }
        }
        {
            QXmlStreamReader x(entry(path, "xl/workbook.xml"));
            while (!x.atEnd()) {
                x.readNext();
                // Only the first sheet element is taken.
                if (x.isStartElement() && x.name() == u"sheet") {
                    book.sheetName = x.attributes().value("name").toString();
                    break;
                }
            }
        }
        QXmlStreamReader x(entry(path, "xl/worksheets/sheet1.xml"));
        QString ref;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const auto a = x.attributes();
            if (x.name() == u"c") {
                // ref is kept so the v and f elements that follow, which carry no reference, land
                // in this cell.
                ref = a.value("r").toString();
                Cell& c = book.cells[ref];
                c.type = a.value("t").toString();
                const int s = a.value("s").toInt();
                // A style of 0, absent or out of range leaves the defaults: not bold, no borders.
                // With s=2, xfs[2] gives the font and border indexes to look up.
                if (s > 0 && size_t(s) < xfs.size()) {
                    const auto [font, border] = xfs[size_t(s)];
                    c.bold = size_t(font) < fontBold.size() && fontBold[size_t(font)];
                    if (size_t(border) < borders.size()) {
                        c.border = borders[size_t(border)].first;
                        c.topBorder = borders[size_t(border)].second;
                    }
                }
            } else if (x.name() == u"v") {
                Cell& c = book.cells[ref];
                const QString v = x.readElementText();
                // For type "s" the value is an index into shared, and an out-of-range index gives
                // an empty text; other types keep the raw text, such as a number or a formula's
                // stored result.
                c.value = c.type == u"s" ? shared.value(v.toInt()) : v;
            } else if (x.name() == u"f") {
                book.cells[ref].formula = x.readElementText();
            } else if (x.name() == u"col") {
                // A col element with min=2 and max=4 gives columns 2, 3 and 4 the same width.
                for (int i = a.value("min").toInt(); i <= a.value("max").toInt(); ++i)
                    book.widths[i] = a.value("width").toDouble();
            } else if (x.name() == u"pageSetup") {
                book.orientation = a.value("orientation").toString();
            } else if (x.name() == u"pageMargins") {
                book.leftMargin = a.value("left").toDouble();
                book.rightMargin = a.value("right").toDouble();
            }
        }
        return book;
    }
};

} // namespace qav::test
