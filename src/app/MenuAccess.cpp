/*
 * Keeps one table of menu and tool-bar entries and answers every question about it: the menus in
 * order of first use, the definition of one entry, the tool bar's order, and whether an access
 * level reaches an entry. items() builds the table on its first call, and item, menus, allowed and
 * check all read from it. check asks allowed and, only on a refusal, shows one dialog. It picks
 * the information or the warning dialog by the entry's updateRefusal flag.
 */
#include "app/MenuAccess.h"
#include "data/Dialogs.h"

namespace qav::MenuAccess {

namespace {
// Fills MenuItemDef in field order. Menu and caption are read as UTF-8 for the Lithuanian letters,
// and the shortcut as Latin-1. updateRefusal starts false. A level of 0 lets any access level of 0
// or more through.
MenuItemDef def(MenuEntry e, const char* menu, const char* caption, const char* shortcut = "", int level = 0, bool hidden = false)
{
    return {e, QString::fromUtf8(menu), QString::fromUtf8(caption), QString::fromLatin1(shortcut), hidden, level, false};
}
} // namespace

const std::vector<MenuItemDef>& items()
{
    // A function-local static, built once on the first call, so the reference returned stays valid
    // for the program's life. The table order is both the menu order and the order within each
    // menu.
    static const std::vector<MenuItemDef> all = [] {
        std::vector<MenuItemDef> v = {
            def(MenuEntry::NewOrder, "Darbas", "Naujas užsakymas", "Ctrl+N"),
            def(MenuEntry::Quit, "Darbas", "Baigti"),
            def(MenuEntry::Orders, "Ataskaitos", "Užsakymai", "F2"),
            def(MenuEntry::Payments, "Ataskaitos", "Įmokos, sąskaitos", "F3", 3),
            def(MenuEntry::Execution, "Ataskaitos", "Užsakymų vykdymas", "F4", 1),
            def(MenuEntry::Statistics, "Ataskaitos", "Statistika", "", 3, true),
            def(MenuEntry::InvoiceHistory, "Ataskaitos", "Sąskaitų istorija", "", 3, true),
            def(MenuEntry::MediaContracts, "Ataskaitos", "Sutartys su Media", "", 3),
            def(MenuEntry::Employees, "Žinynai", "Darbuotojai", "", 3),
            def(MenuEntry::MediaOld, "Žinynai", "Media_senas", "", 0, true),
            def(MenuEntry::Media, "Žinynai", "Media ", "", 3),
            def(MenuEntry::Clients, "Žinynai", "Klientai", "", 3),
            def(MenuEntry::OtherInfo, "Žinynai", "Kita informacija", "", 3),
            def(MenuEntry::Cut, "&Redagavimas", "Iškirpti", "Ctrl+X"),
            def(MenuEntry::Copy, "&Redagavimas", "Kopijuoti", "Ctrl+C"),
            def(MenuEntry::Paste, "&Redagavimas", "Įklijuoti", "Ctrl+V"),
            def(MenuEntry::Cascade, "&Langai", "&Kaskadomis"),
            def(MenuEntry::TileHorizontal, "&Langai", "Išdėstyti horizontaliai"),
            def(MenuEntry::TileVertical, "&Langai", "Išdėstyti vertikaliai"),
            def(MenuEntry::MinimizeAll, "&Langai", "Visus sumažinti"),
            def(MenuEntry::Arrange, "&Langai", "Sutvarkyti"),
            def(MenuEntry::About, "&Servisas", "&Apie ..."),
            def(MenuEntry::Parameters, "&Servisas", "Parametrai", "F1", 3),
            def(MenuEntry::Recovery, "&Servisas", "Recovery", "", 0, true),
            def(MenuEntry::DebtCorrections, "&Servisas", "Skolu padengimas", "", 3, true), // a mass update of payments
            def(MenuEntry::ProgramUpdate, "&Servisas", "Atnaujinti programą", "", 2),
            def(MenuEntry::Help, "&Servisas", "Pagalba"),
            def(MenuEntry::CompanyDocuments, "", "Įmonės dokumentai"),
        };
        // Only ProgramUpdate is marked here, so its refusal shows the two-line information text
        // instead of the warning.
        for (MenuItemDef& d : v)
            if (d.entry == MenuEntry::ProgramUpdate)
                d.updateRefusal = true;
        return v;
    }();
    return all;
}

// A linear search. An entry not in the table falls back to the first row (NewOrder, level 0).
const MenuItemDef& item(MenuEntry e)
{
    for (const MenuItemDef& d : items())
        if (d.entry == e)
            return d;
    return items().front();
}

// Distinct menu names in order of first appearance, skipping CompanyDocuments' empty menu. The
// result is Darbas, Ataskaitos, Žinynai, &Redagavimas, &Langai, &Servisas.
QStringList menus()
{
    QStringList m;
    for (const MenuItemDef& d : items())
        if (!d.menu.isEmpty() && !m.contains(d.menu))
            m << d.menu;
    return m;
}

const std::vector<MenuEntry>& toolBar()
{
    static const std::vector<MenuEntry> bar = {
        MenuEntry::NewOrder, MenuEntry::Cut, MenuEntry::Copy, MenuEntry::Paste, MenuEntry::Cascade,
        MenuEntry::TileHorizontal, MenuEntry::TileVertical, MenuEntry::Employees, MenuEntry::Media,
        MenuEntry::Clients, MenuEntry::Orders, MenuEntry::Execution, MenuEntry::CompanyDocuments, MenuEntry::Help,
    };
    return bar;
}

QString refusalText()
{
    return QStringLiteral("Jūsų turimų teisių nepakanka informacijos peržiūrai.");
}

QString updateRefusalText()
{
    return QStringLiteral("Jūsų turimas lygis neleidžia prieiti prie pasirinktos informacijos.\r\nKreipkitės į vadovą.");
}

// For example, Payments has level 3, so accessLevel 2 is refused and 3 is allowed. Execution, at
// level 1, admits 1 and above.
bool allowed(MenuEntry e, int accessLevel)
{
    return accessLevel >= item(e).minLevel;
}

bool check(MenuEntry e, int accessLevel, Dialogs& dialogs)
{
    if (allowed(e, accessLevel))
        return true;
    if (item(e).updateRefusal)
        dialogs.info(updateRefusalText());
    else
        dialogs.warning(refusalText());
    return false;
}

} // namespace qav::MenuAccess
