#pragma once
#include <QString>
#include <QStringView>
#include <vector>

namespace qav {

// A LIKE pattern compiled once and matched in time proportional to text × pattern at
// worst: no backtracking that explodes on patterns such as "*a*a*a*a*a*b". Texts are
// compared as given; fold the case of both beforehand for a case-insensitive match.
class LikePattern {
public:
    enum class Syntax {
        Sql,    // % any run, _ one character, an optional escape character
        Filter  // the filter grid's: * or % any run, ? or _ one character
    };

    LikePattern() = default;
    static LikePattern compile(QStringView pattern, Syntax syntax, QChar escape = QChar(), bool hasEscape = false);

    bool matches(QStringView text) const;
    bool isEmpty() const { return m_tokens.empty(); }

private:
    enum class Kind : unsigned char { Literal, One, Many };
    struct Token {
        Kind kind;
        QChar c;
    };
    std::vector<Token> m_tokens;
};

} // namespace qav
