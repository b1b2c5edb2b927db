#include "data/TDM.h"
#include "data/Error.h"

namespace qav {

CurrentUserInfo& CurrentUser()
{
    static CurrentUserInfo user;
    return user;
}

namespace {
// Every column of darbuotojai but the password hash: no workstation holds other users' hashes.
#define QAV_EMPLOYEE_COLUMNS                                                                                            \
    "id, loginas, vardas, pavarde, akodas, adresas, telefonas1, telefonas2, email, pareigos, komentarai, aktyvus, "     \
    "lygis, serija, parasas"
const char* const kEmployeeColumns = QAV_EMPLOYEE_COLUMNS;
const char* const kEmployeesSql = "select " QAV_EMPLOYEE_COLUMNS " from darbuotojai order by pavarde";
#undef QAV_EMPLOYEE_COLUMNS
const char* const kInfoSql =
    "select id, pavadinimas, kodas, pvm_kodas, adresas, telefonas, saskaita, bankas, sistema_param1, saskpastaba, "
    "uzsakymas_pastaba, db_logo, serija, sask_nr, sask_sud_sk, uzsak_nr, uzsak_num_tipas, terminas, i1, i2, i3, "
    "redakcija, priedai_diske, priedu_adresas from db_info";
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
    struct Def {
        Dataset* ds;
        const char* name;
        const char* sql;
    };
    const Def defs[] = {
        {&VadybADS, "VadybADS", kEmployeesSql},
        {&VadybSelectADS, "VadybSelectADS", "select id, vardas, pavarde from darbuotojai where aktyvus=1 order by pavarde, vardas"},
        {&Vadyb_login, "Vadyb_login", "SELECT id, loginas, vardas, pavarde, pareigos, lygis, serija FROM darbuotojai"},
        {&KlientaiTB, "KlientaiTB", "select * from klientai order by pavadinimas"},
        {&TarpViewTB, "TarpViewTB", "select * from klientai where aktyvus=1 and tarpininkas=1 order by pavadinimas"},
        {&TarpininkaiTB, "TarpininkaiTB", "select * from Tarpininkai_view"},
        // Every column but the two password hashes (lock_passwd, master_passwd): those are
        // read by a bound query only where a password is checked or changed.
        {&InfoTB, "InfoTB", kInfoSql},
        {&SventeTB, "SventeTB", "select * from valst_sventes order by menuo, diena"},
        {&SKgrupeTB, "SKgrupeTB", "select * from skelbiku_grupes order by pavadinimas"},
        {&SkelbikasTB, "SkelbikasTB", "select * from skelbikai order by pavadinimas"},
        {&SelectMediaTB, "SelectMediaTB", "select id, pavadinimas from skelbikai order by pavadinimas"},
        {&PaieskaTB2, "PaieskaTB2", "select * from skelbikai"},
        {&IkainiaiTB, "IkainiaiTB", "select * from ikainiai"},
        {&IkainiaiPlociaiTB, "IkainiaiPlociaiTB", "select * from ikainiai_plociai"},
        {&SkikainTB, "SkikainTB", "select * from skikainiai"},
        {&SKNuolaidosTB, "SKNuolaidosTB", "select * from sknuolaidos"},
        {&REikainTB, "REikainTB", "select * from reikainiai"},
        {&ReNuolaidosTB, "ReNuolaidosTB", "select * from renuolaidos"},
        {&ReNuolaidosTB2, "ReNuolaidosTB2", "select * from renuolaidos2"},
        {&TERikainTB, "TERikainTB", "select * from teikainiai"},
        {&KitaIkainiaiTB, "KitaIkainiaiTB", "select * from kita_ikainiai"},
        {&SkyriusTB, "SkyriusTB", "select * from skyriai order by pavadinimas"},
        {&SkyriusReTB, "SkyriusReTB", "select * from skyriai_reklama order by pavadinimas"},
        {&SkyriusTETB, "SkyriusTETB", "select * from skyriai_te_reklama order by pavadinimas"},
        {&SkyriusKitaTB, "SkyriusKitaTB", "select * from skyriai_kita order by pavadinimas"},
        {&Skirstymas_smulkiauTB, "Skirstymas_smulkiauTB", "select * from skikainiai_skirstymas"},
        {&Skirstymas_smulkiauLTB, "Skirstymas_smulkiauLTB", "select * from skikainiai_skirstymas"},
        {&SKNeskTB, "SKNeskTB", "select * from skelb_nesk order by reiksme"},
        {&SkIkNeskTB, "SkIkNeskTB", "select * from neskaiciuojami_pgl_sutarti_view order by pavadinimas"},
        {&SutartisTB, "SutartisTB", "select * from sutartis"},
        {&TarptSutTB, "TarptSutTB", "select * from sut_su_partn order by iki desc"},
        {&UzsakymasTB, "UzsakymasTB", "select * from uzsakymas where id=0"},
        {&UdetaleTB, "UdetaleTB", "select udetale.*, substr(pastaba, 1, 400) as pastabashort from udetale WHERE id<100"},
        {&UdataTB, "UdataTB", "select * from udatos order by data"},
        {&ImokosTB, "ImokosTB", "select * from imokos where uid=2"},
        {&PaieskaTB, "PaieskaTB", "select * from uzsakymai_view"},
        {&PaieskaDetalesTB, "PaieskaDetalesTB", "select * from detales_view"},
    };
    for (const Def& d : defs) {
        d.ds->setName(QString::fromLatin1(d.name));
        d.ds->setSql(QString::fromLatin1(d.sql));
        m_all.push_back(d.ds);
    }
    UdetaleTB.setUpdateTable(QStringLiteral("udetale"));
}

TDM::~TDM()
{
    for (Dataset* d : m_all)
        d->setDatabase(nullptr);
}

void TDM::setDatabase(std::unique_ptr<Database> db)
{
    closeAll();
    m_db = std::move(db);
    for (Dataset* d : m_all)
        d->setDatabase(m_db.get());
}

Database& TDM::db()
{
    if (!m_db)
        throw DbError(QStringLiteral("Nėra ryšio su duomenų baze."));
    return *m_db;
}

Dataset& TDM::dataset(const QString& name)
{
    for (Dataset* d : m_all)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0)
            return *d;
    throw DbError(QStringLiteral("Nežinomas duomenų rinkinys %1.").arg(name));
}

void TDM::refresh(Dataset& ds, const QString& newSql)
{
    ds.close();
    if (!newSql.isEmpty())
        ds.setSql(newSql);
    ds.open();
}

void TDM::OpenClientCard(qint64 clientId, const std::function<void()>& showCard)
{
    if (clientId <= 0)
        return;
    KlientaiTB.reopen(QStringLiteral("select * from klientai where id=:id"), {{QStringLiteral("id"), clientId}});
    try {
        TarptSutTB.reopen(QStringLiteral("select * from sut_su_partn where pid=:pid order by iki desc"),
                          {{QStringLiteral("pid"), KlientaiTB.isEmpty() ? QVariant(clientId) : KlientaiTB.value(QStringLiteral("id"))}});
    } catch (const DbError&) {
        // the card opens without the partner contracts
    }
    if (showCard)
        showCard();
}

void TDM::closeAll()
{
    for (Dataset* d : m_all)
        d->close();
}

} // namespace qav
