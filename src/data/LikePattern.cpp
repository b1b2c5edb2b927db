#include "data/LikePattern.h"

namespace qav {

LikePattern LikePattern::compile(QStringView pattern, Syntax syntax, QChar escape, bool hasEscape)
{
    LikePattern p;
    p.m_tokens.reserve(size_t(pattern.size()));
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (hasEscape && c == escape && i + 1 < pattern.size()) {
            p.m_tokens.push_back({Kind::Literal, pattern[++i]});
            continue;
        }
        const bool many = c == u'%' || (syntax == Syntax::Filter && c == u'*');
        const bool one = c == u'_' || (syntax == Syntax::Filter && c == u'?');
        if (many) {
            // runs of wildcards are one wildcard
            if (p.m_tokens.empty() || p.m_tokens.back().kind != Kind::Many)
                p.m_tokens.push_back({Kind::Many, c});
        } else {
            p.m_tokens.push_back({one ? Kind::One : Kind::Literal, c});
        }
    }
    return p;
}

bool LikePattern::matches(QStringView text) const
{
    // Greedy match that, on a mismatch, goes back only to the last "any run" and lets it
    // take one more character: each wildcard's earlier choices never need revisiting,
    // so the work is bounded by text × pattern.
    const size_t pn = m_tokens.size();
    const qsizetype sn = text.size();
    size_t pi = 0;
    qsizetype si = 0;
    size_t star = size_t(-1);
    qsizetype mark = 0;
    while (si < sn) {
        if (pi < pn && m_tokens[pi].kind != Kind::Many
            && (m_tokens[pi].kind == Kind::One || m_tokens[pi].c == text[si])) {
            ++pi;
            ++si;
        } else if (pi < pn && m_tokens[pi].kind == Kind::Many) {
            star = pi++;
            mark = si;
        } else if (star != size_t(-1)) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < pn && m_tokens[pi].kind == Kind::Many)
        ++pi;
    return pi == pn;
}

} // namespace qav
