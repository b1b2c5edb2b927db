/*
 * Fills a QTextDocument from RTF, HTML or plain text, and turns RTF into plain text. Both RTF
 * paths share walkRtf, a single-pass scanner. It keeps a stack of bold, italic, underline and skip
 * states, one per brace group, and reports styled text runs and paragraph ends through two
 * callbacks. The two callers differ only in what they build from those callbacks, and both hold
 * paragraph ends pending until more text arrives. Only a small set of control words is understood;
 * all others are consumed and dropped.
 */
#include "ui/report/RichText.h"
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace qav::report {

namespace {

// Each brace group gets a copy of its parent's state, and the closing brace restores the parent's.
struct RtfState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool skip = false; // inside a destination that holds no text
    int unicodeSkip = 1;
};

// Walks an RTF text and reports runs of text with their style and paragraph ends.
template <typename TextFn, typename ParFn>
void walkRtf(const QString& rtf, TextFn onText, ParFn onPar)
{
    std::vector<RtfState> stack{RtfState{}};
    // Bytes are gathered so that multibyte code-page sequences decode as one string. They are
    // flushed before any style change, group boundary or other text, so they keep their order and
    // the style they were written in.
    QByteArray pendingBytes; // \'hh bytes of the code page, decoded together
    QString codePage = QStringLiteral("windows-1257");
    // Each escaped character or byte counts as one here, the same as a plain character.
    int skipChars = 0; // characters to drop after \uN

    auto flushBytes = [&] {
        if (pendingBytes.isEmpty())
            return;
        QStringDecoder dec(codePage.toLatin1().constData());
        // A code-page name the decoder does not know falls back to reading the bytes as Latin-1.
        QString s = dec.isValid() ? dec.decode(pendingBytes) : QString::fromLatin1(pendingBytes);
        pendingBytes.clear();
        if (!stack.back().skip)
            onText(s, stack.back());
    };
    auto emitText = [&](const QString& s) {
        flushBytes();
        if (!stack.back().skip && !s.isEmpty())
            onText(s, stack.back());
    };

    const int n = int(rtf.size());
    for (int i = 0; i < n;) {
        const QChar c = rtf[i];
        if (c == u'{') {
            flushBytes();
            stack.push_back(stack.back());
            ++i;
        } else if (c == u'}') {
            flushBytes();
            // The outermost state is never popped, so an unmatched closing brace still leaves
            // stack.back() valid.
            if (stack.size() > 1)
                stack.pop_back();
            ++i;
        } else if (c == u'\\') {
            // A lone backslash at the very end of the input stops the walk.
            if (i + 1 >= n)
                break;
            const QChar d = rtf[i + 1];
            if (d == u'\\' || d == u'{' || d == u'}') {
                if (skipChars > 0)
                    --skipChars;
                else
                    emitText(QString(d));
                i += 2;
            } else if (d == u'\'') {
                // Reads exactly two hex digits after \', so four characters in all are consumed.
                const int byte = rtf.mid(i + 2, 2).toInt(nullptr, 16);
                i += 4;
                if (skipChars > 0)
                    --skipChars;
                else
                    pendingBytes.append(char(byte));
            } else if (d == u'*') {
                // \* marks an ignorable destination: the rest of the current group, and any groups
                // nested inside it, are dropped.
                stack.back().skip = true;
                i += 2;
            } else if (d.isLetter()) {
                int j = i + 1;
                while (j < n && rtf[j].isLetter())
                    ++j;
                const QString word = rtf.mid(i + 1, j - i - 1);
                int k = j;
                // An optional minus sign and digits form the parameter, and one following space is
                // a delimiter, not text. Example: "\b0 x" gives word "b" and arg 0, and i stops at
                // "x"; a bare "\b" gives arg 1.
                if (k < n && (rtf[k] == u'-' || rtf[k].isDigit())) {
                    ++k;
                    while (k < n && rtf[k].isDigit())
                        ++k;
                }
                const bool hasArg = k > j;
                const int arg = hasArg ? rtf.mid(j, k - j).toInt() : 1;
                if (k < n && rtf[k] == u' ')
                    ++k;
                i = k;
                RtfState& st = stack.back();
                // \line is handled exactly like \par.
                if (word == u"par" || word == u"line") {
                    flushBytes();
                    if (!st.skip)
                        onPar();
                } else if (word == u"tab") {
                    emitText(QStringLiteral("\t"));
                } else if (word == u"b") {
                    flushBytes();
                    st.bold = arg != 0;
                } else if (word == u"i") {
                    flushBytes();
                    st.italic = arg != 0;
                } else if (word == u"ul") {
                    flushBytes();
                    st.underline = arg != 0;
                } else if (word == u"ulnone") {
                    flushBytes();
                    st.underline = false;
                } else if (word == u"plain") {
                    flushBytes();
                    st.bold = st.italic = st.underline = false;
                } else if (word == u"uc") {
                    st.unicodeSkip = arg;
                } else if (word == u"u") {
                    emitText(QString(QChar(char16_t(arg < 0 ? arg + 65536 : arg))));
                    skipChars = st.unicodeSkip;
                } else if (word == u"ansicpg") {
                    // \'hh bytes decoded after this point use the new code page.
                    codePage = QStringLiteral("windows-") + QString::number(arg);
                } else if (word == u"fonttbl" || word == u"colortbl" || word == u"stylesheet" || word == u"info"
                           || word == u"pict" || word == u"header" || word == u"footer" || word == u"object") {
                    // Skipping lasts only until this group's closing brace pops the state.
                    st.skip = true;
                }
            } else {
                // \~ \- \_ and other symbols
                if (d == u'~')
                    emitText(QString(QChar(0x00A0)));
                i += 2;
            }
        } else if (c == u'\r' || c == u'\n') {
            ++i;
        } else {
            // While fallback characters remain, plain characters are dropped one at a time.
            if (skipChars > 0) {
                --skipChars;
            } else {
                int j = i;
                // Otherwise the run extends to the next brace, backslash or line break and is
                // emitted as one piece.
                while (j < n && rtf[j] != u'{' && rtf[j] != u'}' && rtf[j] != u'\\' && rtf[j] != u'\r' && rtf[j] != u'\n')
                    ++j;
                emitText(rtf.mid(i, j - i));
                i = j;
                continue;
            }
            ++i;
        }
    }
    // Emits any bytes still pending at the end of the input.
    flushBytes();
}

bool isRtf(const QString& text)
{
    return text.trimmed().startsWith(QStringLiteral("{\\rtf"));
}

} // namespace

