#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace qav {

class Dialogs;

// The windows of other parts of the program that the order and detail windows call.
// Each is one function; until its window is wired in, the default tells the user
// plainly that the function is not available yet and changes nothing.
struct OrderSeams {
    // One client row of the client search.
    struct ClientRow {
        qint64 id = 0;
        QString name;
        QVariant extraDiscount; // papildoma_nuolaida
        QString code;           // kodas
        QVariant discount;      // nuolaida
        QVariant specialPrices; // spec_kaina
    };

    // The client selection dialog (TfmSelectKlientas) over several found clients: the
    // index of the confirmed row, or nullopt when the user chose none.
    std::function<std::optional<int>(const QList<ClientRow>& rows)> selectClient;
    // The client card (TfmKliento_Korta) of an existing client (client or partner).
    std::function<void(qint64 clientId)> openClientCard;
    // The client card on a new client named `name`; the new client's id, or 0.
    std::function<qint64(const QString& name)> newClientCard;
    // The media list window, modal.
    std::function<void()> openMediaList;
    // The attached-documents window (TfmPriedai) for an owner, modal: the number of
    // documents attached when it closed, or nullopt when it reports none.
    std::function<std::optional<int>(int ownerKind, qint64 ownerId)> attachedDocuments;
    // "Sąskaita": the client invoice of the current order.
    std::function<void()> issueClientInvoice;
    // "Užsakymas": the order sheet; "Media": the media order sheets.
    std::function<void()> printOrder;
    std::function<void()> printMediaOrders;

    // Every seam set to its "not available yet" default, told through `dialogs`.
    static OrderSeams unavailable(Dialogs& dialogs);
    // The text shown by a seam that is not wired yet.
    static QString notAvailableText(const QString& function);
};

} // namespace qav
