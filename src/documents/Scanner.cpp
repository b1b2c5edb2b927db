/*
 * Wraps SANE for scanning one page. load and unload bracket sane_init and sane_exit, and sources
 * lists the devices and caches them in m_sources. scanPage opens a cached device by name, applies
 * the options, starts it and reads the frame in 64 KiB chunks while reporting progress;
 * frameToImage then turns the raw bytes into a QImage. OpenDevice cancels and closes the device on
 * every way out of scanPage, including a throw. Failures reach the caller as ScanError, with SANE
 * statuses turned into user text by saneText.
 */
#include "documents/Scanner.h"

#include <QHash>
#include <QtEndian>
#include <sane/sane.h>
#include <cstring>
#include <vector>

namespace qav {

namespace {

// What went wrong, in the user's words where a scanner user meets it.
QString saneText(SANE_Status s)
{
    // Statuses a user can act on get their own text. Any other status falls back to SANE's own
    // description from sane_strstatus.
    switch (s) {
    case SANE_STATUS_CANCELLED: return QStringLiteral("skenavimas nutrauktas.");
    case SANE_STATUS_DEVICE_BUSY: return QStringLiteral("skeneris užimtas.");
    case SANE_STATUS_JAMMED: return QStringLiteral("skeneryje užstrigo popierius.");
    case SANE_STATUS_NO_DOCS: return QStringLiteral("dokumentų tiektuve nėra lapų.");
    case SANE_STATUS_COVER_OPEN: return QStringLiteral("atidarytas skenerio dangtis.");
    case SANE_STATUS_IO_ERROR: return QStringLiteral("ryšio su skeneriu klaida.");
    case SANE_STATUS_NO_MEM: return QStringLiteral("trūksta atminties.");
    case SANE_STATUS_ACCESS_DENIED: return QStringLiteral("neleidžiama naudotis skeneriu.");
    default: return QString::fromUtf8(sane_strstatus(s));
    }
}

QString kNoScanner()
{
    return QStringLiteral("Skenavimo įranga nesuinstaliuota arba skeneris neprijungtas.");
}

// Closes the device (after cancelling whatever it was doing) on every way out.
class OpenDevice {
public:
    // Owns an open handle. Copying is deleted so that the handle is cancelled and closed exactly
    // once.
    explicit OpenDevice(SANE_Handle h) : m_h(h) {}
    ~OpenDevice()
    {
        // Cancelling first ends a frame or batch that is still running before the device is
        // closed.
        sane_cancel(m_h);
        sane_close(m_h);
    }
    SANE_Handle get() const { return m_h; }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

private:
    SANE_Handle m_h;
};

// Sets the option whose name matches. Only bool, int, fixed and string options can be set. A value
// the device rejects, or an option of another type, throws ScanError, and so does a name the
// device does not have.
void setOption(SANE_Handle h, const QByteArray& name, const QVariant& value)
{
    SANE_Int count = 0;
    // By SANE convention, option 0 holds the number of options. If it cannot be read, the count
    // stays 0, no option matches, and the name is reported as missing.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        count = 0;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d || !d->name || name != d->name)
            continue;
        SANE_Status st = SANE_STATUS_INVAL;
        switch (d->type) {
        case SANE_TYPE_BOOL: {
            SANE_Bool b = value.toBool() ? SANE_TRUE : SANE_FALSE;
            st = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &b, nullptr);
            break;
        }
        case SANE_TYPE_INT: {
            SANE_Int v = value.toInt();
            st = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
            break;
        }
        case SANE_TYPE_FIXED: {
            SANE_Fixed v = SANE_FIX(value.toDouble());
            st = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
            break;
        }
        case SANE_TYPE_STRING: {
            // The buffer has the option's declared size (at least 1) and is zero-filled. The text
            // is cut to size-1 bytes so a terminator always remains; with size 8, a 7-byte text
            // fits exactly.
            std::vector<char> buf(size_t(std::max<SANE_Int>(d->size, 1)), '\0');
            const QByteArray text = value.toString().toUtf8();
            std::memcpy(buf.data(), text.constData(), std::min<size_t>(size_t(text.size()), buf.size() - 1));
            st = sane_control_option(h, i, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
            break;
        }
        // Button, group and other types leave st at SANE_STATUS_INVAL, so they end in the error
        // below.
        default: break;
        }
        if (st != SANE_STATUS_GOOD)
            throw ScanError(QStringLiteral("Skenerio nustatymo „%1“ pakeisti nepavyko: %2")
                                .arg(QString::fromUtf8(name), saneText(st)));
        // Only the first option with a matching name is set.
        return;
    }
    throw ScanError(QStringLiteral("Skeneris neturi nustatymo „%1“.").arg(QString::fromUtf8(name)));
}

} // namespace

