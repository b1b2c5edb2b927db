/*
 * Builds the main multi-document window and routes every menu and tool-bar command through one
 * table of handlers keyed by menu entry. The constructor creates the menus from MenuAccess,
 * mirrors a subset of the entries as text-only tool buttons, and then installs handlers. An
 * entry's action is enabled only while it has a handler and, for a single-instance entry, while
 * its window is not open. trigger checks the user's access level before it calls a handler, and
 * addChild places each opened window inside the work area. Once the window is first shown,
 * FormStart runs the start-up a single time; after that a keep-alive timer queries the database
 * every 30 seconds until the window closes.
 */
#include "app/windows/TMainForm.h"
#include "app/Holidays.h"
#include "app/MainStart.h"
#include "app/ProgramUpdate.h"
#include <QFileInfo>
#include "app/Version.h"
#include "app/windows/TfmAbout.h"
#include "app/windows/TfmRecovery.h"
#include "app/windows/Tfmparametrai.h"
#include "app/windows/TfmSplash.h"
#include "data/Dialogs.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include "documents/OpenAttachedDocuments.h"
#include "documents/windows/TfmPriedai.h"
#include "payments/windows/TfmImokos.h"
#include "reference/windows/ReferenceWindows.h"
#include "reference/windows/TfmKliento_Korta.h"
#include "reference/windows/TfmMediaList.h"
#include "reference/windows/TfmSkelbikai.h"
#include <QAbstractItemView>
#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace qav {

namespace {
// Short texts of the tool buttons; their hints are the menu captions.
QString toolText(MenuEntry e)
{
    // Six entries get a short fixed text. Every other entry falls back to its menu caption with
    // the accelerator ampersands removed, so a caption "&Langai" would give "Langai".
    switch (e) {
    case MenuEntry::NewOrder: return QStringLiteral("Naujas");
    case MenuEntry::Cascade: return QStringLiteral("Kaskadomis");
    case MenuEntry::TileHorizontal: return QStringLiteral("Horizontaliai");
    case MenuEntry::TileVertical: return QStringLiteral("Vertikaliai");
    case MenuEntry::Media: return QStringLiteral("Media");
    case MenuEntry::Execution: return QStringLiteral("Vykdymas");
    default: break;
    }
    QString t = MenuAccess::item(e).caption;
    return t.remove(QLatin1Char('&')).trimmed();
}

QString hintOf(MenuEntry e)
{
    // Only CompanyDocuments has a hint of its own; the rest reuse the cleaned menu caption, the
    // same text that toolText falls back to.
    if (e == MenuEntry::CompanyDocuments)
        return QStringLiteral("Čia laikomi bendrai naudojamų dokumentų šablonai");
    QString t = MenuAccess::item(e).caption;
    return t.remove(QLatin1Char('&')).trimmed();
}
} // namespace

TMainForm::TMainForm(TDM& dm, Dialogs& dialogs, QWidget* parent) : QMainWindow(parent), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(Version::product());
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    // The timer is created here but started only by FormStart after a successful start, so no
    // keep-alive query runs before the start-up has finished.
    m_keepAlive = new QTimer(this);
    m_keepAlive->setInterval(30000);
    connect(m_keepAlive, &QTimer::timeout, this, &TMainForm::keepAlive);

    // The order matters: the tool bar looks up the actions that buildMenus created, and
    // installHandlers then enables or disables each of those actions by whether it got a handler.
    buildMenus();
    buildToolBar();
    statusBar()->setSizeGripEnabled(true);
    installHandlers();

    // The geometry is stored as base64 of saveGeometry. An empty or unrestorable value leaves
    // m_placed false, and the window then fills the primary screen's available area, or takes
    // 1024×700 if there is no screen.
    const QByteArray geometry = QByteArray::fromBase64(Settings::read(QStringLiteral("MainForm"), QStringLiteral("Geometry")).toLatin1());
    m_placed = !geometry.isEmpty() && restoreGeometry(geometry);
    if (!m_placed) {
        if (QScreen* scr = QApplication::primaryScreen())
            setGeometry(scr->availableGeometry());
        else
            resize(1024, 700);
    }
}

