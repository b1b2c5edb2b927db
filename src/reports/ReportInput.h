#pragma once
#include "orders/OrderListCriteria.h"
#include <QString>

namespace qav {

// What the turnover and partner reports read from the orders list: the search boxes of
// its first tab (as they stand, not the filter of the last search) and the controls of
// its reports tab. The list window fills it; the reports build their own conditions.
struct ReportInput {
    OrderListCriteria list;

    qint64 mediaId = 0;              // the media outlet box (0: none)
    int detailType = 3;              // SkTipas: 0 ads … 5 advertising and services; 3 all
    bool netOfAgencyEnabled = true;  // "Iš karto minusuoti tarpininkų nuolaidas" enabled
    bool netOfAgency = false;        // … and checked
    bool noBarter = false;           // "Netraukti barterio, savireklamos"
    bool collapsed = false;          // "Sutrauktinė ataskaita"
    int precision = 2;               // "ženklų po kabl. tikslumas" 1..4
    bool xls = false;                // "XLS"

    // The texts the boxes show, for the title lines.
    QString partnerText;
    QString responsibleText;
    QString registrarText;
    QString broughtByText;

    // The period is used only when "Intervalas" is on and both dates are valid.
    bool periodOn() const { return list.interval && list.from.isValid() && list.to.isValid(); }
    bool subtractAgency() const { return netOfAgencyEnabled && netOfAgency; }
};

} // namespace qav
