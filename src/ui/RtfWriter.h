#pragma once
#include <QByteArray>
#include <QColor>
#include <QString>
#include <vector>

namespace qav {

// A small writer of Rich Text Format documents: paragraphs of one font with their own
// bold, colour and size. Letters outside ASCII are written as \uN with the Windows-1257
// byte as the fallback reader's text (\ansicpg1257, font charset 186, Baltic), so word
// processors of either kind show the Lithuanian letters. Line breaks inside a
// paragraph are kept.
class RtfWriter {
public:
    explicit RtfWriter(const QString& fontFamily = QStringLiteral("Arial"), double pointSize = 10);

    // pointSize 0: the document's size. An invalid colour: black.
    void paragraph(const QString& text, bool bold = false, const QColor& color = QColor(), double pointSize = 0);

    QByteArray document() const;
    // Writes the document; throws DbError with the reason when the file cannot be written.
    void save(const QString& path) const;

    // The text of one run: "\", "{", "}" escaped, line breaks as \line, other letters as
    // \uN followed by their Windows-1257 byte ("?" when it has none).
    static QByteArray encodeText(const QString& text);
    // The Windows-1257 byte of a letter; 0 when it has none.
    static unsigned char cp1257(char16_t ch);

private:
    struct Para {
        QString text;
        bool bold;
        int color; // index in the colour table
        int halfPoints;
    };
    QString m_family;
    int m_halfPoints;
    std::vector<QColor> m_colors;
    std::vector<Para> m_paras;
};

} // namespace qav