Scanner::Scanner() = default;

Scanner::~Scanner()
{
    unload();
}

// Calling this again while loaded does nothing. A fresh init clears the cached list so indexes
// from an older session are not reused.
bool Scanner::load()
{
    if (m_loaded)
        return true;
    SANE_Int version = 0;
    m_loaded = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    m_sources.clear();
    return m_loaded;
}

void Scanner::unload()
{
    if (!m_loaded)
        return;
    // Handles and device lists from the old session are invalid after sane_exit, so the cache is
    // emptied as well.
    sane_exit();
    m_loaded = false;
    m_sources.clear();
}

QList<Scanner::Source> Scanner::sources()
{
    if (!load())
        return {};
    const SANE_Device** list = nullptr;
    QList<Source> out;
    // Passing SANE_FALSE for local-only lists network devices too. A failed query gives an empty
    // list.
    if (sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list) {
        for (int i = 0; list[i]; ++i) {
            Source s;
            s.name = QString::fromUtf8(list[i]->name);
            // A device without a model string is shown by its device name.
            s.model = QString::fromUtf8(list[i]->model ? list[i]->model : list[i]->name);
            out << s;
        }
    }
    // Models are counted so that shared ones can be told apart. Two devices of model "X" named
    // "a:0" and "b:0" become "X (a:0)" and "X (b:0)", while a model that appears once keeps its
    // bare label.
    QHash<QString, int> seen;
    for (const Source& s : out)
        ++seen[s.model];
    for (Source& s : out)
        s.label = seen.value(s.model) > 1 ? QStringLiteral("%1 (%2)").arg(s.model, s.name) : s.model;
    // scanPage reads this cache, so an index maps to the same list the caller was shown.
    m_sources = out;
    return out;
}

QImage Scanner::scanPage(int index, const std::function<void(int, int)>& progress)
{
    // Only fills the cache when it is empty. An index from an earlier sources() call keeps
    // referring to that list.
    if (m_sources.isEmpty())
        sources();
    if (index < 0 || index >= m_sources.size())
        throw ScanError(kNoScanner());
    SANE_Handle h = nullptr;
    const QByteArray name = m_sources[index].name.toUtf8();
    SANE_Status st = sane_open(name.constData(), &h);
    if (st != SANE_STATUS_GOOD || !h)
        throw ScanError(QStringLiteral("Skenerio „%1“ atverti nepavyko: %2").arg(m_sources[index].label, saneText(st)));
    // From here on, any throw cancels and closes the device.
    OpenDevice dev(h);
    // Options are applied in list order. The first unknown name or rejected value throws and stops
    // the scan before it starts.
    for (const auto& [option, value] : options)
        setOption(h, option, value);

    st = sane_start(h);
    if (st != SANE_STATUS_GOOD)
        throw ScanError(QStringLiteral("Skenuoti nepavyko: %1").arg(saneText(st)));
    SANE_Parameters p{};
    st = sane_get_parameters(h, &p);
    if (st != SANE_STATUS_GOOD)
        throw ScanError(QStringLiteral("Skenuoti nepavyko: %1").arg(saneText(st)));
    // Three-pass colour (separate red, green and blue frames) is rejected, because only the first
    // frame is read.
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB)
        throw ScanError(QStringLiteral("Skenerio pateikiamas vaizdo formatas nepalaikomas (trijų kadrų spalvotas skenavimas)."));
    if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0)
        throw ScanError(QStringLiteral("Skeneris pateikė tuščią vaizdą."));

    QByteArray data;
    // p.lines is -1 when the device does not know the height, so memory is reserved only for a
    // known size.
    if (p.lines > 0)
        data.reserve(qsizetype(p.lines) * p.bytes_per_line);
    std::vector<SANE_Byte> buf(64 * 1024);
    int reported = -1;
    for (;;) {
        SANE_Int len = 0;
        st = sane_read(h, buf.data(), SANE_Int(buf.size()), &len);
        if (st == SANE_STATUS_EOF)
            break;
        if (st != SANE_STATUS_GOOD)
            throw ScanError(QStringLiteral("Skenuoti nepavyko: %1").arg(saneText(st)));
        data.append(reinterpret_cast<const char*>(buf.data()), len);
        // Progress counts whole lines received and fires only when that count changes. The total
        // passed on is p.lines, which may be -1.
        const int lines = int(data.size() / p.bytes_per_line);
        if (progress && lines != reported) {
            reported = lines;
            progress(lines, p.lines);
        }
    }
    // the first page only: the device stops here (the destructor cancels and closes)
    return frameToImage(p.format == SANE_FRAME_GRAY ? 0 : 1, p.depth, p.pixels_per_line, p.bytes_per_line, p.lines,
                        data);
}

