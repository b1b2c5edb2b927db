/*
 * Parses a user's filter text against a dataset's columns and tests rows against it. tokenize
 * splits the text into identifiers, numbers, quoted strings and comparison operators, ending with
 * an End sentinel. parse walks those tokens into OR groups joined by AND and converts each value
 * once to its column's type. matches then reads each physical row straight from the dataset's row
 * store and needs every group to hold at least one true condition.
 */
#include "data/FilterExpression.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Format.h"
#include <cmath>

namespace qav {

namespace {

struct Token {
    enum Kind { Ident, Number, String, Op, End } kind;
    QString text;
};

// Throws ConfigError on an unclosed quote or bracket, a number glued to letters, or any character
// outside the recognised set.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'\'') {
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == u'\'') {
                    // Two quotes in a row stand for one literal quote, so 'it''s' yields it's.
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        v += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += s[i++];
            }
            if (!closed)
                throw ConfigError(QStringLiteral("Filtre neuždaryta kabutė."));
            out.push_back({Token::String, v});
            continue;
        }
        if (c == u'<' || c == u'>' || c == u'=') {
            QString op(c);
            // Only <=, <> and >= are two-character operators; == gives two = tokens and then fails
            // in parse for lacking a value.
            if (i + 1 < n && ((c == u'<' && (s[i + 1] == u'=' || s[i + 1] == u'>')) || (c == u'>' && s[i + 1] == u'=')))
                op += s[++i];
            ++i;
            out.push_back({Token::Op, op});
            continue;
        }
        // A sign, dot or comma starts a number only when a digit follows, so -5 and ,5 are numbers
        // while a lone - falls through to the unexpected-symbol error.
        if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.' || c == u',') && i + 1 < n && s[i + 1].isDigit())) {
            QString v;
            // Signs and separators are taken anywhere inside, so 2024-01-05 becomes one Number
            // token whose text convertFor later reads as a date.
            while (i < n && (s[i].isDigit() || s[i] == u'.' || s[i] == u',' || s[i] == u'-' || s[i] == u'+'))
                v += s[i++];
            // a number followed directly by letters is a bare word, not a number
            if (i < n && (s[i].isLetter() || s[i] == u'_'))
                throw ConfigError(QStringLiteral("Filtre neatpažinta reikšmė „%1%2“.").arg(v, s.mid(i).section(u' ', 0, 0)));
            out.push_back({Token::Number, v});
            continue;
        }
        if (c.isLetter() || c == u'_' || c == u'[') {
            QString v;
            // A bracketed name may hold spaces or any other character up to the first closing
            // bracket.
            if (c == u'[') {
                const int close = int(s.indexOf(u']', i));
                if (close < 0)
                    throw ConfigError(QStringLiteral("Filtre neuždarytas laukelio pavadinimas."));
                v = s.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_'))
                    v += s[i++];
            }
            out.push_back({Token::Ident, v});
            continue;
        }
        throw ConfigError(QStringLiteral("Filtre netikėtas simbolis „%1“.").arg(c));
    }
    // The End sentinel lets parse read toks[p] without bounds checks, since every step that
    // advances p first checks that the current token is not End.
    out.push_back({Token::End, QString()});
    return out;
}

// Converts a value token for comparison with a column of type t: numeric types go through
// parseNumber, dates through several formats, and every other type keeps the token text.
QVariant convertFor(FieldType t, const Token& tok, const QString& column)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Money: {
        double d = 0;
        if (!parseNumber(tok.text, d))
            throw ConfigError(QStringLiteral("Laukui %1 reikia skaičiaus, o ne „%2“.").arg(column, tok.text));
        return d;
    }
    case FieldType::DateTime: {
        const QString v = tok.text.trimmed();
        // Formats are tried in order: full timestamp, timestamp without seconds, ISO date, the
        // locale's short date, then a dotted date; a bare date means midnight.
        QDateTime dt = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!dt.isValid()) {
            QDate d = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                d = QLocale().toDate(v, QLocale::ShortFormat);
            if (!d.isValid())
                d = QDate::fromString(v, QStringLiteral("yyyy.MM.dd"));
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            throw ConfigError(QStringLiteral("Laukui %1 reikia datos, o ne „%2“.").arg(column, tok.text));
        return dt;
    }
    default:
        return tok.text;
    }
}

} // namespace

