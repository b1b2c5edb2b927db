#pragma once
#include "payments/PaymentsWindowState.h"
#include <QList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace qav {

class Dataset;
class DatasetModel;
class Dialogs;
class PaymentSummaries;
class TDM;
class TFilterGrid;

// "Įmokos, sąskaitos, statistikos": the payments of all orders (search, states, one
// invoice for chosen payments, agency-discount recomputation), client and partner debts
// and turnover. A child window of the main window, destroyed on close; the logic lives in
// src/payments, this class only binds the controls to it.
class TfmImokos : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSettingsGroup = QStringLiteral("Saskaitos");

    TfmImokos(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfmImokos() override;

    // What the export hooks read.
    PaymentsWindowView view() const;

    // ---- handlers (public for tests) ----
    void search();             // "I&eškoti" of the first tab, Enter in "Sąsk. Nr."
    void issueInvoice();       // "Sąskaita", "Spausdinti sąskaitą"
    void recomputeDiscounts(); // "Persk. agent. nuol."
    void showOrder();          // "Parodyti užsakymą", double-click
    void searchClientDebts();
    void searchPartnerDebts();
    void searchTurnover();
    // A client box: tab 0 search, 1 client debts, 2 turnover; byCode: the code box.
    void lookUpClient(int tab, bool byCode);
    void clearClient(int tab);

    // ---- controls (tests and screenshots) ----
    QTabWidget* tabs() const { return m_tabs; }
    QTabWidget* debtTabs() const { return m_debtTabs; }
    TFilterGrid* paymentsGrid() const { return m_grid; }
    TFilterGrid* clientDebtsGrid() const { return m_clientGrid; }
    TFilterGrid* partnerDebtsGrid() const { return m_partnerGrid; }
    TFilterGrid* turnoverGrid() const { return m_turnoverGrid; }
    QMenu* popupMenu() const { return m_popup; }
    QLineEdit* clientName(int tab) const;
    QLineEdit* clientCode(int tab) const;
    QToolButton* clientClear(int tab) const;
    qint64 chosenClient(int tab) const;
    QComboBox* partnerBox() const { return m_partner; }
    QComboBox* debtPartnerBox() const { return m_debtPartner; }
    QComboBox* turnoverPartnerBox() const { return m_turnoverPartner; }
    QCheckBox* withoutPartners() const { return m_withoutPartners; }
    QLineEdit* invoiceNumberBox() const { return m_invoiceNo; }
    QDateEdit* fromBox(int which) const; // 0 search, 1 client debts, 2 partner debts, 3 turnover
    QDateEdit* toBox(int which) const;
    QDateEdit* invoiceDateBox() const { return m_invoiceDate; }
    QComboBox* methodBox() const { return m_method; }
    QCheckBox* repeatBox() const { return m_repeat; }
    QCheckBox* onlyDebtsBox() const { return m_onlyDebts; }
    QRadioButton* invoiceKindButton(int i) const { return m_invoiceKind[i]; }
    QRadioButton* detailKindButton(int i) const { return m_detailKind[i]; }
    QLabel* recordLabel() const { return m_records; }
    Dataset& payments() const { return *m_list; }
    PaymentSummaries& summaries() const { return *m_summaries; }
    // Rows chosen in the payments grid, in list order.
    QList<int> chosenRows() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    struct ClientBoxes {
        QLineEdit* name = nullptr;
        QLineEdit* code = nullptr;
        QToolButton* clear = nullptr;
        qint64 id = 0;
    };
    QWidget* buildSearchTab();
    QWidget* buildClientDebtsTab();
    QWidget* buildPartnerDebtsTab();
    QWidget* buildTurnoverTab();
    QWidget* clientRow(int tab, bool withCode = true);
    QWidget* partnerRow(QComboBox*& box, QToolButton*& clear, const QString& caption, std::function<void()> left = {});
    void fillPartners(QComboBox* box);
    qint64 partnerId(QComboBox* box) const;
    void partnerLeft(QComboBox* box, QToolButton* clear);
    void loadDates();
    void saveDates() const;
    void refreshGrid(TFilterGrid* grid);
    void runHook(const std::function<void(const PaymentsWindowView&)>& hook);
    void drillDown(bool partner);
    // A spreadsheet button, usable once its list has been searched.
    void addSheetButton(QPushButton* button, const Dataset& list, bool hooked);
    void enableSheetButtons();

    TDM& m_dm;
    Dialogs& m_dialogs;
    std::unique_ptr<Dataset> m_list;
    std::unique_ptr<Dataset> m_lookup;
    std::unique_ptr<PaymentSummaries> m_summaries;
    PaymentQueries m_lastSearch;
    ClientBoxes m_clients[3];

    QTabWidget* m_tabs = nullptr;
    QTabWidget* m_debtTabs = nullptr;
    QComboBox* m_partner = nullptr;
    QToolButton* m_partnerClear = nullptr;
    QDateEdit* m_from[4] = {};
    QDateEdit* m_to[4] = {};
    QLineEdit* m_invoiceNo = nullptr;
    QToolButton* m_invoiceNoClear = nullptr;
    QRadioButton* m_detailKind[3] = {};
    QRadioButton* m_invoiceKind[3] = {};
    QCheckBox* m_byInvoiceDate = nullptr;
    QCheckBox* m_onlyDebts = nullptr;
    QCheckBox* m_repeat = nullptr;
    QCheckBox* m_collapse = nullptr;
    QLabel* m_records = nullptr;
    struct SheetButton {
        QPushButton* button;
        const Dataset* list;
        bool hooked;
    };
    QList<SheetButton> m_sheets;
    QDateEdit* m_invoiceDate = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_receipt = nullptr;
    QCheckBox* m_exportByInvoiceDate = nullptr;
    TFilterGrid* m_grid = nullptr;
    DatasetModel* m_model = nullptr;
    QMenu* m_popup = nullptr;

    QCheckBox* m_sortByClient = nullptr;
    QCheckBox* m_clientOnlyDebts = nullptr;
    TFilterGrid* m_clientGrid = nullptr;
    QComboBox* m_debtPartner = nullptr;
    QToolButton* m_debtPartnerClear = nullptr;
    QCheckBox* m_partnerOnlyDebts = nullptr;
    TFilterGrid* m_partnerGrid = nullptr;
    QComboBox* m_turnoverPartner = nullptr;
    QToolButton* m_turnoverPartnerClear = nullptr;
    QCheckBox* m_withoutPartners = nullptr;
    TFilterGrid* m_turnoverGrid = nullptr;
};

} // namespace qav
