/*
 * Stores result rows column by column: each cell is one 64-bit slot whose meaning follows the
 * column type, with a null bit beside it, and texts and bytes go into a chunked arena that the
 * slot points into. A column gets its slots only on its first non-null write, when put calls
 * materialize, so appendRow and setNull skip columns that are still empty. setValue converts a
 * QVariant to the column's type and throws DbError on a value that does not convert; value turns a
 * slot back into a QVariant. Date-times are kept as naive milliseconds from 1970-01-01.
 */
#include "data/RowStore.h"
#include "data/Error.h"
#include "data/Format.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qav {

namespace {
// Arena chunks are 1 MiB; a single longer value gets a chunk of its own size.
constexpr size_t kChunk = size_t(1) << 20;

// days from civil (proleptic Gregorian), 1970-01-01 = 0
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts the year from March, so a leap day falls at its end. For 1970-01-01: y becomes 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Reads exactly n decimal digits; any other character, a sign or a blank included, fails and
// leaves out untouched.
bool digits(const char* s, int n, int& out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}
} // namespace

const char* fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return "integer";
    case FieldType::Float: return "float";
    case FieldType::Money: return "money";
    case FieldType::DateTime: return "datetime";
    case FieldType::Text: return "text";
    case FieldType::Bytes: return "bytes";
    default: return "unknown";
    }
}

