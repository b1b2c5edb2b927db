#pragma once
#include <QString>
#include <functional>

namespace qav {

class Database;
class Dialogs;

// "Klientų keitimas polisuose": moves every order of one client (as client and as
// partner) to another client, then offers to delete the source client's card.
class ClientReplacement {
public:
    enum class Outcome {
        Refused,   // level, "No", same or unknown target: nothing changed
        Moved,     // orders moved, the source kept
        Deleted    // orders moved and the source deleted
    };

    // The caption line "ID " + id + ", " + name.
    static QString sourceText(qint64 id, const QString& name);

    // `target` is the typed system id of the target client. The two updates run in one
    // transaction; `busy` (optional) is called with true before and false after them.
    static Outcome run(Database& db, Dialogs& dialogs, qint64 sourceId, const QString& target, int accessLevel,
                       const std::function<void(bool)>& busy = {});

    static QString forbiddenText() { return QStringLiteral("Ši operacija jums yra uždrausta. \r\n\r\n          Kreipkitės į vadovą."); }
    static QString confirmText() { return QStringLiteral("Ar tikrai atlikti pasirinktus pakeitimus? Veiksmas neatšaukiamas."); }
    static QString sameClientText() { return QStringLiteral("Pasirinkite kitą klientą, kuriam norite perduoti užsakymus..."); }
    static QString unknownTargetText(const QString& typed)
    {
        return QStringLiteral("Kliento, kurio sisteminis kodas \"%1\", nėra. Nurodykite esamo kliento sisteminį kodą.").arg(typed);
    }
    static QString doneText() { return QStringLiteral("Operacija baigta sėkmingai! \r\nIštrinti nebereikalingą kliento kortelę?"); }
    static QString stillReferredText()
    {
        return QStringLiteral("Kliento kortelė neištrinta: ją dar naudoja užsakymai, sutartys su tarpininku, "
                              "priedai arba PVM sąskaitų žurnalas.");
    }
};

} // namespace qav
