#include "data/Settings.h"
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qav {

namespace {
QString& overridePath()
{
    // Set only by useFile(): no environment variable can point the program at a
    // settings file of someone else's making.
    static QString path;
    return path;
}
} // namespace

std::unique_ptr<QSettings> Settings::open()
{
    if (!overridePath().isEmpty())
        return std::make_unique<QSettings>(overridePath(), QSettings::IniFormat);
    if (QStandardPaths::isTestModeEnabled()) {
        // one file per test process, gone when it ends: runs in parallel never share it
        static QTemporaryDir dir;
        return std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QStringLiteral("Dorvel Software"), QStringLiteral("QAV"));
}

QString Settings::read(const QString& subKey, const QString& name, const QString& def)
{
    auto s = open();
    s->beginGroup(subKey);
    return s->value(name, def).toString();
}

void Settings::write(const QString& subKey, const QString& name, const QVariant& value)
{
    auto s = open();
    s->beginGroup(subKey);
    s->setValue(name, value);
    s->endGroup();
    s->sync();
}

bool Settings::contains(const QString& subKey, const QString& name)
{
    auto s = open();
    s->beginGroup(subKey);
    return s->contains(name);
}

void Settings::remove(const QString& subKey, const QString& name)
{
    auto s = open();
    s->beginGroup(subKey);
    s->remove(name);
    s->endGroup();
    s->sync();
}

void Settings::useFile(const QString& iniPath)
{
    overridePath() = iniPath;
}

} // namespace qav
