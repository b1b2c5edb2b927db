/*
 * Checks the xlsx export by reading the file back. readSheet parses the shared strings and then
 * the first sheet's XML into a map of shown text and a map of formulas, both keyed by cell
 * reference. The client export test checks the 49 column headers and that only the filtered rows
 * are written. It also checks the sums row with its SUM formulas, a date written as a serial
 * number, and that no credential text appears anywhere. The writer tests check custom headers and
 * sheet name, a disabled sums row, and DbError for an unknown column or a path that cannot be
 * written.
 */
#include "PeopleFixture.h"
#include "common/XlsxReader.h"
#include "reference/ClientRules.h"
#include "ui/XlsxSheetWriter.h"
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <zip.h>

using namespace qav;
using namespace qav::test;

namespace {

// A sheet read back: cell reference ("B3") -> shown text (shared strings resolved) and
// formulas by reference.
struct Sheet {
    std::map<QString, QString> cells;
    std::map<QString, QString> formulas;
    QString at(const QString& ref) const
    {
        // A missing cell reads as an empty string, so an absent cell and an empty one compare the
        // same.
        auto it = cells.find(ref);
        return it == cells.end() ? QString() : it->second;
    }
};

Sheet readSheet(const QString& path)
{
    // The first pass keeps the shared strings in file order, so list index n is shared string n.
    // The text of every t element inside one si is joined into one string.
    QStringList shared;
    QXmlStreamReader ss(XlsxBook::entry(path, "xl/sharedStrings.xml"));
    QString current;
    bool inSi = false;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"si") {
            inSi = true;
            current.clear();
        } else if (ss.isStartElement() && ss.name() == u"t" && inSi) {
            current += ss.readElementText();
        } else if (ss.isEndElement() && ss.name() == u"si") {
            inSi = false;
            shared << current;
        }
    }
    Sheet sheet;
    QXmlStreamReader x(XlsxBook::entry(path, "xl/worksheets/sheet1.xml"));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            // The r and t attributes of each c element are kept until its v or f child is read.
            ref = x.attributes().value("r").toString();
            type = x.attributes().value("t").toString();
        } else if (x.isStartElement() && x.name() == u"v") {
            const QString v = x.readElementText();
            // For type "s" the value is an index into the shared strings; QStringList::value gives
            // an empty string when the index is out of range.
            sheet.cells[ref] = type == "s" ? shared.value(v.toInt()) : v;
        } else if (x.isStartElement() && x.name() == u"f") {
            // Formulas are kept apart from cells, so a sums cell has both its cached value and its
            // formula.
            sheet.formulas[ref] = x.readElementText();
        }
    }
    return sheet;
}

class ClientExportDb : public people::PeopleFixture {};