int RowStore::columnIndex(const QString& name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int RowStore::addColumn(const QString& name, FieldType type)
{
    Column c;
    c.name = name;
    c.type = type;
    m_columns.push_back(std::move(c));
    return int(m_columns.size()) - 1;
}

void RowStore::setColumnType(int c, FieldType type)
{
    Column& col = m_columns[size_t(c)];
    if (col.type == type)
        return;
    const FieldType old = col.type;
    // Each stored value is read as the old type and written back through setValue as the new one,
    // so conversion and DbError are those of setValue; the type is switched around each read
    // because both value and setValue take it from the column.
    for (int r = 0; r < m_rows; ++r) {
        if (isNull(r, c))
            continue;
        QVariant v;
        col.type = old;
        v = value(r, c);
        col.type = type;
        setValue(r, c, v);
    }
    col.type = type;
}

void RowStore::reserve(int rows)
{
    // Columns not yet materialized only keep the hint, which materialize uses when they get their
    // first value.
    m_reserveHint = rows;
    for (Column& c : m_columns) {
        if (c.cells.empty())
            continue;
        c.cells.reserve(size_t(rows));
        c.nullBits.reserve((size_t(rows) + 63) / 64);
    }
}

int RowStore::appendRow()
{
    const int r = m_rows++;
    for (Column& c : m_columns) {
        if (c.cells.empty())
            continue;
        c.cells.push_back(0);
        // A new 64-row word is pushed as all ones, which also marks this row null; otherwise only
        // the row's bit is set. Row 64 is the first that needs a second word.
        if ((size_t(r) >> 6) >= c.nullBits.size())
            c.nullBits.push_back(~uint64_t(0));
        else
            c.nullBits[size_t(r) >> 6] |= uint64_t(1) << (r & 63);
    }
    return r;
}

void RowStore::materialize(Column& col)
{
    // Reserves for the hinted row count but fills only the rows that exist, all null; put then
    // clears the bit of the row it writes.
    col.cells.reserve(size_t(std::max(m_rows, m_reserveHint)));
    col.nullBits.reserve((size_t(std::max(m_rows, m_reserveHint)) + 63) / 64);
    col.cells.assign(size_t(m_rows), 0);
    col.nullBits.assign((size_t(m_rows) + 63) / 64, ~uint64_t(0));
}

void RowStore::shrink()
{
    for (Column& c : m_columns) {
        c.cells.shrink_to_fit();
        c.nullBits.shrink_to_fit();
    }
}

void RowStore::setNull(int row, int c)
{
    Column& col = m_columns[size_t(c)];
    if (col.cells.empty())
        return;
    col.cells[size_t(row)] = 0;
    col.nullBits[size_t(row) >> 6] |= uint64_t(1) << (row & 63);
}

void RowStore::setDouble(int row, int c, double v)
{
    // Money is rounded to four decimals before storing, 1.23456 to 1.2346; the double's bits go
    // into the slot unchanged.
    if (m_columns[size_t(c)].type == FieldType::Money)
        v = roundMoney(v);
    put(row, c, std::bit_cast<int64_t>(v));
}

double RowStore::doubleAt(int row, int c) const
{
    return std::bit_cast<double>(m_columns[size_t(c)].cells[size_t(row)]);
}

int64_t RowStore::storeBytes(const char* data, size_t len)
{
    // length prefix as varint, then the bytes; a string never spans two chunks
    unsigned char prefix[10];
    size_t plen = 0;
    size_t l = len;
    do {
        // Seven bits per byte, low bits first, high bit set while more follow: a length of 300 is
        // written as 0xAC 0x02.
        unsigned char b = l & 0x7f;
        l >>= 7;
        if (l)
            b |= 0x80;
        prefix[plen++] = b;
    } while (l);
    const size_t need = plen + len;
    // A value that does not fit in the rest of the current chunk opens a new one, and the tail of
    // the old chunk stays unused.
    if (m_chunks.empty() || m_chunkUsed + need > m_chunkSizes.back()) {
        const size_t size = std::max(kChunk, need);
        m_chunks.emplace_back(new char[size]);
        m_chunkSizes.push_back(size);
        m_chunkUsed = 0;
        m_arenaBytes += size;
    }
    char* dst = m_chunks.back().get() + m_chunkUsed;
    std::memcpy(dst, prefix, plen);
    if (len)
        std::memcpy(dst + plen, data, len);
    // The chunk index goes in the upper 32 bits and the offset within the chunk in the lower 32.
    const int64_t ref = (int64_t(m_chunks.size() - 1) << 32) | int64_t(m_chunkUsed);
    m_chunkUsed += need;
    return ref;
}

std::string_view RowStore::bytesAt(int row, int c) const
{
    // Meant for a non-null text or bytes cell; the length is decoded the same way storeBytes wrote
    // it.
    const int64_t ref = m_columns[size_t(c)].cells[size_t(row)];
    const char* p = m_chunks[size_t(ref >> 32)].get() + (ref & 0xffffffff);
    size_t len = 0;
    int shift = 0;
    unsigned char b;
    do {
        b = static_cast<unsigned char>(*p++);
        len |= size_t(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    return {p, len};
}

QString RowStore::textAt(int row, int c) const
{
    const std::string_view v = bytesAt(row, c);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

QVariant RowStore::value(int row, int c) const
{
    if (isNull(row, c))
        return {};
    switch (m_columns[size_t(c)].type) {
    case FieldType::Integer: return QVariant(qlonglong(intAt(row, c)));
    case FieldType::Float:
    case FieldType::Money: return QVariant(doubleAt(row, c));
    case FieldType::DateTime: return QVariant(fromMs(intAt(row, c)));
    case FieldType::Text: return QVariant(textAt(row, c));
    case FieldType::Bytes: {
        const std::string_view v = bytesAt(row, c);
        return QVariant(QByteArray(v.data(), qsizetype(v.size())));
    }
    default: return {};
    }
}

void RowStore::setValue(int row, int c, const QVariant& v)
{
    // A null or invalid variant clears the cell whatever the column type.
    if (v.isNull() || !v.isValid()) {
        setNull(row, c);
        return;
    }
    Column& col = m_columns[size_t(c)];
    switch (col.type) {
    case FieldType::Unknown:
    case FieldType::Text: {
        if (col.type == FieldType::Unknown)
            col.type = FieldType::Text;
        const QByteArray u = v.toString().toUtf8();
        setText(row, c, u.constData(), size_t(u.size()));
        return;
    }
    case FieldType::Integer: {
        bool ok = false;
        qlonglong i;
        // Doubles are rounded to the nearest integer, halves away from zero (2.5 becomes 3);
        // infinity or NaN is refused.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            i = qlonglong(std::llround(d));
            ok = std::isfinite(d);
        } else if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // A blank text counts as null rather than as an error; the float and date branches do
            // the same.
            if (s.isEmpty()) {
                setNull(row, c);
                return;
            }
            i = s.toLongLong(&ok);
        } else {
            i = v.toLongLong(&ok);
        }
        if (!ok)
            throw DbError(QStringLiteral("„%1“ nėra sveikasis skaičius (laukas %2).").arg(v.toString(), col.name));
        put(row, c, i);
        return;
    }
    case FieldType::Float:
    case FieldType::Money: {
        bool ok = false;
        double d;
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) {
                setNull(row, c);
                return;
            }
            ok = parseNumber(s, d);
        } else {
            d = v.toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            throw DbError(QStringLiteral("„%1“ nėra skaičius (laukas %2).").arg(v.toString(), col.name));
        setDouble(row, c, d);
        return;
    }
    case FieldType::DateTime: {
        int64_t ms = 0;
        // A double counts days from 1899-12-30, so 1.5 is 1899-12-31 12:00; texts go through
        // parseDateTime.
        if (v.typeId() == QMetaType::QDateTime)
            ms = toMs(v.toDateTime());
        else if (v.typeId() == QMetaType::QDate)
            ms = toMs(v.toDate());
        else if (v.typeId() == QMetaType::Double) // days since 1899-12-30, as the old clients counted
            ms = toMs(QDate(1899, 12, 30)) + int64_t(std::llround(v.toDouble() * 86400000.0));
        else {
            const QByteArray s = v.toString().trimmed().toUtf8();
            if (s.isEmpty()) {
                setNull(row, c);
                return;
            }
            if (!parseDateTime(s.constData(), size_t(s.size()), ms))
                throw DbError(QStringLiteral("„%1“ nėra data (laukas %2).").arg(v.toString(), col.name));
        }
        put(row, c, ms);
        return;
    }
    case FieldType::Bytes: {
        const QByteArray b = v.toByteArray();
        setText(row, c, b.constData(), size_t(b.size()));
        return;
    }
    }
}

void RowStore::copyRow(int fromRow, RowStore& to, int toRow) const
{
    // Texts and bytes are stored again in the target's arena, since a reference points into this
    // store's chunks; other types copy the raw slot, so a double keeps its exact bits.
    for (int c = 0; c < columnCount(); ++c) {
        if (isNull(fromRow, c)) {
            to.setNull(toRow, c);
            continue;
        }
        const FieldType t = m_columns[size_t(c)].type;
        if (t == FieldType::Text || t == FieldType::Bytes) {
            const std::string_view v = bytesAt(fromRow, c);
            to.setText(toRow, c, v.data(), v.size());
        } else {
            to.put(toRow, c, intAt(fromRow, c));
        }
    }
}

size_t RowStore::memoryBytes() const
{
    size_t total = m_arenaBytes + sizeof(*this);
    for (const Column& c : m_columns)
        total += c.cells.capacity() * sizeof(int64_t) + c.nullBits.capacity() * sizeof(uint64_t) + sizeof(Column);
    return total;
}

int64_t RowStore::toMs(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Only the date and wall-clock time are read, so any zone or offset of dt is dropped.
    return daysFromCivil(d.year(), unsigned(d.month()), unsigned(d.day())) * 86400000LL + t.msecsSinceStartOfDay();
}

int64_t RowStore::toMs(const QDate& d)
{
    return daysFromCivil(d.year(), unsigned(d.month()), unsigned(d.day())) * 86400000LL;
}

QDateTime RowStore::fromMs(int64_t ms)
{
    // Floor division, so times before 1970 land on the right day: -1 ms gives days -1 and rest
    // 86399999, that is 1969-12-31 23:59:59.999.
    int64_t days = ms >= 0 ? ms / 86400000LL : -((-ms + 86400000LL - 1) / 86400000LL);
    const int64_t rest = ms - days * 86400000LL;
    const QDate d = QDate(1970, 1, 1).addDays(days);
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(rest)));
}

