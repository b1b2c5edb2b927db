#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <utility>

namespace qav {

// A scanning failure with a text for the user.
class ScanError : public std::runtime_error {
public:
    explicit ScanError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The scanner interface over SANE: loading is sane_init, unloading sane_exit (so that a
// reload sees devices plugged in meanwhile). A page is scanned with the device's
// current options; SANE shows no dialog of its own. One object at a time per process.
class Scanner {
public:
    struct Source {
        QString name;  // the device name, e.g. "test:0"
        QString model; // what the list shows
        QString label; // the model, with the device name added when two share one
    };

    Scanner();
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // False when the library cannot be loaded.
    bool load();
    void unload();
    bool isLoaded() const { return m_loaded; }
    // The devices in SANE's order (loads first when needed); empty when there are none.
    QList<Source> sources();

    // Options set on the device after it is opened, before scanning (by name, e.g.
    // "mode" = "Color"); none by default.
    QList<std::pair<QByteArray, QVariant>> options;

    // Scans one page from the source at `index` of sources(): open, start, read the
    // frame, cancel (no further pages), close. Grey and colour frames of 1, 8 and 16
    // bits; an unknown line count is read to the end. `progress(lines, total)` is called
    // as lines arrive (total -1 when unknown). Throws ScanError.
    QImage scanPage(int index, const std::function<void(int, int)>& progress = {});

    // Turns a raw SANE frame into an image: format 0 grey, 1 RGB; depth 1, 8 or 16.
    // lines < 0: as many whole lines as the data holds. Throws ScanError.
    static QImage frameToImage(int format, int depth, int pixelsPerLine, int bytesPerLine, int lines,
                               const QByteArray& data);

private:
    bool m_loaded = false;
    QList<Source> m_sources;
};

} // namespace qav
