/*
 * Table tests for the text helpers behind an invoice printout: the amount spelled out in
 * Lithuanian words with its cents, the long date line with the month in the genitive, the buyer
 * block lines, the payment terms line and the receipt line. Every expected string is compared
 * exactly, so doubled and trailing blanks are part of what is checked.
 */
#include "invoicing/AmountInWords.h"
#include "invoicing/InvoiceLabels.h"
#include <gtest/gtest.h>

using namespace qav;

namespace {
// One row of the amount table: the amount passed in and the exact words expected back.
struct WordsCase {
    double amount;
    const char* words; // UTF-8
};
} // namespace

TEST(AmountInWords, Table)
{
    // Whole euros with zero cents end in "EUR  00 ct." with two blanks, while cents alone print
    // without any euro part. Zero, an amount that rounds to no cent such as -0.004, and 1000000000
    // give the empty text. 0.125 is 12.5 cents and becomes 12; 0.375 is 37.5 and becomes 38.
    // Thousands and millions take the singular, the plural or the genitive plural from their last
    // digits, so 21000 takes the singular while 11000 and 40000 take the genitive.
    const WordsCase cases[] = {
        // the printed examples
        {5.00, "PENKI EUR  00 ct."},
        {150.25, "VIENAS ŠIMTAS PENKIASDEŠIMT EUR 25 ct."},
        {1021.00, "VIENAS TŪKSTANTIS DVIDEŠIMT VIENAS EUR  00 ct."},
        {200000.00, "DU ŠIMTAI TŪKSTANČIŲ  EUR  00 ct."},
        {-3.10, "Minus TRYS EUR 10 ct."},
        // nothing, cents alone, one-digit cents
        {0, ""},
        {0.25, "25 ct."},
        {0.01, "1 ct."},
        {0.09, "9 ct."},
        {2.05, "DU EUR 5 ct."},
        {7.5, "SEPTYNI EUR 50 ct."},
        // halves of a cent go to the even neighbour
        {0.125, "12 ct."},
        {0.375, "38 ct."},
        {-0.125, "Minus 12 ct."},
        {-0.004, ""},
        // units, tens, hundreds
        {11, "VIENUOLIKA EUR  00 ct."},
        {20, "DVIDEŠIMT EUR  00 ct."},
        {100, "VIENAS ŠIMTAS  EUR  00 ct."},
        {999.99, "DEVYNI ŠIMTAI DEVYNIASDEŠIMT DEVYNI EUR 99 ct."},
        // thousands: tantis / tančiai / tančių
        {2000, "DU TŪKSTANČIAI  EUR  00 ct."},
        {11000, "VIENUOLIKA TŪKSTANČIŲ  EUR  00 ct."},
        {21000, "DVIDEŠIMT VIENAS TŪKSTANTIS  EUR  00 ct."},
        {40000, "KETURIASDEŠIMT TŪKSTANČIŲ  EUR  00 ct."},
        {100000, "ŠIMTAS TŪKSTANČIŲ  EUR  00 ct."},
        {345678.9, "TRYS ŠIMTAI KETURIASDEŠIMT PENKI TŪKSTANČIAI ŠEŠI ŠIMTAI SEPTYNIASDEŠIMT AŠTUONI EUR 90 ct."},
        // millions
        {1000000, "VIENAS MILIJONAS EUR  00 ct."},
        {1000001, "VIENAS MILIJONAS VIENAS EUR  00 ct."},
        {2000000.5, "DU MILIJONAI EUR 50 ct."},
        {1500000, "VIENAS MILIJONAS PENKI ŠIMTAI TŪKSTANČIŲ  EUR  00 ct."},
        {1100000, "VIENAS MILIJONAS VIENAS ŠIMTAS TŪKSTANČIŲ  EUR  00 ct."},
        {1005000, "VIENAS MILIJONAS PENKI TŪKSTANČIAI  EUR  00 ct."},
        {9876543.21,
         "DEVYNI MILIJONAI AŠTUONI ŠIMTAI SEPTYNIASDEŠIMT ŠEŠI TŪKSTANČIAI PENKI ŠIMTAI KETURIASDEŠIMT TRYS EUR 21 ct."},
        {10000000, "DEŠIMT MILIJONŲ EUR  00 ct."},
        {12000000, "DVYLIKA MILIJONŲ EUR  00 ct."},
        {21000000, "DVIDEŠIMT VIENAS MILIJONAS EUR  00 ct."},
        {34500000, "TRISDEŠIMT KETURI MILIJONAI PENKI ŠIMTAI TŪKSTANČIŲ  EUR  00 ct."},
        {999999999.99,
         "DEVYNI ŠIMTAI DEVYNIASDEŠIMT DEVYNI MILIJONAI DEVYNI ŠIMTAI DEVYNIASDEŠIMT DEVYNI TŪKSTANČIAI DEVYNI ŠIMTAI "
         "DEVYNIASDEŠIMT DEVYNI EUR 99 ct."},
        {1000000000, ""},
    };
    // The amount is streamed on failure so that a mismatch names its row.
    for (const WordsCase& c : cases)
        EXPECT_EQ(AmountInWords(c.amount), QString::fromUtf8(c.words)) << "amount " << c.amount;
}

