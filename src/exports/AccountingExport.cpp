/*
 * Writes the two export files for the accounting program: the invoice-log history and the
 * per-invoice payments summary. Each export…() asks for the path and shows the outcome, while the
 * matching write…() streams a header line and then data lines through AccountingFileWriter. Before
 * writing any data, the payments export refreshes every invoiced payment's agency discount from
 * the partner contracts, inside one transaction. It then groups payments by invoice and adds VAT
 * taken from db_info. File failures arrive as FileError, which only the export…() functions catch
 * and show.
 */
#include "exports/AccountingExport.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "data/ServerRoutines.h"
#include "data/Settings.h"
#include "exports/AccountingFile.h"
#include "payments/PaymentNormalisation.h"
#include <QHash>
#include <optional>

namespace qav::AccountingExport {

QString historyHeader()
{
    return QStringLiteral("saskaita;data;vadybininkas;suma;polisu_duomenys;Draudejas;DKodas;DAdresas;Dpvmkodas;Dtelefonas;"
                          "Dmobilus;Dfaksas;Ddarbotelefonas;Demail;Dwww;Daassmuo;Daasmens_tel1;Daasmens_tel2;Dbankas_as");
}

QString paymentsHeader()
{
    return QStringLiteral("saskaita;data;vadybininkas;suma;pvm;pvmsuma;total;polisu_duomenys;Draudejas;DKodas;DAdresas;"
                          "Dpvmkodas;Dtelefonas;Dmobilus;Dfaksas;Ddarbotelefonas;Demail;Dwww;Daassmuo;Daasmens_tel1;"
                          "Daasmens_tel2;Dbankas_as");
}

QString readyText() { return QStringLiteral("Duomenys paruošti..."); }
QString settingsSection() { return QStringLiteral("SF Logas"); }

namespace {

// The column is looked up by name on each call. A column the rows lack and a SQL NULL both give an
// invalid QVariant, so callers cannot tell them apart.
QVariant cell(const RowStore& rows, int row, const char* column)
{
    const int c = rows.columnIndex(QString::fromLatin1(column));
    return (c < 0 || rows.isNull(row, c)) ? QVariant() : rows.value(row, c);
}

QString trimmedText(const RowStore& rows, int row, const char* column)
{
    const QVariant v = cell(rows, row, column);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Asks for the export file; empty when cancelled.
QString askFile(Dialogs& dialogs, const QString& suggested)
{
    // A path without a suffix gets ".txt". The empty path of a cancelled dialog stays empty, which
    // callers take as cancel.
    return AccountingFile::withExtension(
        dialogs.saveFile(QStringLiteral("Eksportas į Steko programą"), AccountingFile::fileFilter(), suggested));
}

} // namespace

QString orderNumbers(const RowStore& rows, int row)
{
    QString s = trimmedText(rows, row, "p1");
    // p1 is always placed first, even when empty. Only p2 … p15 are skipped when empty. For
    // example, p1 "A1 " and p3 " B2" give "A1,B2", while an empty p1 with p2 "X" gives ",X".
    for (int i = 2; i <= 15; ++i) {
        // The QByteArray temporary lives until the end of the full expression, so constData()
        // stays valid for the whole call.
        const QString v = trimmedText(rows, row, QStringLiteral("p%1").arg(i).toLatin1().constData());
        if (!v.isEmpty())
            s += u',' + v;
    }
    return s;
}

int writeHistory(Database& db, const QString& path, const QDate& d1, const QDate& d2, qint64 did, const QLocale& locale)
{
    // Opening truncates the file, or throws FileError when it cannot be opened.
    AccountingFileWriter file(path);
    // The header is passed as one field, so its own semicolons reach the file unchanged and text()
    // is not applied to it.
    file.writeLine({historyHeader()});
    // Any did of 0 or below is passed as 0.
    const auto rows = SFlogasSP(db, d1, d2, did > 0 ? did : 0);
    // Formats a column by its value's type, through AccountingFile::field().
    auto f = [&](int r, const char* column) { return AccountingFile::field(cell(*rows, r, column), locale); };
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QVariant suma = cell(*rows, r, "suma");
        const QVariant data = cell(*rows, r, "data");
        // Order numbers and the address go through text(), so a ';' or a line break in them cannot
        // split the line. Of the text columns, only the address is trimmed first.
        file.writeLine({
            f(r, "saskaita"),
            data.isNull() ? QString() : locale.toString(data.toDateTime().date(), QLocale::ShortFormat),
            f(r, "vadybininkas"),
            suma.isNull() ? QString() : AccountingFile::number(suma.toDouble(), locale),
            AccountingFile::text(orderNumbers(*rows, r)),
            f(r, "Draudejas"),
            f(r, "DKodas"),
            AccountingFile::text(trimmedText(*rows, r, "DAdresas")),
            f(r, "Dpvmkodas"),
            f(r, "Dtelefonas"),
            f(r, "Dmobilus"),
            f(r, "Dfaksas"),
            f(r, "Ddarbotelefonas"),
            f(r, "Demail"),
            f(r, "Dwww"),
            f(r, "Daasmuo"),
            f(r, "Daasmens_tel1"),
            f(r, "Daasmens_tel2"),
            f(r, "Dbankas_as"),
        });
    }
    file.close();
    // The count excludes the header line.
    return rows->rowCount();
}

bool exportHistory(Database& db, Dialogs& dialogs, const QDate& d1, const QDate& d2, qint64 did, const QLocale& locale)
{
    // The path is saved before the file is written, so a path whose write then fails is still
    // offered next time.
    const QString last = Settings::read(settingsSection(), QStringLiteral("FileName"));
    const QString path = askFile(dialogs, last.isEmpty() ? AccountingFile::defaultFileName() : last);
    if (path.isEmpty())
        return false;
    Settings::write(settingsSection(), QStringLiteral("FileName"), path);
    try {
        // Only FileError is caught here. Any other exception leaves this function.
        writeHistory(db, path, d1, d2, did, locale);
    } catch (const FileError& e) {
        dialogs.error(e.text());
        return false;
    }
    dialogs.plain(readyText());
    return true;
}

namespace {

// The partner's contracts valid on a day, lowest id first: (skelbimas, reklama).
struct ContractRates {
    // found stays false when no contract row matched. Even when found, either rate may still be
    // null.
    QVariant skelbimas, reklama;
    bool found = false;
};

} // namespace

PaymentsOutcome writePayments(Database& db, Dialogs& dialogs, const QString& path, const PaymentsExportInput& in,
                              const QLocale& locale)
{
    AccountingFileWriter file(path);
    file.writeLine({paymentsHeader()});

    // This column decides which date the period filter and the grouping apply to.
    const QString column = in.byInvoiceDate ? QStringLiteral("sask_data") : QStringLiteral("data");
    const Params period{{QStringLiteral("d1"), in.from}, {QStringLiteral("d2"), in.to}};
    const QString invoiced = QStringLiteral(" AND (saskaita IS NOT NULL OR length(rtrim(saskaita)) > 1)");

    {
        // Every write to imokos is one unit: a partner without a contract leaves the table
        // as it was.
        Transaction t(db);
        // Set inside the callback, because the callback cannot return a result itself.
        bool noContract = false;
        // The agency discount percentages of the period, from each partner's contract.
        const auto refreshPercentages = [&] {
            const auto rows = db.query(QStringLiteral("SELECT id, detales_tipas, partnerisid, uzs_data FROM imokos_view_sask "
                                                      "WHERE partnerisid > 0 AND %1 >= :d1 AND %1 <= :d2")
                                               .arg(column) +
                                           invoiced + QStringLiteral(" ORDER BY partnerisid, detales_tipas, id"),
                                       period);
            // Caches contract rates per partner and order day, so each pair is queried once. For
            // example, partner 7 gives a key of "7|" followed by the day's text.
            QHash<QString, ContractRates> contracts;
            for (int r = 0; r < rows->rowCount(); ++r) {
                const qint64 partner = cell(*rows, r, "partnerisid").toLongLong();
                const QVariant day = cell(*rows, r, "uzs_data");
                const QString key = QString::number(partner) + u'|' + day.toString();
                if (!contracts.contains(key)) {
                    ContractRates c;
                    // A null order day never looks for a contract. It keeps found false, so that
                    // row stops the export.
                    if (!day.isNull()) {
                        // The contract must cover the day (nuo ≤ day ≤ iki). When several do, the
                        // row with the lowest id is used.
                        const auto k = db.query(QStringLiteral("SELECT skelbimas, reklama FROM sut_su_partn "
                                                               "WHERE nuo <= :d1 AND iki >= :d2 AND pid = :pid ORDER BY id"),
                                                {{QStringLiteral("d1"), day}, {QStringLiteral("d2"), day}, {QStringLiteral("pid"), partner}});
                        if (k->rowCount() > 0) {
                            c.found = true;
                            c.skelbimas = cell(*k, 0, "skelbimas");
                            c.reklama = cell(*k, 0, "reklama");
                        }
                    }
                    contracts.insert(key, c);
                }
                const ContractRates& c = contracts[key];
                // detales_tipas 1 takes the reklama rate, and any other value takes skelbimas.
                const QVariant rate = cell(*rows, r, "detales_tipas").toInt() == 1 ? c.reklama : c.skelbimas;
                // A missing contract, or a null rate for the needed type, names the partner, sets
                // the flag and leaves the loop. The name is empty when klientai has no such row.
                // Updates made up to this point stay uncommitted.
                if (!c.found || rate.isNull()) {
                    const QVariant name = db.scalar(QStringLiteral("SELECT pavadinimas FROM klientai WHERE id = :id"),
                                                    {{QStringLiteral("id"), partner}});
                    dialogs.error(QStringLiteral("Nenurodyta partnerio agenturinė nuolaida... Partneris: ") +
                                  (name.isNull() ? QString() : name.toString()));
                    noContract = true;
                    return;
                }
                db.exec(QStringLiteral("UPDATE imokos SET anpr = :x WHERE id = :id"),
                        {{QStringLiteral("x"), rate.toDouble()}, {QStringLiteral("id"), cell(*rows, r, "id")}});
            }
        };
        NormalisePayments(db, refreshPercentages);
        // The file already holds the header, so closing it leaves a one-line file.
        if (noContract) {
            file.close();
            return PaymentsOutcome::NoContract; // the transaction rolls back
        }
        // Commits only when every row found its rate.
        t.commit();
    }

    // R is the VAT percentage: column i2 of the db_info row with the lowest id, or 0 when there is
    // no row or the value is null.
    const QVariant vat = db.scalar(QStringLiteral("SELECT i2 FROM db_info ORDER BY id"));
    const double R = vat.isNull() ? 0.0 : vat.toDouble();
    const QString groupColumns =
        QStringLiteral("sask_data, serija, saskaita, klientasid, partnerisid, sask_tarp_klientui, darbuotojasid");
    // Returns one row per distinct combination of the grouping columns, with the sums of suma,
    // suman and an. In the ORDER BY, each "x IS NULL" term sorts false before true, so nulls
    // follow the values of that column.
    const auto groups = db.query(
        QStringLiteral("SELECT sum(suma) AS sumat, sum(suman) AS sumant, sum(an) AS ant, %1 FROM imokos_view_sask "
                       "WHERE %2 >= :d1 AND %2 <= :d2")
                .arg(groupColumns, column) +
            invoiced +
            QStringLiteral(" GROUP BY %1 ORDER BY saskaita, sask_data IS NULL, sask_data, serija IS NULL, serija, "
                           "klientasid IS NULL, klientasid, partnerisid IS NULL, partnerisid, "
                           "sask_tarp_klientui IS NULL, sask_tarp_klientui, darbuotojasid IS NULL, darbuotojasid")
                .arg(groupColumns),
        period);

    // Caches buyers and employees per id, so each is queried once. An employee with no row, or
    // with a null vardas, is cached as no name.
    QHash<qint64, std::shared_ptr<RowStore>> buyers;
    QHash<qint64, std::optional<QString>> employees;
    for (int g = 0; g < groups->rowCount(); ++g) {
        const QString invoice = cell(*groups, g, "saskaita").toString();
        // the employee: both names trimmed, or the first name alone
        const qint64 employeeId = cell(*groups, g, "darbuotojasid").toLongLong();
        if (!employees.contains(employeeId)) {
            const auto e = db.query(QStringLiteral("SELECT vardas, pavarde FROM darbuotojai WHERE id = :id"),
                                    {{QStringLiteral("id"), employeeId}});
            std::optional<QString> name;
            // The name is the trimmed vardas, plus a space and the trimmed pavarde when that is
            // not null. For example, "Jonas " and " Jonaitis" give "Jonas Jonaitis".
            if (e->rowCount() > 0 && !cell(*e, 0, "vardas").isNull()) {
                name = cell(*e, 0, "vardas").toString().trimmed();
                const QVariant surname = cell(*e, 0, "pavarde");
                if (!surname.isNull())
                    *name += u' ' + surname.toString().trimmed();
            }
            employees.insert(employeeId, name);
        }
        const std::optional<QString> employee = employees.value(employeeId);
        // A group whose employee has no name is only warned about and left out of the file. The
        // export goes on.
        if (!employee) {
            dialogs.warning(QStringLiteral("Problema su sąskaita: ") + invoice);
            continue;
        }

        // sask_tarp_klientui 1 bills the partner, and any other value bills the client. A buyer
        // with no klientai row leaves every buyer field empty.
        const qint64 buyerId = cell(*groups, g, "sask_tarp_klientui").toInt() == 1 ? cell(*groups, g, "partnerisid").toLongLong()
                                                                                   : cell(*groups, g, "klientasid").toLongLong();
        if (!buyers.contains(buyerId))
            buyers.insert(buyerId, std::shared_ptr<RowStore>(db.query(QStringLiteral("SELECT * FROM klientai WHERE id = :id"),
                                                                      {{QStringLiteral("id"), buyerId}})));
        const RowStore& buyer = *buyers.value(buyerId);
        const bool hasBuyer = buyer.rowCount() > 0;
        auto b = [&](const char* c) { return hasBuyer ? AccountingFile::field(cell(buyer, 0, c), locale) : QString(); };
        QString address;
        if (hasBuyer) {
            const QVariant street = cell(buyer, 0, "nadresas");
            const QVariant city = cell(buyer, 0, "nmiestas");
            // Gives the street and city joined by a space, or the street alone when the city is
            // null. A null street with a city yields the city after a leading space.
            address = city.isNull() ? (street.isNull() ? QString() : street.toString())
                                    : street.toString() + u' ' + city.toString();
        }

        const QVariant sumat = cell(*groups, g, "sumat");
        const QVariant sumant = cell(*groups, g, "sumant");
        const QVariant ant = cell(*groups, g, "ant");
        double A = 0;
        // A is the net amount. It is sumat minus sumant minus ant when both of those are present,
        // otherwise sumat alone, and 0 when sumat is null. For example, 100, 20 and 5 with R 21
        // give A 75, VAT 15.75 and total 90.75.
        if (!sumat.isNull())
            A = (sumant.isNull() || ant.isNull()) ? sumat.toDouble() : sumat.toDouble() - sumant.toDouble() - ant.toDouble();
        const double vatAmount = A * R / 100;
        const QVariant date = cell(*groups, g, "sask_data");

        // Fields follow paymentsHeader() in order. Dwww is always written empty, and
        // Ddarbotelefonas takes nnamutel.
        file.writeLine({
            AccountingFile::text(invoice),
            date.isNull() ? AccountingFile::text(in.fromDateText) : locale.toString(date.toDateTime().date(), QLocale::ShortFormat),
            AccountingFile::text(*employee),
            AccountingFile::number(A, locale),
            AccountingFile::number(R, locale),
            AccountingFile::number(vatAmount, locale),
            AccountingFile::number(A + vatAmount, locale),
            QStringLiteral("Sąskaita už reklamą/skelbimus"),
            b("pavadinimas"),
            b("kodas"),
            AccountingFile::text(address),
            b("pvmkodas"),
            b("ntelefonas"),
            b("nmobtelefonas"),
            b("nfaksas"),
            b("nnamutel"),
            b("email"),
            QString(),
            b("asmuo"),
            b("asmens_telefonas1"),
            b("asmens_telefonas2"),
            b("saskaita"),
        });
    }
    file.close();
    // Shown only after the whole file has been closed without error.
    dialogs.plain(readyText());
    return PaymentsOutcome::Done;
}

bool exportPayments(Database& db, Dialogs& dialogs, const PaymentsExportInput& in, const QLocale& locale)
{
    // Unlike the history export, this one remembers no earlier path and always suggests the
    // default name.
    const QString path = askFile(dialogs, AccountingFile::defaultFileName());
    if (path.isEmpty())
        return false;
    try {
        // NoContract gives false, and its error has already been shown.
        return writePayments(db, dialogs, path, in, locale) == PaymentsOutcome::Done;
    } catch (const FileError& e) {
        dialogs.error(e.text()); // the system's own text; a database failure goes to the general handler
        return false;
    }
}

} // namespace qav::AccountingExport
