/*
 * Checks the partner agency discount lookup, the invoice lines built from imokos payments, and the
 * computation of a single line. The lookup test and the lines fixture share partner 9's contracts
 * from insertContracts. The fixture also sets the VAT rate to 21 through db_info.i2 and adds two
 * details and five payments. check finds a line by its turinys text and compares each money column
 * either against a value or against a required null. The last test calls ComputePaymentInvoiceLine
 * directly, passing a percentage callback that counts its calls.
 */
#include "common/TestDb.h"
#include "invoicing/TqrSaskaitaNew.h"
#include "orders/PartnerAgencyDiscount.h"
#include <gtest/gtest.h>
#include <optional>

using namespace qav;

namespace {

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Partner 9's contracts: outlet 3 for the first half of 2024 and for the second half,
// outlet 4 with no percentage for services.
void insertContracts(Database& db)
{
    // Columns skelbimas, reklama and paslauga hold the percentages. The cases below read types 0
    // and 2 from skelbimas, type 1 from reklama and type 3 from paslauga.
    const char* sql = "insert into sut_su_partn (pid, sid, nuo, iki, skelbimas, reklama, paslauga) "
                      "values (:pid, :sid, :nuo, :iki, :s, :r, :p)";
    auto add = [&](int sid, QDateTime nuo, QDateTime iki, QVariant s, QVariant r, QVariant p) {
        db.exec(QString::fromLatin1(sql), {{QStringLiteral("pid"), 9}, {QStringLiteral("sid"), sid}, {QStringLiteral("nuo"), nuo},
                                           {QStringLiteral("iki"), iki}, {QStringLiteral("s"), s}, {QStringLiteral("r"), r},
                                           {QStringLiteral("p"), p}});
    };
    // The two outlet 3 contracts meet at the half-year without overlapping, so for type 1 30 June
    // reads 15 and 1 July reads 20.
    add(3, day(2024, 1, 1), day(2024, 6, 30), 10.0, 15.0, 5.0);
    add(3, day(2024, 7, 1), day(2024, 12, 31), 12.0, 20.0, 6.0);
    // A null paslauga reads as 0 for type 3 on outlet 4, so payment e below gets no agency
    // discount.
    add(4, day(2024, 1, 1), day(2024, 12, 31), 8.0, 9.0, QVariant());
}

} // namespace

class PartnerAgencyDiscountDb : public test::DbTest {};

TEST_F(PartnerAgencyDiscountDb, PercentageByContractDateAndType)
{
    insertContracts(db());
    struct Case {
        int sid, type, partner;
        QDate date;
        double percent;
    };
    // Each row is sid, type, partner, date and the expected percent. Both contract ends are
    // inclusive: 1 January and 30 June give 15. An unknown type 55, outlet 5, partners 0 and 8, a
    // date past every contract and a null date all give 0.
    const Case cases[] = {
        {3, 0, 9, QDate(2024, 3, 5), 10},  {3, 1, 9, QDate(2024, 3, 5), 15},  {3, 2, 9, QDate(2024, 3, 5), 10},
        {3, 3, 9, QDate(2024, 3, 5), 5},   {3, 55, 9, QDate(2024, 3, 5), 0},  {3, 1, 9, QDate(2024, 1, 1), 15},
        {3, 1, 9, QDate(2024, 6, 30), 15}, {3, 1, 9, QDate(2024, 7, 1), 20},  {3, 1, 9, QDate(2025, 1, 1), 0},
        {4, 3, 9, QDate(2024, 3, 5), 0},   {4, 1, 9, QDate(2024, 3, 5), 9},   {5, 1, 9, QDate(2024, 3, 5), 0},
        {3, 1, 0, QDate(2024, 3, 5), 0},   {3, 1, 8, QDate(2024, 3, 5), 0},   {3, 1, 9, QDate(), 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PartnerAgencyDiscountPercent(db(), c.sid, c.type, c.partner, c.date), c.percent)
            << "sid " << c.sid << " type " << c.type << " partner " << c.partner << " " << c.date.toString().toStdString();
    // a failure reads as 0
    db().exec(QStringLiteral("drop table sut_su_partn"));
    EXPECT_DOUBLE_EQ(PartnerAgencyDiscountPercent(db(), 3, 1, 9, QDate(2024, 3, 5)), 0);
}

// Adds, next to the shared contracts, one detail with area 100 and a note and one with area 0. It
// then adds five payments of order 1, each covering one branch of the line computation.
class PaymentInvoiceLinesDb : public test::DbTest {
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        // When the base setup has skipped the test, there is nothing to insert into.
        if (IsSkipped())
            return;
        // i2 is read back as the company's VAT rate of 21, which check expects in every line's
        // mokesciai.
        db().exec(QStringLiteral("update db_info set i2=21"));
        insertContracts(db());
        d1 = db().insertReturningId(QStringLiteral("insert into udetale (uid, plotas, pastaba) values (1, 100, :p)"),
                                    {{QStringLiteral("p"), QStringLiteral("Spalvota, 2 psl.")}});
        d2 = db().insertReturningId(QStringLiteral("insert into udetale (uid, plotas) values (1, 0)"));
        //      turinys suma  suman dienu  type sid date            detid anpr an
        payment("a", 200, 50, 4, 1, 3, day(2024, 3, 5), d1, 0, 0);
        payment("b", 300, 0, QVariant(), 0, 3, day(2024, 3, 6), d1, 0, 0);
        payment("c", 0, 0, 2, 1, 3, day(2024, 8, 1), d2, 7, 1.5);
        payment("d", 100, 10, 0, 1, 3, day(2024, 8, 2), d2, 0, 0);
        payment("e", 80, 0, 1, 3, 4, day(2024, 3, 5), d2, 0, 0);
    }
    void payment(const char* turinys, QVariant suma, QVariant suman, QVariant dienu, int type, int sid, QDateTime date,
                 qint64 detid, double anpr, double an)
    {
        db().exec(QStringLiteral("insert into imokos (uid, turinys, suma, suman, dienu_sk, detales_tipas, sid, data, detid, anpr, an) "
                                 "values (1, :t, :s, :sn, :d, :type, :sid, :data, :det, :anpr, :an)"),
                  {{QStringLiteral("t"), QString::fromLatin1(turinys)}, {QStringLiteral("s"), suma}, {QStringLiteral("sn"), suman},
                   {QStringLiteral("d"), dienu}, {QStringLiteral("type"), type}, {QStringLiteral("sid"), sid},
                   {QStringLiteral("data"), date}, {QStringLiteral("det"), detid}, {QStringLiteral("anpr"), anpr},
                   {QStringLiteral("an"), an}});
    }
    qint64 d1 = 0, d2 = 0;
};