// Any error throws ConfigError before anything is returned, so a caller never receives a partial
// expression.
std::shared_ptr<FilterExpression> FilterExpression::parse(const QString& text, const Dataset& ds)
{
    auto expr = std::make_shared<FilterExpression>();
    const std::vector<Token> toks = tokenize(text);
    size_t p = 0;
    auto keyword = [&](const char* kw) {
        return toks[p].kind == Token::Ident && toks[p].text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    };
    std::vector<Cond> ors;
    // Each pass reads one condition. OR keeps it in the current group, while AND or the end closes
    // the group: a = 1 or b = 2 and c is null becomes [[a=1, b=2], [c is null]].
    while (toks[p].kind != Token::End) {
        if (toks[p].kind != Token::Ident)
            throw ConfigError(QStringLiteral("Filtre laukiama laukelio pavadinimo: „%1“.").arg(text));
        const QString field = toks[p].text;
        const int col = ds.columnIndex(field);
        if (col < 0)
            throw ConfigError(QStringLiteral("Filtre nežinomas laukelis „%1“.").arg(field));
        ++p;
        Cond cond;
        cond.column = col;
        const FieldType type = ds.columnType(col);
        if (keyword("is")) {
            ++p;
            bool negate = false;
            if (keyword("not")) {
                negate = true;
                ++p;
            }
            if (!keyword("null"))
                throw ConfigError(QStringLiteral("Filtre po IS laukiama NULL."));
            ++p;
            cond.op = negate ? Cond::NotNull : Cond::IsNull;
        } else {
            if (keyword("like")) {
                cond.op = Cond::Like;
            } else if (toks[p].kind == Token::Op) {
                const QString& o = toks[p].text;
                // Op tokens can only be =, <, <=, <>, > or >=, so the final branch is <>.
                cond.op = o == u"=" ? Cond::Eq : o == u"<" ? Cond::Lt : o == u"<=" ? Cond::Le : o == u">" ? Cond::Gt : o == u">=" ? Cond::Ge : Cond::Ne;
            } else {
                throw ConfigError(QStringLiteral("Filtre laukiama palyginimo ženklo po „%1“.").arg(field));
            }
            ++p;
            const Token& v = toks[p];
            if (v.kind != Token::Number && v.kind != Token::String && v.kind != Token::Ident)
                throw ConfigError(QStringLiteral("Filtre trūksta reikšmės po „%1“.").arg(field));
            // A bare word as a value is accepted only for text columns, where it compares like a
            // quoted string.
            if (v.kind == Token::Ident && type != FieldType::Text)
                throw ConfigError(QStringLiteral("Laukui %1 netinkama reikšmė „%2“.").arg(field, v.text));
            ++p;
            if (cond.op == Cond::Like) {
                // The pattern is folded once here; matches folds each row's text the same way
                // before comparing.
                cond.pattern = v.text.toCaseFolded();
                cond.like = LikePattern::compile(cond.pattern, LikePattern::Syntax::Filter);
            } else if (v.kind == Token::String && v.text.isEmpty() && type != FieldType::Text) {
                cond.emptyText = true;
            } else {
                cond.value = convertFor(type, v, field);
            }
        }
        ors.push_back(cond);
        if (keyword("or")) {
            ++p;
            continue;
        }
        expr->m_and.push_back(std::move(ors));
        ors.clear();
        if (keyword("and")) {
            ++p;
            if (toks[p].kind == Token::End)
                throw ConfigError(QStringLiteral("Filtras baigiasi žodžiu AND."));
            continue;
        }
        if (toks[p].kind != Token::End)
            throw ConfigError(QStringLiteral("Filtre netikėta „%1“.").arg(toks[p].text));
    }
    // Reached only when the text ended right after OR, leaving an unclosed group.
    if (!ors.empty())
        throw ConfigError(QStringLiteral("Filtras baigiasi žodžiu OR."));
    return expr;
}

// Groups are ANDed: the first group with no true condition rejects the row, and a filter with no
// groups accepts every row.
bool FilterExpression::matches(const Dataset& ds, int physRow) const
{
    const RowStore& st = *ds.m_store;
    for (const std::vector<Cond>& ors : m_and) {
        bool any = false;
        for (const Cond& c : ors) {
            const bool isNull = st.isNull(physRow, c.column);
            if (c.op == Cond::IsNull) {
                any = isNull;
            } else if (c.op == Cond::NotNull) {
                any = !isNull;
            } else if (c.emptyText) {
                any = c.op == Cond::Ne && !isNull; // '' never equals a number or a date
            } else if (isNull) {
                any = false;
            } else {
                const FieldType t = st.column(c.column).type;
                int cmp = 0;
                if (c.op == Cond::Like) {
                    QString s;
                    // LIKE on a date matches its short-date display text, and on a number the
                    // value's text form.
                    if (t == FieldType::DateTime)
                        s = formatShortDate(RowStore::fromMs(st.intAt(physRow, c.column)).date());
                    else if (t == FieldType::Text)
                        s = st.textAt(physRow, c.column);
                    else
                        s = st.value(physRow, c.column).toString();
                    // folded in place: one string per row, no copy
                    any = c.like.matches(std::move(s).toCaseFolded());
                    // A LIKE result decides the condition directly, so the comparison code below
                    // is skipped for it.
                    if (any)
                        break;
                    continue;
                }
                if (t == FieldType::Integer || t == FieldType::Float || t == FieldType::Money) {
                    const double v = t == FieldType::Integer ? double(st.intAt(physRow, c.column)) : st.doubleAt(physRow, c.column);
                    const double w = c.value.toDouble();
                    // Numbers within 1e-9 of each other count as equal, so a stored 0.1 + 0.2
                    // matches = 0.3.
                    cmp = std::fabs(v - w) < 1e-9 ? 0 : (v < w ? -1 : 1);
                } else if (t == FieldType::DateTime) {
                    const int64_t v = st.intAt(physRow, c.column);
                    // Dates compare as milliseconds, so a value given as a bare date equals only
                    // rows stamped exactly at midnight.
                    const int64_t w = RowStore::toMs(c.value.toDateTime());
                    cmp = v == w ? 0 : (v < w ? -1 : 1);
                } else {
                    // Text compares case-insensitively, and cmp is reduced to -1, 0 or 1 for the
                    // switch below.
                    cmp = QString::compare(st.textAt(physRow, c.column), c.value.toString(), Qt::CaseInsensitive);
                    cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
                }
                switch (c.op) {
                case Cond::Eq: any = cmp == 0; break;
                case Cond::Ne: any = cmp != 0; break;
                case Cond::Lt: any = cmp < 0; break;
                case Cond::Le: any = cmp <= 0; break;
                case Cond::Gt: any = cmp > 0; break;
                case Cond::Ge: any = cmp >= 0; break;
                default: break;
                }
            }
            if (any)
                break;
        }
        if (!any)
            return false;
    }
    return true;
}

} // namespace qav
