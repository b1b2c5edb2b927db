// Amounts in words and the number formats of printouts: any amount and mask gives text
// without a crash, and an amount printed with two decimals reads back to the cent.
#include "data/Format.h"
#include "invoicing/AmountInWords.h"
#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(double))
        return 0;
    double amount;
    std::memcpy(&amount, data, sizeof amount);
    const QString mask = QString::fromUtf8(reinterpret_cast<const char*>(data) + sizeof amount, qsizetype(size - sizeof amount));
    if (!std::isfinite(amount))
        return 0;
    const QLocale lt(QLocale::Lithuanian, QLocale::Lithuania);
    (void)qav::AmountInWords(amount);
    (void)qav::formatMask(amount, mask, lt);
    (void)qav::RoundHalfUp(amount, 2);
    // Below ten billion: the printouts round the 15-significant-digit form of a value, so
    // from 1e11 up only three decimals are left and the double rounding may pass a cent.
    if (std::fabs(amount) < 1e10) {
        // what the printout shows reads back as the amount to the cent
        const QString fixed = qav::formatFixed(amount, 2, lt);
        double back = 0;
        if (!qav::parseNumber(fixed, back, lt) || std::fabs(back - amount) > 0.0051)
            __builtin_trap();
    }
    return 0;
}
