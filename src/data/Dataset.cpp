/*
 * Keeps a statement's result in memory as a navigable dataset. open() runs the statement through
 * the Database into a RowStore and appends the declared calculated columns after the queried ones.
 * Two index vectors over the store's physical rows drive navigation: m_all holds the live rows in
 * order and m_view holds those passing the in-memory filter, with m_pos indexing m_view. Reads go
 * through readCell, which picks the row being calculated, the edit buffer or the stored row.
 * insert/append/edit fill m_buffer and the per-column m_changed flags; post writes them to the
 * resolved table by id and then copies them into the store, with handlers firing around each step.
 */
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/FilterExpression.h"
#include "data/Format.h"
#include "data/Schema.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qav {

Dataset::Dataset(Database* db, const QString& name) : m_db(db), m_name(name) {}

Dataset::~Dataset() = default;

// Closing first means rows of the old statement never stay visible under the new text; the new
// statement only runs at the next open().
void Dataset::setSql(const QString& sql)
{
    close();
    m_sql = sql;
}

namespace {

// The first name after a FROM of the statement itself: FROMs inside parentheses
// (sub-selects, function calls), quotes and comments are skipped.
QString topLevelFromTable(const QString& sql)
{
    const qsizetype n = sql.size();
    // Parenthesis depth: only a FROM at depth 0 belongs to the statement itself. For "SELECT
    // (SELECT max(x) FROM b) m FROM a" the inner FROM is skipped and "a" is returned.
    int depth = 0;
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        // Quoted text is jumped over whole; a quote with no closing partner ends the scan with an
        // empty name.
        if (c == u'\'' || c == u'"') {
            const qsizetype close = sql.indexOf(c, i + 1);
            if (close < 0)
                return {};
            i = close;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i);
            if (eol < 0)
                return {};
            i = eol;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return {};
            i = end + 1;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && (c == u'f' || c == u'F') && (i == 0 || !isWord(sql.at(i - 1)))
                   && sql.mid(i, 4).compare(QStringLiteral("from"), Qt::CaseInsensitive) == 0
                   && (i + 4 >= n || !isWord(sql.at(i + 4)))) {
            // Skips whitespace and then takes the run of word characters as the name. When the
            // next token is not a word, as in "FROM (SELECT ...)", the result is empty.
            qsizetype j = i + 4;
            while (j < n && sql.at(j).isSpace())
                ++j;
            const qsizetype start = j;
            while (j < n && isWord(sql.at(j)))
                ++j;
            return sql.mid(start, j - start);
        }
    }
    return {};
}

} // namespace

void Dataset::reopen(const QString& sql, const Params& params)
{
    // setSql closes the dataset, so the open() below always runs the statement again, even if it
    // was open before.
    setSql(sql);
    m_params.clear();
    // Goes through setParam so that names given as ":id" are stored the same as "id".
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        setParam(it.key(), it.value());
    open();
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // The key is kept without the leading colon, so ":id" and "id" name one parameter and the
    // later call wins.
    m_params.insert(name.startsWith(u':') ? name.mid(1) : name, value);
}

QString Dataset::updateTable() const
{
    // An explicit name wins. Otherwise the top-level FROM name is mapped through the schema, so a
    // view resolves to its base table and a plain table to itself.
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    const QString name = topLevelFromTable(m_sql);
    if (name.isEmpty())
        return {};
    const QString base = Schema::instance().baseTableOf(name);
    return base.isEmpty() ? name : base;
}

QString Dataset::writeTable() const
{
    const QString table = updateTable();
    if (table.isEmpty())
        throw DbError(QStringLiteral("%1: nežinoma lentelė, į kurią rašyti.").arg(m_name));
    // The name is spliced into the statement text rather than bound, so only a plain identifier
    // passes.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(table).hasMatch())
        throw DbError(QStringLiteral("Netinkamas lentelės vardas: %1").arg(table));
    // A table known to the schema is accepted as is. A schema view reaching this point had no base
    // table resolved. A name the schema lacks counts as a table only if the connection reports
    // columns for it.
    if (Schema::instance().table(table))
        return table;
    if (Schema::instance().view(table)) // a view without a base table takes no writes
        throw DbError(QStringLiteral("%1: į rodinį %2 rašyti negalima.").arg(m_name, table));
    if (m_db->columnsOf(table).isEmpty())
        throw DbError(QStringLiteral("%1: nėra lentelės %2.").arg(m_name, table));
    return table;
}

