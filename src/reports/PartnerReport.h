#pragma once
#include "data/Database.h"
#include "reports/ReportCommon.h"
#include "reports/ReportInput.h"
#include "ui/report/Report.h"
#include <QDate>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace qav {

class Dialogs;
struct CurrentUserInfo;

// The partner reports by fact (report types 2, 3 and 8 of the orders list): what was
// published or broadcast for a partner, per detail and day amount, with the agency
// discount of the partner's contract.
namespace PartnerReport {

// 2 advertising, 3 ads and text advertising, 8 additional services.
bool isPartnerType(int reportType);

// One line: one order detail and one day amount (days of a detail with different
// amounts stay apart).
struct Row {
    qint64 id = 0;              // the detail
    int detalesTipas = 0;
    int parodymuSk = 0;         // number of days
    QVariant plotas;
    QVariant suma;              // sum of the day amounts after the client discount
    double komisas = 0;         // the partner's agency discount percentage
    QVariant nuolaida;          // suma × komisas / 100
    QVariant mokesciai;
    QString maketas, skelbikas, skelbimas;
    QString datos;              // "5.3, 5.12, " — every day of the detail
    qint64 skelbikasid = 0;
};

struct Result {
    std::vector<Row> rows;
    QDate contractDate;         // the one date the contracts are taken on
    bool agencyDiscount = true; // the partner's taikytiAN
};

// The rows. Without a partner shows "Nurodykite tarpininką-agentūrą..." (error) and
// returns nullopt; with no row shows "Nieko nerasta...." (information) and returns nullopt.
std::optional<Result> compute(Database& db, int reportType, const ReportInput& in, const CurrentUserInfo& user,
                              Dialogs& dialogs);

struct Headers {
    QString title;              // by type
    QString period;             // "Laikotarpis: …" or empty
    QStringList customer;       // "Užsakovas: …", "Įmonės kodas: …", "Adresas: …"
    QString signName, signPosition;
};
Headers headers(Database& db, int reportType, const ReportInput& in, const CurrentUserInfo& user);

struct Totals {
    double suma = 0, nuolaida = 0, beforeVat = 0, vat = 0, total = 0;
};
// The summary: the VAT is a fixed 21 %.
Totals totals(const std::vector<Row>& rows);

// The rows as a report source with the calculated `1cmkaina` and `kaina`.
std::shared_ptr<report::TableSource> source(const std::vector<Row>& rows);

std::unique_ptr<report::Report> layout(std::shared_ptr<report::TableSource> src, int reportType, const Headers& h,
                                       const ReportCompany& company);

QString noPartnerText(); // "Nurodykite tarpininką-agentūrą..."

} // namespace PartnerReport
} // namespace qav
