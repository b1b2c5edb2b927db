#pragma once
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

namespace qav {

// x divided by 10^-d, plus 0.5, truncated toward zero, times 10^-d, on the decimal value
// x stands for (its 15 significant digits): every amount that is exactly a half in
// decimals rounds up (0.9405 -> 0.941 at three decimals). Negative x moves toward zero
// (-2.0004 -> -1.999).
double RoundHalfUp(long double x, int d);

// Formats a number by a display mask of the old report and grid masks:
// "#,##0.00", "#,##0.000", "#,##0.0000", "##0.0", "##0.00", "#,##0.0", "0", "#,##0" ...
// ',' turns on thousands grouping; the count of '0' after '.' is the fixed decimals,
// '#' after '.' optional ones. Several sections "pos;neg;zero" as in the old masks.
// Decimal separator and grouping come from the locale (Lithuanian: "1 234,50").
// Rounding is half away from zero on the value's 15-digit decimal form.
QString formatMask(double value, const QString& mask, const QLocale& locale = QLocale());

// Plain fixed formatting with the locale's separators, no grouping ("12,50").
QString formatFixed(double value, int decimals, const QLocale& locale = QLocale());

// The short date of the locale ("2024-10-01" in Lithuanian).
QString formatShortDate(const QDate& d, const QLocale& locale = QLocale());
QString formatShortDateTime(const QDateTime& dt, const QLocale& locale = QLocale());

// The number a stored value stands for: numbers as they are, texts with either decimal
// separator ("12,5" or "12.5"); nullopt for an empty value, a text that is no number, an
// infinite value, or a value of another kind (a date, bytes). The one reading of a
// number from a value everywhere.
std::optional<double> numberFromValue(const QVariant& v);

// Parses a number typed by a user with either separator ("1 234,5" or "1234.5").
bool parseNumber(const QString& text, double& value, const QLocale& locale = QLocale());

} // namespace qav
