#pragma once
#include <QString>

namespace qav {

class Database;
class Dialogs;

// "Persk. agent. nuol.": gives the payments of partners' orders that have no agency
// percentage yet (anpr 0 or null) the percentage of the partner's contract valid on the
// order date (the lowest id when several are): `reklama` for advertising (type 1),
// `skelbimas` for every other type; then an = (suma - suman) * anpr / 100 everywhere.
// One transaction. A partner without a valid contract stops the pass: the payments done
// before it keep their percentages, every amount is recomputed, that is committed and
// kNoPartnerContractText(name) is shown as an error; returns false. A database failure
// rolls everything back and propagates.
bool RecomputeAgencyDiscounts(Database& db, Dialogs& dialogs);

// "Nenurodyta partnerio agenturinė nuolaida... Partneris: " + name
QString NoPartnerContractText(const QString& partnerName);

} // namespace qav