void Dataset::open()
{
    // A second open() on an open dataset does not rerun the statement. beforeOpen runs before the
    // query, so it can still change the SQL or the parameters.
    if (isOpen())
        return;
    if (!m_db)
        throw DbError(QStringLiteral("Duomenų rinkiniui %1 nepriskirta duomenų bazė.").arg(m_name));
    if (beforeOpen)
        beforeOpen(*this);
    openRows(m_db->query(m_sql, m_params));
}

void Dataset::openRows(std::unique_ptr<RowStore> store)
{
    if (isOpen())
        close();
    // Columns the query returned come first; every index from m_firstCalc upward is a calculated
    // column.
    m_firstCalc = store->columnCount();
    for (const CalcDef& c : m_calcDefs)
        store->addColumn(c.name, c.type);
    m_store = std::move(store);
    const int n = m_store->rowCount();
    m_all.resize(size_t(n));
    // m_all starts as the identity order 0..n-1 of physical rows.
    for (int i = 0; i < n; ++i)
        m_all[size_t(i)] = uint32_t(i);
    m_state = State::Browse;
    // All rows are calculated before rebuildView, so the filter is evaluated over complete rows.
    if (onCalcFields && !m_calcDefs.empty())
        for (int i = 0; i < n; ++i)
            calcRow(i);
    if (!m_filterText.isEmpty()) {
        // the filter names columns: bind it again to this result's columns
        try {
            // A filter that no longer parses against this result's columns is dropped instead of
            // making the open fail.
            m_filterExpr = FilterExpression::parse(m_filterText, *this);
        } catch (const ConfigError&) {
            m_filterText.clear();
            m_filterExpr.reset();
        }
    }
    rebuildView();
    // The cursor lands on the first visible row, or on -1 with eof set when nothing is visible.
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    if (afterOpen)
        afterOpen(*this);
    notifyChanged();
    scrolled();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // beforeClose runs while the rows are still readable. The filter text, the calculated
    // definitions, the formats and the filtered flag all survive close.
    if (beforeClose)
        beforeClose(*this);
    m_state = State::Inactive;
    m_store.reset();
    m_all.clear();
    m_view.clear();
    m_buffer.clear();
    m_changed.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    notifyChanged();
}

void Dataset::refresh()
{
    // The current row is remembered only when it has a non-null id column.
    qint64 id = -1;
    if (isOpen() && m_pos >= 0 && hasColumn(QStringLiteral("id")) && !isNull(QStringLiteral("id")))
        id = value(QStringLiteral("id")).toLongLong();
    close();
    open();
    // If the remembered id no longer exists, locate finds nothing and the cursor stays on the
    // first row that openRows chose.
    if (id >= 0)
        locate(QStringLiteral("id"), id);
}

// ---- navigation ----

void Dataset::scrolled()
{
    if (afterScroll)
        afterScroll(*this);
    if (onRowChanged)
        onRowChanged(m_pos);
}

void Dataset::moveTo(int row)
{
    if (!isOpen())
        throw DbError(QStringLiteral("Duomenų rinkinys %1 neatidarytas.").arg(m_name));
    // Leaving a row in insert or edit writes it first, so any navigation can throw a database
    // error.
    if (isEditing())
        post();
    if (m_view.empty()) {
        m_pos = -1;
        m_eof = m_bof = true;
        return;
    }
    // bof and eof come from the requested row, not the clamped one. With 5 rows, moveTo(7) lands
    // on row 4 with eof true, and moveTo(-1) lands on row 0 with bof true.
    const int target = std::clamp(row, 0, int(m_view.size()) - 1);
    m_bof = row <= 0;
    m_eof = row >= int(m_view.size());
    // Scroll events fire only when the current row actually changes.
    if (target != m_pos) {
        if (beforeScroll)
            beforeScroll(*this);
        m_pos = target;
        scrolled();
    }
}

void Dataset::first()
{
    moveTo(0);
    // Sets the flags again because moveTo returns before setting them when the view is empty.
    m_bof = true;
    m_eof = m_view.empty();
}