TEST_F(ClientExportDb, FortyNineColumnsRowsAsFilteredAndSums)
{
    // In the export Alfa comes on row 2 and Beta on row 3, and the filter removes Gama, so row 4
    // is the sums row.
    const qint64 a = client("Beta", "2");
    const qint64 b = client("Alfa", "1");
    client("Gama", "3");
    db().exec("update klientai set nuolaida=12.5, skola=100.25, kterminas=10, login='x', password='slapta' where id=:id", {{"id", a}});
    db().exec("update klientai set nuolaida=2.5, skola=0.5, kterminas=5, sutartis_data=:d where id=:id",
              {{"id", b}, {"d", QDateTime(QDate(2025, 6, 30), QTime(0, 0))}});
    ClientRules rules(*dm, dialogs);
    rules.attach();
    rules.openList({});
    Dataset& k = dm->KlientaiTB;
    // The filter drops Gama, so the export must follow the filtered dataset, not the whole table.
    k.setFilter("pavadinimas <> 'Gama'");
    k.setFiltered(true);
    QTemporaryDir dir;
    const QString path = ClientRules::exportFileName(dir.path(), QDateTime(QDate(2025, 3, 14), QTime(10, 15)));
    EXPECT_TRUE(path.endsWith("/Klientai_20250314_101500.xlsx"));
    ClientRules::exportList(k, path);

    const Sheet s = readSheet(path);
    const QStringList cols = ClientRules::exportColumns();
    ASSERT_EQ(cols.size(), 49);
    EXPECT_EQ(cols.first(), "aktyvus");
    EXPECT_EQ(cols.last(), "tarpininkas");
    // Turns a 0-based column index into letters. For example, 26 becomes 27, (27-1)%26=0 gives
    // 'A', then c=1 gives 'A', so the result is "AA"; 48 gives "AW".
    auto letter = [](int c) {
        QString l;
        for (++c; c > 0; c = (c - 1) / 26)
            l.prepend(QChar('A' + (c - 1) % 26));
        return l;
    };
    for (int c = 0; c < 49; ++c)
        EXPECT_EQ(s.at(letter(c) + "1"), cols[c]) << c;
    EXPECT_EQ(s.at(letter(49) + "1"), ""); // nothing after tarpininkas: no tipas, id, login, password
    // No cell anywhere may hold these texts, including the password value set on client a.
    for (const auto& [ref, v] : s.cells)
        for (const char* hidden : {"login", "password", "slapta"})
            EXPECT_NE(v, hidden) << ref.toStdString();

    const int name = int(cols.indexOf("pavadinimas"));
    EXPECT_EQ(s.at(letter(name) + "2"), "Alfa");
    EXPECT_EQ(s.at(letter(name) + "3"), "Beta");
    EXPECT_EQ(s.at(letter(name) + "4"), "");
    EXPECT_EQ(s.at(letter(cols.indexOf("tipas_str")) + "2"), "Juridinis");
    // sums row: numbers under numeric columns, formulas kept
    const QString nuol = letter(int(cols.indexOf("nuolaida")));
    // The sums are 12.5+2.5=15 for nuolaida, 100.25+0.5=100.75 for skola and 10+5=15 for
    // kterminas.
    EXPECT_EQ(s.at(nuol + "4"), "15");
    // The formula covers exactly the data rows, 2 to 3.
    EXPECT_EQ(s.formulas.at(nuol + "4"), QString("SUM(%1:%2)").arg(nuol + "2", nuol + "3"));
    EXPECT_EQ(s.at(letter(int(cols.indexOf("skola"))) + "4"), "100.75");
    EXPECT_EQ(s.at(letter(int(cols.indexOf("kterminas"))) + "4"), "15");
    EXPECT_EQ(s.at(letter(name) + "4"), "");
    // a date is a date: the serial number of 2025-06-30
    EXPECT_EQ(s.at(letter(int(cols.indexOf("sutartis_data"))) + "2"), "45838");
}

TEST_F(ClientExportDb, WriterHeadersAndNoSumsRow)
{
    client("Alfa", "1");
    Dataset ds(&db());
    ds.setSql("select pavadinimas, kterminas from klientai");
    ds.open();
    QTemporaryDir dir;
    const QString path = dir.filePath("x.xlsx");
    XlsxSheetWriter w;
    w.setSheetName("Sąrašas");
    // Columns come out in the listed order, not the query's order, so kterminas lands in A and
    // pavadinimas in B.
    w.setColumns({{"kterminas", "Terminas", "0", true}, {"pavadinimas", "Pavadinimas", {}, true}});
    w.setSumsRow(false);
    w.write(ds, path);
    const Sheet s = readSheet(path);
    EXPECT_EQ(s.at("A1"), "Terminas");
    EXPECT_EQ(s.at("B1"), "Pavadinimas");
    EXPECT_EQ(s.at("B2"), "Alfa");
    // With the sums row off, row 3 is empty.
    EXPECT_EQ(s.at("A3"), "");
    EXPECT_TRUE(s.formulas.empty());
    EXPECT_TRUE(QString::fromUtf8(XlsxBook::entry(path, "xl/workbook.xml")).contains("name=\"Sąrašas\""));
    // Asking for a field the query does not select makes write throw.
    w.setColumns(QStringList{"nera"});
    EXPECT_THROW(w.write(ds, dir.filePath("y.xlsx")), DbError);
}

TEST(XlsxSheetWriterFile, UnwritablePathThrows)
{
    Dataset empty;
    XlsxSheetWriter w;
    // Even an empty dataset throws when the target directory cannot be created or written.
    EXPECT_THROW(w.write(empty, "/nonexistent-dir/x.xlsx"), DbError);
}

} // namespace
