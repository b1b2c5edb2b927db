#pragma once
#include <QDialog>
#include <memory>
#include <vector>

class QCloseEvent;
class QDateEdit;
class QTabWidget;

namespace qav {

class Dataset;
class DatasetModel;
class Dialogs;
class TDM;
class DictionaryRules;
class EditingDatasetModel;
class TFilterGrid;

// The services description ("Paslaugų aprašymas"): rubric dictionaries, the words not
// counted in classified ads and the public holidays.
class TfmKita : public QDialog {
    Q_OBJECT
public:
    explicit TfmKita(DictionaryRules& rules, QWidget* parent = nullptr);
    ~TfmKita() override;
    QTabWidget* tabs() const { return m_tabs; }
    void print(); // the coding list of the current tab

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    QWidget* gridPage(Dataset& ds, const QList<std::tuple<QString, QString, int>>& columns, bool filterGrid);
    DictionaryRules& m_rules;
    QTabWidget* m_tabs;
    std::vector<Dataset*> m_datasets;
    std::vector<EditingDatasetModel*> m_models;
    std::vector<TFilterGrid*> m_grids;
};

// The media contracts window ("Informacija"): outlets whose contract ends in a period.
// Each window owns its result rows, so several can stay open side by side.
class TfmSutartys : public QWidget {
    Q_OBJECT
public:
    TfmSutartys(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfmSutartys() override;
    void search(); // "I&eškoti"
    Dataset& rows() { return *m_rows; }
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_placed = false;
    Dialogs& m_dialogs;
    std::unique_ptr<Dataset> m_rows;
    QDateEdit* m_from;
    QDateEdit* m_to;
    TFilterGrid* m_grid;
    DatasetModel* m_model;
};

} // namespace qav
