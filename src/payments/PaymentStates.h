#pragma once
#include <QString>
#include <QVariant>

namespace qav {

// The payment method's caption in the payments list (`Mokejimo_budas`): 0 "Grynais",
// 1 "Pavedimu", 2 "Pinigų priėmimo kvitas"; any other value (a prepayment too) or null
// shows nothing.
QString PaymentMethodCaption(const QVariant& mokBudas);

// The captions of the payment-method choice lists, in the order of their index.
QStringList PaymentMethodChoices();

// The payment's state (`Imokos_statusas`) from its amount, discount and amount paid (with
// VAT), the VAT rate in percent. Steps in order, each later one that holds overwriting:
//   due > 0 and paid < due + 0.1 -> "Dalinis mokėjimas"; paid > due -> "Permokėta";
//   paid = 0 -> "Skola"; paid - 0.1 <= due <= paid + 0.1 -> "Sumokėta";
//   suma = suman and paid = 0 -> "100 % nuolaida".
// A null amount or discount leaves it empty; so does a null amount paid (every step
// compares it). Never throws.
QString PaymentState(const QVariant& suma, const QVariant& suman, const QVariant& paid, double vatRate);

} // namespace qav
