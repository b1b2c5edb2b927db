#pragma once
#include <QDialog>
#include <QList>
#include <functional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qav {

class DatasetBinder;
class DatasetGrid;
class DatasetModel;
class DetailWindowLogic;
class OrderRules;
class TMultiDateCalendar;
struct OrderSeams;

// "Užsakymo informacijos įvedimas": one order detail with its outlet, type, rubric, text
// or area, options, prices and dates chosen on the calendar. Opened modally by the order
// window on the current detail; every control writes to the shared detail row.
class TfmDetale : public QDialog {
    Q_OBJECT
public:
    TfmDetale(OrderRules& rules, DetailWindowLogic& logic, OrderSeams& seams, QWidget* parent = nullptr);
    ~TfmDetale() override;

    // Each showing: the detail's dates on the calendar, the lists of its type, the focus
    // on the rubric.
    void FormShow();
    void refresh();

    QTabWidget* pages() const { return m_pages; }
    TMultiDateCalendar* calendar() const { return m_calendar; }
    QComboBox* mediaBox() const { return m_media; }
    QComboBox* rubricBox() const { return m_rubric; }
    QComboBox* subRubricBox() const { return m_subRubric; }
    QComboBox* widthBox() const { return m_width; }
    QComboBox* monthBox() const { return m_month; }
    QButtonGroup* typeGroup() const { return m_type; }
    QGroupBox* classifiedBox() const { return m_classifiedBox; }
    QGroupBox* advertisingBox() const { return m_advertisingBox; }
    QGroupBox* servicesBox() const { return m_servicesBox; }
    QPlainTextEdit* adText() const { return m_adText; }
    QPlainTextEdit* advertisingText() const { return m_advText; }
    QLineEdit* priceField() const { return m_price; }
    QLineEdit* saturdayPriceField() const { return m_saturdayPrice; }
    QLineEdit* serviceQuantity() const { return m_serviceQuantity; }
    DatasetGrid* datesGrid() const { return m_dates; }
    QPushButton* button(const QString& caption) const;

    // The public holidays the calendar marks, as (month, day); when empty, the rows of
    // valst_sventes in the data module's SventeTB.
    std::function<QList<std::pair<int, int>>()> holidays;

public slots:
    void fixDates();   // "Fiksuoti datas"
    void save();       // "Įrašyti"
    void recalculate(); // "Perskaičiuoti "
    void reject() override; // "Uždaryti" and the window's close

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildInformationPage();
    QWidget* buildPricesPage();
    QWidget* buildRightSide();
    QPushButton* addButton(const QString& caption, const std::function<void()>& handler, QWidget* parent);
    QCheckBox* check(const QString& caption, const QString& field, QWidget* parent);
    bool run(const std::function<void()>& handler);
    void fieldChanged(const QString& field);
    void typeOrMediaChanged();
    void rubricChosen();
    void fillMedia();
    void fillLists();
    void showBoxes();

    OrderRules& m_rules;
    DetailWindowLogic& m_logic;
    OrderSeams& m_seams;
    DatasetBinder* m_detail = nullptr;
    DatasetModel* m_datesModel = nullptr;
    QList<QPushButton*> m_buttons;
    bool m_refreshing = false;

    QTabWidget* m_pages = nullptr;
    QComboBox* m_media = nullptr;
    QButtonGroup* m_type = nullptr;
    QComboBox* m_rubric = nullptr;
    QComboBox* m_subRubric = nullptr;
    QGroupBox* m_classifiedBox = nullptr;
    QGroupBox* m_advertisingBox = nullptr;
    QGroupBox* m_servicesBox = nullptr;
    QPlainTextEdit* m_adText = nullptr;
    QPlainTextEdit* m_advText = nullptr;
    QLabel* m_advTextLabel = nullptr;
    QComboBox* m_width = nullptr;
    QLineEdit* m_serviceQuantity = nullptr;
    QLineEdit* m_price = nullptr;
    QLineEdit* m_saturdayPrice = nullptr;
    QComboBox* m_month = nullptr;
    TMultiDateCalendar* m_calendar = nullptr;
    DatasetGrid* m_dates = nullptr;
    QLabel* m_dateRecord = nullptr;
};

} // namespace qav