void Dataset::last()
{
    moveTo(int(m_view.size()) - 1);
    // moveTo(size-1) never sets eof; only next() past the end does. Here eof is reset, true only
    // for an empty view.
    m_eof = m_view.empty();
}

void Dataset::next()
{
    // At the last row the cursor stays put and only eof is raised. A pending edit is still posted,
    // so a loop of next() until eof() writes its final row.
    if (m_view.empty() || m_pos + 1 >= int(m_view.size())) {
        if (isEditing())
            post();
        m_eof = true;
        return;
    }
    moveTo(m_pos + 1);
}

void Dataset::prior()
{
    if (m_pos <= 0) {
        if (isEditing())
            post();
        m_bof = true;
        return;
    }
    moveTo(m_pos - 1);
}

namespace {
// Null equals only null. Two numeric types compare as doubles within 1e-9, and Bool counts as
// numeric, so true equals 1. A QDate compares as that day at midnight against a QDateTime. A
// numeric value against text compares numerically only if the text parses, so "42" matches 42 but
// "abc" matches nothing. All other pairs compare as strings.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const int ta = a.typeId(), tb = b.typeId();
    auto numeric = [](int t) {
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::UInt
            || t == QMetaType::ULongLong || t == QMetaType::Float || t == QMetaType::Bool || t == QMetaType::Short;
    };
    if (numeric(ta) && numeric(tb))
        return std::fabs(a.toDouble() - b.toDouble()) < 1e-9;
    if (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime || ta == QMetaType::QDate || tb == QMetaType::QDate) {
        const QDateTime da = ta == QMetaType::QDate ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
        const QDateTime db = tb == QMetaType::QDate ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
        return da == db;
    }
    if (numeric(ta) || numeric(tb)) {
        bool ok1 = false, ok2 = false;
        const double x = a.toDouble(&ok1), y = b.toDouble(&ok2);
        return ok1 && ok2 && std::fabs(x - y) < 1e-9;
    }
    return a.toString() == b.toString();
}
} // namespace

bool Dataset::locate(const QString& column, const QVariant& value)
{
    return locate(QStringList{column}, QVariantList{value});
}

