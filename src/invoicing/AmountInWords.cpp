/*
 * Spells a euro amount in Lithuanian words. A negative amount gets a "Minus " prefix, and the
 * absolute value is rounded to cents. The text is then built from right to left, each step
 * prepending to result: the cents, then the units and hundreds with EUR, then the thousands group,
 * then hundreds of thousands and millions. kWords and kTens supply the words, and millionsWords
 * picks the noun's form from the last digits.
 */
#include "invoicing/AmountInWords.h"
#include <cmath>

namespace qav {

namespace {

// Index 0 is empty, so a zero digit adds no word; entries 1 to 19 are used directly.
const QString kWords[20] = {
    QString(),
    QStringLiteral("VIENAS"),
    QStringLiteral("DU"),
    QStringLiteral("TRYS"),
    QStringLiteral("KETURI"),
    QStringLiteral("PENKI"),
    QStringLiteral("ŠEŠI"),
    QStringLiteral("SEPTYNI"),
    QStringLiteral("AŠTUONI"),
    QStringLiteral("DEVYNI"),
    QStringLiteral("DEŠIMT"),
    QStringLiteral("VIENUOLIKA"),
    QStringLiteral("DVYLIKA"),
    QStringLiteral("TRYLIKA"),
    QStringLiteral("KETURIOLIKA"),
    QStringLiteral("PENKIOLIKA"),
    QStringLiteral("ŠEŠIOLIKA"),
    QStringLiteral("SEPTYNIOLIKA"),
    QStringLiteral("AŠTUONIOLIKA"),
    QStringLiteral("DEVYNIOLIKA"),
};

const QString kTens[10] = {
    QString(),
    QString(),
    QStringLiteral("DVIDEŠIMT"),
    QStringLiteral("TRISDEŠIMT"),
    QStringLiteral("KETURIASDEŠIMT"),
    QStringLiteral("PENKIASDEŠIMT"),
    QStringLiteral("ŠEŠIASDEŠIMT"),
    QStringLiteral("SEPTYNIASDEŠIMT"),
    QStringLiteral("AŠTUONIASDEŠIMT"),
    QStringLiteral("DEVYNIASDEŠIMT"),
};

// 1..99 as words, e.g. "DVIDEŠIMT VIENAS".
QString belowHundred(int r)
{
    if (r < 20)
        return kWords[r];
    // For example, 21 gives kTens[2] + ' ' + kWords[1] = "DVIDEŠIMT VIENAS", while 30 gives
    // kTens[3] alone.
    return r % 10 ? kTens[r / 10] + u' ' + kWords[r % 10] : kTens[r / 10];
}

// 1..999 millions with the noun in its Lithuanian form: "VIENAS MILIJONAS",
// "DU MILIJONAI", "DEŠIMT MILIJONŲ", "DVIDEŠIMT VIENAS MILIJONAS".
QString millionsWords(int m)
{
    QString s;
    const int hundreds = m / 100;
    const int r = m % 100;
    if (hundreds == 1)
        s += kWords[1] + QStringLiteral(" ŠIMTAS ");
    else if (hundreds >= 2)
        s += kWords[hundreds] + QStringLiteral(" ŠIMTAI ");
    if (r > 0)
        s += belowHundred(r) + u' ';
    const int last = r % 10;
    // The noun form follows the last digits: 21 ends in 1 and is not 11, so MILIJONAS. 2 gives
    // MILIJONAI; 12 ends in 2 but lies in 12..19, so MILIJONŲ. 15, 10 and 11 also fall through to
    // MILIJONŲ.
    if (last == 1 && r != 11)
        s += QStringLiteral("MILIJONAS");
    else if (last >= 2 && (r < 12 || r > 19))
        s += QStringLiteral("MILIJONAI");
    else
        s += QStringLiteral("MILIJONŲ");
    return s;
}

} // namespace

QString AmountInWords(double amount)
{
    QString prefix;
    if (amount < 0) {
        prefix = QStringLiteral("Minus ");
        amount = -amount;
    }
    // two decimals in binary floating point, halves to the even neighbour
    double v = std::nearbyint(amount / 0.01) * 0.01;
    // NaN, infinities and anything at or above 1e9 after rounding give the empty text.
    if (!std::isfinite(v) || v >= 1e9)
        return {};
    if (v == 0)
        return {}; // no group is printed, nor a sign of nothing

    // cents
    const double whole = std::trunc(v);
    // The cents are rounded again from the fraction, so 3.10 gives 10. Cents below ten print
    // without a leading zero, for example "5 ct.", while zero prints as "00".
    const int cents = int(std::nearbyint((v - whole) * 100));
    QString result = cents == 0 ? QStringLiteral(" 00 ct.") : QString::number(cents) + QStringLiteral(" ct.");
    qint64 n = qint64(whole);
    if (n == 0)
        return prefix + result;

    // units 0..999
    int r = int(n % 100);
    // For example, 150.25 gives r = 50, so "PENKIASDEŠIMT EUR 25 ct."; then h = 1 prepends "VIENAS
    // ŠIMTAS ".
    if (r == 0)
        result = QStringLiteral(" EUR ") + result;
    else
        result = belowHundred(r) + QStringLiteral(" EUR ") + result;
    const int h = int((n / 100) % 10);
    if (h >= 2)
        result = kWords[h] + QStringLiteral(" ŠIMTAI ") + result;
    else if (h == 1)
        result = kWords[1] + QStringLiteral(" ŠIMTAS ") + result;
    n /= 1000;
    if (n == 0)
        return prefix + result;

    // the last two digits of the thousands
    r = int(n % 100);
    const bool noThousands = r == 0;
    // From here n holds hundreds of thousands and millions. For example, 2 345 678 gives r = 45
    // and n = 23.
    n /= 100;
    // 1 takes TŪKSTANTIS, 2..9 TŪKSTANČIAI, and 10..19 TŪKSTANČIŲ. At 20 and above the last digit
    // decides in the same way, so 21 000 gives "DVIDEŠIMT VIENAS TŪKSTANTIS".
    if (r >= 1 && r <= 19) {
        if (r == 1)
            result = kWords[r] + QStringLiteral(" TŪKSTANTIS ") + result;
        else if (r <= 9)
            result = kWords[r] + QStringLiteral(" TŪKSTANČIAI ") + result;
        else
            result = kWords[r] + QStringLiteral(" TŪKSTANČIŲ ") + result;
    } else if (r >= 20) {
        if (r % 10 == 0)
            result = kTens[r / 10] + QStringLiteral(" TŪKSTANČIŲ ") + result;
        else
            result = kTens[r / 10] + u' ' + kWords[r % 10]
                + (r % 10 == 1 ? QStringLiteral(" TŪKSTANTIS ") : QStringLiteral(" TŪKSTANČIAI ")) + result;
    }
    if (n == 0)
        return prefix + result;

    // hundreds of thousands and millions
    const int hundredThousands = int(n % 10);
    const int millions = int(n / 10);
    QString top;
    if (millions == 0) {
        // With no millions, n is at least 1 here, so hundredThousands is 1..9. A single hundred
        // prints as a bare ŠIMTAS, without VIENAS.
        top = hundredThousands == 1 ? QStringLiteral("ŠIMTAS ") : kWords[hundredThousands] + QStringLiteral(" ŠIMTAI ");
    } else {
        top = millionsWords(millions) + u' ';
        if (hundredThousands == 1)
            top += kWords[1] + QStringLiteral(" ŠIMTAS ");
        else if (hundredThousands >= 2)
            top += kWords[hundredThousands] + QStringLiteral(" ŠIMTAI ");
    }
    // When the thousands' last two digits are zero, the thousands word is added here, so 300 000
    // gives "TRYS ŠIMTAI TŪKSTANČIŲ ". Whole millions such as 2 000 000 get no thousands word, and
    // the chop keeps a single blank before " EUR".
    if (noThousands) {
        if (millions > 0 && hundredThousands == 0) {
            // whole millions: no thousands word, one blank before what follows
            if (result.startsWith(u' '))
                top.chop(1);
        } else {
            top += QStringLiteral("TŪKSTANČIŲ ");
        }
    }
    return prefix + top + result;
}

} // namespace qav
