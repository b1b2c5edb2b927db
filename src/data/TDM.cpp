/*
 * Builds the shared data module from a constant table that pairs each Dataset member with its
 * name, its statement and optional sort columns. The constructor walks that table to name,
 * configure and register every dataset in m_all. setDatabase closes them all, takes the
 * connection, points each dataset at it and rebuilds the sorted statements with that connection's
 * dialect. Windows then find datasets by name, reload them through refresh or reopen, and run
 * one-off statements through db(), which throws while no connection is held. The current user
 * record is a process-wide singleton kept here as well.
 */
#include "data/TDM.h"
#include "data/Error.h"

namespace qav {

CurrentUserInfo& CurrentUser()
{
    // A function-local static, so there is one record per process, created on first use, and every
    // caller reads and changes the same object.
    static CurrentUserInfo user;
    return user;
}

namespace {

// Every column of darbuotojai but the password hash: no workstation holds other users' hashes.
#define QAV_EMPLOYEE_COLUMNS                                                                                            \
    "id, loginas, vardas, pavarde, akodas, adresas, telefonas1, telefonas2, email, pareigos, komentarai, aktyvus, "     \
    "lygis, serija, parasas"
// Both this constant and the kDefs entry are built from the same macro, so employeeColumns()
// returns exactly VadybADS's column list.
const char* const kEmployeeColumns = QAV_EMPLOYEE_COLUMNS;
// Shared by the InfoTB entry and infoSql(), so both always name the same columns.
const char* const kInfoSql =
    "select id, pavadinimas, kodas, pvm_kodas, adresas, telefonas, saskaita, bankas, sistema_param1, saskpastaba, "
    "uzsakymas_pastaba, db_logo, serija, sask_nr, sask_sud_sk, uzsak_nr, uzsak_num_tipas, terminas, i1, i2, i3, "
    "redakcija, priedai_diske, priedu_adresas from db_info";

// One row of the dataset table. The pointer-to-member selects the Dataset inside whichever TDM is
// being set up. byName is split on commas as written, so it carries no spaces.
struct Def {
    Dataset TDM::*ds;
    const char* name;
    const char* sql;
    // The name columns the list is sorted by, in Lithuanian alphabetical order.
    const char* byName = nullptr;
};

// clang-format off
const Def kDefs[] = {
    // Every column but the password hash: no workstation holds other users' hashes.
    {&TDM::VadybADS, "VadybADS", "select " QAV_EMPLOYEE_COLUMNS " from darbuotojai", "pavarde"},
    {&TDM::VadybSelectADS, "VadybSelectADS", "select id, vardas, pavarde from darbuotojai where aktyvus=1", "pavarde,vardas"},
    {&TDM::Vadyb_login, "Vadyb_login", "SELECT id, loginas, vardas, pavarde, pareigos, lygis, serija FROM darbuotojai"},
    {&TDM::KlientaiTB, "KlientaiTB", "select * from klientai", "pavadinimas"},
    {&TDM::TarpViewTB, "TarpViewTB", "select * from klientai where aktyvus=1 and tarpininkas=1", "pavadinimas"},
    {&TDM::TarpininkaiTB, "TarpininkaiTB", "select * from Tarpininkai_view"},
    // Every column but the two password hashes (lock_passwd, master_passwd): those are
    // read by a bound query only where a password is checked or changed.
    {&TDM::InfoTB, "InfoTB", kInfoSql},
    {&TDM::SventeTB, "SventeTB", "select * from valst_sventes order by menuo, diena"},
    {&TDM::SKgrupeTB, "SKgrupeTB", "select * from skelbiku_grupes", "pavadinimas"},
    {&TDM::SkelbikasTB, "SkelbikasTB", "select * from skelbikai", "pavadinimas"},
    {&TDM::SelectMediaTB, "SelectMediaTB", "select id, pavadinimas from skelbikai", "pavadinimas"},
    {&TDM::PaieskaTB2, "PaieskaTB2", "select * from skelbikai"},
    {&TDM::IkainiaiTB, "IkainiaiTB", "select * from ikainiai"},
    {&TDM::IkainiaiPlociaiTB, "IkainiaiPlociaiTB", "select * from ikainiai_plociai"},
    {&TDM::SkikainTB, "SkikainTB", "select * from skikainiai"},
    {&TDM::SKNuolaidosTB, "SKNuolaidosTB", "select * from sknuolaidos"},
    {&TDM::REikainTB, "REikainTB", "select * from reikainiai"},
    {&TDM::ReNuolaidosTB, "ReNuolaidosTB", "select * from renuolaidos"},
    {&TDM::ReNuolaidosTB2, "ReNuolaidosTB2", "select * from renuolaidos2"},
    {&TDM::TERikainTB, "TERikainTB", "select * from teikainiai"},
    {&TDM::KitaIkainiaiTB, "KitaIkainiaiTB", "select * from kita_ikainiai"},
    {&TDM::SkyriusTB, "SkyriusTB", "select * from skyriai", "pavadinimas"},
    {&TDM::SkyriusReTB, "SkyriusReTB", "select * from skyriai_reklama", "pavadinimas"},
    {&TDM::SkyriusTETB, "SkyriusTETB", "select * from skyriai_te_reklama", "pavadinimas"},
    {&TDM::SkyriusKitaTB, "SkyriusKitaTB", "select * from skyriai_kita", "pavadinimas"},
    {&TDM::Skirstymas_smulkiauTB, "Skirstymas_smulkiauTB", "select * from skikainiai_skirstymas"},
    {&TDM::Skirstymas_smulkiauLTB, "Skirstymas_smulkiauLTB", "select * from skikainiai_skirstymas"},
    {&TDM::SKNeskTB, "SKNeskTB", "select * from skelb_nesk", "reiksme"},
    {&TDM::SkIkNeskTB, "SkIkNeskTB", "select * from neskaiciuojami_pgl_sutarti_view", "pavadinimas"},
    {&TDM::SutartisTB, "SutartisTB", "select * from sutartis"},
    {&TDM::TarptSutTB, "TarptSutTB", "select * from sut_su_partn order by iki desc"},
    {&TDM::UzsakymasTB, "UzsakymasTB", "select * from uzsakymas where id=0"},
    {&TDM::UdetaleTB, "UdetaleTB", "select udetale.*, substr(pastaba, 1, 400) as pastabashort from udetale WHERE id<100"},
    {&TDM::UdataTB, "UdataTB", "select * from udatos order by data"},
    {&TDM::ImokosTB, "ImokosTB", "select * from imokos where uid=2"},
    {&TDM::PaieskaTB, "PaieskaTB", "select * from uzsakymai_view"},
    {&TDM::PaieskaDetalesTB, "PaieskaDetalesTB", "select * from detales_view"},
};
// clang-format on
#undef QAV_EMPLOYEE_COLUMNS

// The statement with its ORDER BY over the name columns in the connection's ordering form.
QString statement(const Def& d, const Dialect* dialect)
{
    // For VadybSelectADS without a dialect this gives its SQL followed by " order by pavarde,
    // vardas". With a dialect, each column is passed through orderText first. Entries without
    // byName keep their text unchanged, including any order by already written into it.
    QString sql = QString::fromLatin1(d.sql);
    if (!d.byName)
        return sql;
    QStringList keys;
    for (const QString& c : QString::fromLatin1(d.byName).split(QLatin1Char(',')))
        keys << (dialect ? dialect->orderText(c) : c);
    return sql + QStringLiteral(" order by ") + keys.join(QStringLiteral(", "));
}

} // namespace

QString TDM::employeeColumns()
{
    return QString::fromLatin1(kEmployeeColumns);
}

QString TDM::infoSql()
{
    return QString::fromLatin1(kInfoSql);
}

TDM::TDM()
{
    for (const Def& d : kDefs) {
        // m_all keeps the address of each member. These addresses stay valid because TDM cannot be
        // copied, and no move operations are declared.
        Dataset& ds = this->*d.ds;
        ds.setName(QString::fromLatin1(d.name));
        // No dialect is known yet, so sorted lists start with plain column ordering until
        // setDatabase.
        ds.setSql(statement(d, nullptr));
        m_all.push_back(&ds);
    }
    // UdetaleTB is the only dataset given an update table here; its statement adds a computed
    // pastabashort column to udetale.*.
    UdetaleTB.setUpdateTable(QStringLiteral("udetale"));
}

TDM::~TDM()
{
    // m_db is declared after the datasets, so it is destroyed before them. Detaching here keeps no
    // dataset pointing at a freed connection while it is being destroyed.
    for (Dataset* d : m_all)
        d->setDatabase(nullptr);
}

void TDM::setDatabase(std::unique_ptr<Database> db)
{
    // Closing first means no dataset stays open on the old connection, which is freed when m_db is
    // replaced.
    closeAll();
    m_db = std::move(db);
    for (Dataset* d : m_all)
        d->setDatabase(m_db.get());
    // name lists sort the way this connection sorts names
    for (const Def& d : kDefs)
        if (d.byName)
            (this->*d.ds).setSql(statement(d, m_db ? &m_db->dialect() : nullptr));
}

Database& TDM::db()
{
    // Callers get DbError rather than a null reference while no connection is held.
    if (!m_db)
        throw DbError(QStringLiteral("Nėra ryšio su duomenų baze."));
    return *m_db;
}

Dataset& TDM::dataset(const QString& name)
{
    // A case-insensitive linear search where the first match wins, so "klientaitb" finds
    // KlientaiTB.
    for (Dataset* d : m_all)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0)
            return *d;
    throw DbError(QStringLiteral("Nežinomas duomenų rinkinys %1.").arg(name));
}

