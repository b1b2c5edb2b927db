#pragma once
#include <QDialog>

class QAction;
class QPushButton;

namespace qav {

class MediaGrid;
class MediaRules;

// "Media sąrašas": the outlets (left) and the current outlet's contracts (right); makes
// an outlet the default one, creates outlets and contracts and rolls a contract over.
class TfmMediaList : public QDialog {
    Q_OBJECT
public:
    TfmMediaList(MediaRules& rules, QWidget* parent = nullptr);
    ~TfmMediaList() override;

    MediaGrid* outletGrid() const { return m_outlets; }
    MediaGrid* contractGrid() const { return m_contracts; }
    QAction* makeDefaultAction() const { return m_makeDefault; }

    // The main window's entry: re-reads the chain and shows the list modally.
    static void open(class TDM& dm, class Dialogs& dialogs, QWidget* parent);

public slots:
    void makeDefault();       // "Pirmasis pasirinkimui"
    void newOutlet();         // "Naujas laikraštis"
    void showCard();          // the media card
    void newContract();       // "Nauji įkainiai"
    void editContract();      // "Įkainių redagavimas", double-click on a contract
    void newTariffsFromOld(); // "Nauji įkainiai pagal senus"
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void openTariffs(const QString& caption);
    MediaRules& m_rules;
    MediaGrid* m_outlets;
    MediaGrid* m_contracts;
    QAction* m_makeDefault;
};

} // namespace qav