TMainForm::~TMainForm()
{
    // child windows die after this object's members: they must not report back
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        disconnect(w, nullptr, this, nullptr);
}

void TMainForm::buildMenus()
{
    // Menus are created in the order MenuAccess gives and are remembered by caption, so each item
    // finds its menu by the caption text it names.
    for (const QString& caption : MenuAccess::menus())
        m_menus.insert(caption, menuBar()->addMenu(caption));
    for (const MenuItemDef& d : MenuAccess::items()) {
        // Each action is parented to the form and stored by entry. Its triggered signal goes
        // through trigger(), never straight to a handler, so the access check runs for every click
        // and shortcut.
        auto* a = new QAction(d.caption, this);
        if (!d.shortcut.isEmpty())
            a->setShortcut(QKeySequence(d.shortcut));
        a->setStatusTip(hintOf(d.entry));
        a->setVisible(!d.hidden);
        const MenuEntry e = d.entry;
        connect(a, &QAction::triggered, this, [this, e] { trigger(e); });
        m_actions.insert(e, a);
        // An item with no menu is added to the form itself, so its shortcut works even though no
        // menu shows it.
        if (d.menu.isEmpty()) {
            addAction(a); // tool bar only
        } else {
            // m_menus.value returns null for a caption that MenuAccess::menus does not list, so
            // every item's menu must be one of those captions.
            m_menus.value(d.menu)->addAction(a);
        }
    }
    m_menus.value(QStringLiteral("&Langai"))->addSeparator();
    // The window list below the separator is rebuilt each time the menu is about to open, so it
    // matches the child windows open at that moment.
    connect(m_menus.value(QStringLiteral("&Langai")), &QMenu::aboutToShow, this, &TMainForm::fillWindowMenu);
}

void TMainForm::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Įrankiai"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Tool buttons are separate actions that forward to the menu action. A click calls the menu
    // action's trigger, and the menu action's changed signal copies its enabled state over, so
    // disabling an entry also disables its button.
    const auto& order = MenuAccess::toolBar();
    for (size_t i = 0; i < order.size(); ++i) {
        const MenuEntry e = order[i];
        // a separator between the groups: new | edit | windows | lists | documents, help
        if (e == MenuEntry::Cut || e == MenuEntry::Cascade || e == MenuEntry::Employees || e == MenuEntry::CompanyDocuments)
            bar->addSeparator();
        // m_actions.value gives null for an entry without a menu item, and that null is used on
        // the lines below, so every entry in the tool-bar order needs one.
        QAction* menuAction = m_actions.value(e);
        auto* t = new QAction(toolText(e), this);
        t->setToolTip(hintOf(e));
        t->setStatusTip(hintOf(e));
        t->setEnabled(menuAction->isEnabled());
        connect(t, &QAction::triggered, menuAction, &QAction::trigger);
        connect(menuAction, &QAction::changed, t, [t, menuAction] { t->setEnabled(menuAction->isEnabled()); });
        bar->addAction(t);
        m_toolActions.insert(e, t);
    }
    // The bar sits in the tool bar through a widget action; hiding that action, not the bar
    // widget, is what removes it from the tool bar.
    m_progress = new QProgressBar(bar);
    m_progress->setMaximumWidth(220);
    m_progress->setTextVisible(false);
    m_progressAction = bar->addWidget(m_progress);
    m_progressAction->setVisible(false);
}