bool RowStore::parseDateTime(const char* s, size_t len, int64_t& ms)
{
    int y, mo, d, h = 0, mi = 0, se = 0, frac = 0;
    if (len < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, y) || !digits(s + 5, 2, mo) || !digits(s + 8, 2, d))
        return false;
    // The month must be 1 to 12 and the day 1 to 31.
    if (mo < 1 || mo > 12 || d < 1 || d > 31)
        return false;
    size_t p = 10;
    if (len > p) {
        // A time part needs a ' ' or 'T' and at least HH:MM; seconds and a fraction are optional.
        if ((s[p] != ' ' && s[p] != 'T') || len < p + 6 || !digits(s + p + 1, 2, h) || s[p + 3] != ':' || !digits(s + p + 4, 2, mi))
            return false;
        p += 6;
        if (len > p && s[p] == ':') {
            if (len < p + 3 || !digits(s + p + 1, 2, se))
                return false;
            p += 3;
            if (len > p && s[p] == '.') {
                ++p;
                // Fraction digits are weighted 100, 10 and 1 ms, so .5 is 500 ms and digits past
                // the third add nothing.
                int scale = 100;
                while (p < len && s[p] >= '0' && s[p] <= '9') {
                    frac += (s[p] - '0') * scale;
                    scale /= 10;
                    ++p;
                }
            }
        }
        // a trailing zone ("+00") from a zoned column is ignored: values are wall-clock
    }
    ms = daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400000LL + ((h * 60 + mi) * 60 + se) * 1000LL + frac;
    return true;
}

} // namespace qav
