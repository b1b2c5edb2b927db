#pragma once
#include "reference/ClientRules.h"
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace qav {

class DatasetModel;
class TFilterGrid;

// The clients list ("Klientai - užsakovai") on KlientaiTB.
class TfmKlientai : public QDialog {
    Q_OBJECT
public:
    explicit TfmKlientai(ClientRules& rules, QWidget* parent = nullptr);
    ~TfmKlientai() override;

    ClientRules::ListFilter listFilter() const;
    void refreshList(); // algorithm of the list: radio groups, VIP, search text
    void newClient();   // "Naujas"
    void editClient();  // "Koreguoti", double-click
    void exportList();  // "Eksportuoti"
    void replaceClient(); // "Perduoti pasirinkto kliento užsakymus ..."
    TFilterGrid* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    void updateRowNumber();
    ClientRules& m_rules;
    QRadioButton* m_natural;
    QRadioButton* m_legal;
    QRadioButton* m_all;
    QCheckBox* m_vip;
    QRadioButton* m_clients;
    QRadioButton* m_partners;
    QLineEdit* m_search;
    QLabel* m_rowNo;
    TFilterGrid* m_grid;
    DatasetModel* m_model;
    int m_lastWidth = -1;
};

// "Klientų keitimas polisuose": moves the selected client's orders to another client.
class TfmKlientaiKeitimas : public QDialog {
    Q_OBJECT
public:
    TfmKlientaiKeitimas(ClientRules& rules, qint64 sourceId, const QString& sourceName, QWidget* parent = nullptr);
    QLineEdit* targetEdit() const { return m_target; }
    void change(); // "Keisti"

private:
    ClientRules& m_rules;
    qint64 m_source;
    QLineEdit* m_target;
};

} // namespace qav
