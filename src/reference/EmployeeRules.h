#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qav {

class Database;
class Dataset;
class Dialogs;
class TDM;

// The rules of the shared employees dataset VadybADS and what the employees list and
// card do with it: new-row defaults, the login proposal, saving with a password typed
// afresh, the signature picture, deletion and the user's own invoice series.
class EmployeeRules {
public:
    EmployeeRules(TDM& dm, Dialogs& dialogs);
    ~EmployeeRules();
    EmployeeRules(const EmployeeRules&) = delete;
    EmployeeRules& operator=(const EmployeeRules&) = delete;

    void attach();
    void detach();
    TDM& dm() { return m_dm; }
    Dialogs& dialogs() { return m_dialogs; }

    // Re-opens VadybADS: every employee, or only the active ones.
    void openList(bool showAll);

    // Names of the access-level choice: levels 0-3, then the empty entry (4).
    static QStringList levelNames();

    // The user left the first-name or the series field: a new employee's login is
    // proposed from the first name.
    void proposeLogin();

    // "Įrašyti". A typed password is stored as its hash; an empty one keeps the stored
    // hash. A save the database rejects is shown and the row stays in editing. False
    // when nothing was saved.
    bool save(const QString& typedPassword);

    // Closing the card with pending changes asks "Išsaugoti pakeitimus?". False when
    // the card must stay open (the save failed).
    bool closeCard(const QString& typedPassword);

    // "Pridėti, koreguoti": stores the chosen picture's bytes as the signature. An
    // unusable picture or a failed save: "Pasirinktas netinkamas parašo formatas.
    // Išsaugoti negalima." and the change is discarded.
    bool setSignature(const QByteArray& picture);

    // "Šalinti": asks, then deletes the current employee unless orders, clients,
    // documents or the VAT log refer to them (checked and deleted in one transaction).
    // The list is re-read afterwards.
    bool removeCurrent(bool showAll);

    static QString deleteQuestion() { return QStringLiteral("Ar tikrai ištrinti darbuotoją iš duomenų bazės?"); }
    static QString badSignatureText() { return QStringLiteral("Pasirinktas netinkamas parašo formatas. Išsaugoti negalima."); }
    static QString referredText()
    {
        return QStringLiteral("Darbuotojo ištrinti negalima: jis nurodytas užsakymuose, klientų kortelėse, "
                              "prieduose arba PVM sąskaitų žurnale.\r\nVietoje to nuimkite žymę \"Aktyvus\".");
    }

private:
    void afterInsert(Dataset& ds);
    void afterSave(Dataset& ds);
    QString defaultSeries();

    TDM& m_dm;
    Dialogs& m_dialogs;
    bool m_attached = false;
};

} // namespace qav
