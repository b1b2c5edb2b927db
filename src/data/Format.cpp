#include "data/Format.h"
#include <cmath>
#include <cstdio>
#include <QRegularExpression>

namespace qav {

double RoundHalfUp(long double x, int d)
{
    // The formula below, trunc(x / 10^-d + 0.5) * 10^-d, applied to the decimal value x
    // stands for: x is first brought to 15 significant digits, so that 0.9405 (stored as
    // 0.94049999…) is the half it is meant to be and rounds up. The arithmetic is then
    // exact, on integers.
    if (!std::isfinite(double(x)) || d < 0 || d > 15)
        return double(truncl(x / powl(10.0L, -d) + 0.5L) * powl(10.0L, -d));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", fabsl(x)); // d.dddddddddddddde±XX
    __int128 mantissa = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 1)
            mantissa = mantissa * 10 + (buf[i] - '0');
    if (mantissa == 0)
        return 0.0;
    const bool negative = x < 0;
    // |x| * 10^d = mantissa * 10^k
    const int k = std::atoi(buf + 17) - 14 + d;
    __int128 q; // the integer part of |x| * 10^d
    bool atLeastHalf = false, belowHalf = false;
    if (k >= 0) {
        if (k > 20) // beyond any amount: nothing to round
            return double(x);
        q = mantissa;
        for (int i = 0; i < k; ++i)
            q *= 10;
        belowHalf = true; // the fraction is 0
    } else if (k < -30) {
        q = 0;
        belowHalf = true;
    } else {
        __int128 den = 1;
        for (int i = 0; i < -k; ++i)
            den *= 10;
        q = mantissa / den;
        const __int128 twiceRest = (mantissa % den) * 2;
        atLeastHalf = twiceRest >= den;
        belowHalf = twiceRest < den;
    }
    __int128 t;
    if (!negative)
        t = q + (atLeastHalf ? 1 : 0);
    else if (q == 0)
        t = 0; // -(f) + 0.5 lies in (-0.5, 0.5]
    else
        t = -q + (belowHalf ? 1 : 0); // -q - f + 0.5 truncated toward zero
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return double(t) / powers[d];
}

std::optional<double> numberFromValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    double d = 0;
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        d = v.toDouble(&ok);
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        d = v.toString().trimmed().replace(u',', u'.').toDouble(&ok);
        break;
    default:
        return std::nullopt;
    }
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

namespace {

// Digits of |v| rounded half away from zero at `decimals`, via its 15-significant-digit
// decimal form (what the old formatter rounded). Returns integer and fraction digits.
void decimalDigits(double v, int decimals, QString& intPart, QString& fracPart)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // buf: d.dddddddddddddde[+-]XX
    QString mant;
    mant += QLatin1Char(buf[0]);
    for (int i = 2; i < 16; ++i)
        mant += QLatin1Char(buf[i]);
    const int exp = std::atoi(buf + 17);
    // value = 0.mant * 10^(exp+1)
    int pointPos = exp + 1; // digits before the decimal point
    QString digits = mant;
    if (pointPos <= 0) {
        digits = QString(-pointPos + 1, QLatin1Char('0')) + digits;
        pointPos = 1;
    }
    // pad right so all needed decimals exist
    while (digits.size() < pointPos + decimals + 1)
        digits += QLatin1Char('0');
    // round at position pointPos + decimals
    const int cut = pointPos + decimals;
    const bool up = digits.at(cut).unicode() >= '5';
    QString kept = digits.left(cut);
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
                --i;
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++pointPos;
        }
    }
    intPart = kept.left(pointPos);
    fracPart = kept.mid(pointPos);
    // strip leading zeros of the integer part, keep one
    int lead = 0;
    while (lead < intPart.size() - 1 && intPart[lead] == QLatin1Char('0'))
        ++lead;
    intPart = intPart.mid(lead);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
}

QString groupDigits(const QString& intPart, const QLocale& locale)
{
    const QString sep = locale.groupSeparator();
    QString out;
    const int n = int(intPart.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += intPart[i];
    }
    return out;
}

QString formatSection(double value, const QString& mask, const QLocale& locale, bool withSign)
{
    // literal prefix/suffix around the numeric part are kept as they stand
    int first = -1, last = -1;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'#' || c == u'0' || c == u',' || c == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    auto unquote = [](QString t) { return t.remove(u'\'').remove(u'"'); };
    if (first < 0)
        return unquote(mask);
    const QString num = mask.mid(first, last - first + 1);
    const QString prefix = unquote(mask.left(first));
    const QString suffix = unquote(mask.mid(last + 1));
    const bool grouping = num.contains(u',');
    const int dot = int(num.indexOf(u'.'));
    int fixedDec = 0, optDec = 0, minInt = 0;
    const QString intMask = dot >= 0 ? num.left(dot) : num;
    for (QChar c : intMask)
        if (c == u'0')
            ++minInt;
    if (dot >= 0)
        for (QChar c : num.mid(dot + 1)) {
            if (c == u'0')
                ++fixedDec;
            else if (c == u'#')
                ++optDec;
        }
    QString ip, fp;
    decimalDigits(value, fixedDec + optDec, ip, fp);
    while (fp.size() > fixedDec && fp.endsWith(u'0'))
        fp.chop(1);
    if (minInt == 0 && ip == u"0")
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');
    QString out = grouping ? groupDigits(ip, locale) : ip;
    if (!fp.isEmpty())
        out += locale.decimalPoint() + fp;
    const bool isZero = !ip.contains(QRegularExpression(QStringLiteral("[1-9]"))) && !fp.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (withSign && value < 0 && !isZero)
        out.prepend(QLatin1Char('-')); // a plain hyphen, as printed documents always had
    return prefix + out + suffix;
}

} // namespace

QString formatMask(double value, const QString& mask, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString();
    const QStringList sections = mask.split(u';');
    if (sections.size() >= 3 && value == 0.0)
        return formatSection(0.0, sections[2], locale, false);
    if (sections.size() >= 2 && value < 0)
        return formatSection(-value, sections[1], locale, false);
    return formatSection(value, sections[0], locale, true);
}

QString formatFixed(double value, int decimals, const QLocale& locale)
{
    QString mask = QStringLiteral("0");
    if (decimals > 0)
        mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return formatMask(value, mask, locale);
}

QString formatShortDate(const QDate& d, const QLocale& locale)
{
    return d.isValid() ? locale.toString(d, QLocale::ShortFormat) : QString();
}

QString formatShortDateTime(const QDateTime& dt, const QLocale& locale)
{
    return dt.isValid() ? locale.toString(dt, QLocale::ShortFormat) : QString();
}

bool parseNumber(const QString& text, double& value, const QLocale& locale)
{
    QString s = text.trimmed();
    s.remove(locale.groupSeparator());
    s.remove(QChar(0x00A0));
    s.remove(QLatin1Char(' '));
    s.replace(locale.decimalPoint(), QStringLiteral("."));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.startsWith(locale.negativeSign()))
        s.replace(0, locale.negativeSign().size(), QStringLiteral("-"));
    bool ok = false;
    value = s.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace qav
