/*
 * Prepares the data module when the main window starts. It upgrades the schema, reopens the lookup
 * and price datasets, records the default media id for the current user and loads the holidays.
 */
#include "app/MainStart.h"
#include "app/Holidays.h"
#include "app/Upgrade.h"
#include "data/Error.h"
#include "data/SchemaUpgrade.h"
#include "data/TDM.h"

namespace qav::MainStart {

namespace {
void reopen(Dataset& ds)
{
    ds.close();
    ds.open();
}
} // namespace

int defaultMediaId(Dataset& media)
{
    const QString flag = QStringLiteral("default_media");
    // Returns 0 when there are no media rows or the column is absent; otherwise it returns the row
    // flagged 1, or the first row when none is flagged.
    if (media.isEmpty() || !media.hasColumn(flag))
        return 0;
    if (!media.locate(flag, 1))
        media.first();
    return media.asInteger(QStringLiteral("id"));
}

void loadHolidays(Dataset& holidayRows, Holidays& holidays)
{
    holidays.clear();
    for (holidayRows.first(); !holidayRows.eof(); holidayRows.next())
        holidays.add(holidayRows.asInteger(QStringLiteral("menuo")), holidayRows.asInteger(QStringLiteral("diena")));
}

void run(TDM& dm, Holidays& holidays)
{
    SchemaUpgrade::run(dm.db());

    for (Dataset* ds : {&dm.VadybSelectADS, &dm.VadybADS, &dm.SkyriusTB, &dm.TarptSutTB, &dm.TarpViewTB,
                        &dm.SkelbikasTB, &dm.TarpininkaiTB})
        reopen(*ds);

    CurrentUser().defaultMediaId = defaultMediaId(dm.SkelbikasTB);

    for (Dataset* ds : {&dm.IkainiaiPlociaiTB, &dm.SkikainTB, &dm.SKNuolaidosTB, &dm.REikainTB, &dm.ReNuolaidosTB,
                        &dm.SkyriusTETB, &dm.SkyriusKitaTB, &dm.TERikainTB, &dm.KitaIkainiaiTB, &dm.ReNuolaidosTB2,
                        &dm.SKNeskTB, &dm.Skirstymas_smulkiauTB, &dm.SkIkNeskTB, &dm.SventeTB})
        reopen(*ds);

    bool infoRead = false;
    // A failure to read InfoTB is swallowed so the start goes on, and the VAT rate is then left
    // unchecked.
    try {
        reopen(dm.InfoTB);
        infoRead = true;
    } catch (const DbError&) {
    }
    if (infoRead)
        Upgrade::ensureVatRate(dm.InfoTB);

    // SventeTB was reopened in the loop above, so the holidays come from fresh rows; the list is
    // cleared first.
    loadHolidays(dm.SventeTB, holidays);
}

} // namespace qav::MainStart
