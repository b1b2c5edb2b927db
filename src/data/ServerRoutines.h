#pragma once
#include "data/Database.h"
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

// The routines the database used to keep as stored procedures. Each runs as one
// transaction on the given connection; failures throw DbError.
namespace qav {

// A document to attach (table `dokumentai`).
struct PriedasAddParams {
    int kamPriklauso = 0;   // 1 order detail, 2 client, 10 company templates
    qint64 objektasId = 0;  // the owner's id
    qint64 vadybininkasId = 0;
    int tipas = 0;          // 1 scanned JPEG, 5 file from disk
    QString dydis;          // size text, e.g. "2Kb"; cut to 10 characters
    QString pavadinimas;    // shown name; cut to 100 characters; never used as a file name
    QByteArray objektas;    // the bytes
};

// Adds a document and returns its id. With db_info.priedai_diske = 1 the bytes go to
// a new file, named by the program, in the folder db_info.priedu_adresas
// (saugojimo_budas 1, failo_vardas_diske = that name); otherwise into `objektas`
// (saugojimo_budas 0). A missing folder or a failed write adds nothing.
qint64 priedas_add(Database& db, const PriedasAddParams& p);

// The bytes of a document, from the table or from its file in the documents folder.
// An unknown document, or a file that is gone or unreadable, throws DbError.
QByteArray priedas_gauti(Database& db, qint64 documentId);

// One row of the VAT invoice log (`pvm_logas`); every field may be null.
struct PvmLogasParams {
    QVariant draudejasid;
    QVariant vadybininkasid;
    QVariant uid;           // the order current in the orders list
    QVariant komentaras;
    QVariant saskaita;      // the number text, series and padded number
    QVariant suma;
    QVariant data;
    std::array<QVariant, 15> p; // p1 … p15
};

// Logs an invoice once per number text: the duplicate check and the insert are one
// statement (a unique index on the number text). Returns the new id, or 0 when that
// number text was logged already.
qint64 add_to_pvm_logas(Database& db, const PvmLogasParams& p);

// Appends a text (up to 300 characters) to the order's `pastabos` on a line of its
// own. Returns false when there is no such order or the text is empty.
bool uzsakymas_pastaba_add(Database& db, qint64 orderId, const QString& priedas);

// The VAT invoice log entries dated from d1 to d2, both days whole, with the
// employee's name and the buyer's details; did > 0 keeps one buyer. Ordered by date.
// Columns: id, vadybininkasid, data, draudejasid, komentaras, suma (two decimals),
// saskaita, p1 … p15, vadybininkas, Draudejas, DKodas, DAdresas, Dmiestas, Dpvmkodas,
// Dtelefonas, Dmobilus, Dfaksas, Ddarbotelefonas, Demail, Dwww, Daasmuo,
// Daasmens_tel1, Daasmens_tel2, Dbankas_as.
std::unique_ptr<RowStore> SFlogasSP(Database& db, const QDate& d1, const QDate& d2, qint64 did);
// The statement SFlogasSP runs and its parameters, for a dataset that lists its rows.
QString SFlogasSql();
Params SFlogasParams(const QDate& d1, const QDate& d2, qint64 did);

} // namespace qav