void TMainForm::installHandlers()
{
    setHandler(MenuEntry::Quit, [this] { close(); });
    // Cut, copy and paste call a slot of that name on whichever widget has focus; for a widget
    // without such a slot, invokeMethod only returns false.
    setHandler(MenuEntry::Cut, [this] { editCommand("cut"); });
    setHandler(MenuEntry::Copy, [this] { editCommand("copy"); });
    setHandler(MenuEntry::Paste, [this] { editCommand("paste"); });
    setHandler(MenuEntry::Cascade, [this] { m_mdi->cascadeSubWindows(); });
    setHandler(MenuEntry::TileHorizontal, [this] { tile(Qt::Horizontal); });
    setHandler(MenuEntry::TileVertical, [this] { tile(Qt::Vertical); });
    setHandler(MenuEntry::MinimizeAll, [this] {
        for (QMdiSubWindow* w : m_mdi->subWindowList())
            w->showMinimized();
    });
    setHandler(MenuEntry::Arrange, [this] { arrangeIcons(); });
    setHandler(MenuEntry::About, [this] {
        // Dialogs opened with exec() are modal and live on the stack. Child windows are different:
        // they go through addChild and are deleted when closed.
        TfmAbout about(this);
        about.exec();
    });
    setHandler(MenuEntry::Statistics, [] {}); // open to administrators, shows nothing
    setHandler(MenuEntry::Parameters, [this] {
        Tfmparametrai w(m_dm.InfoTB, m_dialogs, this);
        w.exec();
    });
    setHandler(MenuEntry::Recovery, [this] {
        TfmRecovery w(m_dm.db(), m_dialogs, this);
        w.exec();
    });
    setHandler(MenuEntry::Media, [this] { TfmMediaList::open(m_dm, m_dialogs, this); });
    setHandler(MenuEntry::MediaOld, [this] { TfmSkelbikai::open(m_dm, m_dialogs, this); });
    setHandler(MenuEntry::Payments, [this] { addChild(new TfmImokos(m_dm, m_dialogs)); });
    setHandler(MenuEntry::ProgramUpdate, [this] { updateProgram(); });
    setHandler(MenuEntry::Help, [this] { remoteHelp(); });
    // Reference windows register their own entries through these two callbacks, so they reach the
    // handler table and the work area without touching the form's members.
    installReferenceWindows({m_dm, m_dialogs, this, [this](MenuEntry e, std::function<void()> f) { setHandler(e, std::move(f)); },
                             [this](QWidget* w) { addChild(w); }});
    TfmPriedai::install(m_dm, m_dialogs, this);
    // Company documents and a client's documents both open through OpenAttachedDocuments; they
    // differ in the first argument and in the id passed second, which for a client is the client's
    // id.
    setHandler(MenuEntry::CompanyDocuments, [] { OpenAttachedDocuments(10, 1); });
    setClientDocumentsOpener([](qint64 clientId, QWidget*) { OpenAttachedDocuments(2, clientId); });
    // setHandler only updates the entries it is given. Entries that never got a handler still have
    // the default enabled state of a new action, and this pass disables them.
    for (const MenuItemDef& d : MenuAccess::items())
        updateEnabled(d.entry);
}

void TMainForm::setHandler(MenuEntry e, std::function<void()> open)
{
    // Passing an empty function removes the entry's handler, which in turn disables its action.
    if (open)
        m_handlers.insert(e, std::move(open));
    else
        m_handlers.remove(e);
    updateEnabled(e);
}

void TMainForm::updateEnabled(MenuEntry e)
{
    // Entries without a menu action get null here and are skipped. An action is enabled when its
    // entry has a handler and is not a single-instance entry whose window is open.
    if (QAction* a = m_actions.value(e))
        a->setEnabled(m_handlers.contains(e) && !m_openSingles.contains(e));
}

void TMainForm::trigger(MenuEntry e)
{
    // These are the same two conditions as in updateEnabled, checked again because trigger is
    // public and can be called without going through the action.
    if (!m_handlers.contains(e) || m_openSingles.contains(e))
        return;
    // The access-level check and the handler run together inside guarded with m_dialogs. A refused
    // check returns before the handler is reached.
    guarded(m_dialogs, [&] {
        if (!MenuAccess::check(e, CurrentUser().accessLevel, m_dialogs))
            return;
        const std::function<void()> open = m_handlers.value(e); // a handler may replace handlers
        open();
    });
}

