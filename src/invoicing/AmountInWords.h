#pragma once
#include <QString>

namespace qav {

// An amount in euro written in Lithuanian words, as printed after "SUMA ŽODŽIAIS:":
// 150.25 -> "VIENAS ŠIMTAS PENKIASDEŠIMT EUR 25 ct.", -3.1 -> "Minus TRYS EUR 10 ct.".
// 0 gives the empty text; amounts below 1 give the cents alone. Amounts are spelled up
// to 999 999 999.99; larger ones give the empty text.
QString AmountInWords(double amount);

} // namespace qav
