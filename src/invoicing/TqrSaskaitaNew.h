#pragma once
#include "data/Database.h"
#include "invoicing/InvoiceLabels.h"
#include "ui/report/Report.h"
#include "ui/report/RowSource.h"
#include <QDate>
#include <functional>
#include <memory>
#include <optional>

namespace qav {

// One payment (imokos row) as the payments invoice reads it.
struct PaymentLineInput {
    std::optional<double> suma, suman, anpr, an;
    std::optional<int> dienuSk;
    std::optional<double> plotas; // area of the payment's detail
};

// The values the payments invoice computes for a line; nullopt prints empty.
struct PaymentLineValues {
    std::optional<double> vntKaina, nuolaidap, anpr, an, mokesciai, sumaPoNuolaidIrAgent, mokesciailt, total2, kvcmkaina;
};

// Line values of the payments invoice. vatRate is db_info.i2; agencyPercent gives the
// partner's agency discount percentage for the payment (asked only when needed).
PaymentLineValues ComputePaymentInvoiceLine(const PaymentLineInput& in, double vatRate,
                                            const std::function<double()>& agencyPercent);

// The payments invoice (report "Sąskaita ..."): one line per planned payment.
class TqrSaskaitaNew {
public:
    static inline const QString kTitle = QStringLiteral("Sąskaita ...");

    InvoiceLabels labels;
    CompanyDetails company;
    bool showNote = false; // the company's additional text (bank transfer invoices)

    // Opens the lines: `sql` selects imokos rows (all their columns). Each line looks up
    // the area and remark of its detail (detid) and the agency discount of the order's
    // partner (0: none) for its outlet, type and date; the VAT rate is company.vatRate.
    void openLines(Database& db, const QString& sql, const Params& params, int partnerId);
    // The same, each line taking the agency discount of the partner of its own order
    // (uzsakymas.partnerisid of the payment's uid; 0 or null: none): an invoice of
    // payments chosen from several orders.
    void openLinesOwnPartner(Database& db, const QString& sql, const Params& params);
    // The opened lines: the statement's columns plus Plotas, PastabaDet, vnt_kaina,
    // nuolaidap, mokesciai, "Suma_po_nuolaid_ir agent", mokesciailt, total2, kvcmkaina.
    std::shared_ptr<const report::TableSource> lines() const { return m_lines; }
    bool isEmpty() const { return !m_lines || m_lines->rowCount() == 0; }

    std::unique_ptr<report::Report> build() const;

private:
    void open(Database& db, const QString& sql, const Params& params, const std::function<int(const QVariant& uid)>& partnerOf);
    std::shared_ptr<report::TableSource> m_lines;
};

} // namespace qav
