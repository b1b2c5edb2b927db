/*
 * Turns the typed texts of the filter cells into a dataset filter expression. filterCondition
 * reads one cell's operator and value, and buildFilterExpression joins the cells in list order.
 * colorFromTColor turns stored colour numbers into QColors.
 */
#include "ui/windows/TFilterGridFilter.h"

namespace qav {

namespace {
// A whole single-quoted text with every inner quote doubled: taken as typed.
bool isQuotedLiteral(const QString& v)
{
    // "''" counts as a whole quoted empty text.
    if (v.size() < 2 || !v.startsWith(u'\'') || !v.endsWith(u'\''))
        return false;
    // Inner quotes must come in doubled pairs: 'it''s' is taken as typed, while 'it's' is quoted
    // again as '''it''s'''.
    for (qsizetype i = 1; i < v.size() - 1; ++i) {
        if (v[i] != u'\'')
            continue;
        // A pair may not use the closing quote.
        if (i + 1 >= v.size() - 1 || v[i + 1] != u'\'')
            return false;
        ++i;
    }
    return true;
}
} // namespace

QString filterCondition(const QString& typed, FieldType type)
{
    const QString text = typed.trimmed();
    const bool isText = type == FieldType::Text;
    QString op;
    int skip = 0;
    if (text.startsWith(u'<')) {
        // Two-character operators are tested before their one-character prefixes.
        if (text.startsWith(QLatin1String("<=")) || text.startsWith(QLatin1String("<>"))) {
            op = text.left(2);
            skip = 2;
        } else {
            op = QStringLiteral("<");
            skip = 1;
        }
    } else if (text.startsWith(u'=')) {
        op = QStringLiteral("=");
        skip = 1;
    } else if (text.startsWith(u'>')) {
        if (text.startsWith(QLatin1String(">="))) {
            op = QStringLiteral(">=");
            skip = 2;
        } else {
            op = QStringLiteral(">");
            skip = 1;
        }
    } else {
        // LIKE carries its own spaces because the operator and the value are joined directly.
        op = isText ? QStringLiteral(" LIKE ") : QStringLiteral("=");
    }
    // Blanks after an operator belong to a text value ("<>  jon" compares with "  jon").
    QString value = text.mid(skip);
    if (!isText || op == QLatin1String(" LIKE "))
        value = value.trimmed();
    // An operator alone, such as ">", gives no condition.
    if (value.trimmed().isEmpty())
        return {};
    const bool quoted = isText || type == FieldType::DateTime;
    if (quoted && !isQuotedLiteral(value)) {
        // For a text column, "jon" becomes " LIKE '*jon*'".
        if (op == QLatin1String(" LIKE ") && !value.contains(u'*'))
            value = u'*' + value + u'*';
        value.replace(QLatin1String("'"), QLatin1String("''"));
        value = u'\'' + value + u'\'';
    }
    return op + value;
}

QString buildFilterExpression(const QList<GridFilterEntry>& entries)
{
    // While a cell holds "!", its column's empty-value test is the whole filter: joined
    // to other conditions its "or" would bind tighter than their "AND".
    for (const GridFilterEntry& e : entries)
        if (e.text.trimmed() == QLatin1String("!"))
            return QStringLiteral("%1 is null or %1 = ''").arg(e.field);
    QString expr;
    for (const GridFilterEntry& e : entries) {
        const QString c = filterCondition(e.text, e.type);
        if (c.isEmpty())
            continue;
        // Each condition ends in a space, so "AND " needs none in front; ">= 5" on a number field
        // QTY gives "QTY >=5 ".
        if (!expr.isEmpty())
            expr += QLatin1String("AND ");
        expr += e.field + u' ' + c + u' ';
    }
    return expr;
}

QColor colorFromTColor(int tcolor, const QColor& windowColor)
{
    // clWindow has the high bits set, so it cannot collide with any 0x00BBGGRR value.
    if (tcolor == clWindow)
        return windowColor;
    const quint32 v = quint32(tcolor);
    // The low byte is red: 0x0000FF is pure red.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace qav