namespace {
using opt = std::optional<double>;
// An empty optional means the column must be null; a value is compared within 1e-9.
struct Expected {
    const char* turinys;
    opt plotas, kvcmkaina, vntKaina, nuolaidap, anpr, an, sumaPo, mokesciailt, total2;
};

void check(const report::TableSource& lines, const Expected& e)
{
    // Keeps the last row whose turinys matches. With no match, ASSERT_GE ends only this helper,
    // and the calling test goes on to its next check.
    int row = -1;
    for (int r = 0; r < lines.rowCount(); ++r)
        if (lines.value(r, QStringLiteral("turinys")).toString() == QLatin1String(e.turinys))
            row = r;
    ASSERT_GE(row, 0) << e.turinys;
    auto expect = [&](const char* col, const opt& want) {
        const QVariant v = lines.value(row, QString::fromUtf8(col));
        if (!want)
            EXPECT_TRUE(v.isNull()) << e.turinys << " " << col << " = " << v.toString().toStdString();
        else
            EXPECT_NEAR(v.toDouble(), *want, 1e-9) << e.turinys << " " << col << (v.isNull() ? " is null" : "");
    };
    expect("Plotas", e.plotas);
    expect("kvcmkaina", e.kvcmkaina);
    expect("vnt_kaina", e.vntKaina);
    expect("nuolaidap", e.nuolaidap);
    expect("anpr", e.anpr);
    expect("an", e.an);
    expect("Suma_po_nuolaid_ir agent", e.sumaPo);
    expect("mokesciailt", e.mokesciailt);
    expect("total2", e.total2);
    // Every line carries the VAT rate itself, whatever its amounts.
    expect("mokesciai", 21.0);
}
} // namespace