void setRichText(QTextDocument& doc, const QString& text)
{
    if (isRtf(text)) {
        doc.clear();
        QTextCursor cur(&doc);
        // A paragraph end only sets this flag, and the new block is inserted when later text
        // arrives.
        bool pendingPar = false;
        walkRtf(
            text,
            [&](const QString& s, const RtfState& st) {
                if (pendingPar) {
                    cur.insertBlock();
                    pendingPar = false;
                }
                QTextCharFormat f;
                f.setFontWeight(st.bold ? QFont::Bold : QFont::Normal);
                f.setFontItalic(st.italic);
                f.setFontUnderline(st.underline);
                cur.insertText(s, f);
            },
            [&] {
                // A second paragraph end in a row inserts an empty paragraph at once. Example:
                // "a\par\par b" gives "a", then an empty line, then "b".
                if (pendingPar)
                    cur.insertBlock();
                pendingPar = true;
            });
        // a trailing \par closes the last paragraph and adds no empty line
    } else if (Qt::mightBeRichText(text)) {
        doc.setHtml(text);
    } else {
        doc.setPlainText(text);
    }
}

QString rtfToPlainText(const QString& rtf)
{
    QString out;
    bool pendingPar = false;
    walkRtf(
        rtf,
        [&](const QString& s, const RtfState&) {
            if (pendingPar) {
                // Uses the same pending scheme with newlines and ignores style, so "a\par b\par"
                // yields "a\nb".
                out += u'\n';
                pendingPar = false;
            }
            out += s;
        },
        [&] {
            if (pendingPar)
                out += u'\n';
            pendingPar = true;
        });
    return out;
}

} // namespace qav::report
