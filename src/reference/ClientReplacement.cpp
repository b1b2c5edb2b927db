/*
 * Moves a client's orders to another client and may then delete the source card. run refuses low
 * access levels, a declined confirmation, and a target that is the source or not found in
 * klientai. Otherwise it rewrites both the client and partner references of the orders in one
 * transaction. If the user agrees, it then deletes the source only when no order, partner
 * contract, document with kam_priklauso=2 or pvm_logas row still names it.
 */
#include "reference/ClientReplacement.h"
#include "data/Database.h"
#include "data/Dialogs.h"

namespace qav {

QString ClientReplacement::sourceText(qint64 id, const QString& name)
{
    return QStringLiteral("ID ") + QString::number(id) + QStringLiteral(", ") + name;
}

ClientReplacement::Outcome ClientReplacement::run(Database& db, Dialogs& dialogs, qint64 sourceId, const QString& target,
                                                  int accessLevel, const std::function<void(bool)>& busy)
{
    if (accessLevel < 3) {
        dialogs.warning(forbiddenText());
        return Outcome::Refused;
    }
    if (!dialogs.confirmWith(Dialogs::Kind::Warning, confirmText()))
        return Outcome::Refused;
    const QString typed = target.trimmed();
    bool isNumber = false;
    const qint64 targetId = typed.toLongLong(&isNumber);
    // Both the trimmed text and the parsed number are compared, so with source 42 both "42" and
    // "042" count as the same client.
    if (typed == QString::number(sourceId) || (isNumber && targetId == sourceId)) {
        dialogs.plain(sameClientText());
        return Outcome::Refused;
    }
    // Text that is not a number, zero, a negative id, or an id absent from klientai is refused
    // before anything is written.
    if (!isNumber || targetId <= 0
        || !db.scalar(QStringLiteral("select id from klientai where id=:id"), {{QStringLiteral("id"), targetId}}).isValid()) {
        dialogs.error(unknownTargetText(typed));
        return Outcome::Refused;
    }

    const Params ids{{QStringLiteral("target"), targetId}, {QStringLiteral("source"), sourceId}};
    if (busy)
        busy(true);
    try {
        Transaction t(db);
        db.exec(QStringLiteral("update uzsakymas set klientasid=:target where klientasid=:source"), ids);
        db.exec(QStringLiteral("update uzsakymas set partnerisid=:target where partnerisid=:source"), ids);
        t.commit();
    } catch (...) {
        if (busy)
            busy(false);
        throw;
    }
    if (busy)
        busy(false);

    // Declining deletion still returns Moved; the orders stay with the target.
    if (!dialogs.confirm(doneText()))
        return Outcome::Moved;
    const Params src{{QStringLiteral("id"), sourceId}};
    Transaction t(db);
    const QVariant used = db.scalar(QStringLiteral(
        "select 1 from uzsakymas where klientasid=:id or partnerisid=:id"
        " union all select 1 from sut_su_partn where pid=:id"
        " union all select 1 from dokumentai where kam_priklauso=2 and objektasid=:id"
        " union all select 1 from pvm_logas where draudejasid=:id"), src);
    // One matching row in any of the four tables keeps the card; the transaction is committed
    // although it wrote nothing.
    if (used.isValid()) {
        t.commit();
        dialogs.warning(stillReferredText());
        return Outcome::Moved;
    }
    db.exec(QStringLiteral("delete from klientai where id=:id"), src);
    t.commit();
    return Outcome::Deleted;
}

} // namespace qav
