#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace qav {

class Dialogs;
class TDM;

namespace report {
class Report;
}

// The order window's printouts on the report engine: the order sheet for the client
// (TqrUzsakymas, "Reklamos užsakymas") and the media order sheets for the outlets
// (Tqrprint), one per detail. They read the order window's datasets (UzsakymasTB and
// UdetaleTB with the order rules' calculated columns) and never move the current detail
// for good. Each printout goes to the preview hook, which returns when it is closed.
class OrderPrintouts {
public:
    using Preview = std::function<void(const report::Report&)>;

    OrderPrintouts(TDM& dm, Dialogs& dialogs, Preview preview);

    // "Užsakymas": the order sheet of the current order.
    void PrintBtnClick();
    // "Media": a media order sheet for each detail of the current order, in order; a
    // detail without a media order number takes its outlet's next one first.
    void MediaPrintBtnClick();

    // The sheets themselves (null when the order cannot be printed: the user was told).
    std::unique_ptr<report::Report> orderSheet();
    // The media sheet of a saved detail; null for the types without one (3, 55).
    std::unique_ptr<report::Report> mediaSheet(qint64 detailId);

    // "Reklama bus skelbiama šiomis dienomis: 2025-01-08, 01.15, 01.22, pastaba2".
    static QString datesLine(bool advertising, const QList<QDate>& dates, const QString& note);

    // Messages.
    static const QString kNoClientOrPartner, kNoClient, kNoAddressee;

private:
    TDM& m_dm;
    Dialogs& m_dialogs;
    Preview m_preview;
};

} // namespace qav
