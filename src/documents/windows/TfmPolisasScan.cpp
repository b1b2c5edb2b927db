/*
 * Builds the scanning dialog and connects its widgets to ScanWindowLogic and Scanner. Slider moves
 * go to setQuality and setStep, and showValues copies the settings back to the widgets while
 * m_showing is set, so its own setValue calls are ignored. The scan button reloads SANE, refills
 * the source list, scans the chosen device and hands the page to the logic. m_tag is set by the
 * buttons and passed to done() in closeEvent, which also saves the settings and the window
 * geometry.
 */
#include "documents/windows/TfmPolisasScan.h"
#include "data/Dialogs.h"
#include "data/Settings.h"
#include "documents/Scanner.h"
#include "ui/windows/BusyCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

namespace qav {

namespace {
// This is the same section ScanSettings uses, so the geometry is stored next to the slider values.
const QString kSection = QStringLiteral("fmScan");

QSlider* slider(int lo, int hi, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(lo, hi);
    s->setSingleStep(1);
    // The quality slider (0..100) pages and ticks by 10, while the step slider (0..10) moves by 1.
    s->setPageStep(hi >= 100 ? 10 : 1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(hi >= 100 ? 10 : 1);
    return s;
}
} // namespace

// The label is handed to the scroll area through setWidget, which then owns it.
DragScrollArea::DragScrollArea(QWidget* parent) : QScrollArea(parent), m_picture(new QLabel)
{
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_picture);
    // The label keeps the image's own size, so a large image scrolls instead of being squeezed.
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
    // The filter sits on both the viewport and the label, because presses over the picture reach
    // the label first.
    viewport()->installEventFilter(this);
    m_picture->installEventFilter(this);
    viewport()->setCursor(Qt::OpenHandCursor);
}

void DragScrollArea::setImage(const QImage& image)
{
    m_picture->setPixmap(QPixmap::fromImage(image));
    // The label has to be resized by hand because the scroll area does not resize it.
    m_picture->resize(image.size());
}

bool DragScrollArea::eventFilter(QObject* o, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // A left press starts a drag and is consumed. Other buttons fall through to the default
        // handling.
        if (m->button() == Qt::LeftButton) {
            m_dragging = true;
            // Global coordinates keep the delta steady while the picture scrolls under the cursor.
            m_last = m->globalPosition().toPoint();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m_dragging && (m->buttons() & Qt::LeftButton)) {
            const QPoint now = m->globalPosition().toPoint();
            // Moving the cursor 20 px right lowers the horizontal scroll value by 20, so the
            // picture follows the hand.
            const QPoint d = now - m_last;
            m_last = now;
            // the scroll bars stop at the edges: the picture never leaves the frame
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
            verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // The release ends the drag but is still passed on.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            m_dragging = false;
        break;
    default: break;
    }
    return QScrollArea::eventFilter(o, e);
}

TfmPolisasScan::TfmPolisasScan(Scanner& scanner, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_scanner(scanner), m_dialogs(dialogs)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Dokumento skenavimas"));

    m_scan = new QPushButton(QStringLiteral("Skenuoti"), this);
    m_save = new QPushButton(QStringLiteral("Saugoti"), this);
    m_cancel = new QPushButton(QStringLiteral("Atšaukti"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_scan);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    // The progress bar stays hidden until a scan reports lines.
    m_progress->setVisible(false);
    buttons->addWidget(m_progress, 1);
    buttons->addStretch();

    auto* qualityBox = new QGroupBox(QStringLiteral(" Kokybė išsaugant "), this);
    m_quality = slider(0, 100, qualityBox);
    m_qualityText = new QLabel(qualityBox);
    m_qualityText->setAlignment(Qt::AlignCenter);
    auto* q = new QGridLayout(qualityBox);
    q->addWidget(m_quality, 0, 0, 1, 3);
    q->addWidget(new QLabel(QStringLiteral("0%"), qualityBox), 1, 0, Qt::AlignLeft);
    q->addWidget(m_qualityText, 1, 1);
    q->addWidget(new QLabel(QStringLiteral("100%"), qualityBox), 1, 2, Qt::AlignRight);

    auto* resolutionBox = new QGroupBox(QStringLiteral(" Rezoliucija išsaugant "), this);
    m_step = slider(0, 10, resolutionBox);
    m_resolutionText = new QLabel(resolutionBox);
    m_resolutionText->setAlignment(Qt::AlignCenter);
    m_smallest = new QLabel(resolutionBox);
    m_largest = new QLabel(resolutionBox);
    auto* r = new QGridLayout(resolutionBox);
    r->addWidget(m_step, 0, 0, 1, 3);
    r->addWidget(m_smallest, 1, 0, Qt::AlignLeft);
    r->addWidget(m_resolutionText, 1, 1);
    r->addWidget(m_largest, 1, 2, Qt::AlignRight);

    auto* sizeBox = new QGroupBox(QStringLiteral(" Dydis diske "), this);
    m_size = new QLabel(QStringLiteral("0 Kb"), sizeBox);
    m_size->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(sizeBox))->addWidget(m_size);

    auto* sourceBox = new QGroupBox(QStringLiteral(" Skenavimo šaltinis "), this);
    m_sources = new QComboBox(sourceBox);
    m_sources->setMinimumContentsLength(24);
    (new QVBoxLayout(sourceBox))->addWidget(m_sources);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(qualityBox, 2);
    settingsRow->addWidget(resolutionBox, 2);
    settingsRow->addWidget(sizeBox, 1);
    settingsRow->addWidget(sourceBox, 2);

    auto* scannedBox = new QGroupBox(QStringLiteral(" Nuskenuota "), this);
    m_scanned = new DragScrollArea(scannedBox);
    (new QVBoxLayout(scannedBox))->addWidget(m_scanned);
    auto* storedBox = new QGroupBox(QStringLiteral(" Bus saugoma "), this);
    m_stored = new DragScrollArea(storedBox);
    (new QVBoxLayout(storedBox))->addWidget(m_stored);
    auto* images = new QHBoxLayout;
    images->addWidget(scannedBox);
    images->addWidget(storedBox);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(settingsRow);
    layout->addLayout(images, 1);

    // Runs before the connections below are made, so filling the widgets cannot call sliderMoved.
    showValues();
    fillSources();

    connect(m_scan, &QPushButton::clicked, this, &TfmPolisasScan::scanClick);
    // The tag is set before close() because closeEvent passes it to done().
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_tag = 1;
        close();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_tag = 0;
        close();
    });
    connect(m_quality, &QSlider::valueChanged, this, &TfmPolisasScan::sliderMoved);
    connect(m_step, &QSlider::valueChanged, this, &TfmPolisasScan::sliderMoved);
    // Index changes caused by fillSources' clear and addItem are ignored while m_showing is set.
    // Only the user's own picks are remembered.
    connect(m_sources, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_showing)
            m_logic.settings.scanner = i;
    });

    resize(900, 640);
    // The geometry is stored as base64 text. When nothing is stored, the 900x640 size stays.
    const QByteArray geometry = QByteArray::fromBase64(Settings::read(kSection, QStringLiteral("Geometry")).toLatin1());
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

