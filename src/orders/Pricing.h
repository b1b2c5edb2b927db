#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace qav {

class TDM;
class Dialogs;

// What the detail window shows while pricing runs; both may be left empty.
struct PricingHooks {
    std::function<void()> showPricesPage; // page "Kainos" of the detail window
    std::function<void(bool)> setBusy;    // wait cursor on (true) / off (false)
};

// Prices the current detail of UdetaleTB (dates in UdataTB, order in UzsakymasTB)
// from the tariff of its outlet valid on the order date. Works only on the data
// module's shared datasets and asks the user through Dialogs; no window needed.
class Pricing {
public:
    enum class Result {
        Priced,  // ran to the end; detail and dates saved
        Stopped, // stopped after a message, a No answer or silently (nothing to price)
        Failed   // a failure, shown as the general error; the detail is left as it was reached
    };

    Pricing(TDM& dm, Dialogs& dialogs, PricingHooks hooks = {});

    // "Perskaičiuoti ": the detail recalculation of types 0, 1, 2, 3 and 55.
    Result RecalcBtnClick();
    // "Perskaičiuoti  simb./žodžius": sets `zsk` from the advertisement text.
    Result RecalcSimboliusZodziusBtnClick();
    // Leaving "Nuol., %": nuolaidaLT from nuolaida. Any failure leaves the fields as they were.
    void NuolaidaProcExit();
    // Leaving "Nuol., €": nuolaida from nuolaidaLT. Any failure leaves the fields as they were.
    void DBEdit5Exit();

    // The words not counted under the contract that is current in SutartisTB
    // (empty when the contract list is closed or empty).
    QStringList excludedWords();

private:
    class Run;
    TDM& m_dm;
    Dialogs& m_dialogs;
    PricingHooks m_hooks;
};

// The tariff view that names the rubrics of a detail type (0, 1, 2; 3 and 55 share the
// services view); empty for any other type.
QString rubricViewForDetailType(int detailType);

// Messages of the recalculation, exactly as the user sees them.
namespace PricingText {
inline const QString SpecialPricesConfirm = QStringLiteral("Specialios kainos. Tikrai perskaičiuoti? \nBus perskaičiuota pagal kainininką.");
inline const QString NoAction = QStringLiteral("Nurodykite veiksmą - perka, parduoda, reklamos tipas.....");
inline const QString NoDays = QStringLiteral("Nenurodytos reklamavimosi dienos...");
inline const QString NoDiscountsConfirm = QStringLiteral("Ar tikrai nebus nuolaidų už skelbimus?");
inline const QString NoRubric = QStringLiteral("Klaida. Nėra rubrikos!...");
inline const QString NoMedia = QStringLiteral("Problema nustatant media....");
inline const QString NoMediaOrRubric = QStringLiteral("Nepasirinktas skelbikas ar rubrika...");
inline const QString NoContractAds = QStringLiteral("Nėra galiojančios sutarties su media dėl skelbimų. Gal blogai nurodyta užsakymo data?");
inline const QString NoContractAdvertising = QStringLiteral("Nėra galiojančios sutarties su media dėl reklamos. Gal blogai nurodyta užsakymo data?");
inline const QString NoContractModules = QStringLiteral("Nėra galiojančios sutarties su media dėl modulinės reklamos. Gal blogai nurodyta užsakymo data?");
inline const QString NoContractServices = QStringLiteral("Nėra galiojančios sutarties su media dėl kitų paslaugų. Gal blogai nurodyta užsakymo data?");
inline const QString NoRepeatDiscountsConfirm = QStringLiteral("Ar tikrai kartojimo nuolaidos netaikomos?");
} // namespace PricingText

} // namespace qav
