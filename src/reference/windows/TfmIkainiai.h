#pragma once
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace qav {

class MediaFields;
class MediaGrid;
class MediaRules;
class TariffRules;

// The tariffs of the current contract (the media chain's SutartisTB and its tariff
// datasets): contract terms, ad, advertising, text-advertising and service tariffs,
// discounts, column widths and non-counted words.
class TfmIkainiai : public QDialog {
    Q_OBJECT
public:
    TfmIkainiai(MediaRules& rules, const QString& caption, QWidget* parent = nullptr);
    ~TfmIkainiai() override;

    QTabWidget* pages() const { return m_pages; }
    QList<QTabWidget*> subPages() const { return m_subPages; }
    MediaGrid* adGrid() const { return m_ads; }
    QGroupBox* widthsGroup() const { return m_widthsGroup; }

public slots:
    void save();              // "Įrašyti"
    void fillWeekday();       // "<<"
    void fillSaturday();      // "<<šešt."
    void pickRubrics(int kind); // "Užpildyti lentelę" on a tariff tab (RubricPicker::Kind)
    void pickWords();         // "Užpildyti lentelę" on "Neapmokestinama"
    void showBreakdown();     // double-click / "Smulkesnis skirstymas"
    void deleteService();     // "Ištrinti"
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildGeneral();
    QWidget* buildAds();
    QWidget* buildAdvertising();
    QWidget* buildTextAdvertising();
    QWidget* buildServices();
    QLineEdit* contractEdit(const char* column);
    void placeWidths(int page);
    void loadContract();
    void loadAdRow();
    void updateDiscountGrids();
    void resyncAll();
    QTabWidget* subTabs();

    MediaRules& m_rules;
    TariffRules* m_tariffs;
    MediaFields* m_contract;
    QTabWidget* m_pages = nullptr;
    QList<QTabWidget*> m_subPages;
    MediaGrid* m_ads = nullptr;
    MediaGrid* m_advertising = nullptr;
    MediaGrid* m_text = nullptr;
    MediaGrid* m_services = nullptr;
    MediaGrid* m_widths = nullptr;
    MediaGrid* m_adDiscounts = nullptr;
    MediaGrid* m_amountDiscounts = nullptr;
    MediaGrid* m_countDiscounts = nullptr;
    MediaGrid* m_words = nullptr;
    QGroupBox* m_widthsGroup = nullptr;
    QWidget* m_widthsHomeAdvertising = nullptr;
    QWidget* m_widthsHomeText = nullptr;
    QLabel* m_wordsUpTo = nullptr;
    QButtonGroup* m_counting = nullptr;
    QButtonGroup* m_discountKind = nullptr;
    QLineEdit* m_price = nullptr;
    QLineEdit* m_extra = nullptr;
    QLineEdit* m_satPrice = nullptr;
    QLineEdit* m_satExtra = nullptr;
    bool m_loading = false;
};

} // namespace qav
