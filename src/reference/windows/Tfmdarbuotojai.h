/*
 * Declares two employee dialogs that share an EmployeeRules object passed by reference: a list
 * window and a card window for one employee. The list exposes its show-all box and filter grid,
 * and the card exposes its save button and tab pages, so outside code can reach those controls
 * directly. The card overrides reject and eventFilter, so closing it and events of the objects it
 * watches pass through its own code.
 */
#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qav {

class DatasetModel;
class EmployeeRules;
class FieldBinder;
class TFilterGrid;

// The employees list ("Darbuotojai") on VadybADS.
class Tfmdarbuotojai : public QDialog {
    Q_OBJECT
public:
    explicit Tfmdarbuotojai(EmployeeRules& rules, QWidget* parent = nullptr);
    void showList();
    void newEmployee();
    void editEmployee();
    void removeEmployee();
    QCheckBox* showAllBox() const { return m_showAll; }
    TFilterGrid* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void updateRowNumber();
    // Stored as a reference, so the rules object must outlive the dialog; the same holds for the
    // card's m_rules.
    EmployeeRules& m_rules;
    TFilterGrid* m_grid;
    DatasetModel* m_model;
    QCheckBox* m_showAll;
    QLabel* m_rowNo;
};

// The employee card ("Darbuotojo kortelė") on the current row of VadybADS.
class Tfmdarb_korta : public QDialog {
    Q_OBJECT
public:
    explicit Tfmdarb_korta(EmployeeRules& rules, QWidget* parent = nullptr);
    ~Tfmdarb_korta() override;
    void save();          // "Įrašyti"
    void pickSignature(); // "Pridėti, koreguoti", double-click on the picture
    QPushButton* saveButton() const { return m_save; }
    QTabWidget* pages() const { return m_pages; }

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void reload();
    void markPending();
    EmployeeRules& m_rules;
    FieldBinder* m_binder;
    QTabWidget* m_pages;
    QLineEdit* m_first;
    QLineEdit* m_password;
    QComboBox* m_level;
    QLabel* m_signature;
    QPushButton* m_save;
};

} // namespace qav
