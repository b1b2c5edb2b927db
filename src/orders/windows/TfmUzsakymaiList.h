#pragma once
#include "orders/OrdersList.h"
#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;

namespace qav {

class DatasetModel;
class Dialogs;
class TFilterGrid;

// "Užsakymų sąrašas": binds the search boxes, the two grids and the reports tab to the
// orders list logic. A child of the main window, one at a time; destroyed when closed.
class TfmUzsakymaiList : public QWidget {
    Q_OBJECT
public:
    // `exportList` writes the shown orders to a spreadsheet (the columns to leave out are
    // given); `dialogs` asks the lock password through TfmPasswd.
    TfmUzsakymaiList(OrdersList& logic, const OrdersListReports& reports, Dialogs& dialogs,
                     std::function<void(const Dataset&, const QStringList& hidden)> exportList, QWidget* parent = nullptr);
    ~TfmUzsakymaiList() override;

    // Handlers (public for the tests).
    void FormShow();
    void FindBtnClick();
    void AtaTipasClick();
    void printBtnClick();
    void ToExcelBtnClick();
    void PageControl1Change();
    OrdersListReportRequest request() const;
    // Fills the first tab's boxes from `c` (the client boxes show `clientName` and
    // `clientCode`) and runs the search, as opening the list from elsewhere does.
    void searchFor(const OrderListCriteria& c, const QString& clientName, const QString& clientCode);
    // The reports tab's hidden memo: the statements the reports and invoices built.
    void showReportStatement(const QString& text);

    QTabWidget* pages() const { return m_pages; }
    TFilterGrid* ordersGrid() const { return m_grid; }
    QTableView* detailsGrid() const { return m_detailsGrid; }
    QCheckBox* colourBox() const { return m_colour; }
    QCheckBox* lockedBox() const { return m_markLocked; }
    QButtonGroup* reportType() const { return m_reportType; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchTab(QWidget* tab);
    void buildListTab(QWidget* tab);
    void buildReportsTab(QWidget* tab);
    void loadLookups();
    void readCriteria();
    void run(const std::function<void()>& handler);
    void clientLookup(OrdersList::ClientBox box);
    void showMenu(const QPoint& pos);
    void updatePosition();
    void saveSettings();

    OrdersList& m_logic;
    const OrdersListReports& m_reports;
    Dialogs& m_dialogs;
    std::function<void(const Dataset&, const QStringList&)> m_export;

    QTabWidget* m_pages = nullptr;
    QGroupBox* m_group = nullptr;
    QLineEdit *m_clientName = nullptr, *m_clientCode = nullptr, *m_freeText = nullptr;
    QToolButton *m_clientClear = nullptr, *m_freeClear = nullptr;
    QComboBox *m_partner = nullptr, *m_responsible = nullptr, *m_registrar = nullptr, *m_broughtBy = nullptr;
    QCheckBox *m_interval = nullptr, *m_unformalised = nullptr, *m_incDeleted = nullptr, *m_onlyDeleted = nullptr,
              *m_debts = nullptr, *m_uninvoiced = nullptr, *m_barter = nullptr;
    QDateEdit *m_from = nullptr, *m_to = nullptr;
    QPushButton *m_lockBtn = nullptr, *m_unlockBtn = nullptr;
    QPlainTextEdit* m_memo = nullptr;

    TFilterGrid* m_grid = nullptr;
    DatasetModel* m_ordersModel = nullptr;
    QTableView* m_detailsGrid = nullptr;
    DatasetModel* m_detailsModel = nullptr;

    QGroupBox* m_typeBox = nullptr;
    QButtonGroup* m_reportType = nullptr;
    QCheckBox* m_xls = nullptr;
    QStackedWidget* m_reportPages = nullptr;
    QComboBox *m_media = nullptr, *m_skTipas = nullptr, *m_payment = nullptr;
    QToolButton* m_mediaClear = nullptr;
    QCheckBox *m_minusDiscounts = nullptr, *m_noBarter = nullptr, *m_summarised = nullptr, *m_overwrite = nullptr;
    QSpinBox* m_precision = nullptr;
    QLabel *m_precisionLabel = nullptr, *m_invoiceDateLabel = nullptr;
    QDateEdit* m_invoiceDate = nullptr;
    QLineEdit *m_receipt = nullptr, *m_typedNumber = nullptr;
    QPlainTextEdit* m_reportMemo = nullptr;

    QLabel* m_position = nullptr;
    QCheckBox *m_colour = nullptr, *m_markLocked = nullptr;
    bool m_searched = false;
};

} // namespace qav
