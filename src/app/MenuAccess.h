#pragma once
#include <QString>
#include <vector>

namespace qav {

class Dialogs;

// The entries of the main window's menus and tool bar with their level rules.
enum class MenuEntry {
    NewOrder, Quit,
    Orders, Payments, Execution, Statistics, InvoiceHistory, MediaContracts,
    Employees, MediaOld, Media, Clients, OtherInfo,
    Cut, Copy, Paste,
    Cascade, TileHorizontal, TileVertical, MinimizeAll, Arrange,
    About, Parameters, Recovery, DebtCorrections, ProgramUpdate, Help,
    CompanyDocuments // tool bar only
};

struct MenuItemDef {
    MenuEntry entry;
    QString menu;     // empty for a tool-bar-only button
    QString caption;
    QString shortcut; // QKeySequence text
    bool hidden = false;
    int minLevel = 0;    // 0: no rule
    bool updateRefusal = false; // refused with the program update's message
};

namespace MenuAccess {

// The menus in their order, each entry as captioned.
const std::vector<MenuItemDef>& items();
const MenuItemDef& item(MenuEntry e);
QStringList menus();
// The tool bar, left to right.
const std::vector<MenuEntry>& toolBar();

QString refusalText();       // warning
QString updateRefusalText(); // information, two lines

bool allowed(MenuEntry e, int accessLevel);
// False after telling the user the entry is above their level.
bool check(MenuEntry e, int accessLevel, Dialogs& dialogs);

} // namespace MenuAccess

} // namespace qav
