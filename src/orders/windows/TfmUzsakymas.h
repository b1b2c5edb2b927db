#pragma once
#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace qav {

class DatasetBinder;
class DatasetGrid;
class DatasetModel;
class OrderRules;
class OrderWindowLogic;
struct OrderSeams;

// "Užsakymas": one order with its client, details, dates and payments. Created once per
// run and shown modally; every button calls the order logic and then shows the datasets.
class TfmUzsakymas : public QDialog {
    Q_OBJECT
public:
    TfmUzsakymas(OrderRules& rules, OrderWindowLogic& logic, OrderSeams& seams, QWidget* parent = nullptr);
    ~TfmUzsakymas() override;

    // Showing the window (also after formalising made it ready for the next order).
    void FormShow();
    // Re-reads every control, grid, caption and enabled state from the datasets.
    void refresh();

    QTabWidget* pages() const { return m_pages; }
    QLineEdit* clientBox() const { return m_client; }
    QStackedWidget* preview() const { return m_preview; }
    DatasetGrid* detailsGrid() const { return m_details; }
    DatasetGrid* datesGrid() const { return m_dates; }
    DatasetGrid* paymentsGrid() const { return m_payments; }
    QMenu* detailsMenu() const { return m_detailsMenu; }
    QMenu* paymentsMenu() const { return m_paymentsMenu; }
    QAction* unpaidAction() const { return m_unpaid; }
    QLineEdit* invoiceNumberField() const { return m_orderInvoice; }
    QLineEdit* paymentContentBox() const { return m_paymentContent; } // the current payment's "turinys"
    QDateEdit* invoiceFrom() const { return m_from; }
    QDateEdit* invoiceTo() const { return m_to; }
    // A push button by its caption (as shown).
    QPushButton* button(const QString& caption) const;

public slots:
    void clientEntered();      // Enter in the client box
    void newClient();          // the new-client button, Ctrl+Enter
    void creditCheck();        // leaving the client box
    void newDetail();          // "Naujas įrašas"
    void editDetail();         // "Koreguoti", double-click
    void deleteDetail();       // "Ištrinti"
    void formalise();          // "Forminti"
    void recalculate();        // "Perskaičiuoti "
    void recalcDetail();       // "Perskaičiuoti reklamą-skelbimą"
    void toggleInvoiceNumber(); // double-click on the bottom panel
    void reject() override;    // "Uždaryti" and every other way of closing

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildPaymentsPage();
    QWidget* buildPreview();
    QPushButton* addButton(const QString& caption, const std::function<void()>& handler);
    // Runs a handler inside the general error guard, then shows the datasets again.
    bool run(const std::function<void()>& handler);
    void fillLists();

    OrderRules& m_rules;
    OrderWindowLogic& m_logic;
    OrderSeams& m_seams;
    DatasetBinder* m_order = nullptr;
    DatasetBinder* m_detail = nullptr;
    DatasetBinder* m_payment = nullptr;
    DatasetModel* m_detailsModel = nullptr;
    DatasetModel* m_datesModel = nullptr;
    DatasetModel* m_paymentsModel = nullptr;
    QList<QPushButton*> m_buttons;

    QTabWidget* m_pages = nullptr;
    QLabel* m_state = nullptr;
    QCheckBox* m_quick = nullptr;
    QLineEdit* m_client = nullptr;
    QComboBox* m_manager = nullptr;
    QComboBox* m_registrar = nullptr;
    QComboBox* m_partner = nullptr;
    QStackedWidget* m_preview = nullptr;
    DatasetGrid* m_details = nullptr;
    DatasetGrid* m_dates = nullptr;
    DatasetGrid* m_payments = nullptr;
    QMenu* m_detailsMenu = nullptr;
    QMenu* m_paymentsMenu = nullptr;
    QAction* m_unpaid = nullptr;
    QLabel* m_paidState = nullptr;
    QLabel* m_invoicedState = nullptr;
    QWidget* m_bottomPanel = nullptr;
    QLineEdit* m_orderInvoice = nullptr;
    QLineEdit* m_paymentContent = nullptr;
    QLabel* m_orderInvoiceLabel = nullptr;
    QComboBox* m_method = nullptr;
    QDateEdit* m_invoiceDate = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QCheckBox* m_repeat = nullptr;
    QCheckBox* m_invoiceAll = nullptr;
    bool m_refreshing = false;
};

} // namespace qav
