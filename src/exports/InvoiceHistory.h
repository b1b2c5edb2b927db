#pragma once
#include "data/Dataset.h"
#include <QDate>
#include <QString>
#include <functional>

namespace qav {

class Database;
class Dialogs;

// The rules of the invoice history window ("Atspausdintų sąskaitų  istorija"): the
// period and client of the VAT invoice log list, the list itself (SFlogasSP with the
// calculated `sumaf`), deleting an entry, and the two exports.
class InvoiceHistory {
public:
    // Shows the client search result (several clients) and reports whether the user took
    // one; the rows dataset is then on the chosen client. The window passes
    // TfmSelectKlientas::choose.
    using ChooseClient = std::function<bool(Dataset& rows)>;

    InvoiceHistory(Database& db, Dialogs& dialogs);

    // On show: from = today - 30, to = today + 1, no client.
    void reset(const QDate& today = QDate::currentDate());
    QDate from, to;

    // The client box.
    static QString clientPrompt() { return QStringLiteral("Pasirinkite klientą"); }
    static QString unfilteredText() { return QStringLiteral("Pasirinkite draudėją"); }
    qint64 chosenClient() const { return m_client; } // -1 none, 0 all, > 0 one client
    QString clientText() const { return m_clientText; }
    void clientKeyPressed() { m_client = -1; }
    // Enter in the box: blank -> all clients (0); else a case-insensitive search by name,
    // several rows through choose(). False when nothing was taken.
    bool clientEntered(const QString& text, const ChooseClient& choose);
    // "Nefiltruoti".
    void unfilter();

    // "&Rodyti".
    void show();
    Dataset& list() { return m_list; }
    bool hasRows() const { return m_list.isOpen() && !m_list.isEmpty(); }

    // "&Šalinti": asks "Ar tikrai pašalinti istorijos įrašą?"; on Yes deletes the current
    // entry, shows the list again on the neighbouring row. True when deleted.
    bool deleteCurrent();

    // "&Stekui": the history export of the window's current parameters, then the list on
    // its first row.
    bool exportToAccounting();
    // The spreadsheet button (only while the list is open): sheet "from - to".
    bool exportToSpreadsheet(const QString& fromText, const QString& toText);

private:
    Database& m_db;
    Dialogs& m_dialogs;
    Dataset m_list;
    qint64 m_client = -1;
    QString m_clientText;
};

} // namespace qav
