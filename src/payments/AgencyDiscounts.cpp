/*
 * Sets the agency discount percentage (anpr) of partner payments that still have zero, using the
 * partner contract that covers the order date. RecomputeAgencyDiscounts passes a refresh callback
 * to NormalisePayments inside one transaction. The callback groups payment ids by percentage, and
 * writePercentages stores each group. If a payment has no matching contract, the callback writes
 * what it has grouped so far and throws StopAfterAmounts, and the run ends with an error dialog
 * naming the partner.
 */
#include "payments/AgencyDiscounts.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "payments/PaymentNormalisation.h"
#include <QHash>
#include <QMap>
#include <optional>

namespace qav {

QString NoPartnerContractText(const QString& partnerName)
{
    return QStringLiteral("Nenurodyta partnerio agenturinė nuolaida... Partneris: ") + partnerName;
}

namespace {

// Writes the new percentages, one statement per percentage and block of ids.
void writePercentages(Database& db, const QMap<double, QList<qint64>>& byPercent)
{
    // Limits each IN list to 500 bound ids. For example, 1200 ids at one percentage give three
    // statements with 500, 500 and 200 ids.
    constexpr int kBlock = 500;
    for (auto it = byPercent.cbegin(); it != byPercent.cend(); ++it) {
        const QList<qint64>& ids = it.value();
        for (int from = 0; from < ids.size(); from += kBlock) {
            Params p{{QStringLiteral("x"), it.key()}};
            QStringList marks;
            for (int i = from; i < qMin(from + kBlock, int(ids.size())); ++i) {
                // Parameter names restart at i0 in every block, so each statement binds only x and
                // its own ids.
                const QString name = QStringLiteral("i%1").arg(i - from);
                marks << QStringLiteral(":") + name;
                p.insert(name, ids[i]);
            }
            db.exec(QStringLiteral("update imokos set anpr=:x where id in (%1)").arg(marks.join(u',')), p);
        }
    }
}

} // namespace

bool RecomputeAgencyDiscounts(Database& db, Dialogs& dialogs)
{
    QString missingPartner;
    {
        Transaction tx(db);
        // Nulls become zero first, so the anpr=0 filter below also picks up payments that never
        // had a value.
        db.exec(QStringLiteral("update sut_su_partn set skelbimas=0  where skelbimas is null"));
        db.exec(QStringLiteral("update sut_su_partn set reklama=0  where reklama is null"));
        db.exec(QStringLiteral("update imokos set anpr=0 where anpr is null "));
        auto refresh = [&] {
            auto rows = db.query(QStringLiteral("select id, detales_tipas, partnerisid, uzs_data from imokos_view_sask "
                                                "where partnerisid>0 and anpr=0 order by partnerisid, detales_tipas, id"));
            struct Contract {
                double skelbimas = 0, reklama = 0;
            };
            // Keyed by partner id and order date text, for example "7|" for partner 7 with no
            // date. An empty optional means no contract was found, and it is cached too.
            QHash<QString, std::optional<Contract>> contracts; // partner + order date
            QMap<double, QList<qint64>> updates;
            const int cId = rows->columnIndex(QStringLiteral("id"));
            const int cType = rows->columnIndex(QStringLiteral("detales_tipas"));
            const int cPartner = rows->columnIndex(QStringLiteral("partnerisid"));
            const int cDate = rows->columnIndex(QStringLiteral("uzs_data"));
            for (int r = 0; r < rows->rowCount(); ++r) {
                const qint64 partner = rows->value(r, cPartner).toLongLong();
                const QVariant date = rows->isNull(r, cDate) ? QVariant() : rows->value(r, cDate);
                const QString key = QString::number(partner) + u'|' + date.toString();
                auto it = contracts.find(key);
                if (it == contracts.end()) {
                    std::optional<Contract> c;
                    // A payment without an order date never gets a contract, so it stops the run.
                    if (!date.isNull()) {
                        auto found = db.query(QStringLiteral(" select skelbimas, reklama from sut_su_partn "
                                                             "where nuo<=:d1 and iki>=:d2 and pid=:pid order by id"),
                                              {{QStringLiteral("d1"), date}, {QStringLiteral("d2"), date}, {QStringLiteral("pid"), partner}});
                        // When several contracts cover the date, only the first by id is used.
                        if (found->rowCount() > 0)
                            c = Contract{found->isNull(0, 0) ? 0 : found->value(0, 0).toDouble(),
                                         found->isNull(0, 1) ? 0 : found->value(0, 1).toDouble()};
                    }
                    it = contracts.insert(key, c);
                }
                if (!*it) {
                    // Flushes the ids grouped so far before stopping, so those payments keep their
                    // new percentage once the transaction commits.
                    writePercentages(db, updates);
                    const QVariant name = db.scalar(QStringLiteral("select pavadinimas from klientai where id=:id"),
                                                    {{QStringLiteral("id"), partner}});
                    // An unknown partner id leaves the name in the message empty.
                    missingPartner = name.isNull() || !name.isValid() ? QString() : name.toString();
                    throw StopAfterAmounts{};
                }
                // Detail type 1 takes the contract's reklama percentage; any other or null type
                // takes skelbimas.
                const bool advertising = !rows->isNull(r, cType) && rows->value(r, cType).toInt() == 1;
                updates[advertising ? (*it)->reklama : (*it)->skelbimas] << rows->value(r, cId).toLongLong();
            }
            writePercentages(db, updates);
        };
        bool stopped = false;
        try {
            NormalisePayments(db, refresh);
        } catch (const StopAfterAmounts&) {
            stopped = true;
        }
        // Commits even after a stop, so everything written before it is kept. The dialog appears
        // only after the transaction scope has closed.
        tx.commit();
        if (!stopped)
            return true;
    }
    dialogs.error(NoPartnerContractText(missingPartner));
    return false;
}

} // namespace qav