QImage Scanner::frameToImage(int format, int depth, int pixelsPerLine, int bytesPerLine, int lines,
                             const QByteArray& data)
{
    if (format != 0 && format != 1)
        throw ScanError(QStringLiteral("Skenerio pateikiamas vaizdo formatas nepalaikomas."));
    if (depth != 1 && depth != 8 && depth != 16)
        throw ScanError(QStringLiteral("Skenerio pateikiamas %1 bitų vaizdas nepalaikomas.").arg(depth));
    const int channels = format == 0 ? 1 : 3;
    // This is the smallest valid line length, rounded up to whole bytes. RGB at 8 bits and 100
    // pixels needs (2400+7)/8=300 bytes, and 1-bit grey at 100 pixels needs (100+7)/8=13.
    const qint64 need = (qint64(pixelsPerLine) * channels * depth + 7) / 8;
    if (pixelsPerLine <= 0 || bytesPerLine < need)
        throw ScanError(QStringLiteral("Skenerio pateikto vaizdo eilutės ilgis netinkamas."));
    // An incomplete trailing line is dropped.
    const qint64 have = data.size() / bytesPerLine;
    // With a known line count the height is capped at what actually arrived; with an unknown
    // count, every whole line is used.
    const int h = int(lines < 0 ? have : std::min<qint64>(lines, have));
    if (h <= 0)
        throw ScanError(QStringLiteral("Skeneris nepateikė vaizdo."));

    QImage img(pixelsPerLine, h, format == 0 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const auto* src = reinterpret_cast<const uchar*>(data.constData());
    // the value of sample s of a line, scaled to 0..255
    auto sample = [depth](const uchar* line, qint64 s) -> uchar {
        switch (depth) {
        // Bit 7 of each byte is the leftmost pixel, so sample 9 is bit 6 of byte 1.
        case 1: return (line[s / 8] >> (7 - s % 8)) & 1 ? 255 : 0;
        case 8: return line[s];
        // Only the high byte of each 16-bit sample is kept.
        default: return uchar(qFromUnaligned<quint16>(line + 2 * s) >> 8); // native byte order
        }
    };
    for (int y = 0; y < h; ++y) {
        const uchar* line = src + qint64(y) * bytesPerLine;
        uchar* out = img.scanLine(y);
        if (format == 0) {
            for (int x = 0; x < pixelsPerLine; ++x) {
                const uchar v = sample(line, x);
                out[x] = depth == 1 ? uchar(255 - v) : v; // a set bit of line-art is black
            }
        } else {
            // RGB samples are interleaved, so the index runs over three samples per pixel and
            // copies them straight into the RGB888 line.
            for (qint64 i = 0; i < qint64(pixelsPerLine) * 3; ++i)
                out[i] = sample(line, i);
        }
    }
    return img;
}

} // namespace qav
