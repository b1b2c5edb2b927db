/*
 * Carries out the tariff window's actions on the data module's datasets and the settings store.
 * The fill-value boxes round-trip through one settings section. fillWeekday and fillSaturday both
 * go through fill, which parses two numbers in the user's locale, posts any pending ad-tariff
 * edit, runs one update in a transaction and refreshes the dataset. The breakdown methods are
 * called in order: openBreakdown re-points the breakdown dataset at the current ad row's id,
 * breakdownDelete works on it while its window is open, and closeBreakdown writes back whether any
 * breakdown rows remain. fill and save report failures through Dialogs, while openBreakdown throws
 * a DbError when there is no ad row to attach to.
 */
#include "reference/TariffRules.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include <QLocale>

namespace qav {

namespace {
// Settings section shared by loadFillValues and saveFillValues; both use the same four keys, so
// saved boxes come back on the next load.
const QString kSection = QStringLiteral("Ikainiai");
const QString kId = QStringLiteral("id");

// A number as the user's regional settings write it ("0,5" under a Lithuanian locale).
bool readNumber(const QString& text, double& value)
{
    bool ok = false;
    // Uses the default QLocale, so the decimal separator follows the user's regional settings; ok
    // reports whether the whole trimmed text parsed.
    value = QLocale().toDouble(text.trimmed(), &ok);
    return ok;
}
} // namespace

TariffRules::TariffRules(TDM& dm, Dialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

TariffRules::FillValues TariffRules::loadFillValues()
{
    FillValues v;
    // The struct's default is passed as the fallback, so a missing key leaves values such as "6"
    // or "0,5".
    v.price = Settings::read(kSection, QStringLiteral("Kaina"), v.price);
    v.extra = Settings::read(kSection, QStringLiteral("Papildomai"), v.extra);
    v.saturdayPrice = Settings::read(kSection, QStringLiteral("KainaS"), v.saturdayPrice);
    v.saturdayExtra = Settings::read(kSection, QStringLiteral("PapildomaiS"), v.saturdayExtra);
    return v;
}

void TariffRules::saveFillValues(const FillValues& v)
{
    // The raw box text is stored, not a parsed number, so an unreadable value is saved as typed.
    Settings::write(kSection, QStringLiteral("Kaina"), v.price);
    Settings::write(kSection, QStringLiteral("Papildomai"), v.extra);
    Settings::write(kSection, QStringLiteral("KainaS"), v.saturdayPrice);
    Settings::write(kSection, QStringLiteral("PapildomaiS"), v.saturdayExtra);
}

bool TariffRules::fillWeekday(const QString& price, const QString& extra)
{
    // Weekday fills the kaina/papildomai columns, while fillSaturday passes kainas/papildomais;
    // both share one validation and update path.
    return fill(price, extra, QStringLiteral("Nekorektiškai nurodyta kaina."),
                QStringLiteral("Nekorektiškai nurodyta kaina už papildomą žodį/simbolį."), "kaina", "papildomai");
}

bool TariffRules::fillSaturday(const QString& price, const QString& extra)
{
    return fill(price, extra, QStringLiteral("Nekorektiškai nurodyta šeštadienio kaina."),
                QStringLiteral("Nekorektiškai nurodyta šeštadienio kaina už papildomą žodį/simbolį."), "kainas",
                "papildomais");
}

bool TariffRules::fill(const QString& price, const QString& extra, const QString& priceMessage,
                       const QString& extraMessage, const char* priceColumn, const char* extraColumn)
{
    double p = 0, x = 0;
    // Both values are checked before anything is written. A bad price stops before the extra is
    // read, so at most one message is shown.
    if (!readNumber(price, p)) {
        m_dialogs.error(priceMessage);
        return false;
    }
    if (!readNumber(extra, x)) {
        m_dialogs.error(extraMessage);
        return false;
    }
    Dataset& ads = m_dm.SkikainTB;
    // A pending edit is posted first so it is stored before the bulk update, and the later refresh
    // re-reads it along with the filled rows.
    if (ads.isEditing())
        ads.post();
    const QVariant contract = ads.params().value(QStringLiteral("iid"));
    // Without a positive contract id there is nothing to fill, yet this counts as success with no
    // message: an iid that is null or 0 returns true.
    if (contract.isNull() || contract.toLongLong() <= 0)
        return true;
    Database& db = m_dm.db();
    {
        // The update runs inside the scoped Transaction and is committed explicitly; an exception
        // from exec skips commit() and leaves the function.
        Transaction tx(db);
        // Only rows whose price column is 0 or null are touched, so already priced rows keep both
        // values. %1 and %2 are the caller's fixed column names, and the values are bound
        // parameters. For example, fillSaturday("7", "0,4") sets kainas=7 and papildomais=0.4 on
        // each unpriced row of the contract.
        db.exec(QStringLiteral("update skikainiai set %1=:p, %2=:x where iid=:iid and (%1=0 or %1 is null)")
                    .arg(QLatin1String(priceColumn), QLatin1String(extraColumn)),
                {{QStringLiteral("p"), p}, {QStringLiteral("x"), x}, {QStringLiteral("iid"), contract}});
        tx.commit();
    }
    // Re-reads the ad tariff rows so the grid shows the filled values.
    ads.refresh();
    return true;
}

bool TariffRules::save()
{
    try {
        // The contract is posted before the widths. If the contract post throws, the widths are
        // not posted.
        m_dm.SutartisTB.post();
        m_dm.IkainiaiPlociaiTB.post();
        return true;
    } catch (const DbError& e) {
        // The DbError text is wrapped by generalErrorText before it is shown.
        m_dialogs.error(generalErrorText(e.text()));
        return false;
    }
}

bool TariffRules::closeWindow()
{
    Dataset& contract = m_dm.SutartisTB;
    Dataset& widths = m_dm.IkainiaiPlociaiTB;
    // Nothing is unsaved, so the window may close without asking.
    if (!contract.isEditing() && !widths.isEditing())
        return true;
    // On Yes, the result of save() decides whether the window closes.
    if (m_dialogs.confirm(QStringLiteral("Ar išsaugoti pakeitimus?")))
        return save();
    // On No, both pending edits are cancelled and the window closes.
    contract.cancel();
    widths.cancel();
    return true;
}

bool TariffRules::deleteService()
{
    Dataset& ds = m_dm.KitaIkainiaiTB;
    // There is nothing to delete on a closed or empty dataset; false here also means no question
    // was asked.
    if (!ds.isOpen() || ds.isEmpty())
        return false;
    if (!m_dialogs.confirm(QStringLiteral("Ar tikrai?")))
        return false;
    ds.remove();
    return true;
}

bool TariffRules::deleteRow(Dataset& ds)
{
    if (!ds.isOpen() || ds.isEmpty())
        return false;
    // A row still being inserted was never stored, so it is cancelled without asking for
    // confirmation.
    if (ds.state() == Dataset::State::Insert) {
        ds.cancel();
        return true;
    }
    if (!m_dialogs.confirm(QStringLiteral("Ar tikrai ištrinti?")))
        return false;
    ds.remove();
    return true;
}

bool TariffRules::countDiscountsEnabled(const QVariant& renuoltipas)
{
    // Null or 0 gives false (the amount-discount grid); 2 gives true.
    return !renuoltipas.isNull() && renuoltipas.toInt() != 0;
}

bool TariffRules::hasBreakdown(const Dataset& ads, int row)
{
    const int c = ads.columnIndex(QStringLiteral("yra_detaliu"));
    // Each guard returns false instead of reading: no yra_detaliu column, a row outside
    // 0..recordCount()-1, or a null value. Only the value 1 counts, so 2 is not bold.
    if (c < 0 || row < 0 || row >= ads.recordCount() || ads.isNullAt(row, c))
        return false;
    return ads.valueAt(row, c).toInt() == 1;
}

QString TariffRules::openBreakdown()
{
    Dataset& ads = m_dm.SkikainTB;
    try {
        // A DbError from this post is swallowed, and the id check below decides whether to go on.
        ads.post();
    } catch (const DbError&) {
    }
    // Breakdown rows belong to the ad row through its id; without a current row or id there is
    // nothing to attach them to.
    if (!ads.isOpen() || ads.recNo() < 0 || ads.isNull(kId))
        throw DbError(QStringLiteral("Nėra įkainio, kuriam priklauso skirstymas."));
    Dataset& parts = m_dm.Skirstymas_smulkiauTB;
    // The dataset is closed before its update table, SQL and parameter change. It is then reopened
    // on the current ad row's id, so it holds only that row's breakdown, ordered by id.
    parts.close();
    parts.setUpdateTable(QStringLiteral("skikainiai_skirstymas"));
    parts.setSql(QStringLiteral("select * from skikainiai_skirstymas where skiid=:skiid order by id"));
    parts.setParam(QStringLiteral("skiid"), ads.value(kId));
    parts.open();
    // A null rubric gives an empty name, so the caption is then just " - ...".
    const QString rubric = ads.isNull(QStringLiteral("paslauga")) ? QString() : ads.value(QStringLiteral("paslauga")).toString();
    return rubric + QStringLiteral(" - ...");
}

bool TariffRules::breakdownDelete()
{
    Dataset& parts = m_dm.Skirstymas_smulkiauTB;
    // With no rows there is nothing to delete, and true tells the caller to close the window.
    if (!parts.isOpen() || parts.isEmpty())
        return true;
    // The outcome of deleteRow (cancelled insert, refused or done) is not passed on; the window
    // stays open.
    deleteRow(parts);
    return false;
}

void TariffRules::closeBreakdown()
{
    Dataset& parts = m_dm.Skirstymas_smulkiauTB;
    Dataset& ads = m_dm.SkikainTB;
    // A breakdown row still in editing is posted so the count below includes it.
    if (parts.isEditing())
        parts.post();
    if (!ads.isOpen() || ads.recNo() < 0 || ads.isNull(kId))
        return;
    // The flag is recomputed from the database, not from the open dataset: a count of 3 gives 1,
    // and a count of 0 gives 0.
    const QVariant count = m_dm.db().scalar(QStringLiteral("select count(*) from skikainiai_skirstymas where skiid=:skiid"),
                                           {{QStringLiteral("skiid"), ads.value(kId)}});
    // The ad row is edited, set and posted at once, so the bold marking read by hasBreakdown
    // follows the new value.
    ads.edit();
    ads.setValue(QStringLiteral("yra_detaliu"), count.toLongLong() > 0 ? 1 : 0);
    ads.post();
}

} // namespace qav
