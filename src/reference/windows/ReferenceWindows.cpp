#include "reference/windows/ReferenceWindows.h"
#include "app/windows/TMainForm.h"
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

namespace qav {

namespace {
// Owns the rules for the main window's lifetime.
class ReferenceRules : public QObject {
public:
    ReferenceRules(TDM& dm, Dialogs& dialogs, QObject* parent)
        : QObject(parent), clients(dm, dialogs), employees(dm, dialogs), dictionaries(dm, dialogs)
    {
        clients.attach();
        employees.attach();
        dictionaries.attach();
    }
    ClientRules clients;
    EmployeeRules employees;
    DictionaryRules dictionaries;
};

struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

void installReferenceWindows(TMainForm& main)
{
    auto* rules = new ReferenceRules(main.dm(), main.dialogs(), &main);
    TMainForm* m = &main;
    main.setHandler(MenuEntry::Employees, [m, rules] {
        Tfmdarbuotojai w(rules->employees, m);
        w.exec();
    });
    main.setHandler(MenuEntry::Clients, [m, rules] {
        {
            TfmKlientai w(rules->clients, m);
            w.exec();
        }
        BusyCursor busy;
        m->dm().refresh(m->dm().TarpViewTB);
    });
    main.setHandler(MenuEntry::OtherInfo, [m, rules] {
        TDM& dm = m->dm();
        for (Dataset* ds : {&dm.SkyriusTB, &dm.SkyriusReTB, &dm.SKNeskTB})
            dm.refresh(*ds);
        TfmKita w(rules->dictionaries, m);
        w.exec();
    });
    main.setHandler(MenuEntry::MediaContracts, [m] { m->addChild(new TfmSutartys(m->dm(), m->dialogs())); });
}

} // namespace qav
