#pragma once
#include "data/Dataset.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace qav {

class OrderRules;
struct OrderSeams;

// The detail window's own steps on the current detail (UdetaleTB): opening, the
// type or media outlet change with its rubric and width lists, the rubric choice, the
// framed/highlighted exclusions, quotation marks, "Priedai", fixing the dates and
// closing. Widget-free; the window binds its controls to the lists and calls these.
class DetailWindowLogic {
public:
    // The box of page "Informacija" the detail's type shows.
    enum class Box { None, Classified, Advertising, TextAdvertising, Services };
    // Where the focus goes after a rubric choice.
    enum class Focus { Stay, SubRubric, Text };

    DetailWindowLogic(OrderRules& rules, OrderSeams& seams);

    // The rubric list (rows of the type's tariff view; key `id`, shown `Paslauga`), the
    // sub-rubric list (key `id`, shown `smulkiau`) and the width list (key `id`, shown
    // `plotis`). Read only.
    Dataset rubrics, subRubrics, widths;

    // Each showing: the quote state is reset, the type change runs; returns the detail's
    // dates for the calendar's selection.
    QList<QDate> opening();
    // "Kaina, €" and "Kaina šešt., €" are open only under the order's special prices.
    bool priceFieldsEnabled();

    // The type or the media outlet changed (or the outlet box was left).
    void typeOrMediaChanged();
    Box box() const { return m_box; }
    // " Reklama " or " Tekstinė reklama " for the advertising box.
    QString advertisingCaption() const;
    bool subRubricVisible() const { return m_subRubricVisible; }

    // Leaving the rubric box or Enter in it (the window has already put the chosen id
    // into `skyrius`).
    Focus rubricChosen();

    // A click on one of the framed / highlighted boxes (`iremintas`, `iremintasdarbo`,
    // `iremintasjuodai`), after the click has changed its column.
    void framedClicked(const QString& column);

    // The double-quote key in the advertisement text: the mark to type.
    QString nextQuote();
    void resetQuotes() { m_openQuote = true; }
    // The button "„“": a space and „“ appended to the advertisement text.
    void appendQuotes();

    // The quantity of additional services was entered.
    void serviceQuantityEntered();

    // "Priedai": the attached documents of this detail.
    void attachments();

    // "Fiksuoti datas" with the calendar's selection (any order): the dates in date order.
    bool fixDates(QList<QDate> selected);

    // Closing: true when the window may close. Pending changes: Yes discards them, No
    // saves them, and a refused save keeps the window open.
    bool close();

    // The twelve month names of the month selector.
    static QStringList monthNames();

    static const QString kContractEnded;
    static const QString kUnsavedQuestion;
    static const QString kLayoutAttached;

private:
    OrderRules& m_rules;
    OrderSeams& m_seams;
    Box m_box = Box::None;
    bool m_subRubricVisible = false;
    bool m_openQuote = true;
};

} // namespace qav