bool Dataset::locate(const QStringList& columns, const QVariantList& values)
{
    if (!isOpen())
        throw DbError(QStringLiteral("Duomenų rinkinys %1 neatidarytas.").arg(m_name));
    // Unknown columns throw before any row is scanned.
    std::vector<int> cols;
    for (const QString& c : columns)
        cols.push_back(requireColumn(c));
    // A linear scan of the visible rows only; rows hidden by the filter are never found. If values
    // is shorter than columns, the missing entries compare as null.
    for (int r = 0; r < int(m_view.size()); ++r) {
        bool all = true;
        for (size_t k = 0; k < cols.size() && all; ++k)
            all = sameValue(m_store->value(int(m_view[size_t(r)]), cols[k]), values.value(int(k)));
        if (all) {
            moveTo(r);
            // A found row is neither before the start nor past the end, whatever moveTo derived.
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

// ---- columns ----

int Dataset::columnCount() const
{
    // While the dataset is closed this reports only the number of declared calculated columns.
    return m_store ? m_store->columnCount() : int(m_calcDefs.size());
}

QString Dataset::columnName(int c) const
{
    return m_store ? m_store->column(c).name : QString();
}

FieldType Dataset::columnType(int c) const
{
    return m_store ? m_store->column(c).type : FieldType::Unknown;
}

int Dataset::columnIndex(const QString& name) const
{
    return m_store ? m_store->columnIndex(name) : -1;
}

bool Dataset::isCalculated(int c) const
{
    return m_store && c >= m_firstCalc;
}

void Dataset::addCalculatedColumn(const QString& name, FieldType type)
{
    // The definitions are appended to the store in openRows, so they can only take effect at the
    // next open.
    if (isOpen())
        throw DbError(QStringLiteral("Skaičiuojamas laukas %1 pridedamas tik uždarytam rinkiniui.").arg(name));
    m_calcDefs.push_back({name, type});
}

void Dataset::setDisplayFormat(const QString& column, const QString& mask)
{
    // Formats and captions are keyed in lower case, so lookups ignore the case of the column name.
    m_formats.insert(column.toLower(), mask);
}

QString Dataset::displayFormat(const QString& column) const
{
    return m_formats.value(column.toLower());
}

void Dataset::setCaption(const QString& column, const QString& caption)
{
    m_captions.insert(column.toLower(), caption);
}

QString Dataset::caption(const QString& column) const
{
    // Falls back to the column name when no caption was set.
    return m_captions.value(column.toLower(), column);
}

int Dataset::requireColumn(const QString& column) const
{
    if (!m_store)
        throw DbError(QStringLiteral("Duomenų rinkinys %1 neatidarytas.").arg(m_name));
    const int c = m_store->columnIndex(column);
    if (c < 0)
        throw DbError(QStringLiteral("%1: laukas '%2' nerastas").arg(m_name.isEmpty() ? QStringLiteral("Duomenys") : m_name, column));
    return c;
}

// ---- values ----

QVariant Dataset::readCell(int c) const
{
    // Order of sources: the physical row being calculated, then the edit buffer, then the stored
    // current row. An out-of-range cursor reads as null.
    if (m_inCalc && m_calcRow >= 0)
        return m_store->value(m_calcRow, c);
    if (isEditing())
        return m_buffer[size_t(c)];
    if (m_pos < 0 || m_pos >= int(m_view.size()))
        return {};
    return m_store->value(int(m_view[size_t(m_pos)]), c);
}

QVariant Dataset::value(int c) const
{
    return readCell(c);
}

QVariant Dataset::value(const QString& column) const
{
    return readCell(requireColumn(column));
}

bool Dataset::isNull(const QString& column) const
{
    return readCell(requireColumn(column)).isNull();
}

void Dataset::nullRead(const QString& column) const
{
    throw DbError(QStringLiteral("%1: laukas '%2' neturi reikšmės (NULL)").arg(m_name.isEmpty() ? QStringLiteral("Duomenys") : m_name, column));
}

QString Dataset::asString(const QString& column) const
{
    const int c = requireColumn(column);
    const QVariant v = readCell(c);
    if (v.isNull())
        nullRead(column);
    if (v.typeId() == QMetaType::Double) {
        // Money is printed with 4 decimals and other doubles with 10, and trailing zeros are
        // trimmed afterwards. For example 12.5 gives "12.5000", which becomes "12.5", and 3.0
        // gives "3.0000", which becomes "3".
        QString s = QString::number(v.toDouble(), 'f', columnType(c) == FieldType::Money ? 4 : 10);
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        return s;
    }
    if (v.typeId() == QMetaType::QDateTime)
        return formatShortDateTime(v.toDateTime());
    return v.toString();
}

qint64 Dataset::asInt64(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        nullRead(column);
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (!ok) {
        // Text that is not an integer is tried as a decimal with a comma accepted, so " 3,6 "
        // gives 4.
        const double d = v.toString().trimmed().replace(u',', u'.').toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' nėra sveikasis skaičius (laukas %2)").arg(v.toString(), column));
        return qint64(std::llround(d));
    }
    return i;
}

int Dataset::asInteger(const QString& column) const
{
    return int(asInt64(column));
}

double Dataset::asFloat(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        nullRead(column);
    const std::optional<double> d = numberFromValue(v);
    if (!d)
        throw DbError(QStringLiteral("'%1' nėra skaičius (laukas %2)").arg(v.toString(), column));
    return *d;
}

double Dataset::asCurrency(const QString& column) const
{
    return roundMoney(asFloat(column));
}

QDateTime Dataset::asDateTime(const QString& column) const
{
    const QVariant v = value(column);
    // Unlike asString and the numeric reads, a null date does not throw: it returns an invalid
    // QDateTime.
    if (v.isNull())
        return QDateTime(); // the old clients read an empty date as zero; callers test isNull
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // Any other value is parsed as text into milliseconds by the RowStore parser.
    const QByteArray s = v.toString().toUtf8();
    int64_t ms = 0;
    if (!RowStore::parseDateTime(s.constData(), size_t(s.size()), ms))
        throw DbError(QStringLiteral("'%1' nėra data (laukas %2)").arg(v.toString(), column));
    return RowStore::fromMs(ms);
}

QDate Dataset::asDate(const QString& column) const
{
    return asDateTime(column).date();
}

bool Dataset::asBoolean(const QString& column) const
{
    // Goes through asInt64, so a null throws, 0.4 is false and 0.6 is true.
    return asInt64(column) != 0;
}

QString Dataset::displayText(const QString& column) const
{
    return displayText(requireColumn(column));
}

QString Dataset::displayText(int c) const
{
    // The mask is looked up by the column's lower-cased name, matching how setDisplayFormat stores
    // it.
    return formatCell(readCell(c), m_store->column(c).type, m_formats.value(m_store->column(c).name.toLower()));
}

QString formatCell(const QVariant& v, FieldType type, const QString& mask)
{
    if (v.isNull())
        return QString();
    switch (type) {
    case FieldType::Integer:
        return mask.isEmpty() ? QString::number(v.toLongLong()) : formatMask(double(v.toLongLong()), mask);
    case FieldType::Float:
    case FieldType::Money:
        // Floats and money without a mask use "0.####", so at most four decimals are shown.
        return formatMask(v.toDouble(), mask.isEmpty() ? QStringLiteral("0.####") : mask);
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!mask.isEmpty())
            return QLocale().toString(dt, mask);
        // A time of exactly midnight is treated as a plain date.
        return dt.time() == QTime(0, 0) ? formatShortDate(dt.date()) : formatShortDateTime(dt);
    }
    case FieldType::Bytes:
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

QVariant Dataset::valueAt(int row, int c) const
{
    // Only the current row shows the edit buffer; every other row index refers to m_view.
    if (row == m_pos && (isEditing()))
        return m_buffer[size_t(c)];
    if (row < 0 || row >= int(m_view.size()))
        return {};
    return m_store->value(int(m_view[size_t(row)]), c);
}

bool Dataset::isNullAt(int row, int c) const
{
    return valueAt(row, c).isNull();
}

qint64 Dataset::idAt(int row) const
{
    const int c = columnIndex(QStringLiteral("id"));
    // A null id reads as 0 through toLongLong; only a missing id column gives -1.
    return c < 0 ? -1 : valueAt(row, c).toLongLong();
}

bool Dataset::isModified(const QString& column) const
{
    const int c = requireColumn(column);
    // Outside insert or edit, every column reports unmodified.
    return isEditing() && m_changed[size_t(c)];
}

void Dataset::setValue(const QString& column, const QVariant& value)
{
    const int c = requireColumn(column);
    // Inside the calc handler only calculated columns may be set. The value goes straight to the
    // physical row being calculated, or into the buffer, and it is never marked as changed.
    if (m_inCalc) {
        if (c < m_firstCalc)
            throw DbError(QStringLiteral("Skaičiavimo metu keisti galima tik skaičiuojamus laukus (%1).").arg(column));
        if (m_calcRow >= 0) {
            m_store->setValue(m_calcRow, c, value);
        } else {
            // calc over the edit buffer: convert through a one-row store
            RowStore tmp;
            tmp.addColumn(column, m_store->column(c).type);
            tmp.appendRow();
            tmp.setValue(0, 0, value);
            m_buffer[size_t(c)] = tmp.value(0, 0);
        }
        return;
    }
    if (!isEditing())
        throw DbError(QStringLiteral("%1: duomenys neredaguojami (reikia Edit arba Insert).").arg(m_name.isEmpty() ? QStringLiteral("Duomenys") : m_name));
    RowStore tmp; // converts and validates by the column's type
    FieldType t = m_store->column(c).type;
    tmp.addColumn(column, t);
    tmp.appendRow();
    tmp.setValue(0, 0, value);
    m_buffer[size_t(c)] = tmp.value(0, 0);
    m_changed[size_t(c)] = true;
    // Changing a stored column reruns the calc handler over the buffer, so calculated values
    // follow the edit. Setting a calculated column does not rerun it.
    if (c < m_firstCalc && onCalcFields && !m_calcDefs.empty())
        runCalc(true);
    if (onRowChanged)
        onRowChanged(m_pos);
}

// ---- calculated columns ----

void Dataset::calcRow(int physRow)
{
    // Calculated cells are nulled first, so a handler that skips a column leaves it null rather
    // than stale.
    for (int c = m_firstCalc; c < m_store->columnCount(); ++c)
        m_store->setNull(physRow, c);
    m_inCalc = true;
    m_calcRow = physRow;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_inCalc = false;
        m_calcRow = -1;
        throw;
    }
    m_inCalc = false;
    m_calcRow = -1;
}

void Dataset::runCalc(bool buffer)
{
    if (!onCalcFields || m_calcDefs.empty())
        return;
    // buffer=false recalculates the stored current row. It needs the state to be out of insert or
    // edit, because calcRow works on the store.
    if (!buffer) {
        if (m_pos >= 0)
            calcRow(int(m_view[size_t(m_pos)]));
        return;
    }
    for (int c = m_firstCalc; c < m_store->columnCount(); ++c)
        m_buffer[size_t(c)] = QVariant();
    m_inCalc = true;
    // m_calcRow -1 together with the insert or edit state makes readCell and setValue work on
    // m_buffer.
    m_calcRow = -1;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_inCalc = false;
        throw;
    }
    m_inCalc = false;
}

// ---- editing ----

void Dataset::insert()
{
    startInsert(false);
}

void Dataset::append()
{
    startInsert(true);
}

void Dataset::startInsert(bool atEnd)
{
    if (!isOpen())
        throw DbError(QStringLiteral("Duomenų rinkinys %1 neatidarytas.").arg(m_name));
    if (isEditing())
        post();
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    // The physical row exists in the store from here on. cancel and remove only drop it from the
    // index vectors.
    const int phys = m_store->appendRow();
    // With no current row the new row goes to the front (or the end for append) of both m_all and
    // m_view.
    if (atEnd || m_pos < 0) {
        // the new row shows in both orders at the same place
        if (atEnd || m_all.empty())
            m_all.push_back(uint32_t(phys));
        else
            m_all.insert(m_all.begin(), uint32_t(phys));
        m_pos = atEnd ? int(m_view.size()) : 0;
    } else {
        // In m_all the row goes before the current row's physical index, and in m_view it goes at
        // m_pos, so the old row shifts down. With view [4,7,9], m_pos 1 and new row 10, the view
        // becomes [4,10,7,9] and m_pos stays 1. The filter is not applied to the new row.
        const uint32_t before = m_view[size_t(m_pos)];
        m_all.insert(std::find(m_all.begin(), m_all.end(), before), uint32_t(phys));
    }
    m_view.insert(m_view.begin() + m_pos, uint32_t(phys));
    m_insertAt = m_pos;
    m_buffer.assign(size_t(m_store->columnCount()), QVariant());
    m_changed.assign(size_t(m_store->columnCount()), false);
    m_state = State::Insert;
    m_eof = m_bof = false;
    if (afterInsert)
        afterInsert(*this);
    // The buffer starts all null and unchanged; calculated columns are filled from that empty
    // buffer.
    runCalc(true);
    notifyChanged();
    scrolled();
}

void Dataset::edit()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Duomenų rinkinys %1 neatidarytas.").arg(m_name));
    // A second edit() keeps the existing buffer and its changed flags.
    if (isEditing())
        return;
    if (m_pos < 0)
        throw DbError(QStringLiteral("%1: nėra įrašo redagavimui.").arg(m_name.isEmpty() ? QStringLiteral("Duomenys") : m_name));
    if (beforeEdit)
        beforeEdit(*this);
    const int phys = int(m_view[size_t(m_pos)]);
    // The whole stored row, calculated columns included, is copied, so reads in edit state see the
    // current values until setValue changes them.
    m_buffer.resize(size_t(m_store->columnCount()));
    for (int c = 0; c < m_store->columnCount(); ++c)
        m_buffer[size_t(c)] = m_store->value(phys, c);
    m_changed.assign(size_t(m_store->columnCount()), false);
    m_state = State::Edit;
    if (afterEdit)
        afterEdit(*this);
}

