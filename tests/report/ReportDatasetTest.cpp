/*
 * Checks that a report fed through DatasetSource sees only the rows a dataset's filter leaves
 * visible, along with a column filled by onCalcFields, and that group footers sum and count those
 * rows.
 */
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "ui/report/Report.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/RowSource.h"
#include <gtest/gtest.h>

using namespace qav;
using namespace qav::report;

class ReportDatasetDb : public test::DbTest {};

// A report over an open dataset reads its visible rows, calculated columns included.
TEST_F(ReportDatasetDb, GroupsAndSumsOverAFilteredDatasetWithCalculatedColumns)
{
    // Two rows have sumoketa 1 (Alfa 50.5 and Gama 1), so the filter leaves Alfa 100, Beta 20 and
    // Beta 7.
    const char* rows[][3] = {{"Alfa", "100", "0"}, {"Alfa", "50.5", "1"}, {"Beta", "20", "0"}, {"Beta", "7", "0"}, {"Gama", "1", "1"}};
    for (auto& r : rows)
        db().exec(QStringLiteral("insert into imokos (turinys, suma, sumoketa) values (:t, :s, :p)"),
                  {{QStringLiteral("t"), QString::fromLatin1(r[0])}, {QStringLiteral("s"), QString::fromLatin1(r[1]).toDouble()},
                   {QStringLiteral("p"), QString::fromLatin1(r[2]).toInt()}});
    Dataset ds(&db(), QStringLiteral("ImokosTB"));
    ds.setSql(QStringLiteral("select id, turinys, suma, sumoketa from imokos order by turinys, id"));
    ds.addCalculatedColumn(QStringLiteral("pvm"), FieldType::Float);
    // pvm is 21% of suma, computed row by row: Alfa 100 gives 21,00 and Beta's 20 and 7 give 4.2
    // and 1.47, 5,67 in total.
    ds.onCalcFields = [](Dataset& d) { d.setValue(QStringLiteral("pvm"), d.asFloat(QStringLiteral("suma")) * 0.21); };
    ds.open();
    ds.setFilter(QStringLiteral("sumoketa = 0"));
    ds.setFiltered(true);
    ASSERT_EQ(ds.recordCount(), 3);

    Report r;
    r.setSource(std::make_shared<DatasetSource>(ds));
    const int g = r.addGroup(QStringLiteral("turinys"));
    r.addBand(BandKind::GroupHeader, 5, g).field(QRectF(0, 0, 40, 4), QStringLiteral("turinys"));
    Band& foot = r.addBand(BandKind::GroupFooter, 5, g);
    foot.sum(QRectF(0, 0, 30, 4), QStringLiteral("suma")).withMask(QStringLiteral("#,##0.00"));
    foot.sum(QRectF(40, 0, 30, 4), QStringLiteral("pvm")).withMask(QStringLiteral("#,##0.00"));
    foot.count(QRectF(80, 0, 10, 4));
    // Gama vanishes with its only row; Alfa sums to 100,00 over one row and Beta to 27,00 over
    // two, printed with a decimal comma.
    EXPECT_EQ(layoutReport(r).text(), QStringLiteral("Alfa\n100,00 21,00 1\nBeta\n27,00 5,67 2"));
}
