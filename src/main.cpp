#include "app/Holidays.h"
#include "app/StartUp.h"
#include "app/windows/ApplicationSetup.h"
#include "app/windows/OrderSeamsWiring.h"
#include "app/windows/QtDialogs.h"
#include "app/windows/TMainForm.h"
#include "app/windows/TfmConnection.h"
#include "app/windows/TfmLogin.h"
#include "app/windows/TfmSplash.h"
#include "data/Database.h"
#include "data/TDM.h"
#include "orders/windows/OrderWindows.h"
#include <QApplication>
#include <QPointer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qav::setUpApplication();

    qav::QtDialogs dialogs;
    qav::TDM dm;
    qav::TMainForm mainForm(dm, dialogs);
    qav::OrderWindows orders(dm, dialogs, &mainForm);
    qav::wireOrderSeams(orders, dm, dialogs);
    orders.setHolidays([] {
        QList<std::pair<int, int>> days;
        for (const qav::Holidays::Day& d : qav::Holidays::instance().days())
            days.append({d.month, d.day});
        return days;
    });
    mainForm.setHandler(qav::MenuEntry::NewOrder, [&orders] { orders.newOrder(); });

    QPointer<qav::TfmSplash> splash = new qav::TfmSplash;
    splash->show();
    splash->setProgress(5);

    std::unique_ptr<qav::Database> db;
    {
        qav::QtConnectionPrompt prompt(dialogs);
        db = qav::StartUp::openConnection(dialogs, prompt);
    }
    if (!db) {
        delete splash;
        return 0;
    }
    dm.setDatabase(std::move(db));

    int tag = 0;
    {
        qav::TfmLogin login(dm, dialogs);
        login.exec();
        tag = login.tag();
    }
    if (tag != 2) {
        delete splash;
        return 0;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    splash->setProgress(45);
    splash->setProgress(80);
    dialogs.setParent(&mainForm);
    mainForm.setSplash(splash);
    QObject::connect(&mainForm, &qav::TMainForm::finished, &app, &QApplication::quit, Qt::QueuedConnection);
    if (mainForm.placed())
        mainForm.show();
    else
        mainForm.showMaximized();
    const int rc = app.exec();
    delete splash; // still open when the start of the main window failed
    return rc;
}