QStringList Dataset::baseColumns(const QString& table) const
{
    if (const TableDef* t = Schema::instance().table(table)) {
        QStringList cols;
        for (const ColumnDef& c : t->columns)
            cols << c.name;
        return cols;
    }
    // a table outside the schema description: as this connection sees it
    return m_db->columnsOf(table);
}

void Dataset::writeRow(bool changedOnly)
{
    const QString table = writeTable();
    const QStringList base = baseColumns(table);
    const int idCol = columnIndex(QStringLiteral("id"));
    // Only non-calculated columns whose names the target table has are written. Columns brought in
    // by joins or aliases are left out.
    auto isBase = [&](int c) {
        if (c >= m_firstCalc)
            return false;
        for (const QString& b : base)
            if (b.compare(m_store->column(c).name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    Params params;
    if (m_state == State::Insert && !changedOnly) {
        QStringList cols, marks;
        for (int c = 0; c < m_firstCalc; ++c) {
            // Null values are left out of the INSERT so that the database applies its defaults.
            // The id is sent only when it was set explicitly. Parameters are named after the
            // column index, so column 3 binds as :p3.
            if (!isBase(c) || m_buffer[size_t(c)].isNull())
                continue;
            if (c == idCol && !m_changed[size_t(c)])
                continue;
            const QString p = QStringLiteral("p%1").arg(c);
            cols << m_store->column(c).name;
            marks << QLatin1Char(':') + p;
            params.insert(p, m_buffer[size_t(c)]);
        }
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u','));
        const qint64 id = m_db->insertReturningId(sql, params);
        // read the row back: the database fills its defaults
        auto row = m_db->query(QStringLiteral("SELECT * FROM %1 WHERE id=:id").arg(table), {{QStringLiteral("id"), id}});
        if (row->rowCount() > 0)
            for (int c = 0; c < row->columnCount(); ++c) {
                const int mine = columnIndex(row->column(c).name);
                if (mine >= 0 && mine < m_firstCalc)
                    m_buffer[size_t(mine)] = row->value(0, c);
            }
        if (idCol >= 0)
            m_buffer[size_t(idCol)] = id;
        return;
    }
    // Edit (or what was set after the insert): write the changed columns only, by id
    if (idCol < 0 || m_buffer[size_t(idCol)].isNull())
        throw DbError(QStringLiteral("%1: įrašas be id negali būti išsaugotas.").arg(m_name));
    QStringList sets;
    for (int c = 0; c < m_firstCalc; ++c) {
        if (!m_changed[size_t(c)] || !isBase(c) || c == idCol)
            continue;
        const QString p = QStringLiteral("p%1").arg(c);
        sets << m_store->column(c).name + QStringLiteral("=:") + p;
        params.insert(p, m_buffer[size_t(c)]);
    }
    // With nothing changed no statement is sent.
    if (sets.isEmpty())
        return;
    // Bound as id_key so the key cannot clash with any p<index> name.
    params.insert(QStringLiteral("id_key"), m_buffer[size_t(idCol)]);
    const qint64 n = m_db->exec(QStringLiteral("UPDATE %1 SET %2 WHERE id=:id_key").arg(table, sets.join(u',')), params);
    if (n == 0)
        throw DbError(QStringLiteral("Įrašas nerastas: jį galėjo ištrinti kitas vartotojas."));
}

void Dataset::writeRowWithAfterWrite()
{
    // The buffer and flags are copied so that a failure can restore the state from before post.
    const std::vector<QVariant> buffer = m_buffer;
    const std::vector<bool> changed = m_changed;
    try {
        Transaction tx(*m_db);
        writeRow();
        // Clearing the flags lets the second writeRow(true) send only what afterWrite set.
        std::fill(m_changed.begin(), m_changed.end(), false);
        afterWrite(*this);
        if (std::find(m_changed.begin(), m_changed.end(), true) != m_changed.end())
            writeRow(true); // the values the handler set
        tx.commit();
    } catch (...) {
        // the transaction is rolled back: nothing of the row was kept, so neither is
        // anything the write filled in (the id, the defaults, the handler's values)
        m_buffer = buffer;
        m_changed = changed;
        if (onRowChanged)
            onRowChanged(m_pos);
        throw;
    }
}

void Dataset::post()
{
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this);
    // beforePost may call cancel(); the state then says there is nothing left to write.
    if (!isEditing()) // the handler cancelled the changes
        return;
    if (afterWrite)
        writeRowWithAfterWrite();
    else
        writeRow();
    // Copied only after the database write succeeded. If the write throws, the dataset stays in
    // insert or edit with its buffer.
    const int phys = int(m_view[size_t(m_pos)]);
    for (int c = 0; c < m_store->columnCount(); ++c)
        m_store->setValue(phys, c, m_buffer[size_t(c)]);
    m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
    // The state is Browse before runCalc(false), which recalculates from the stored row rather
    // than the buffer.
    runCalc(false);
    if (afterPost)
        afterPost(*this);
    if (onRowChanged)
        onRowChanged(m_pos);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    const bool wasInsert = m_state == State::Insert;
    m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
    if (wasInsert) {
        // The cancelled insert's physical row stays in the store but leaves both index vectors.
        // With view [4,10,7], cancelling the insert at position 1 leaves [4,7] at position 1, the
        // row that was current before the insert.
        const uint32_t phys = m_view[size_t(m_pos)];
        m_view.erase(m_view.begin() + m_pos);
        m_all.erase(std::find(m_all.begin(), m_all.end(), phys));
        if (m_pos >= int(m_view.size()))
            m_pos = int(m_view.size()) - 1;
        m_eof = m_bof = m_view.empty();
    }
    if (afterCancel)
        afterCancel(*this);
    notifyChanged();
    if (wasInsert)
        scrolled();
}

