/*
 * Turns the orders list's search boxes into a where clause with named placeholders and the values
 * bound to them. The status condition always comes first, so every later condition can begin with
 * " and".
 */
#include "orders/OrderListCriteria.h"
#include "data/SearchPattern.h"
#include "data/CurrentUser.h"
#include <QDateTime>

namespace qav {

OrderListFilter BuildOrderListFilter(const OrderListCriteria& c, const CurrentUserInfo& user, const QString& like)
{
    OrderListFilter f;
    QString& s = f.fragment;
    // onlyDeleted wins over includeDeleted: statusas 9 only, else below 10, else below 9.
    if (c.onlyDeleted)
        s = QStringLiteral(" where statusas=9 ");
    else if (c.includeDeleted)
        s = QStringLiteral(" where statusas<10 ");
    else
        s = QStringLiteral(" where statusas<9 ");
    if (c.interval) {
        s += QStringLiteral(" and data>=:d1 and data<=:d2 ");
        // Both bounds are taken at midnight of their day.
        f.values.insert(QStringLiteral("d1"), QDateTime(c.from, QTime(0, 0)));
        f.values.insert(QStringLiteral("d2"), QDateTime(c.to, QTime(0, 0)));
    }
    if (c.onlyUnformalised)
        s += QStringLiteral(" and busena=0");
    if (c.onlyDebts)
        s += QStringLiteral(" and Sumoketa=0");
    if (c.onlyUninvoiced)
        s += QStringLiteral(" and (saskaita_isspausdinta=0 and barteris=0)");
    if (c.onlyBarter)
        s += QStringLiteral(" and barteris=1");
    // Each key adds " and col=:col" and binds its value under the column name; e.g. clientId 42
    // gives " and klientasid=:klientasid" bound to 42.
    auto key = [&](const char* column, qint64 value) {
        const QString name = QString::fromLatin1(column);
        s += QStringLiteral(" and %1=:%1").arg(name);
        f.values.insert(name, value);
    };
    if (c.responsibleId > 0)
        key("darbuotojasid", c.responsibleId);
    // Access level 0 or below forces the user's own registrations and ignores registrarId. Levels
    // 1 and 2 ignore registrarId too; level 3 and up apply it when one is chosen.
    if (user.accessLevel <= 0)
        key("registratoriusid", user.userId);
    else if (user.accessLevel >= 3 && c.registrarId > 0)
        key("registratoriusid", c.registrarId);
    if (c.broughtById > 0)
        key("priklausoid", c.broughtById);
    if (c.clientId > 0)
        key("klientasid", c.clientId);
    if (c.partnerId > 0)
        key("partnerisid", c.partnerId);
    const QString text = c.freeText.trimmed();
    if (!text.isEmpty()) {
        // One :tekstas placeholder serves all four columns. `like` supplies the operator and
        // likeEscape() follows each placeholder, so typed text reaches the query only as the bound
        // pattern.
        s += QStringLiteral(" and (numeris %1 :tekstas%2 or kvitas %1 :tekstas%2 or CAST(saskaita AS TEXT) %1 :tekstas%2"
                            " or pastabos %1 :tekstas%2)")
                 .arg(like, likeEscape());
        f.values.insert(QStringLiteral("tekstas"), likeContains(text));
    }
    return f;
}

} // namespace qav