TfmPolisasScan::~TfmPolisasScan() = default;

// Keeps the remembered index when it is in range, otherwise picks the first entry, or -1 when the
// list is empty. The result is written back so the settings match the list; for example, a
// remembered 3 with two scanners becomes 0.
void TfmPolisasScan::fillSources()
{
    m_showing = true;
    m_sources->clear();
    for (const Scanner::Source& s : m_scanner.sources())
        m_sources->addItem(s.label);
    const int remembered = m_logic.settings.scanner;
    m_sources->setCurrentIndex(remembered >= 0 && remembered < m_sources->count() ? remembered
                                                                                  : (m_sources->count() > 0 ? 0 : -1));
    m_logic.settings.scanner = m_sources->currentIndex();
    m_showing = false;
}

void TfmPolisasScan::showValues()
{
    // While m_showing is set, the valueChanged signals from the setValue calls below are ignored.
    m_showing = true;
    const ScanSettings& s = m_logic.settings;
    m_quality->setValue(s.quality);
    m_step->setValue(s.step);
    m_qualityText->setText(QStringLiteral("%1%").arg(s.quality));
    m_resolutionText->setText(s.resolution);
    m_smallest->setText(s.smallest);
    m_largest->setText(s.largest);
    m_size->setText(m_logic.sizeText());
    m_showing = false;
}

void TfmPolisasScan::showImages()
{
    m_scanned->setImage(m_logic.page());
    m_stored->setImage(m_logic.prepared().image);
}

void TfmPolisasScan::sliderMoved()
{
    if (m_showing)
        return;
    // Both sliders are read, whichever one moved, and the page is encoded again under a busy
    // cursor.
    guarded(m_dialogs, [&] {
        BusyCursor busy;
        m_logic.setQuality(m_quality->value());
        m_logic.setStep(m_step->value());
        showValues();
        // Without a page the prepared image is empty, so the stored view is left as it is.
        if (!m_logic.page().isNull())
            m_stored->setImage(m_logic.prepared().image);
    });
}

void TfmPolisasScan::scanClick()
{
    // Unloading and loading again lets devices plugged in since the last scan appear. If SANE
    // cannot be loaded, the method returns without a message.
    m_scanner.unload();
    if (!m_scanner.load())
        return;
    fillSources();
    if (m_sources->count() == 0) {
        m_dialogs.error(QStringLiteral("Skenavimo įranga nesuinstaliuota arba skeneris neprijungtas."));
        return;
    }
    // The dialog is disabled for the scan. The progress callback processes events other than user
    // input, so the window repaints but takes no clicks.
    setEnabled(false);
    try {
        BusyCursor busy;
        const QImage page = m_scanner.scanPage(m_sources->currentIndex(), [this](int lines, int total) {
            m_progress->setVisible(true);
            // A maximum of 0 turns the bar into a busy indicator when the total is unknown.
            m_progress->setMaximum(total > 0 ? total : 0);
            if (total > 0)
                m_progress->setValue(std::min(lines, total));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        m_logic.setPage(page);
    } catch (const ScanError& e) {
        m_progress->setVisible(false);
        setEnabled(true);
        m_dialogs.error(e.text());
        return;
    }
    m_progress->setVisible(false);
    setEnabled(true);
    showValues();
    showImages();
}

void TfmPolisasScan::reject()
{
    // Escape goes through close(), so closeEvent saves the settings and finishes with tag 0.
    m_tag = 0;
    close();
}

void TfmPolisasScan::closeEvent(QCloseEvent* e)
{
    // The settings are saved on every close, whichever button was used.
    m_logic.settings.save();
    Settings::write(kSection, QStringLiteral("Geometry"), QString::fromLatin1(saveGeometry().toBase64()));
    e->accept();
    // done() ends exec() with the tag as its result.
    done(m_tag);
}

} // namespace qav
