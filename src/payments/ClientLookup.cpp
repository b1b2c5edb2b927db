/*
 * Looks a client up in klientai by a literal part of its name or code. The caller's choose rule
 * settles on one row, and the function returns that row's id, name and code together with how the
 * lookup ended. The dataset passed in is reused: on each call it is closed, given new text and one
 * bound pattern, and reopened.
 */
#include "payments/ClientLookup.h"
#include "data/Dataset.h"
#include "payments/PaymentSearch.h"

namespace qav {

LookedUpClient LookUpClient(Dataset& rows, bool byCode, const QString& typed, const std::function<bool(Dataset&)>& choose)
{
    LookedUpClient out;
    if (typed.trimmed().isEmpty())
        return out;
    const QString column = byCode ? QStringLiteral("kodas") : QStringLiteral("pavadinimas");
    rows.close();
    rows.setSql(QStringLiteral("select id,pavadinimas, kodas, papildoma_nuolaida,tipas from klientai where ") + column + u' '
                + rows.database()->like() + QStringLiteral(" :pattern ESCAPE '\\' order by ")
                + rows.database()->dialect().orderText(QStringLiteral("pavadinimas")) + QStringLiteral(", id"));
    rows.clearParams();
    rows.setParam(QStringLiteral("pattern"), ContainsPattern(typed));
    rows.open();
    if (rows.isEmpty())
        return out;
    // Whether there were several matches decides how a refusal is reported: as Cancelled with
    // several matches, or as None with one.
    const bool several = rows.recordCount() > 1;
    if (!choose(rows)) {
        out.outcome = several ? LookedUpClient::Outcome::Cancelled : LookedUpClient::Outcome::None;
        return out;
    }
    out.outcome = LookedUpClient::Outcome::Taken;
    out.id = rows.asInt64(QStringLiteral("id"));
    out.name = rows.isNull(QStringLiteral("pavadinimas")) ? QString() : rows.asString(QStringLiteral("pavadinimas"));
    out.code = rows.isNull(QStringLiteral("kodas")) ? QString() : rows.asString(QStringLiteral("kodas"));
    return out;
}

} // namespace qav
