/*
 * Connects four reference menu entries to their windows. One ReferenceRules object is created as a
 * child of host.parent, so the client, employee and dictionary rules stay attached until that
 * widget is destroyed. Every handler captures raw pointers to the data module, the dialogs and the
 * rules, so all three must outlive host.parent. The first three entries open modal windows.
 * MediaContracts instead hands a new window to addChild.
 */
#include "reference/windows/ReferenceWindows.h"
#include "ui/windows/BusyCursor.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/ClientRules.h"
#include "reference/DictionaryRules.h"
#include "reference/EmployeeRules.h"
#include "reference/windows/TfmKita.h"
#include "reference/windows/TfmKlientai.h"
#include "reference/windows/Tfmdarbuotojai.h"
#include <QApplication>
#include <QObject>
#include <QWidget>

namespace qav {

namespace {
// Owns the rules for the main window's lifetime.
class ReferenceRules : public QObject {
public:
    ReferenceRules(TDM& dm, Dialogs& dialogs, QObject* parent)
        : QObject(parent), clients(dm, dialogs), employees(dm, dialogs), dictionaries(dm, dialogs)
    {
        // The rules are attached as soon as they are created, so they are active before any menu
        // handler runs.
        clients.attach();
        employees.attach();
        dictionaries.attach();
    }
    ClientRules clients;
    EmployeeRules employees;
    DictionaryRules dictionaries;
};

} // namespace

void installReferenceWindows(const ReferenceMenuHost& host)
{
    auto* rules = new ReferenceRules(host.dm, host.dialogs, host.parent);
    TDM* dm = &host.dm;
    Dialogs* dialogs = &host.dialogs;
    QWidget* parent = host.parent;
    host.setHandler(MenuEntry::Employees, [parent, rules] {
        Tfmdarbuotojai w(rules->employees, parent);
        w.exec();
    });
    host.setHandler(MenuEntry::Clients, [dm, parent, rules] {
        {
            TfmKlientai w(rules->clients, parent);
            w.exec();
        }
        BusyCursor busy;
        dm->refresh(dm->TarpViewTB);
    });
    host.setHandler(MenuEntry::OtherInfo, [dm, parent, rules] {
        // These three datasets are refreshed before TfmKita is built, so the window opens on
        // current data.
        for (Dataset* ds : {&dm->SkyriusTB, &dm->SkyriusReTB, &dm->SKNeskTB})
            dm->refresh(*ds);
        TfmKita w(rules->dictionaries, parent);
        w.exec();
    });
    const auto addChild = host.addChild;
    host.setHandler(MenuEntry::MediaContracts, [dm, dialogs, addChild] { addChild(new TfmSutartys(*dm, *dialogs)); });
}

} // namespace qav
