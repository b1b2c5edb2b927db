#pragma once
#include "data/Database.h"
#include "data/Dataset.h"
#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace qav {

class Dialogs;

// The execution list ("Užsakymų vykdymas"): every publication or broadcast date of the
// formalised orders' details in a period, of our installation and, when chosen, of the
// other one, merged in one list.
namespace Execution {

// The kind radio group, in its order.
enum class Kind { Ads = 0, Advertising = 1, TextAdvertising = 2, AdsAndText = 3 };
// " Eksportuoti  ": "Be numerio", "Laikr. užs. Nr", "Užsak. Nr."
enum class Numbering { None = 0, Newspaper = 1, Order = 2 };

struct SearchInput {
    QDate from, to;
    qint64 mediaId = 0;  // outlet; 0 none
    QString text;        // "Paieška pagal skelbimo fragmentą"
    Kind kind = Kind::Ads;
};

// The choices of the "Nustatymai" tab and the window's remembered values, kept in the
// settings store under "Vykdymas". The other installation's connection text is kept
// there too, never with a password.
struct Options {
    QDate from, to;
    Numbering numbering = Numbering::Newspaper;
    bool otherAds = false;     // " Papildomai traukti skelbimus iš kitos sistemos "
    bool otherInfo = false;    // " Papildomai traukti kitą info iš kitos sistemos "
    bool ourIsKolvisa = false; // "Mūsų sistema - Kolvisa" (else Tavrena)
    QDate otherFrom;           // "Iš kitos sistemos imti užsakymus, įvestus nuo"
    QString otherConnection;   // the other installation's connection text

    static Options load();
    void save() const;

    QString ourCode() const { return ourIsKolvisa ? QStringLiteral("XB") : QStringLiteral("XA"); }
    QString otherCode() const { return ourIsKolvisa ? QStringLiteral("XA") : QStringLiteral("XB"); }
    // Whether the kind takes the other installation's rows.
    bool usesOther(Kind kind) const;
};

struct Query {
    QString sql;
    Params params;
};

// The statement over detales_isklotine_view on one database: our rows with `code`, or
// (with `ordersFrom`) the other installation's rows of orders dated from it on. `like`
// is that database's case-insensitive LIKE.
Query buildQuery(const SearchInput& in, const QString& code, const QString& like, const QDate& ordersFrom = {});

// Sorts merged rows: date, rubric, first page, highlight, order number (texts compared
// case-insensitively, nulls first); rows that tie keep their order.
std::unique_ptr<RowStore> mergeRows(std::unique_ptr<RowStore> ours, std::unique_ptr<RowStore> theirs);

// The list's calculated columns.
QString highlightText(int paryskintas); // paryskinimai
void attachCalculated(Dataset& ds);

// The details tab after a search: "Reklama" unless the kind is "Skelbimai".
bool showsAdvertisingTab(Kind kind);

// The list and its search. A failure of either connection shows the database's message
// and leaves the list as it was.
class List {
public:
    List(Database& db, Dialogs& dialogs);
    ~List();

    Dataset& rows() { return m_rows; }
    // Runs a search; false when it failed (the message was shown).
    bool search(const SearchInput& in, const Options& opt);

    // Opens the other installation's database; the default asks libpq's password file
    // first and then the user (the password is never kept). Tests replace it.
    std::function<std::unique_ptr<Database>(const QString& connection)> openOther;
    // A password typed in the connection dialog for this window's life (never stored).
    void setOtherPassword(const QString& password) { m_otherPassword = password; m_other.reset(); }
    // True when the row came from the other installation (its ids mean nothing here).
    bool isOtherRow(int row = -1) const;
    QString ourCode() const { return m_ourCode; }

private:
    std::unique_ptr<Database> defaultOpenOther(const QString& text);
    Database& m_db;
    Dialogs& m_dialogs;
    Dataset m_rows;
    std::unique_ptr<Database> m_other;
    QString m_otherText;
    QString m_otherPassword;
    QString m_ourCode = QStringLiteral("XA");
};

} // namespace Execution
} // namespace qav
