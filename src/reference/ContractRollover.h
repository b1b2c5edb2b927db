#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace qav {

class Database;

// Rolls an outlet over to new tariffs: the old contract ends the day before `from`, and
// a new contract with a copy of every tariff row starts on `from`. All of it is one
// transaction: a failure leaves the old contract as it was and writes nothing new.
class ContractRollover {
public:
    // Returns the new contract's id. Throws DbError with the database's text.
    static qint64 run(Database& db, qint64 oldContractId, const QDate& from, const QDate& today);

    // The date typed in the prompt: the short date of the user's locale or ISO form;
    // nullopt for a text that is not a date.
    static std::optional<QDate> parseDate(const QString& text);
};

} // namespace qav
