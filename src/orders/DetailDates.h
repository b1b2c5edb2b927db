#pragma once
#include <QDate>
#include <QList>
#include <QVariant>

namespace qav {

class OrderRules;

// The detail window's operations on the current detail (UdetaleTB) and its dates (UdataTB).
class DetailDates {
public:
    explicit DetailDates(OrderRules& rules) : m_rules(rules) {}

    // "Fiksuoti datas": replaces the detail's dates by the dates selected on the calendar
    // (in the calendar's order). Every question is asked before anything changes; the
    // old dates go, the new ones come and parodymu_sk is set in one transaction, so the
    // detail never holds a count that differs from its dates. Returns true when replaced.
    bool fixDates(const QList<QDate>& selected);
    // "Įrašyti": saves the detail; under special prices spreads its amount evenly over its dates.
    void saveDetail();
    // "<<Rubrika": appends "outlet\rubric[\sub-rubric]" to the invoice note `pastaba`.
    void appendRubric();
    // The width list or the area changed: plotis_id, plotis and the derived aukstis.
    void widthOrAreaChanged(const QVariant& widthId, const QVariant& width);

private:
    OrderRules& m_rules;
};

} // namespace qav
