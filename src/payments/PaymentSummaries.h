#pragma once
#include "data/Dataset.h"
#include <QDate>
#include <QString>

namespace qav {

// "Klientų skolos": payments of orders without a partner, summed per client.
struct ClientDebtCriteria {
    QDate from, to;
    qint64 clientId = 0;
    bool sortByClient = false; // "Rūšiuoti pagal klientus"; else by debt, largest first
    bool onlyDebts = false;    // "Tik skolos": unpaid payments (paid flag 0)
};

// "Tarpininkų skolos": payments of partners' orders, summed per partner.
struct PartnerDebtCriteria {
    QDate from, to;
    qint64 partnerId = 0;
    bool onlyDebts = false;
};

// "Apyvartos suvestinės": payments summed per client.
struct TurnoverCriteria {
    QDate from, to;
    qint64 clientId = 0;
    qint64 partnerId = 0;
    QString partnerText;         // the drop-down's text, shown in Partneris
    bool withoutPartners = false; // "Be tarpininkų"
};

// The three summaries of the payments window, each an open dataset after its search.
// VAT is db_info.i2 as a whole number; every value is bound.
//   clientDebts: klientasid, klientas, visa_suma, sumoketa (the sum of the discounts
//     suman, not of the amounts paid), skola (suma - suman), pvm, sumoketa_pvm, visas_pvm,
//     calculated Viso = skola + pvm (0 when either is null);
//   partnerDebts: partnerisid, sumoketa (amounts paid), suma, suman, an, skola
//     (suma - suman - an), pvm, calculated Partneris (name from Tarpininkai_view) and
//     viso = skola + pvm - sumoketa (0 when any is null);
//   turnover: klientasid, klientas, Suteikta_paslaugu, Suteiktos_nuolaidos,
//     Agenturine_nuolaida, Pries_PVM, PVM, Total, calculated Partneris (the partner's
//     text when a partner is chosen, else empty).
class PaymentSummaries {
public:
    // A summary's shown column: its field and the caption the grid and the sheet carry.
    struct Column {
        QString field;
        QString caption;
    };
    static const QList<Column>& clientDebtColumns();
    static const QList<Column>& partnerDebtColumns();
    static const QList<Column>& turnoverColumns();

    explicit PaymentSummaries(Database& db);

    void searchClientDebts(const ClientDebtCriteria& c);
    void searchPartnerDebts(const PartnerDebtCriteria& c);
    // First gives the orders without a partner partnerisid 0.
    void searchTurnover(const TurnoverCriteria& c);

    Dataset clientDebts;
    Dataset partnerDebts;
    Dataset turnover;

private:
    Database& m_db;
    QString m_turnoverPartner;
};

} // namespace qav