void Dataset::remove()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Duomenų rinkinys %1 neatidarytas.").arg(m_name));
    // Removing an unposted insert only discards it; nothing reaches the database.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Unposted edits are dropped before the stored row is deleted.
    if (m_state == State::Edit)
        cancel();
    if (m_pos < 0)
        throw DbError(QStringLiteral("%1: nėra įrašo trynimui.").arg(m_name.isEmpty() ? QStringLiteral("Duomenys") : m_name));
    if (beforeDelete)
        beforeDelete(*this);
    const QString table = writeTable();
    const int idCol = requireColumn(QStringLiteral("id"));
    const uint32_t phys = m_view[size_t(m_pos)];
    // The id comes from the stored row, so the deletion targets the row as it was last read or
    // posted.
    m_db->exec(QStringLiteral("DELETE FROM %1 WHERE id=:id").arg(table), {{QStringLiteral("id"), m_store->value(int(phys), idCol)}});
    m_view.erase(m_view.begin() + m_pos);
    m_all.erase(std::find(m_all.begin(), m_all.end(), phys));
    // The cursor moves to the row that took the removed row's place, or to the new last row, or to
    // -1 when the view becomes empty.
    if (m_pos >= int(m_view.size()))
        m_pos = int(m_view.size()) - 1;
    m_eof = m_bof = m_view.empty();
    if (afterDelete)
        afterDelete(*this);
    notifyChanged();
    scrolled();
}

