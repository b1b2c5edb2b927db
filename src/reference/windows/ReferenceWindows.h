#pragma once
#include "app/MenuAccess.h"
#include <functional>

class QObject;
class QWidget;

namespace qav {

class Dialogs;
class TDM;

// What the reference windows need from the main window, without depending on it.
struct ReferenceMenuHost {
    TDM& dm;
    Dialogs& dialogs;
    QWidget* parent; // owner of the rules and parent of the modal windows
    std::function<void(MenuEntry, std::function<void()>)> setHandler;
    std::function<void(QWidget*)> addChild; // shows a child window inside the frame
};

// Attaches the client, employee and dictionary rules to the data module (for as long
// as `host.parent` lives) and opens the reference windows from the menu entries
// "Darbuotojai", "Klientai", "Kita informacija" and "Sutartys su Media".
void installReferenceWindows(const ReferenceMenuHost& host);

} // namespace qav
