#pragma once
#include <QDate>
#include <QString>
#include <functional>

namespace qav {

class Database;
class Dataset;
class Dialogs;
class TDM;

// The rules of the shared media chain of the data module: outlets (SkelbikasTB), the
// current outlet's contracts (SutartisTB, newest first) and the tariff datasets of the
// current contract, re-opened whenever the current outlet or contract changes; the
// outlets' and contracts' defaults; and the media list's operations.
class MediaRules {
public:
    MediaRules(TDM& dm, Dialogs& dialogs);
    ~MediaRules();
    MediaRules(const MediaRules&) = delete;
    MediaRules& operator=(const MediaRules&) = delete;

    // Sets the events of the chain's datasets; detach() clears them.
    void attach();
    void detach();

    TDM& dm() { return m_dm; }
    Dialogs& dialogs() { return m_dialogs; }

    // Busy cursor on/off (the window sets it); may stay empty.
    std::function<void(bool)> setBusy;
    // Called when the outlet row enters or leaves editing (the card's bold "Įrašyti").
    std::function<void()> onOutletPendingChanged;

    // ---- events ----
    void SkelbikasTBAfterInsert(Dataset& ds);
    void SkelbikasTBBeforePost(Dataset& ds);
    void SkelbikasTBAfterScroll(Dataset& ds);
    void SutartisTBAfterInsert(Dataset& ds);
    void SutartisTBBeforePost(Dataset& ds);
    void SutartisTBAfterScroll(Dataset& ds);
    void SutartisTBAfterPost(Dataset& ds);

    // ---- chain ----
    // The main window's re-reads before it shows the media list: outlets, tariffs,
    // discounts, text-advertising rubrics and the contract's non-counted words.
    void reopenForMediaList();
    // Contracts of the current outlet, then the current contract's tariffs.
    void openContracts();
    // The tariff datasets of the current contract (none when it is not saved yet).
    void openTariffs();
    // What the window does on show: the contract list one row forward and back.
    void positionContracts();
    qint64 currentOutletId() const;
    qint64 currentContractId() const;

    // ---- media list ----
    bool outletPending() const;
    bool isDefaultOutlet() const; // the current outlet carries the mark
    // "Pirmasis pasirinkimui": the mark moves to the current outlet in one transaction.
    void makeDefault();
    // "Naujas laikraštis": a new outlet row after the last one (the card then opens).
    void newOutlet();
    // "Nauji įkainiai": a new contract row of the current outlet; returns the caption
    // of the tariffs window. editContract() gives the caption without inserting.
    QString newContract();
    QString editContract();
    QString tariffsCaption() const;
    // "Nauji įkainiai pagal senus": asks for the date and rolls the current contract
    // over. False when the user cancelled, the date was unreadable or the database
    // refused (each already told); the lists then show the database as it is.
    bool newTariffsFromOld(const QDate& today = QDate::currentDate());

    // ---- media card ----
    // "Įrašyti": posts the outlet; a refusal is shown and the row stays in editing.
    bool saveOutlet();
    // Closing the card: "Ar išsaugoti pakeitimus?" while the row is pending. False when
    // the answer was Yes and the save failed (the card stays open).
    bool closeOutletCard();

private:
    TDM& m_dm;
    Dialogs& m_dialogs;
    bool m_attached = false;
};

} // namespace qav
