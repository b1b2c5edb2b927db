#pragma once
#include "reference/LegacyRubrics.h"
#include <QDialog>

class QAction;

namespace qav {

class Dialogs;
class MediaGrid;
class MediaRules;
class TDM;

// "Rubrikos": media groups and the outlets of the current group; copies an outlet's
// old-style places (with their tariffs) to another outlet.
class TfmSkelbikai : public QDialog {
    Q_OBJECT
public:
    TfmSkelbikai(MediaRules& rules, QWidget* parent = nullptr);
    ~TfmSkelbikai() override;

    MediaGrid* groupGrid() const { return m_groups; }
    MediaGrid* outletGrid() const { return m_outlets; }
    QList<QAction*> outletActions() const;

    // The main window's hidden entry "Media_senas".
    static void open(TDM& dm, Dialogs& dialogs, QWidget* parent);

public slots:
    void newOutlet();
    void showCard();
    void copyRubrics();
    void pasteRubrics(bool withTariffs);
    void reject() override;

private:
    void openOutlets();
    void updateActions();
    MediaRules& m_rules;
    LegacyRubrics m_legacy;
    MediaGrid* m_groups;
    MediaGrid* m_outlets;
    QAction* m_copy;
    QAction* m_paste;
    QAction* m_pasteWithTariffs;
    QAction* m_copyTariffs;
    QAction* m_pasteTariffs;
};

} // namespace qav
