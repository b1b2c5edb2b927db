#include "data/Settings.h"
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Every test starts with settings of its own: what one test stores never leaks into the next.
class FreshSettings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qav::Settings::useFile(m_dir->filePath(QStringLiteral("settings.ini")));
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        qav::Settings::useFile(QString());
        m_dir.reset();
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and data folders of tests never touch the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Lithuanian, QLocale::Lithuania));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dorvel Software"));
    QCoreApplication::setApplicationName(QStringLiteral("QAV-test"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    return RUN_ALL_TESTS();
}
