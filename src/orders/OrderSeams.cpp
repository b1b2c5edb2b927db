/*
 * Builds the fallback set of order seams. Each seam, when called, shows an information message
 * naming its function and returns the same result as a user choosing nothing: nullopt, or 0 for a
 * new client id. Nothing else is changed.
 */
#include "orders/OrderSeams.h"
#include "data/Dialogs.h"

namespace qav {

QString OrderSeams::notAvailableText(const QString& function)
{
    return QStringLiteral("Funkcija „%1“ šioje programos versijoje dar neprieinama.").arg(function);
}

OrderSeams OrderSeams::unavailable(Dialogs& dialogs)
{
    // The lambdas keep a pointer to the dialogs object, so that object must outlive the returned
    // seams.
    Dialogs* d = &dialogs;
    auto tell = [d](const QString& function) { d->info(notAvailableText(function)); };
    OrderSeams s;
    s.selectClient = [tell](const QList<ClientRow>&) -> std::optional<int> {
        tell(QStringLiteral("Kliento pasirinkimas"));
        return std::nullopt;
    };
    s.openClientCard = [tell](qint64) { tell(QStringLiteral("Kliento kortelė")); };
    s.newClientCard = [tell](const QString&) -> qint64 {
        tell(QStringLiteral("Kliento kortelė"));
        return 0;
    };
    s.openMediaList = [tell] { tell(QStringLiteral("Media sąrašas")); };
    s.attachedDocuments = [tell](int, qint64) -> std::optional<int> {
        tell(QStringLiteral("Priedai"));
        return std::nullopt;
    };
    s.issueClientInvoice = [tell] { tell(QStringLiteral("Sąskaita")); };
    s.printOrder = [tell] { tell(QStringLiteral("Užsakymo spausdinimas")); };
    s.printMediaOrders = [tell] { tell(QStringLiteral("Media užsakymų spausdinimas")); };
    return s;
}

} // namespace qav
