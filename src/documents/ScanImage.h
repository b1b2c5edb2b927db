#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace qav {

// The scanning window's remembered values (settings sub-key "fmScan").
struct ScanSettings {
    int quality = 30;            // JPEG quality 0..100
    int step = 5;                // stored size in tenths of the scanned one, 0..10
    QString resolution = QStringLiteral("800x600");
    QString smallest = QStringLiteral("0x0");
    QString largest = QStringLiteral("1600x1200");
    int scanner = 0;             // index in the scanner list

    static ScanSettings load();
    void save() const;
};

// The image rules of scanning.
namespace scanimage {
// nearest(w / 11) + "x" + nearest(h / 11).
QString smallestText(const QSize& page);
// w + "x" + h.
QString largestText(const QSize& page);
// nearest(w - w / 10 * (10 - step)) + "x" + the same of h; "0x0" gives `smallest`.
QString resolutionText(const QSize& page, int step, const QString& smallest);
// The numbers before and after "x" (0 for what is not a number).
QSize parseResolution(const QString& text);
// The stored image's size from the page, the resolution text and the step: a square
// page B wide and A high; a page narrower than high A high and w * A / h wide; a wider
// one B wide and h * B / w high (integer division); step 10 the page's own size.
QSize storedSize(const QSize& page, const QString& resolution, int step);
// nearest(bytes / 1024) + " Kb".
QString sizeText(qint64 bytes);
QByteArray encodeJpeg(const QImage& image, int quality);
} // namespace scanimage

// A page prepared for storing: the JPEG, the image it decodes to, its size text.
struct PreparedScan {
    QByteArray jpeg;
    QImage image;
    QString sizeText;
    bool isNull() const { return jpeg.isEmpty(); }
};

// Stretches the page to the stored size and encodes it at the quality. Throws ScanError
// when the image cannot be encoded.
PreparedScan prepareScan(const QImage& page, const QString& resolution, int step, int quality);

// The scanning window (TfmPolisasScan) without its widgets: the values on its sliders,
// the scanned page and the image as it will be stored.
class ScanWindowLogic {
public:
    ScanWindowLogic() : settings(ScanSettings::load()) {}
    ScanSettings settings;

    // A page arrived: the size texts, the resolution text and the stored image.
    void setPage(const QImage& page);
    const QImage& page() const { return m_page; }
    // Slider moves: the stored image is prepared again when there is a page.
    void setQuality(int quality);
    void setStep(int step);
    const PreparedScan& prepared() const { return m_prepared; }
    // The stored-size text: "0 Kb" until a page is prepared.
    QString sizeText() const;

private:
    void prepare();
    QImage m_page;
    PreparedScan m_prepared;
};

} // namespace qav
