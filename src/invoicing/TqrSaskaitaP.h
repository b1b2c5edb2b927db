#pragma once
#include "data/Database.h"
#include "invoicing/InvoiceLabels.h"
#include "invoicing/InvoiceNumbers.h"
#include "ui/report/Report.h"
#include "ui/report/RowSource.h"
#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>

namespace qav {

// The partner-style invoice (report "Sąskaita partneriui"): one line per detail type with
// the columns turinys, suma, nuolaidap, anlt, sumat, mokesciailt, sumag. Printed, it
// writes itself to the VAT invoice log.
class TqrSaskaitaP {
public:
    static inline const QString kTitle = QStringLiteral("Sąskaita partneriui");

    InvoiceLabels labels;
    CompanyDetails company;
    QString numberText = kNoInvoiceNumber; // logged; "B/N" is never logged

    // What the log entry takes from the orders list when the invoice is printed.
    struct LogSource {
        Database* db = nullptr;
        std::optional<qint64> currentOrderId; // the list's current row; none without a search result
        QVariant partnerKey;                  // the key of the list's partner box
        QDateTime invoiceDate;
        QList<qint64> listOrderIds;           // the list's rows in order
    };
    LogSource log;

    void setLines(std::shared_ptr<const report::RowSource> lines) { m_lines = std::move(lines); }
    void openLines(Database& db, const QString& sql, const Params& params);
    const report::RowSource* lines() const { return m_lines.get(); }
    bool isEmpty() const { return !m_lines || m_lines->rowCount() == 0; }

    // Running values, reset when the title is printed.
    QString comment() const { return m_state->comment; }
    double amountForLog() const { return m_state->amount; }

    // The report; its afterPrint logs the invoice with the number text, the log source
    // and the total of suma its summary printed (failures are swallowed).
    std::unique_ptr<report::Report> build();
    // The log entry of a printed invoice: nothing without the list's current order or
    // with a partner key that is not a whole number. True when a row was written.
    static bool logInvoice(const LogSource& source, const QString& numberText, double amount);

private:
    struct State {
        QString comment;
        double amount = 0;
    };
    std::shared_ptr<const report::RowSource> m_lines;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace qav
