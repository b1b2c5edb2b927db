#pragma once
#include <QString>

class QTextDocument;

namespace qav::report {

// Fills a document from a stored formatted text: HTML, RTF (the bold, italic and
// underlined runs and the paragraphs of what a rich-text box saves) or plain text.
void setRichText(QTextDocument& doc, const QString& text);

// The plain text of an RTF text (paragraphs as line feeds).
QString rtfToPlainText(const QString& rtf);

} // namespace qav::report
