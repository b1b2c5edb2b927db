#pragma once
#include "data/LikePattern.h"
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace qav {

class Dataset;

// The in-memory filter of a dataset: conditions "field op value" with op one of
// = < <= > >= <> LIKE (LIKE with '*' or '%' wildcards, case-insensitive), and
// "field is null", combined with OR and AND (AND binds looser than OR, so the
// grid's empty-value test "f is null or f = ''" reads as one condition).
// Values are numbers or single-quoted texts ('' inside for a quote).
class FilterExpression {
public:
    // Throws ConfigError when the text is malformed or names an unknown column, or when a
    // value cannot be compared with its column (a word for a number, a number for a date).
    static std::shared_ptr<FilterExpression> parse(const QString& text, const Dataset& ds);
    bool matches(const Dataset& ds, int physRow) const;

    struct Cond {
        int column = -1;
        enum Op { Eq, Lt, Le, Gt, Ge, Ne, Like, IsNull, NotNull } op = Eq;
        QVariant value;      // converted to the column's kind
        bool emptyText = false; // '' compared with a non-text column: never equal
        QString pattern;     // case-folded LIKE pattern
        LikePattern like;    // the pattern compiled
    };

private:
    std::vector<std::vector<Cond>> m_and; // AND of ORs
};

} // namespace qav