void TDM::refresh(Dataset& ds, const QString& newSql)
{
    ds.close();
    // With an empty newSql the current statement is kept, so refresh(ds) only reloads the dataset.
    if (!newSql.isEmpty())
        ds.setSql(newSql);
    ds.open();
}

void TDM::OpenClientCard(qint64 clientId, const std::function<void()>& showCard)
{
    if (clientId <= 0)
        return;
    // The id is bound as a parameter, and KlientaiTB is left holding only this client's row.
    KlientaiTB.reopen(QStringLiteral("select * from klientai where id=:id"), {{QStringLiteral("id"), clientId}});
    try {
        // If no client row was found, the contracts are looked up by the requested id. Otherwise
        // the id read back from the row is used.
        TarptSutTB.reopen(QStringLiteral("select * from sut_su_partn where pid=:pid order by iki desc"),
                          {{QStringLiteral("pid"), KlientaiTB.isEmpty() ? QVariant(clientId) : KlientaiTB.value(QStringLiteral("id"))}});
    } catch (const DbError&) {
        // the card opens without the partner contracts
    }
    // Runs even when the contracts query failed; an empty function is skipped.
    if (showCard)
        showCard();
}

void TDM::closeAll()
{
    // Closes every registered dataset but keeps the connection.
    for (Dataset* d : m_all)
        d->close();
}

} // namespace qav
