#pragma once
#include <QString>
#include <functional>

namespace qav {

class Dataset;

// The client looked up in a name or code box of the payments window.
struct LookedUpClient {
    enum class Outcome {
        None,      // no client matches: nothing changes
        Taken,     // one match, or the user chose one of several
        Cancelled, // several matches, the user chose none
    };
    Outcome outcome = Outcome::None;
    qint64 id = 0;
    QString name;
    QString code; // empty when the client has none
    // the clear button is enabled after any outcome but None
    bool enablesClear() const { return outcome != Outcome::None; }
};

// Looks clients up by a part of the name (byCode false) or of the code: `rows` (a dataset
// on the database) gets "select id,pavadinimas, kodas, papildoma_nuolaida,tipas from
// klientai where pavadinimas|kodas <like> :pattern order by pavadinimas", the typed text
// matched literally and case-insensitively. `choose` is the selection dialog's rule
// (TfmSelectKlientas::choose): none -> false, one -> true, more -> the user's choice with
// rows left on the chosen client. Blank text looks nothing up.
LookedUpClient LookUpClient(Dataset& rows, bool byCode, const QString& typed, const std::function<bool(Dataset&)>& choose);

} // namespace qav
