#pragma once
#include <QString>
#include <QVariant>

namespace qav {

class Dataset;
class Dialogs;
class TDM;

// What the tariffs window does with the current contract's datasets: the price fill
// buttons, saving, deleting rows, the discount kind and the finer breakdown of an ad
// tariff row. The datasets are the data module's (see MediaRules for the chain).
class TariffRules {
public:
    TariffRules(TDM& dm, Dialogs& dialogs);

    // The four boxes beside the ad tariff grid, kept in the settings store ("Ikainiai").
    struct FillValues {
        QString price = QStringLiteral("6");
        QString extra = QStringLiteral("0,5");
        QString saturdayPrice = QStringLiteral("6");
        QString saturdayExtra = QStringLiteral("0,5");
    };
    static FillValues loadFillValues();
    static void saveFillValues(const FillValues& v);

    // "<<" and "<<šešt.": every ad tariff row of the contract whose price is 0 or empty
    // gets both values, in one transaction. False after the message for an unreadable
    // value (nothing written).
    bool fillWeekday(const QString& price, const QString& extra);
    bool fillSaturday(const QString& price, const QString& extra);

    // "Įrašyti": the contract and the column widths. A refusal is shown and the row
    // stays in editing; false then.
    bool save();
    // Closing the window while the contract or a width is unsaved: "Ar išsaugoti
    // pakeitimus?"; Yes saves (false when refused: the window stays), No drops them.
    bool closeWindow();

    // "Ištrinti" on services: "Ar tikrai?", then the current row goes.
    bool deleteService();
    // Ctrl+Del in a discount, width, breakdown or non-counted words grid.
    bool deleteRow(Dataset& ds);

    // `renuoltipas`: the count-discount grid is enabled when it is not 0 (an empty value
    // counts as 0), the amount-discount grid otherwise.
    static bool countDiscountsEnabled(const QVariant& renuoltipas);
    // An ad tariff row with finer breakdown is drawn in bold.
    static bool hasBreakdown(const Dataset& ads, int row);

    // ---- finer breakdown of the current ad tariff row ----
    // Posts the ad row (a failure is ignored), opens its breakdown rows and returns the
    // window's caption: the rubric name + " - ...".
    QString openBreakdown();
    // "Ištrinti": true when the window should close (no rows); otherwise asks
    // "Ar tikrai ištrinti?" and deletes the current row on Yes.
    bool breakdownDelete();
    // After the window closed: a pending breakdown row is saved, then `yra_detaliu` is 1
    // when breakdown rows exist and 0 when none, and the ad row is posted.
    void closeBreakdown();

private:
    bool fill(const QString& price, const QString& extra, const QString& priceMessage, const QString& extraMessage,
              const char* priceColumn, const char* extraColumn);
    TDM& m_dm;
    Dialogs& m_dialogs;
};

} // namespace qav
