#pragma once
#include "data/RowStore.h"
#include <QColor>
#include <QList>
#include <QString>

namespace qav {

// The filter cells of TFilterGrid, kept apart from the widget.

// One entry of the grid's filter list: a column's field, its type and the typed text.
struct GridFilterEntry {
    QString field;
    FieldType type = FieldType::Unknown;
    QString text;
};

// The condition one typed text gives for a column of the type: an operator taken from
// the start of the text (<, <=, <>, =, >, >=; none: LIKE for text columns, = otherwise)
// followed by the value. Text and date values are single-quoted, a quote inside doubled
// (a LIKE value without '*' becomes *value*), unless the value already is one whole
// quoted text; numbers go as typed. Blanks after an operator stay part of a text value.
// Empty when no value is left.
QString filterCondition(const QString& text, FieldType type);

// The dataset filter expression of the whole list, conditions joined by AND in the
// order of the list. A text of exactly "!" tests its column for an empty value, and the
// other cells are ignored while it stays.
QString buildFilterExpression(const QList<GridFilterEntry>& entries);

// A Delphi TColor (0x00BBGGRR) as a colour; the system colour clWindow as the palette's
// base colour.
QColor colorFromTColor(int tcolor, const QColor& windowColor = Qt::white);
constexpr int clWindow = int(0xFF000005);

} // namespace qav