QMdiSubWindow* TMainForm::addChild(QWidget* window, std::optional<MenuEntry> singleInstance)
{
    // Both the frame and the window delete themselves on close, so the caller hands ownership over
    // and must not delete the window itself.
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A window closed by its own button ("Uždaryti") takes its frame with it; queued, so
    // nothing runs when the frame itself is being destroyed.
    connect(window, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
    if (singleInstance) {
        const MenuEntry e = *singleInstance;
        // The entry is marked open before the window shows and freed when the frame is destroyed,
        // so its menu item and tool button stay disabled for exactly the frame's lifetime.
        m_openSingles.insert(e);
        updateEnabled(e);
        connect(sub, &QObject::destroyed, this, [this, e] {
            m_openSingles.remove(e);
            updateEnabled(e);
        });
    }
    // A window with a list gets most of the work area, so that its columns show; every
    // window fits the area it opens in.
    const QSize area = m_mdi->viewport()->size();
    QSize size = sub->sizeHint();
    // For example, with an 800×600 viewport a list window is grown to at least 720×540 and then
    // capped at 800×600. A window without a list keeps its size hint, capped the same way.
    if (window->findChild<QAbstractItemView*>())
        size = size.expandedTo(area * 0.9);
    // An empty viewport, before the form is laid out, skips both the resize and the move below,
    // leaving the area's own size and placement.
    if (!area.isEmpty())
        sub->resize(size.boundedTo(area));
    sub->show();
    // the area places a new window below and right of the last one: keep it inside
    if (!area.isEmpty()) {
        const QRect g = sub->geometry();
        // clamp keeps the top-left corner between 0 and the area size minus the window size, and
        // std::max(0, …) keeps that upper bound from going negative when the window is larger than
        // the area, which puts it at 0. For example, with an area 800 wide, a window 300 wide at
        // x=650 moves to x=500.
        const QPoint inside(std::clamp(g.x(), 0, std::max(0, area.width() - g.width())),
                            std::clamp(g.y(), 0, std::max(0, area.height() - g.height())));
        if (inside != g.topLeft())
            sub->move(inside);
    }
    return sub;
}

void TMainForm::fillWindowMenu()
{
    QMenu* m = m_menus.value(QStringLiteral("&Langai"));
    // Actions from the previous opening are taken out before the list is rebuilt, so the menu
    // never lists a window twice.
    for (QAction* a : m_windowListActions) {
        m->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    int n = 0;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        // Each title is numbered from 1 with an ampersand, which gives it a digit accelerator; the
        // active window's entry is checked.
        auto* a = m->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        // A minimised window is restored to normal before it is made the active one.
        connect(a, &QAction::triggered, this, [this, w] {
            if (w->isMinimized())
                w->showNormal();
            m_mdi->setActiveSubWindow(w);
        });
        m_windowListActions << a;
    }
}

void TMainForm::editCommand(const char* slot)
{
    if (QWidget* w = QApplication::focusWidget())
        QMetaObject::invokeMethod(w, slot);
}

// Horizontal: one above another, each the full width; vertical: side by side.
void TMainForm::tile(Qt::Orientation orientation)
{
    // Minimised windows are left out and keep their icons; the remaining windows share the
    // viewport equally.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (!w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        // Each window is restored to normal first, so the geometry set next is the one it shows.
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal) {
            // This is integer division. A 600-pixel-high area with 4 windows gives each 150
            // pixels; with 7 windows each gets 85, and the 5 leftover pixels stay empty at the
            // bottom.
            const int h = area.height() / n;
            windows[i]->setGeometry(0, i * h, area.width(), h);
        } else {
            const int w = area.width() / n;
            windows[i]->setGeometry(i * w, 0, w, area.height());
        }
    }
}

// Lines up the minimised windows along the bottom edge.
void TMainForm::arrangeIcons()
{
    const QRect area = m_mdi->viewport()->rect();
    // x advances by each icon's width, so the icons sit edge to edge from the left in sub-window
    // list order.
    int x = 0;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        w->move(x, area.height() - s.height());
        x += s.width();
    }
}

