#pragma once
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include <functional>
#include <memory>
#include <vector>

namespace qav {

// The data module: owns the one connection and the datasets shared by several windows.
// Windows borrow the datasets by name and run one-off statements on db().
class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Takes the opened connection; every shared dataset works on it.
    void setDatabase(std::unique_ptr<Database> db);
    bool isConnected() const { return m_db != nullptr; }
    Database& db();

    // A shared dataset by its name; throws DbError for an unknown name.
    Dataset& dataset(const QString& name);
    const std::vector<Dataset*>& datasets() const { return m_all; }
    // Close and open again, optionally with a new statement.
    void refresh(Dataset& ds, const QString& newSql = {});
    void closeAll();

    // Loads one client into KlientaiTB and its partner contracts into TarptSutTB, then
    // calls showCard (the client card window). An id of 0 or less does nothing.
    // A failure reading the contracts is ignored; the card still opens.
    void OpenClientCard(qint64 clientId, const std::function<void()>& showCard);

    // VadybADS's columns: every column of darbuotojai but the password hash.
    static QString employeeColumns();
    // InfoTB's statement: the settings row without its password hashes.
    static QString infoSql();

    Dataset VadybADS, VadybSelectADS, Vadyb_login, KlientaiTB, TarpViewTB, TarpininkaiTB, InfoTB, SventeTB,
        SKgrupeTB, SkelbikasTB, SelectMediaTB, PaieskaTB2, IkainiaiTB, IkainiaiPlociaiTB, SkikainTB, SKNuolaidosTB,
        REikainTB, ReNuolaidosTB, ReNuolaidosTB2, TERikainTB, KitaIkainiaiTB, SkyriusTB, SkyriusReTB, SkyriusTETB,
        SkyriusKitaTB, Skirstymas_smulkiauTB, Skirstymas_smulkiauLTB, SKNeskTB, SkIkNeskTB, SutartisTB, TarptSutTB,
        UzsakymasTB, UdetaleTB, UdataTB, ImokosTB, PaieskaTB, PaieskaDetalesTB;

private:
    std::unique_ptr<Database> m_db;
    std::vector<Dataset*> m_all;
};

} // namespace qav
