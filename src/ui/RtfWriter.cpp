#include "ui/RtfWriter.h"
#include "data/Error.h"
#include <QFile>
#include <algorithm>
#include <QSaveFile>
#include <cmath>

namespace qav {

namespace {

// The letters of Windows-1257 above 0x7F that the program's texts use.
struct Map {
    char16_t u;
    unsigned char b;
};
// Searched linearly by cp1257; characters not listed give 0.
const Map kCp1257[] = {
    {0x00A0, 0xA0}, {0x00A7, 0xA7}, {0x00A9, 0xA9}, {0x00AB, 0xAB}, {0x00AE, 0xAE}, {0x00B0, 0xB0}, {0x00BB, 0xBB},
    {0x00C4, 0xC4}, {0x00C5, 0xC5}, {0x00C9, 0xC9}, {0x00D3, 0xD3}, {0x00D5, 0xD5}, {0x00D6, 0xD6}, {0x00D7, 0xD7},
    {0x00DC, 0xDC}, {0x00DF, 0xDF}, {0x00E4, 0xE4}, {0x00E5, 0xE5}, {0x00E9, 0xE9}, {0x00F3, 0xF3}, {0x00F5, 0xF5},
    {0x00F6, 0xF6}, {0x00F7, 0xF7}, {0x00FC, 0xFC}, {0x0100, 0xC2}, {0x0101, 0xE2}, {0x0104, 0xC0}, {0x0105, 0xE0},
    {0x0106, 0xC3}, {0x0107, 0xE3}, {0x010C, 0xC8}, {0x010D, 0xE8}, {0x0112, 0xC7}, {0x0113, 0xE7}, {0x0116, 0xCB},
    {0x0117, 0xEB}, {0x0118, 0xC6}, {0x0119, 0xE6}, {0x0122, 0xCC}, {0x0123, 0xEC}, {0x012A, 0xCE}, {0x012B, 0xEE},
    {0x012E, 0xC1}, {0x012F, 0xE1}, {0x0136, 0xCD}, {0x0137, 0xED}, {0x013B, 0xCF}, {0x013C, 0xEF}, {0x0141, 0xD9},
    {0x0142, 0xF9}, {0x0143, 0xD1}, {0x0144, 0xF1}, {0x0145, 0xD2}, {0x0146, 0xF2}, {0x014C, 0xD4}, {0x014D, 0xF4},
    {0x0156, 0xAA}, {0x0157, 0xBA}, {0x015A, 0xDA}, {0x015B, 0xFA}, {0x0160, 0xD0}, {0x0161, 0xF0}, {0x016A, 0xDB},
    {0x016B, 0xFB}, {0x0172, 0xD8}, {0x0173, 0xF8}, {0x0179, 0xCA}, {0x017A, 0xEA}, {0x017B, 0xDD}, {0x017C, 0xFD},
    {0x017D, 0xDE}, {0x017E, 0xFE}, {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82},
    {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84}, {0x2022, 0x95}, {0x2026, 0x85}, {0x20AC, 0x80},
};

int halfPoints(double pt)
{
    // RTF sizes count half points, rounded and at least 2: 10.5 pt gives 21, 0.4 pt gives
    // lround(0.8) = 1, raised to 2.
    return std::max(2, int(std::lround(pt * 2)));
}

} // namespace

unsigned char RtfWriter::cp1257(char16_t ch)
{
    // ASCII maps to itself, so 0 can mean "no byte" for the rest.
    if (ch < 0x80)
        return static_cast<unsigned char>(ch);
    for (const Map& m : kCp1257)
        if (m.u == ch)
            return m.b;
    return 0;
}

QByteArray RtfWriter::encodeText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        switch (ch) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        case u'\t': out += "\\tab "; continue;
        // CR LF makes one line break, as does a lone CR.
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += "\\line ";
            continue;
        case u'\n': out += "\\line "; continue;
        default: break;
        }
        // Other control characters below 0x20 are dropped.
        if (ch < 0x80) {
            if (ch >= 0x20)
                out += char(ch);
            continue;
        }
        // \uN takes a signed 16-bit number; the byte after it is what older readers show
        out += "\\u" + QByteArray::number(int(int16_t(ch)));
        const unsigned char b = cp1257(ch);
        if (b)
            out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
        else
            out += '?';
    }
    return out;
}

RtfWriter::RtfWriter(const QString& fontFamily, double pointSize)
    : m_family(fontFamily), m_halfPoints(halfPoints(pointSize)), m_colors{QColor(Qt::black)}
{
}

void RtfWriter::paragraph(const QString& text, bool bold, const QColor& color, double pointSize)
{
    int idx = 0;
    // An invalid colour keeps index 0, the default black; toRgb lets the same colour given in
    // another spec match its entry.
    if (color.isValid()) {
        auto it = std::find(m_colors.begin(), m_colors.end(), color.toRgb());
        if (it == m_colors.end()) {
            m_colors.push_back(color.toRgb());
            idx = int(m_colors.size()) - 1;
        } else {
            idx = int(it - m_colors.begin());
        }
    }
    // A size of zero or less uses the document's size.
    m_paras.push_back({text, bold, idx, pointSize > 0 ? halfPoints(pointSize) : m_halfPoints});
}

QByteArray RtfWriter::document() const
{
    QByteArray d = "{\\rtf1\\ansi\\ansicpg1257\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset186 " + encodeText(m_family) +
                   ";}}\n{\\colortbl ;";
    // The table starts with an empty entry, so m_colors index i is written below as \cf(i+1).
    for (const QColor& c : m_colors)
        d += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    d += "}\n\\viewkind4\\pard\\plain\\f0\\fs" + QByteArray::number(m_halfPoints) + '\n';
    for (const Para& p : m_paras) {
        // \pard\plain resets each paragraph so no formatting carries over from the one before.
        d += "\\pard\\plain\\f0\\fs" + QByteArray::number(p.halfPoints) + "\\cf" + QByteArray::number(p.color + 1);
        if (p.bold)
            d += "\\b";
        d += ' ';
        d += encodeText(p.text);
        if (p.bold)
            d += "\\b0";
        d += "\\par\n";
    }
    d += "}\n";
    return d;
}

void RtfWriter::save(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("Nepavyko įrašyti failo %1: %2").arg(path, f.errorString()));
    f.write(document());
    // On a failed commit the target file is left as it was and a DbError is thrown.
    if (!f.commit())
        throw DbError(QStringLiteral("Nepavyko įrašyti failo %1: %2").arg(path, f.errorString()));
}

} // namespace qav
