#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace qav {

class Dataset;
class Dialogs;

// Rules of the parameters window on the settings row (the shared dataset InfoTB: every
// column of db_info but the password hashes). Check boxes of the window store 1 and 0.
namespace Parameters {

// Window shown: opens the row if needed; an empty `i1` becomes 0 and is saved.
void onShow(Dataset& info);

// The digit count of invoice numbers (sask_sud_sk) an invoice is printed with must be 4
// to 8; anything else would print invoices without a number. The message for the
// current value, empty when it is fine.
QString invoiceDigitsError(const Dataset& info);
// "Įrašyti": refuses a digit count outside 4 to 8 (ConfigError, the row stays in
// editing), then saves the row, then closes and re-opens it so every window sees the
// stored values. A failed save throws (the row stays in editing); a failure to re-open
// afterwards is ignored.
void save(Dataset& info);

// Closing: while the row is being edited asks "Išsaugoti pakeitimus?"; Yes saves, No
// discards.
void onClose(Dataset& info, Dialogs& dialogs);

// Loads a picture file as the company logo (db_logo) and saves the row. An unreadable
// picture or a failed save: "Pasirinktas netinkamas logotipas. Pakeisti negalima."
// and false.
bool setLogo(Dataset& info, const QString& file, Dialogs& dialogs);

// The stored logo; a null image when there is none or it cannot be read.
QImage logo(const Dataset& info);

} // namespace Parameters

} // namespace qav
