#pragma once
#include "data/Busy.h"
#include "data/Dataset.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace qav {

class Database;
class Dialogs;
class Scanner;

// What the attached-documents window (TfmPriedai) does, without the window: the
// document list of one owner, adding files and scans, fetching, viewing, saving,
// renaming, deleting, and clearing the database copies of documents kept on disk.
class AttachedDocuments {
public:
    // Owner kinds.
    enum : int { OrderDetail = 1, Client = 2, Company = 10 };

    AttachedDocuments(Database& db, Dialogs& dialogs);
    ~AttachedDocuments();
    AttachedDocuments(const AttachedDocuments&) = delete;
    AttachedDocuments& operator=(const AttachedDocuments&) = delete;

    // The list: id, objektasid, vadybininkasid, tipas, dydis, pavadinimas,
    // kam_priklauso, pastabos, saugojimo_budas, failo_vardas_diske of one owner.
    Dataset list;
    // Wait cursor on/off (the window sets it); may stay empty.
    BusyHook setBusy;

    void setOwner(int kind, qint64 id);
    int ownerKind() const { return m_kind; }
    qint64 ownerId() const { return m_id; }
    // Reopens the list for the owner.
    void refresh();

    // The file chooser's filters.
    static QString fileFilter();
    // " Pridėti dokumentą": asks for a file, confirms and stores it. The new id, or
    // nullopt when nothing was added.
    std::optional<qint64> addFile();
    // The same for a file already chosen.
    std::optional<qint64> addFile(const QString& path);
    // Stores a scanned JPEG (tipas 1) under the name and size text; refreshes and makes
    // it current. On failure: "Nepavyko priskirti ''" and nullopt.
    std::optional<qint64> addScan(const QByteArray& jpeg, const QString& name, const QString& sizeText);
    // "Skenu&oti dokumentą": one page with the remembered scanning settings, stored as
    // "maketas.jpg". `progress` is called while lines arrive (lines read, lines in all,
    // -1 when unknown).
    std::optional<qint64> scanDirect(Scanner& scanner, const std::function<void(int, int)>& progress = {});

    // The current document's bytes; a warning and nullopt when they cannot be had.
    std::optional<QByteArray> fetch(qint64 documentId);
    // "Išsaugoti diske". True when the file was written.
    bool saveToDisk();
    // "Peržiūrėti": writes the bytes into our own folder and opens the file with its
    // program. True when a program took it.
    bool view();
    // Where view() puts a document: our folder, a sub-folder per document, a safe name.
    static QString viewPath(qint64 documentId, const QString& pavadinimas);
    // "Ištrinti" of the current document, after asking. True when deleted.
    bool remove();

    // Renaming in place: the current row takes the name (cut to 100 characters) and is
    // kept being edited until it is saved or the window closes.
    void rename(const QString& name);
    // Saves a pending rename.
    void postRename();
    // Closing: a pending rename is saved or dropped as the user answers.
    void closeQuery();
    // The window's result: the detail's document count for owner kind 1, otherwise 0.
    int result();

    // "Perkelti priedus iš bazės į diską".
    void clearDatabaseCopies();

    static QString addFailedText(const QString& path);
    static QString fetchFailedText();
    static QString noProgramText(const QString& name);

private:
    std::optional<qint64> store(int tipas, const QString& sizeText, const QString& name, const QByteArray& bytes,
                                const QString& shownPath);
    bool hasCurrent() const;

    Database& m_db;
    Dialogs& m_dialogs;
    int m_kind = 0;
    qint64 m_id = 0;
};

} // namespace qav
