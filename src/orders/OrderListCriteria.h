#pragma once
#include "data/Database.h"
#include <QDate>
#include <QString>

namespace qav {

struct CurrentUserInfo;

// The search boxes of the orders list (first tab "Užklausos parametrai"). A key of 0 or
// less means "not chosen".
struct OrderListCriteria {
    qint64 clientId = 0;      // chosen client (client search)
    qint64 partnerId = 0;     // "Pasirinkite tarpininką"
    qint64 responsibleId = 0; // "Pasirinkite atsakingą darbuotoją"
    qint64 registrarId = 0;   // "Pasirinkite registruojantį darbuotoją"
    qint64 broughtById = 0;   // "Klientą atvedė"
    bool interval = false;    // "Intervalas"
    QDate from, to;           // nuo, iki (also kept while "Intervalas" is off)
    QString freeText;         // "Užsakymo, sąskaitos, kvito nr."
    bool onlyUnformalised = false; // "Tik neapiforminti"
    bool includeDeleted = false;   // "Įtraukti ištrintus"
    bool onlyDeleted = false;      // "Tik ištrinti"
    bool onlyDebts = false;        // "Tik skolos"
    bool onlyUninvoiced = false;   // "Tik neišspausdintos sąsk."
    bool onlyBarter = false;       // "Tik savireklama, barteris"
};

// A condition on the orders view uzsakymai_view: the text that follows
// "select * from uzsakymai_view" (it starts with " where") with :named placeholders, and
// the values bound to them. The orders list keeps the one of its last search; the bulk
// lock and the partner invoice's marking reuse it. Nothing typed by the user is ever part
// of the text.
struct OrderListFilter {
    QString fragment;
    Params values;
    bool isEmpty() const { return fragment.isEmpty(); }
};

// The filter of a search: statusas, period (:d1, :d2), state flags, employees, client,
// partner and the free text (one bound pattern, matched case-insensitively in the order
// number, receipt, invoice number and remarks). A user of access level 0 or below sees
// only the orders he registered. `like` is the database's case-insensitive LIKE operator
// (Database::like()).
OrderListFilter BuildOrderListFilter(const OrderListCriteria& c, const CurrentUserInfo& user, const QString& like);

} // namespace qav
