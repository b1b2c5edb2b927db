#include "app/windows/ApplicationSetup.h"
#include "app/Version.h"
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// The resources live in a static library: nothing would pull them into the program.
static void initResources()
{
    Q_INIT_RESOURCE(qav);
}

namespace qav {

namespace {

// Texts of Qt's own that Debian's Lithuanian translation lacks (the file dialogs' type
// column): looked up before that translation.
class QtTextGaps : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        static const struct {
            const char* context;
            const char* source;
            const char* text;
        } texts[] = {
            {"QAbstractFileIconProvider", "Folder", "Aplankas"},
            {"QAbstractFileIconProvider", "Drive", "Diskas"},
            {"QAbstractFileIconProvider", "Unknown", "Nežinomas"},
            // the standard buttons of dialogs (file dialogs among them)
            {"QPlatformTheme", "OK", "Gerai"},
            {"QPlatformTheme", "Cancel", "Atšaukti"},
            {"QPlatformTheme", "Close", "Uždaryti"},
            {"QPlatformTheme", "Save", "Įrašyti"},
            {"QPlatformTheme", "Open", "Atverti"},
            {"QPlatformTheme", "&Yes", "&Taip"},
            {"QPlatformTheme", "&No", "&Ne"},
            {"QPlatformTheme", "Apply", "Taikyti"},
            {"QPlatformTheme", "Discard", "Atmesti"},
            {"QPlatformTheme", "Help", "Pagalba"},
            {"QPlatformTheme", "Abort", "Nutraukti"},
            {"QPlatformTheme", "Retry", "Kartoti"},
            {"QPlatformTheme", "Ignore", "Nepaisyti"},
        };
        for (const auto& t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.text);
        return {};
    }
};

} // namespace

void setUpApplication()
{
    QLocale::setDefault(QLocale(QLocale::Lithuanian, QLocale::Lithuania));
    QCoreApplication::setOrganizationName(Version::maker());
    QCoreApplication::setApplicationName(QStringLiteral("QAV"));
    // No display name: the platform would append it to every window title, and the
    // titles (the main window's above all) are shown exactly as set.
    QApplication::setQuitOnLastWindowClosed(false);
    initResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qav/icon.png")));
    // Qt's own texts (file dialogs, standard buttons) in Lithuanian: Debian's
    // qt6-translations-l10n, installed by scripts/setup. Without it they stay English.
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QLocale(QLocale::Lithuanian, QLocale::Lithuania), QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
    QCoreApplication::installTranslator(new QtTextGaps(qApp));
}

} // namespace qav