void TMainForm::setSplash(TfmSplash* splash)
{
    m_splash = splash;
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The start is queued with a zero timer, so the window can paint before the long start-up
    // runs. m_shown keeps a later re-show, such as after minimising, from queuing it again.
    if (!m_shown) {
        m_shown = true;
        QTimer::singleShot(0, this, &TMainForm::FormStart);
    }
}

void TMainForm::FormStart()
{
    // m_started is set only after success, so after a failed start this public slot can still run
    // the start again.
    if (m_started)
        return;
    setWindowTitle(Version::mainTitle(CurrentUser().fullName));
    const bool ok = guarded(m_dialogs, [&] {
        try {
            MainStart::run(m_dm, Holidays::instance());
        } catch (...) {
            // On failure, every stacked wait cursor is popped before the exception is rethrown to
            // guarded, so no wait cursor outlives the failed start.
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            throw;
        }
    });
    if (!ok)
        return; // the splash stays, the timer is not started; the menus work
    m_started = true;
    // The splash is held in a QPointer, so a splash that was already deleted elsewhere is skipped.
    if (m_splash) {
        m_splash->setProgress(100);
        m_splash->close();
        m_splash->deleteLater();
    }
    m_keepAlive->start();
    // Any wait cursors the start left behind are cleared, however many were stacked.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TMainForm::keepAlive()
{
    // Qt timers also fire inside modal loops; the old timer did not, and a lost
    // connection must not stack one error box on another.
    if (QApplication::activeModalWidget())
        return;
    // The timer is stopped during the query, so a slow or failing query cannot let timeouts pile
    // up. It is started again afterwards, whatever guarded returns.
    m_keepAlive->stop();
    guarded(m_dialogs, [&] { m_dm.db().query(QStringLiteral("select id from db_info")); });
    m_keepAlive->start();
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // The timer stops before closeAll shuts the connections, so no keep-alive query runs against
    // them. The close is always accepted.
    m_keepAlive->stop();
    Settings::write(QStringLiteral("MainForm"), QStringLiteral("Geometry"), QString::fromLatin1(saveGeometry().toBase64()));
    m_dm.closeAll();
    e->accept();
    emit finished();
}

void TMainForm::updateProgram()
{
    ProgramUpdate update(m_dialogs);
    // With nothing to update from, only a notice is shown and the bar never appears.
    if (!ProgramUpdate::canUpdate()) {
        m_dialogs.info(ProgramUpdate::noAddressText(false));
        return;
    }
    m_progress->setValue(0);
    setProgressVisible(true);
    // Hidden again however the update ends: no empty bar is left on the tool bar.
    struct HideProgress {
        TMainForm* form;
        ~HideProgress() { form->setProgressVisible(false); }
    } hide{this};
    // When a positive total is reported, the bar's range and value follow it, each clipped to
    // INT_MAX. Non-input events are processed so the bar repaints while clicks and keys stay
    // blocked. A total of 0 or less leaves the bar unchanged.
    update.onProgress = [this](qint64 done, qint64 total) {
        if (total > 0) {
            m_progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
            m_progress->setValue(int(qMin<qint64>(done, INT_MAX)));
        }
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // A successful update closes the main window, which ends the program through finished().
    if (update.updateProgram())
        close();
}

void TMainForm::setProgressVisible(bool on)
{
    m_progressAction->setVisible(on);
}

void TMainForm::remoteHelp()
{
    ProgramUpdate help(m_dialogs);
    // Help needs either a help address or the local help file; when both are missing, a notice is
    // shown instead.
    if (ProgramUpdate::helpUrl().trimmed().isEmpty() && !QFileInfo::exists(help.helpPath())) {
        m_dialogs.info(ProgramUpdate::noAddressText(true));
        return;
    }
    help.remoteHelp();
}

} // namespace qav
