#include "reports/ListReportInput.h"

namespace qav {

ReportInput ReportInputFor(const OrdersListReportRequest& r)
{
    ReportInput in;
    in.list = r.criteria;
    in.mediaId = r.mediaId;
    in.detailType = r.skTipas;
    // the request already holds "minus the agencies' discounts" only while it is enabled
    in.netOfAgencyEnabled = r.minusPartnerDiscounts;
    in.netOfAgency = r.minusPartnerDiscounts;
    in.noBarter = r.noBarter;
    in.collapsed = r.summarised;
    in.precision = r.precision;
    in.xls = r.xls;
    in.partnerText = r.partnerText;
    in.responsibleText = r.responsibleText;
    in.registrarText = r.registrarText;
    in.broughtByText = r.broughtByText;
    return in;
}

} // namespace qav
