#pragma once
#include "app/MenuAccess.h"
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QTimer;

namespace qav {

class Dialogs;
class TDM;
class TfmSplash;

// The main window: a multi-document frame whose menus and tool bar open every other
// window, by the access level of the logged-in user.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TMainForm() override;

    QAction* action(MenuEntry e) const { return m_actions.value(e); }
    QAction* toolAction(MenuEntry e) const { return m_toolActions.value(e); }
    QMenu* menu(const QString& caption) const { return m_menus.value(caption); }
    QMdiArea* mdiArea() const { return m_mdi; }
    QProgressBar* progressBar() const { return m_progress; }
    // The progress bar after the tool buttons, shown only during a program update.
    void setProgressVisible(bool on);
    QTimer* keepAliveTimer() const { return m_keepAlive; }
    Dialogs& dialogs() { return m_dialogs; }
    TDM& dm() { return m_dm; }

    // The splash window the start closes when it has finished.
    void setSplash(TfmSplash* splash);
    bool started() const { return m_started; }
    // False until the window has a placement of its own from an earlier run.
    bool placed() const { return m_placed; }

    // What an entry opens. Entries without a handler stay disabled.
    void setHandler(MenuEntry e, std::function<void()> open);
    bool hasHandler(MenuEntry e) const { return m_handlers.contains(e); }

    // Runs an entry as its menu item does: the level rule, then its handler.
    void trigger(MenuEntry e);

    // Shows a window as a child inside the frame. A single-instance entry stays disabled
    // while its window is open.
    QMdiSubWindow* addChild(QWidget* window, std::optional<MenuEntry> singleInstance = std::nullopt);

public slots:
    // The start when the window is first shown (title, upgrade, lookup data, holidays,
    // splash, keep-alive); runs once.
    void FormStart();
    void keepAlive();

signals:
    // The window was closed: the program ends.
    void finished();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void buildToolBar();
    void installHandlers();
    void updateEnabled(MenuEntry e);
    void fillWindowMenu();
    void editCommand(const char* slot);
    void tile(Qt::Orientation orientation);
    void arrangeIcons();
    void updateProgram();
    void remoteHelp();

    TDM& m_dm;
    Dialogs& m_dialogs;
    QMdiArea* m_mdi;
    QProgressBar* m_progress;
    QAction* m_progressAction;
    QTimer* m_keepAlive;
    QPointer<TfmSplash> m_splash;
    QHash<MenuEntry, QAction*> m_actions;
    QHash<MenuEntry, QAction*> m_toolActions;
    QHash<QString, QMenu*> m_menus;
    QList<QAction*> m_windowListActions;
    QHash<MenuEntry, std::function<void()>> m_handlers;
    QSet<MenuEntry> m_openSingles;
    bool m_shown = false;
    bool m_started = false;
    bool m_placed = false;
};

} // namespace qav
