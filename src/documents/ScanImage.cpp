/*
 * Remembers the scanning window's values in the "fmScan" settings section, derives the size texts
 * shown for a scanned page, and turns that page into the JPEG that will be stored. ScanWindowLogic
 * keeps the page and the current PreparedScan. setPage, setQuality and setStep each update the
 * settings and then call prepare, which runs prepareScan. prepareScan gets the target size from
 * storedSize, stretches the page to it, encodes it and decodes the result back for the preview.
 * Nothing is prepared until a page has arrived.
 */
#include "documents/ScanImage.h"
#include "data/Settings.h"
#include "documents/DocumentFiles.h"
#include "documents/Scanner.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

namespace qav {

namespace {
const QString kSection = QStringLiteral("fmScan");

// A missing or non-numeric value gives def unchanged, while a number outside lo..hi is clamped, so
// a stored Quality of "150" reads as 100.
int readInt(const QString& name, int def, int lo, int hi)
{
    bool ok = false;
    const int v = Settings::read(kSection, name).toInt(&ok);
    return ok ? std::clamp(v, lo, hi) : def;
}

// An empty stored text counts as missing and gives def.
QString readText(const QString& name, const QString& def)
{
    const QString v = Settings::read(kSection, name);
    return v.isEmpty() ? def : v;
}
} // namespace

ScanSettings ScanSettings::load()
{
    ScanSettings s;
    s.quality = readInt(QStringLiteral("Quality"), s.quality, 0, 100);
    s.step = readInt(QStringLiteral("Resolution"), s.step, 0, 10);
    s.resolution = readText(QStringLiteral("ResolutionText"), s.resolution);
    s.smallest = readText(QStringLiteral("MinText"), s.smallest);
    s.largest = readText(QStringLiteral("MaxText"), s.largest);
    // The range starts at -1 because fillSources stores -1 when there is no scanner in the list.
    s.scanner = readInt(QStringLiteral("Scanner"), s.scanner, -1, 1 << 20);
    return s;
}

void ScanSettings::save() const
{
    Settings::write(kSection, QStringLiteral("Quality"), quality);
    Settings::write(kSection, QStringLiteral("Resolution"), step);
    Settings::write(kSection, QStringLiteral("ResolutionText"), resolution);
    Settings::write(kSection, QStringLiteral("MinText"), smallest);
    Settings::write(kSection, QStringLiteral("MaxText"), largest);
    Settings::write(kSection, QStringLiteral("Scanner"), scanner);
}

namespace scanimage {

QString smallestText(const QSize& page)
{
    // Each side is divided by 11 through nearestDiv, so a 2200x3300 page gives "200x300".
    return QStringLiteral("%1x%2").arg(nearestDiv(page.width(), 11)).arg(nearestDiv(page.height(), 11));
}

QString largestText(const QSize& page)
{
    return QStringLiteral("%1x%2").arg(page.width()).arg(page.height());
}

// Widening to qint64 keeps width * step from overflowing. For example, a 1700x2200 page at step 5
// gives 8500/10 and 11000/10, which is "850x1100".
QString resolutionText(const QSize& page, int step, const QString& smallest)
{
    // w - w / 10 * (10 - step) is w * step / 10, taken exactly
    const QString t = QStringLiteral("%1x%2")
                          .arg(nearestDiv(qint64(page.width()) * step, 10))
                          .arg(nearestDiv(qint64(page.height()) * step, 10));
    // Step 0, or a page too small for the step, yields "0x0", and then the smallest text is used
    // instead.
    return t == QLatin1String("0x0") ? smallest : t;
}

// "800x600" gives 800x600, "800" with no x gives 800x0, and a part that is not a number gives 0
// through toInt.
QSize parseResolution(const QString& text)
{
    const int x = text.indexOf(QLatin1Char('x'));
    if (x < 0)
        return QSize(text.trimmed().toInt(), 0);
    return QSize(text.left(x).trimmed().toInt(), text.mid(x + 1).trimmed().toInt());
}

// Only the first number is applied on a narrow page. A 1700x2200 page with "850x1100" gives a=850,
// so the result is 1700*850/2200=656 wide and 850 high. A 2200x1700 page with "1100x850" gives
// b=850, so the result is 850 wide and 1700*850/2200=656 high.
QSize storedSize(const QSize& page, const QString& resolution, int step)
{
    const qint64 w = page.width(), h = page.height();
    // At step 10, or with an empty page, the page size comes back unchanged, so prepareScan skips
    // scaling.
    if (step >= 10 || w <= 0 || h <= 0)
        return page;
    const QSize ab = parseResolution(resolution);
    const qint64 a = ab.width(), b = ab.height();
    QSize out;
    if (w == h)
        out = QSize(int(b), int(a));
    else if (w < h)
        out = QSize(int(w * a / h), int(a));
    else
        out = QSize(int(b), int(h * b / w));
    // an image has at least one pixel each way
    return QSize(std::max(out.width(), 1), std::max(out.height(), 1));
}

QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 Kb").arg(kilobytes(bytes));
}

// The JPEG is written into an in-memory buffer. A writer failure throws ScanError with the
// writer's own error text added.
QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setQuality(std::clamp(quality, 0, 100));
    if (!w.write(image))
        throw ScanError(QStringLiteral("Nepavyko paruošti JPEG vaizdo: %1").arg(w.errorString()));
    return out;
}

} // namespace scanimage

PreparedScan prepareScan(const QImage& page, const QString& resolution, int step, int quality)
{
    const QSize size = scanimage::storedSize(page.size(), resolution, step);
    // When the size already matches (for example at step 10), the page is used as it is. Otherwise
    // the page is stretched to the exact size, ignoring its aspect ratio.
    const QImage scaled = size == page.size() ? page
                                              : page.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    PreparedScan p;
    p.jpeg = scanimage::encodeJpeg(scaled, quality);
    // The preview is decoded from the encoded bytes, so it shows the JPEG losses at the chosen
    // quality.
    p.image = QImage::fromData(p.jpeg, "JPEG");
    p.sizeText = scanimage::sizeText(p.jpeg.size());
    return p;
}

void ScanWindowLogic::setPage(const QImage& page)
{
    m_page = page;
    // The smallest text is recomputed first because resolutionText falls back to it when the
    // result is "0x0".
    settings.smallest = scanimage::smallestText(page.size());
    settings.largest = scanimage::largestText(page.size());
    settings.resolution = scanimage::resolutionText(page.size(), settings.step, settings.smallest);
    prepare();
}

void ScanWindowLogic::setQuality(int quality)
{
    settings.quality = std::clamp(quality, 0, 100);
    prepare();
}

void ScanWindowLogic::setStep(int step)
{
    settings.step = std::clamp(step, 0, 10);
    // Without a page, only the step changes and the resolution text keeps its previous value.
    if (!m_page.isNull())
        settings.resolution = scanimage::resolutionText(m_page.size(), settings.step, settings.smallest);
    prepare();
}

QString ScanWindowLogic::sizeText() const
{
    // A PreparedScan counts as null while its JPEG is empty, which is the case until the first
    // page is prepared.
    return m_prepared.isNull() ? QStringLiteral("0 Kb") : m_prepared.sizeText;
}

void ScanWindowLogic::prepare()
{
    // Without a page, m_prepared keeps whatever it held before.
    if (m_page.isNull())
        return;
    m_prepared = prepareScan(m_page, settings.resolution, settings.step, settings.quality);
}

} // namespace qav
