/*
 * Saves PNG pictures of the scan window at steps 5 and 10 and of the documents window, plus the
 * last scanned JPEG, into the folder named by QAV_SCREENSHOTS, and skips when none is named. It
 * drives the real TfmPriedai and TfmPolisasScan through nested zero-delay timers, each running
 * inside the modal loop that the previous click or open() started. At the end it checks that the
 * owner holds four documents.
 */
#include "documents/DocumentsFixture.h"
#include "documents/windows/TfmPolisasScan.h"
#include "documents/windows/TfmPriedai.h"
#include "data/ServerRoutines.h"
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace qav::test::docs {
namespace {

class DocumentScreenshotsDb : public DocumentsFixture {};

// Pictures of the windows for a person to look at: runs only when QAV_SCREENSHOTS names
// a folder (under a real display server, e.g. xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(DocumentScreenshotsDb, Screenshots)
{
    const QString dir = qEnvironmentVariable("QAV_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "QAV_SCREENSHOTS not set";
    QDir().mkpath(dir);
    // Points SANE at the test devices before the window's scanner is first used, so the colour
    // test pattern is available.
    qputenv("SANE_CONFIG_DIR", QAV_TEST_DATA_DIR "/sane");
    auto shoot = [&](QWidget& w, const QString& name) {
        QApplication::processEvents();
        const QPixmap shot = w.grab();
        EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    };

    TfmPriedai window(db(), dialogs);
    window.scanner().options = {{"mode", QStringLiteral("Color")}, {"test-picture", QStringLiteral("Color pattern")}};
    docs->setOwner(AttachedDocuments::OrderDetail, 3);
    attach(QStringLiteral("Sutartis su UAB „Žalgiris“ 2024.pdf"), 153600);
    attach(QStringLiteral("kainoraštis.xls"), 2560);

    for (int step : {5, 10}) {
        // The outer timer runs inside open()'s loop and clicks the scan-settings button, which
        // blocks in the scan window's own loop. The inner timer runs there: it scans at the chosen
        // step, takes the picture and saves. Once that window returns, the outer timer closes the
        // documents window so that open() returns.
        QTimer::singleShot(0, &window, [&] {
            QTimer::singleShot(0, [&] {
                auto* scan = qobject_cast<TfmPolisasScan*>(QApplication::activeModalWidget());
                ASSERT_NE(scan, nullptr);
                scan->resolutionSlider()->setValue(step);
                QTest::mouseClick(scan->scanButton(), Qt::LeftButton);
                shoot(*scan, QStringLiteral("TfmPolisasScan_step%1").arg(step));
                QTest::mouseClick(scan->saveButton(), Qt::LeftButton);
            });
            QTest::mouseClick(window.scanSettingsButton(), Qt::LeftButton);
            window.close();
        });
        // Each pass adds one scanned document to owner 3 of kind OrderDetail.
        window.open(AttachedDocuments::OrderDetail, 3);
    }
    QTimer::singleShot(0, &window, [&] {
        window.toggleHidden();
        shoot(window, QStringLiteral("TfmPriedai"));
        window.logic().list.last();
        EXPECT_EQ(window.logic().list.asString(QStringLiteral("pavadinimas")), QStringLiteral("dokumentas.jpg"));
        const qint64 id = window.logic().list.asInt64(QStringLiteral("id"));
        QFile f(dir + QStringLiteral("/dokumentas.jpg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(priedas_gauti(db(), id));
        window.close();
    });
    // Two attached files and two scans make the four that open() returns.
    EXPECT_EQ(window.open(AttachedDocuments::OrderDetail, 3), 4);
}

} // namespace
} // namespace qav::test::docs
