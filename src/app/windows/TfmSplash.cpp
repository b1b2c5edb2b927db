/*
 * Builds the frameless start-up splash window with product, title, version, date and maker labels
 * and a 0 to 100 progress bar. The start-up code calls setProgress as it advances, and each call
 * lets pending paint events run so the bar moves while that work keeps the GUI thread busy.
 */
#include "app/windows/TfmSplash.h"
#include "app/Version.h"
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace qav {

TfmSplash::TfmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfmSplash"));
    // Closing only hides the window, so its owner still decides when the object is deleted.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::WaitCursor);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("splashFrame"));
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("#splashFrame { background: #ffffff; border: 2px solid #000080; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(28, 22, 28, 18);
    layout->setSpacing(8);

    auto* product = new QLabel(Version::product(), frame);
    QFont big = product->font();
    // Doubles the default point size and adds 6: a 9 point default gives 24 points.
    big.setPointSize(big.pointSize() * 2 + 6);
    big.setBold(true);
    product->setFont(big);
    product->setStyleSheet(QStringLiteral("color: #000080;"));
    product->setAlignment(Qt::AlignCenter);
    layout->addWidget(product);

    auto* title = new QLabel(Version::applicationTitle(), frame);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* version = new QLabel(QStringLiteral("Versija ") + Version::number(), frame);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);

    auto* date = new QLabel(Version::date(), frame);
    date->setAlignment(Qt::AlignCenter);
    layout->addWidget(date);

    layout->addSpacing(6);
    m_progress = new QProgressBar(frame);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // The bar has no text and a fixed height, so its fill alone shows the progress.
    m_progress->setFixedHeight(14);
    layout->addWidget(m_progress);

    auto* contact = new QLabel(QStringLiteral("© ") + Version::maker(), frame);
    contact->setAlignment(Qt::AlignCenter);
    contact->setStyleSheet(QStringLiteral("color: #404040;"));
    layout->addWidget(contact);

    // The width is at least 420 pixels, or wider if the labels need it; the height is whatever the
    // layout asks for.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    // Centred on the primary screen because the splash has no parent window to centre on.
    if (QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TfmSplash::setProgress(int value)
{
    m_progress->setValue(value);
    // User input is left queued, so clicks during start-up cannot reach widgets before they are
    // ready.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TfmSplash::progress() const
{
    return m_progress->value();
}

} // namespace qav
