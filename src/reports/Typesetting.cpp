/*
 * Turns the execution list's rows into typesetting paragraphs and writes paragraphs as an RTF
 * document. build walks the dataset in row order, starts a rubric heading whenever the `vieta`
 * value changes, and emits one body line per row, led by its bracketed marks from marks, with an
 * empty paragraph after each. Every column read goes through cell, so a column the dataset lacks
 * reads as null and counts as 0 or empty text. rtf renders headings bold and red at the separate
 * heading size and other paragraphs at the base size, bold when flagged.
 */
#include "reports/Typesetting.h"
#include "data/Dataset.h"
#include "ui/RtfWriter.h"
#include <cmath>

namespace qav::Typesetting {

namespace {

// Looks the column up by name each call; a missing column gives a null QVariant instead of
// failing.
QVariant cell(const Dataset& ds, int row, const QString& column)
{
    const int c = ds.columnIndex(column);
    return c < 0 ? QVariant() : ds.valueAt(row, c);
}

int flag(const Dataset& ds, int row, const char* column)
{
    const QVariant v = cell(ds, row, QLatin1String(column));
    // Null or missing gives 0; toInt also gives 0 for text that is not a number.
    return v.isNull() ? 0 : v.toInt();
}

// A whole number read from a cell; false when there is none.
bool wholeNumber(const QVariant& v, qint64& out)
{
    if (v.isNull())
        return false;
    bool ok = false;
    // Trimmed first, so " 4512 " reads as 4512; empty or non-numeric text leaves ok false and the
    // row gets no number.
    out = v.toString().trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

QString rubric(const QString& vieta)
{
    // Splits at the first backslash only: "A\B\C" gives "B\C".
    const qsizetype i = vieta.indexOf(u'\\');
    return i < 0 ? vieta : vieta.mid(i + 1);
}

QString marks(const Dataset& ds, int row)
{
    QStringList m;
    const QString highlight = Execution::highlightText(flag(ds, row, "paryskintas"));
    // Added only when the text is not blank, so a value whose highlight text is empty or
    // whitespace adds nothing.
    if (!highlight.trimmed().isEmpty())
        m << highlight;
    const struct {
        const char* column;
        const char* text;
    } flags[] = {{"iremintas", "ĮRĖMINTAS"},          {"iremintasdarbo", "ĮRĖMINTAS DARBO"},
                 {"iremintasjuodai", "PARYŠKINTAS MARKERIU"}, {"yra_foto", "FOTO"},
                 {"yra_logo", "NUOTRAUKA"},           {"pliusportalas", "+PORTALAS"},
                 {"pirma_pozicija", "PIRMA POZICIJA"}, {"raudonai", "RAUDONAI"}};
    // Any positive value counts, so 2 marks the same as 1; the table's order is the order in the
    // joined text.
    for (const auto& f : flags)
        if (flag(ds, row, f.column) > 0)
            m << QString::fromUtf8(f.text);
    // The `reklama` text always comes last, after the flags.
    const QString layout = cell(ds, row, QStringLiteral("reklama")).toString().trimmed();
    if (!layout.isEmpty())
        m << layout;
    return m.join(QStringLiteral(", "));
}

std::vector<Paragraph> build(const Dataset& ds, Execution::Numbering numbering)
{
    std::vector<Paragraph> out;
    // A closed dataset yields no paragraphs rather than an error.
    if (!ds.isOpen())
        return out;
    QString previous;
    for (int row = 0; row < ds.recordCount(); ++row) {
        const QString vieta = cell(ds, row, QStringLiteral("vieta")).toString();
        // Only consecutive changes start a heading, so rows must already be grouped by `vieta`:
        // rows A, A, B, A give three headings, the last repeating A.
        if (row == 0 || vieta != previous) {
            // A blank paragraph separates groups but does not precede the first heading.
            if (row > 0)
                out.push_back({});
            out.push_back({rubric(vieta), true, true});
            out.push_back({});
        }
        previous = vieta;

        QString body = cell(ds, row, QStringLiteral("skelbimas")).toString().trimmed();
        qint64 nr = 0;
        // Newspaper numbering reads `uzs_nr`, Order numbering reads `Uzsak_nr`, any other
        // numbering adds nothing; 4512 appends " (Užs.Nr. 4512)".
        if (numbering == Execution::Numbering::Newspaper && wholeNumber(cell(ds, row, QStringLiteral("uzs_nr")), nr))
            body += QStringLiteral(" (Užs.Nr. %1)").arg(nr);
        else if (numbering == Execution::Numbering::Order && wholeNumber(cell(ds, row, QStringLiteral("Uzsak_nr")), nr))
            body += QStringLiteral(" (Užs.Nr. %1)").arg(nr);
        const QString m = marks(ds, row);
        const QString blanks(8, u' ');
        // Eight blanks separate marks from text and still lead the line when there are no marks,
        // e.g. "[FOTO, RAUDONAI]        text".
        QString line = m.isEmpty() ? blanks + body.trimmed()
                                   : QStringLiteral("[") + m + QStringLiteral("]") + blanks + body.trimmed();
        // The body is bold only when `paryskintas` is above 1.
        out.push_back({line, flag(ds, row, "paryskintas") > 1, false});
        out.push_back({});
    }
    return out;
}

double headingPointSize(double basePointSize, double screenDpi)
{
    // A non-positive DPI falls back to 96.
    if (screenDpi <= 0)
        screenDpi = 96;
    // Points become whole pixels, 2 pixels are added, and the sum goes back to points: 10 pt at 96
    // dpi is 13.33 px, rounded 13, plus 2 is 15, back to 11.25 pt.
    const double px = std::round(basePointSize * screenDpi / 72.0);
    return (px + 2) * 72.0 / screenDpi;
}

QByteArray rtf(const std::vector<Paragraph>& paras, const QString& family, double basePt, double headingPt)
{
    RtfWriter w(family, basePt);
    for (const Paragraph& p : paras) {
        // Headings get red and the heading size; other paragraphs keep the writer's base size.
        if (p.heading)
            w.paragraph(p.text, true, QColor(255, 0, 0), headingPt);
        else
            w.paragraph(p.text, p.bold);
    }
    return w.document();
}

QString fileFilter()
{
    return QStringLiteral("Rich text formatas (*.rtf);;*.* (*)");
}

QString extension()
{
    return QStringLiteral("rtf");
}

} // namespace qav::Typesetting
