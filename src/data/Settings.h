#pragma once
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace qav {

// The per-user settings store: "Dorvel Software"/"QAV"; each sub-key of the old
// registry key is a group ("Connection", a window's own name, ...).
// Tests point it at an INI file of their own (useFile).
class Settings {
public:
    static QString read(const QString& subKey, const QString& name, const QString& def = QString());
    static void write(const QString& subKey, const QString& name, const QVariant& value);
    static bool contains(const QString& subKey, const QString& name);
    static void remove(const QString& subKey, const QString& name);
    // Redirects the store to an INI file (empty: back to the user's own store).
    static void useFile(const QString& iniPath);

private:
    static std::unique_ptr<QSettings> open();
};

} // namespace qav