TEST_F(PaymentInvoiceLinesDb, LineValuesWithAndWithoutAPartnerContract)
{
    TqrSaskaitaNew inv;
    inv.company = CompanyDetails::load(db());
    ASSERT_EQ(inv.company.vatRate, 21);
    const QString sql = QStringLiteral("select * from imokos where uid=:uid order by id");

    // Partner 9 selects the contracts. For payment a: 200 less the 50 discount is 150, and 15
    // percent of that is 22.5, leaving 127.5. Adding 21 percent VAT of 26.775 gives 154.275.
    // kvcmkaina is 200 / 100 cm2 / 4 days = 0.5, and nuolaidap is 50 of 200, which is 25.
    inv.openLines(db(), sql, {{QStringLiteral("uid"), 1}}, 9);
    const auto& lines = *inv.lines();
    ASSERT_EQ(lines.rowCount(), 5);
    //        turinys plotas kvcm  vnt   nuol%  anpr an    sumaPo mok     total2
    check(lines, {"a", 100, 0.5, 50.0, 25.0, 15.0, 22.5, 127.5, 26.775, 154.275});
    // dienu_sk null: no unit price, price per cm2 = amount / area
    check(lines, {"b", 100, 3.0, std::nullopt, 0.0, 10.0, 30.0, 270.0, 56.7, 326.7});
    // suma 0: zeros, the stored agency discount stays
    check(lines, {"c", 0, 0.0, 0.0, 0.0, 7.0, 1.5, 0.0, 0.0, 0.0});
    // dienu_sk 0: unit price = amount; the contract of the second half-year
    check(lines, {"d", 0, 0.0, 100.0, 10.0, 20.0, 18.0, 72.0, 15.12, 87.12});
    // a contract without a services percentage
    check(lines, {"e", 0, 0.0, 80.0, 0.0, 0.0, 0.0, 80.0, 16.8, 96.8});
    // Row 0 is payment a on detail d1, which has a note; row 2 is payment c on d2, which has none.
    EXPECT_EQ(lines.value(0, QStringLiteral("PastabaDet")).toString(), QStringLiteral("Spalvota, 2 psl."));
    EXPECT_TRUE(lines.value(2, QStringLiteral("PastabaDet")).isNull());

    // without a partner no agency discount is deducted
    inv.openLines(db(), sql, {{QStringLiteral("uid"), 1}}, 0);
    // With partner 0 the percentage is 0, so a's sum after the discount is simply 200 - 50 = 150.
    check(*inv.lines(), {"a", 100, 0.5, 50.0, 25.0, 0.0, 0.0, 150.0, 31.5, 181.5});
    check(*inv.lines(), {"d", 0, 0.0, 100.0, 10.0, 0.0, 0.0, 90.0, 18.9, 108.9});
}

// Amounts are rounded half up to three decimals. The unit price and the price per cm2 are divided
// from the rounded amount but not rounded themselves, as the 1e-12 tolerances on 100/3 and
// 100/40/3 show.
TEST(PaymentInvoiceLine, NullsGiveNullsAndRoundingIsHalfUpToThreeDecimals)
{
    int asked = 0;
    // Counts the calls so the test can check that the percentage is asked only once for a line.
    auto percent = [&] {
        ++asked;
        return 12.5;
    };
    PaymentLineInput in;
    in.suma = 100.0004; // p = 100
    in.suman = 20.0625; // s = 20.063 (a half goes up)
    in.dienuSk = 3;
    in.plotas = 40;
    PaymentLineValues v = ComputePaymentInvoiceLine(in, 21, percent);
    EXPECT_NEAR(*v.vntKaina, 100.0 / 3, 1e-12);
    EXPECT_NEAR(*v.nuolaidap, 20.063, 1e-12);
    EXPECT_NEAR(*v.an, 9.992, 1e-12); // 79.937 * 12.5 / 100 = 9.992125
    // The net is the amount less the discount less the agency share: 100 - 20.063 - 9.992 =
    // 69.945.
    EXPECT_NEAR(*v.sumaPoNuolaidIrAgent, 69.945, 1e-9);
    EXPECT_NEAR(*v.mokesciailt, 14.688, 1e-12); // 14.68845
    // The total adds the rounded VAT to the rounded net: 69.945 + 14.688 = 84.633.
    EXPECT_NEAR(*v.total2, 84.633, 1e-9);
    EXPECT_NEAR(*v.kvcmkaina, 100.0 / 40 / 3, 1e-12);
    EXPECT_EQ(asked, 1);

    // a null discount amount: the amounts after it are null, not 0
    in.suman.reset();
    v = ComputePaymentInvoiceLine(in, 21, percent);
    EXPECT_FALSE(v.nuolaidap || v.an || v.sumaPoNuolaidIrAgent || v.mokesciailt || v.total2);
    // The agency percentage does not depend on the discount, so it is still filled.
    EXPECT_DOUBLE_EQ(*v.anpr, 12.5);

    // a null amount is not 0: everything computed from it is null
    in = PaymentLineInput{};
    in.suman = 1;
    in.dienuSk = 2;
    in.plotas = 10;
    v = ComputePaymentInvoiceLine(in, 21, percent);
    EXPECT_FALSE(v.vntKaina || v.nuolaidap || v.an || v.total2 || v.kvcmkaina);
    // The VAT rate is returned even when no amount is.
    EXPECT_DOUBLE_EQ(*v.mokesciai, 21);
}
