#pragma once
#include "invoicing/InvoicePreview.h"
#include "orders/OrderFixture.h"
#include "ui/report/Report.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportPainter.h"
#include <QDir>
#include <deque>

namespace qav::test::invfx {

// A preview that answers from a queue (Closed when empty) and keeps the text of every
// invoice it showed.
struct ScriptedPreview {
    std::deque<PreviewOutcome> outcomes;
    QStringList shown; // laid-out text of each previewed invoice
    InvoicePreview hook()
    {
        return [this](const report::Report& r) {
            const report::ReportPages pages = report::layoutReport(r);
            shown << pages.text();
            // QAV_KEEP_PDF=<dir>: every previewed invoice is kept as a PDF to look at
            const QString keep = qEnvironmentVariable("QAV_KEEP_PDF");
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
                report::writePdf(pages, QStringLiteral("%1/%2-%3.pdf").arg(keep, QString::fromUtf8(test->name())).arg(shown.size()));
            }
            if (outcomes.empty())
                return PreviewOutcome::Closed;
            const PreviewOutcome o = outcomes.front();
            outcomes.pop_front();
            return o;
        };
    }
};

// The order fixture plus what invoices need: the company, a client with its details
// (company, VAT payer), two partners (agency discount applies / does not), contracts of
// the first partner for both outlets, five-digit numbers, VAT 21 %.
class InvoiceFixture : public orderfx::OrderFixture {
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("update db_info set sask_sud_sk=5, pavadinimas='UAB Agentūra', adresas='Gedimino pr. 1', "
                                 "kodas='111', pvm_kodas='LT111', saskaita='LT01', bankas='Bankas'"));
        db().exec(QStringLiteral("update klientai set adresas='Laisvės al. 5', miestas='Kaunas', tipas=1, pvmkodas='LT123456', "
                                 "saskaita='LT77', bankas='SEB' where id=:id"),
                  {{QStringLiteral("id"), clientId}});
        partnerId = insert("klientai", {{"pavadinimas", "UAB Tarpininkas"}, {"adresas", "Pylimo g. 2"}, {"miestas", "Vilnius"},
                                        {"kodas", "222"}, {"tipas", 1}, {"tarpininkas", 1}, {"taikytiAN", 1}, {"aktyvus", 1}});
        partner2Id = insert("klientai", {{"pavadinimas", "Tarpininkas be AN"}, {"adresas", "Tilto g. 3"}, {"miestas", "Klaipėda"},
                                         {"kodas", "333"}, {"tipas", 0}, {"tarpininkas", 1}, {"taikytiAN", 0}, {"aktyvus", 1}});
        contract(partnerId, mediaId, QDate(2025, 1, 1), QDate(2025, 12, 31), 10, 15, 5);
        contract(partnerId, media2Id, QDate(2025, 1, 1), QDate(2025, 12, 31), 20, 25, 0);
        CurrentUser().fullName = QStringLiteral("Jonas Jonaitis");
        CurrentUser().position = QStringLiteral("Vadybininkas");
    }

    qint64 contract(qint64 pid, qint64 sid, const QDate& from, const QDate& to, QVariant ads, QVariant adv, QVariant services)
    {
        return insert("sut_su_partn", {{"pid", pid}, {"sid", sid}, {"nuo", QDateTime(from, QTime(0, 0))},
                                       {"iki", QDateTime(to, QTime(0, 0))}, {"skelbimas", ads}, {"reklama", adv},
                                       {"paslauga", services}});
    }

    // An order of the client on a date, optionally brought by a partner.
    qint64 orderOn(const QDate& d, qint64 partner = 0, int statusas = 0, qint64 client = 0)
    {
        return insert("uzsakymas", {{"numeris", "U1"}, {"klientasid", client ? client : clientId}, {"darbuotojasid", userId},
                                    {"registratoriusid", userId}, {"data", QDateTime(d, QTime(0, 0))}, {"statusas", statusas},
                                    {"busena", 1}, {"suma", 0}, {"nuolaidaLT", 0}, {"suma_total", 100}, {"partnerisid", partner},
                                    {"sask_tarp_klientui", 0}, {"barteris", 0}, {"locked", 0}, {"Sumoketa", 0},
                                    {"saskaita_isspausdinta", 0}, {"spec_kaina", 0}});
    }

    // A priced detail: amount, client discount %, discount amount.
    qint64 pricedDetail(qint64 orderId, int type, double suma, double nuolaida, double nuolaidaLT, qint64 media = 0)
    {
        return insert("udetale", {{"uid", orderId}, {"vieta", "Vieta"}, {"detales_tipas", type}, {"skelbikasid", media ? media : mediaId},
                                  {"suma", suma}, {"nuolaida", nuolaida}, {"nuolaidaLT", nuolaidaLT}, {"komisas", 0},
                                  {"mokesciai", 21}, {"parodymu_sk", 1}, {"zsk", 0}});
    }

    QString text(const QString& sql, const Params& p = {})
    {
        const QVariant v = scalar(sql, p);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    double num(const QString& sql, const Params& p = {}) { return scalar(sql, p).toDouble(); }
    int counter() { return scalar(QStringLiteral("select sask_nr from db_info")).toInt(); }

    ScriptedPreview preview;
    qint64 partnerId = 0, partner2Id = 0;
};

} // namespace qav::test::invfx
