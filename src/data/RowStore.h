#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qav {

// Types a column holds in memory. Small integers, flags and ids are Integer;
// long texts are Text; amounts with four decimals are Money.
enum class FieldType : uint8_t { Unknown, Integer, Float, Money, DateTime, Text, Bytes };

const char* fieldTypeName(FieldType t);

// Compact column-wise storage of a statement's rows: one 8-byte slot per cell
// (integer, double, milliseconds of a naive date-time, or an arena offset for
// texts and bytes), one null bit per cell, and texts as UTF-8 in a chunked arena.
class RowStore {
public:
    struct Column {
        QString name;
        FieldType type = FieldType::Unknown;
        // Both stay empty while every value of the column is null: a column that is
        // all null costs nothing per row.
        std::vector<int64_t> cells;
        std::vector<uint64_t> nullBits; // 1 = null
    };

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    const Column& column(int c) const { return m_columns[size_t(c)]; }
    int columnIndex(const QString& name) const; // case-insensitive, -1 when absent
    int addColumn(const QString& name, FieldType type);
    void setColumnType(int c, FieldType type); // converts values already stored
    void reserve(int rows);

    int appendRow(); // all cells null
    bool isNull(int row, int c) const
    {
        const Column& col = m_columns[size_t(c)];
        return col.cells.empty() || ((col.nullBits[size_t(row) >> 6] >> (row & 63)) & 1u);
    }
    QVariant value(int row, int c) const;
    void setValue(int row, int c, const QVariant& v); // converts to the column's type
    void setNull(int row, int c);

    // Direct loaders used while reading a result.
    void setInt(int row, int c, int64_t v) { put(row, c, v); }
    void setDouble(int row, int c, double v);
    void setDateTimeMs(int row, int c, int64_t ms) { put(row, c, ms); }
    void setText(int row, int c, const char* utf8, size_t len) { put(row, c, storeBytes(utf8, len)); }

    int64_t intAt(int row, int c) const { return m_columns[size_t(c)].cells[size_t(row)]; }
    double doubleAt(int row, int c) const;
    QString textAt(int row, int c) const;
    std::string_view bytesAt(int row, int c) const;

    // Gives back spare capacity after loading.
    void shrink();
    // Copies one row's cells into another store's row with the same columns.
    void copyRow(int fromRow, RowStore& to, int toRow) const;

    size_t memoryBytes() const;

    // Naive date-time <-> milliseconds (the wall clock read as UTC, so no zone shifts).
    static int64_t toMs(const QDateTime& dt);
    static int64_t toMs(const QDate& d);
    static QDateTime fromMs(int64_t ms);
    // Parses "YYYY-MM-DD[ HH:MM[:SS[.fff]]]" (also with 'T'); false when not a date.
    static bool parseDateTime(const char* s, size_t len, int64_t& ms);

private:
    void put(int row, int c, int64_t v)
    {
        Column& col = m_columns[size_t(c)];
        if (col.cells.empty())
            materialize(col);
        col.cells[size_t(row)] = v;
        col.nullBits[size_t(row) >> 6] &= ~(uint64_t(1) << (row & 63));
    }
    int64_t storeBytes(const char* data, size_t len);
    void materialize(Column& col);

    std::vector<Column> m_columns;
    int m_rows = 0;
    int m_reserveHint = 0;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::vector<size_t> m_chunkSizes;
    size_t m_chunkUsed = 0;
    size_t m_arenaBytes = 0;
};

// A value read back as money: rounded to four decimals.
inline double roundMoney(double v)
{
    return v >= 0 ? double(int64_t(v * 10000.0 + 0.5)) / 10000.0 : -double(int64_t(-v * 10000.0 + 0.5)) / 10000.0;
}

} // namespace qav
