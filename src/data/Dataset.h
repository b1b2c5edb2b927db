#pragma once
#include "data/Database.h"
#include "data/RowStore.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace qav {

class FilterExpression;

// Text of a cell by its type and display mask: numbers by the mask in the user's
// locale, dates by the locale's short date (with the time when it is not midnight).
QString formatCell(const QVariant& v, FieldType type, const QString& mask);

// A statement's result held in memory with a current row, states, named columns,
// calculated columns and events. Rows are a static snapshot: others' changes show
// only after the dataset is closed and opened again. Post writes the row to the
// table the statement reads (or the view's base table), matching it by `id`.
class Dataset {
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using Handler = std::function<void(Dataset&)>;

    explicit Dataset(Database* db = nullptr, const QString& name = {});
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const QString& name() const { return m_name; }
    // Expires when the dataset is destroyed: lets a model that may outlive it (a window's
    // child destroyed after the window's members) leave it alone.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }
    void setName(const QString& name) { m_name = name; }
    Database* database() const { return m_db; }
    void setDatabase(Database* db) { m_db = db; }

    // ---- statement ----
    void setSql(const QString& sql); // closes the dataset
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    void clearParams() { m_params.clear(); }
    // Closes, takes the statement and exactly these parameters, and opens.
    void reopen(const QString& sql, const Params& params = {});
    const Params& params() const { return m_params; }
    // The table posts and deletes go to. Name it where the dataset is made; unset, it
    // is the table (or a view's base table) of the statement's own FROM, never one of a
    // sub-select.
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    QString updateTable() const;

    // ---- lifecycle ----
    void open();
    // Opens on rows read or merged elsewhere (rows of several connections); the
    // statement is not run. Calculated columns and the filter apply as in open().
    void openRows(std::unique_ptr<RowStore> rows);
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Close and open again keeping the current row by id where it still exists.
    void refresh();
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }

    // ---- navigation ----
    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    int recNo() const { return m_pos; } // 0-based; -1 when empty
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // First row whose column equals the value; the current row is unchanged when none.
    bool locate(const QString& column, const QVariant& value);
    bool locate(const QStringList& columns, const QVariantList& values);

    // ---- columns ----
    int columnCount() const;
    QString columnName(int c) const;
    FieldType columnType(int c) const;
    int columnIndex(const QString& name) const; // -1 when absent
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }
    bool isCalculated(int c) const;
    // A column filled by the calc-fields handler, never written to the database.
    // Declare before open().
    void addCalculatedColumn(const QString& name, FieldType type);
    void setDisplayFormat(const QString& column, const QString& mask);
    QString displayFormat(const QString& column) const;
    void setCaption(const QString& column, const QString& caption);
    QString caption(const QString& column) const;

    // ---- values of the current row ----
    QVariant value(const QString& column) const;
    QVariant value(int c) const;
    bool isNull(const QString& column) const;
    // Typed reads: a null read as text or number throws DbError; so does a missing column.
    QString asString(const QString& column) const;
    int asInteger(const QString& column) const;
    qint64 asInt64(const QString& column) const;
    double asFloat(const QString& column) const;
    double asCurrency(const QString& column) const; // four decimals
    QDateTime asDateTime(const QString& column) const;
    QDate asDate(const QString& column) const;
    bool asBoolean(const QString& column) const;
    // Text by the column's display format (empty for null).
    QString displayText(const QString& column) const;
    QString displayText(int c) const;
    // Sets a value: allowed in insert/edit state, and on calculated columns in the
    // calc-fields handler.
    void setValue(const QString& column, const QVariant& value);
    void setNull(const QString& column) { setValue(column, QVariant()); }
    bool isModified(const QString& column) const;

    // values at any visible row without moving (grids)
    QVariant valueAt(int row, int c) const;
    bool isNullAt(int row, int c) const;
    qint64 idAt(int row) const;

    // ---- editing ----
    void insert(); // new row before the current one
    void append(); // new row at the end
    void edit();
    void post();
    void cancel();
    void remove(); // deletes the current row from the database and the dataset

    // ---- in-memory filter ----
    // Expression of the filter grid: conditions joined by AND. Throws ConfigError
    // for a malformed expression (the filter stays as it was).
    void setFilter(const QString& expression);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // ---- events ----
    Handler beforeOpen, afterOpen, beforeClose;
    Handler beforeInsert, afterInsert, beforeEdit, afterEdit;
    Handler beforePost, afterPost, afterCancel, beforeDelete, afterDelete;
    // Runs right after post() wrote the row, while the dataset is still in insert or
    // edit (the buffer holds the new id and the defaults read back). It may write other
    // rows and set values of this one; post() then writes those values too. When set,
    // post() writes the row and runs it in one transaction: if anything throws, all of
    // it is undone and the dataset is left as before post() (an insert still unposted,
    // without an id; an edit still in edit, its changes kept). It must not post, cancel
    // or move, and must ask the user nothing (the transaction holds its locks);
    // afterPost runs after the commit.
    Handler afterWrite;
    Handler beforeScroll, afterScroll, onCalcFields;
    // Notified after any change of rows or the current row (grid adapters).
    std::function<void()> onDataChanged;
    std::function<void(int)> onRowChanged;

    // Bytes this snapshot takes in memory.
    size_t memoryBytes() const;

private:
    friend class FilterExpression;
    struct CalcDef {
        QString name;
        FieldType type;
    };
    void startInsert(bool atEnd);
    int requireColumn(const QString& column) const;
    QVariant readCell(int c) const;
    const QVariant& bufferValue(int c) const;
    void scrolled();
    void runCalc(bool buffer);
    void calcRow(int physRow);
    void rebuildView();
    void notifyChanged();
    // Inserts or updates the row; changedOnly: only an update of the changed columns.
    void writeRow(bool changedOnly = false);
    void writeRowWithAfterWrite();
    [[noreturn]] void nullRead(const QString& column) const;
    QStringList baseColumns(const QString& table) const;
    // updateTable(), checked: a plain name the schema knows, or an existing table.
    QString writeTable() const;

    Database* m_db;
    QString m_name;
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
    QString m_sql;
    Params m_params;
    QString m_updateTable;
    std::unique_ptr<RowStore> m_store;
    std::vector<CalcDef> m_calcDefs;
    int m_firstCalc = 0;
    QHash<QString, QString> m_formats; // lower-case column -> mask
    QHash<QString, QString> m_captions;
    std::vector<uint32_t> m_all;  // live rows in order
    std::vector<uint32_t> m_view; // rows passing the filter
    int m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    // edit buffer of the current row in Insert/Edit
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_changed;
    int m_insertAt = -1;
    bool m_inCalc = false;
    int m_calcRow = -1; // physical row the calc handler fills, -1 = buffer
    QString m_filterText;
    std::shared_ptr<FilterExpression> m_filterExpr;
    bool m_filtered = false;
};

} // namespace qav