TEST(LongDateLine, MonthNamesAndSpacing)
{
    // Genitive month names, indexed by month minus one.
    const char* months[12] = {"sausio", "vasario", "kovo", "balandžio", "gegužės", "birželio",
                              "liepos", "rugpjūčio", "rugsėjo", "spalio", "lapkričio", "gruodžio"};
    // Day 5 of every month: the line keeps two blanks before "mėn." and ends with a blank.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(LongDateLine(QDate(2024, m, 5)), QStringLiteral("2024 m. %1  mėn. 5 d. ").arg(QString::fromUtf8(months[m - 1])));
    EXPECT_EQ(LongDateLine(QDate(2025, 12, 31)), QStringLiteral("2025 m. gruodžio  mėn. 31 d. "));
    // A null QDate gives the empty text, not a partial line.
    EXPECT_EQ(LongDateLine(QDate()), QString());
}

TEST(InvoiceLabels, BuyerBlockPaymentTermsAndReceipt)
{
    InvoiceLabels l;
    // Type 1 with a padded VAT code and account: both are trimmed, address and city are joined by
    // one blank, and a null bank becomes the empty text.
    l.setBuyer(QStringLiteral("UAB Rūta"), QStringLiteral("Laisvės al. 1"), QStringLiteral("Kaunas"), 1, QStringLiteral("123456789"),
               QStringLiteral(" LT123456789 "), QStringLiteral(" LT12 7300 0101 0000 0001 "), QVariant());
    EXPECT_EQ(l.buyerAddress, QStringLiteral("Laisvės al. 1 Kaunas"));
    EXPECT_EQ(l.buyerCodeLine, QStringLiteral("Įmonės kodas: 123456789"));
    EXPECT_EQ(l.buyerVatCodeLine, QStringLiteral("PVM mok. kodas: LT123456789"));
    EXPECT_EQ(l.buyerAccount, QStringLiteral("LT12 7300 0101 0000 0001"));
    EXPECT_EQ(l.buyerBank, QString());

    // a person, and a company that is no VAT payer or has a one-character code
    l.setBuyer(QStringLiteral("Jonas"), QStringLiteral("A"), QStringLiteral("B"), 0, QStringLiteral("3800101"),
               QStringLiteral("LT1"), QVariant(), QVariant());
    // With type 0 the code line uses the personal-code caption, and no VAT line is made although a
    // VAT code is given.
    EXPECT_EQ(l.buyerCodeLine, QStringLiteral("A/k: 3800101"));
    EXPECT_EQ(l.buyerVatCodeLine, QString());
    l.setBuyer(QStringLiteral("UAB"), QStringLiteral("A"), QStringLiteral("B"), 2, QStringLiteral("1"), QStringLiteral("LT1"),
               QVariant(), QVariant());
    EXPECT_EQ(l.buyerVatCodeLine, QString());
    // Type 1, but the VAT code trims to a single character, so there is still no VAT line.
    l.setBuyer(QStringLiteral("UAB"), QStringLiteral("A"), QStringLiteral("B"), 1, QStringLiteral("1"), QStringLiteral(" X "),
               QVariant(), QVariant());
    EXPECT_EQ(l.buyerVatCodeLine, QString());

    // Codes 0 to 2 each have their own line; any other code, such as 3, gives the empty text.
    EXPECT_EQ(PaymentTermsLine(0), QStringLiteral("Mokėjimo sąlygos: GRYNAIS, AP Ser. Nr. DB100188"));
    EXPECT_EQ(PaymentTermsLine(1), QStringLiteral("Mokėjimo sąlygos: PAVEDIMU"));
    EXPECT_EQ(PaymentTermsLine(2), QStringLiteral("Mokėjimo sąlygos: PINIGŲ PRIĖMIMO KVITAS"));
    EXPECT_EQ(PaymentTermsLine(3), QString());
    // setReceipt trims its text: blanks only give no receipt line, and anything else gets the
    // receipt caption in front.
    l.setReceipt(QStringLiteral("  "));
    EXPECT_EQ(l.receiptLine, QString());
    l.setReceipt(QStringLiteral(" K-15 "));
    EXPECT_EQ(l.receiptLine, QStringLiteral("Kvitas: K-15"));
}
