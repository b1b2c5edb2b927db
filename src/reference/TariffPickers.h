#pragma once
#include "data/Dataset.h"
#include <QString>

namespace qav {

class TDM;

// The rubric picker of the tariffs window ("Užpildyti lentelę" on a tariff tab): the
// rubrics of one kind that the current contract's tariff does not have yet. Picking one
// adds a tariff row for it.
class RubricPicker {
public:
    enum class Kind { Ads, Advertising, TextAdvertising, Services };
    RubricPicker(TDM& dm, Kind kind);

    Kind kind() const { return m_kind; }
    Dataset& list() { return m_list; }
    // The tariff dataset of this kind (the data module's).
    Dataset& tariffs();
    // The statement listing the rubrics missing from the contract `:iid`, by name as the
    // connection sorts names.
    static QString statement(Kind kind, const Dialect& dialect);

    // Opens the list on the current contract.
    void open();
    // Double-click: a tariff row for the current rubric (ads take the outlet's `zs` and
    // `zsk`), then the list read again at the same position or its last row.
    void add();
    // Closing the picker: the tariff list re-opened on the same contract.
    void close();

private:
    void reread(int position);
    TDM& m_dm;
    Kind m_kind;
    Dataset m_list;
};

// The non-counted words picker ("Užpildyti lentelę" on "Neapmokestinama"): the words
// the current contract does not exclude yet.
class WordPicker {
public:
    explicit WordPicker(TDM& dm);

    Dataset& list() { return m_list; }
    static QString statement(const Dialect& dialect);
    void open();
    // Double-click: the current word joins the contract; the list re-read in place.
    void add();
    // "Visus ": every listed word joins the contract in one transaction; the picker
    // then closes.
    void addAll();
    // Closing: the contract's non-counted list re-opened.
    void close();

private:
    qint64 contractId() const;
    TDM& m_dm;
    Dataset m_list;
};

} // namespace qav