// ---- filter ----

void Dataset::setFilter(const QString& expression)
{
    const QString text = expression.trimmed();
    if (text.isEmpty()) {
        m_filterText.clear();
        m_filterExpr.reset();
    } else {
        // Parsing binds column names, so it needs the store. Clearing the filter works even while
        // closed.
        if (!m_store)
            throw ConfigError(QStringLiteral("Filtras taikomas tik atidarytam rinkiniui."));
        // m_filterText is assigned only after a successful parse.
        m_filterExpr = FilterExpression::parse(text, *this);
        m_filterText = text;
    }
    if (m_filtered && isOpen()) {
        rebuildView();
        // Setting -1 makes first() see a change of row, so the scroll events fire.
        m_pos = -1;
        first();
        notifyChanged();
        scrolled();
    }
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (isOpen()) {
        // Pending edits are written before the view is rebuilt, because the buffer belongs to the
        // row at m_pos.
        if (isEditing())
            post();
        rebuildView();
        m_pos = m_view.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.empty();
        notifyChanged();
        scrolled();
    }
}

void Dataset::rebuildView()
{
    // With no active filter the view is a copy of m_all. Otherwise each physical row index is
    // tested in m_all's order.
    if (!m_filtered || !m_filterExpr) {
        m_view = m_all;
        return;
    }
    m_view.clear();
    for (uint32_t r : m_all)
        if (m_filterExpr->matches(*this, int(r)))
            m_view.push_back(r);
}

void Dataset::notifyChanged()
{
    if (onDataChanged)
        onDataChanged();
}

size_t Dataset::memoryBytes() const
{
    // Uses capacity, so reserved but unused index space is counted as well.
    return (m_store ? m_store->memoryBytes() : 0) + (m_all.capacity() + m_view.capacity()) * sizeof(uint32_t);
}

} // namespace qav
