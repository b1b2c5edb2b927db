#pragma once
#include "reports/ExecutionList.h"
#include <QByteArray>
#include <QString>
#include <vector>

namespace qav {

class Dataset;

// The typesetting text of the execution list ("Maketavimui"): the ads grouped under
// their rubric headings, with their marks and numbers.
namespace Typesetting {

struct Paragraph {
    QString text;
    bool bold = false;
    bool heading = false; // red, bold, larger
    bool operator==(const Paragraph&) const = default;
};

// The rubric of a `vieta`: everything after its first "\" (the whole text without one).
QString rubric(const QString& vieta);
// The marks of a row, joined by ", ".
QString marks(const Dataset& ds, int row);
// Walks the list's visible rows in their order.
std::vector<Paragraph> build(const Dataset& ds, Execution::Numbering numbering);

// The heading's size: the font's height in screen pixels raised by 2, back in points.
double headingPointSize(double basePointSize, double screenDpi);
// The paragraphs as a saved file.
QByteArray rtf(const std::vector<Paragraph>& paras, const QString& fontFamily, double basePointSize,
               double headingPointSize);

// The save dialog's filter and the file's extension.
QString fileFilter();
QString extension();

} // namespace Typesetting
} // namespace qav
