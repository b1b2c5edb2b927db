#pragma once
#include <functional>

namespace qav {

class Dataset;
class Dialogs;

// The rules of the client selection dialog ("Klientai...", TfmSelectKlientas) that the
// order, orders-list, payments and invoice-history windows use after a client search.
// The caller's dataset needs the columns `id`, `pavadinimas` and `kodas`.
namespace ClientSelection {

// The callers' one rule for a client search result:
//   none  -> false, nothing shown;
//   one   -> true, the dataset stays on that row;
//   more  -> showDialog() decides: true = chosen (the dataset is on the chosen row).
// Windows call TfmSelectKlientas::choose(), which passes the dialog in here.
bool choose(Dataset& found, const std::function<bool()>& showDialog);

// Double-click or "Įkelti": a client without a code cannot be taken
// ("Reikalinga nurodyti draudėjo kodą"); true when the current row can be.
bool canTake(const Dataset& found, Dialogs& dialogs);

} // namespace ClientSelection

} // namespace qav
