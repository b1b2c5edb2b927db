/*
 * Turns stored payment values into list captions: the payment method by its index, and the payment
 * state from amount, discount, VAT and amount paid.
 */
#include "payments/PaymentStates.h"
#include <QStringList>
#include <cmath>

namespace qav {

namespace {

bool readNumber(const QVariant& v, double& out)
{
    // Null, invalid and non-numeric values all fail, so PaymentState can tell a missing amount
    // from zero.
    if (v.isNull() || !v.isValid())
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

} // namespace

QString PaymentMethodCaption(const QVariant& mokBudas)
{
    if (mokBudas.isNull() || !mokBudas.isValid())
        return {};
    bool ok = false;
    const int m = mokBudas.toInt(&ok);
    if (!ok)
        return {};
    switch (m) {
    case 0: return QStringLiteral("Grynais");
    case 1: return QStringLiteral("Pavedimu");
    case 2: return QStringLiteral("Pinigų priėmimo kvitas");
    default: return {};
    }
}

QStringList PaymentMethodChoices()
{
    return {QStringLiteral("Grynais"), QStringLiteral("Pavedimu"), QStringLiteral("Pinigų priėmimo kvitas"),
            QStringLiteral("Išankstinis mokėjimas")};
}

QString PaymentState(const QVariant& suma, const QVariant& suman, const QVariant& paidValue, double vatRate)
{
    double s = 0, n = 0, paid = 0;
    if (!readNumber(suma, s) || !readNumber(suman, n))
        return {};
    if (!readNumber(paidValue, paid))
        return {};
    const double net = s - n;
    // Due includes VAT; for example suma 100, suman 20 and VAT 21 give net 80 and due 96.8.
    const double due = net + net * vatRate / 100;
    // amounts carry four decimals: compare them without the binary fractions' noise
    constexpr double eps = 1e-7;
    QString state;
    // Later tests overwrite earlier ones. With due 96.8, paid 96.75 first gives "Dalinis
    // mokėjimas", then "Sumokėta" because it is within 0.1 of due. Paid 0 ends as "Skola", or as
    // "100 % nuolaida" when suma equals suman (due 0 also passes the "Sumokėta" test first).
    if (due > 0 && paid < due + 0.1 - eps)
        state = QStringLiteral("Dalinis mokėjimas");
    if (paid > due + eps)
        state = QStringLiteral("Permokėta");
    if (std::abs(paid) < eps)
        state = QStringLiteral("Skola");
    if (paid - 0.1 <= due + eps && due <= paid + 0.1 + eps)
        state = QStringLiteral("Sumokėta");
    if (std::abs(s - n) < eps && std::abs(paid) < eps)
        state = QStringLiteral("100 % nuolaida");
    return state;
}

} // namespace qav
