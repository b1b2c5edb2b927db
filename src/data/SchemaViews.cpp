// The views the program reads, in SQL that SQLite and PostgreSQL both accept.
//
// A view whose rows are rows of one table (one row per base row, the base `id`
// under its own name, base columns under their own names) names that table as its
// base table, so that a dataset reading the view posts there. Views with one row
// per detail date carry the date row's id as `datos_id`; nothing posts through them.
#include "data/Schema.h"

namespace qav {

namespace {

const TableDef& tableDef(const std::vector<TableDef>& tables, const QString& name)
{
    for (const TableDef& t : tables)
        if (t.name == name)
            return t;
    Q_UNREACHABLE();
}

// "a.col1, a.col2, …" over every column of a table but the ones left out.
QString allColumns(const std::vector<TableDef>& tables, const char* table, const char* alias,
                   const QStringList& leaveOut = {})
{
    QStringList out;
    for (const ColumnDef& c : tableDef(tables, QString::fromLatin1(table)).columns)
        if (!leaveOut.contains(c.name, Qt::CaseInsensitive))
            out << QStringLiteral("%1.%2").arg(QLatin1String(alias), c.name);
    return out.join(QStringLiteral(", "));
}

QString fullName(const char* alias)
{
    return QStringLiteral("%1.vardas || ' ' || %1.pavarde").arg(QLatin1String(alias));
}

ViewDef view(const char* name, const QString& sql, const char* baseTable = "")
{
    return {QString::fromLatin1(name), sql, {}, QString::fromLatin1(baseTable)};
}

// Order columns that lists, reports and invoices over details filter and group by.
const char* const kOrderColumns =
    "u.klientasid, u.darbuotojasid, u.registratoriusid, u.partnerisid, u.data, u.numeris, u.statusas, u.busena, "
    "u.Sumoketa, u.barteris, u.saskaita, u.saskaita_isspausdinta, u.sask_tarp_klientui";

std::vector<ViewDef> tariffViews()
{
    std::vector<ViewDef> v;
    // A tariff row joined with its contract (validity, surcharges, commission) and its rubric.
    v.push_back(view("skelbimai_ikainiai_view", QStringLiteral(
        "SELECT t.id, t.iid, t.paslid, c.mid, c.id AS sid, c.nuo, c.iki, r.Pavadinimas AS Paslauga, r.kodasie,\n"
        "  t.zodis_simbolis, t.yra_detaliu, t.kaina, t.kainas, t.zskiekis, t.papildomai, t.papildomais,\n"
        "  c.irem_baze, c.irem_sk, c.irem_pap, c.skantkainisLT1, c.skantkainisLT2, c.skantkainisLT3, c.skantkainisLT4,\n"
        "  c.skantkainisLT5, c.skantkainisLT6, c.skantkainisLT7, c.skantkainisLT8, c.skantkainisLT10, c.komisas1\n"
        "FROM skikainiai t\n"
        "  JOIN sutartis c ON c.id = t.iid\n"
        "  LEFT JOIN skyriai r ON r.id = t.paslid"), "skikainiai"));

    const QString advertising = QStringLiteral(
        "  c.reantkainis1, c.reantkainis2, c.reantkainis3, c.reantkainis4, c.reantkainis5, c.reantkainis6,\n"
        "  c.renuolaida1, c.renuolaida2, c.renuolaida3, c.renuolaida4, c.renuoltipas");
    v.push_back(view("reklama_ikainiai_view", QStringLiteral(
        "SELECT t.id, t.iid, t.paslid, c.mid, c.id AS sid, c.nuo, c.iki, r.pavadinimas AS Paslauga, r.kodasie,\n"
        "  t.kaina, c.komisas2,\n%1\n"
        "FROM reikainiai t\n"
        "  JOIN sutartis c ON c.id = t.iid\n"
        "  LEFT JOIN skyriai_reklama r ON r.id = t.paslid").arg(advertising), "reikainiai"));
    // Text advertising: the commission of the contract's text-advertising tab.
    v.push_back(view("reklamate_ikainiai_view", QStringLiteral(
        "SELECT t.id, t.iid, t.paslid, c.mid, c.id AS sid, c.nuo, c.iki, r.pavadinimas AS Paslauga, r.kodasie,\n"
        "  t.kaina, t.cmkiekis, t.papildomai, c.komisas3 AS komisas2,\n%1\n"
        "FROM teikainiai t\n"
        "  JOIN sutartis c ON c.id = t.iid\n"
        "  LEFT JOIN skyriai_te_reklama r ON r.id = t.paslid").arg(advertising), "teikainiai"));

    const QString services = QStringLiteral(
        "SELECT t.id, t.iid, t.paslid, c.mid, c.id AS sid, c.nuo, c.iki, r.pavadinimas AS Paslauga, r.kodasie,\n"
        "  t.kaina, t.kainas, t.nuolaida_skaiciuojam%1\n"
        "FROM kita_ikainiai t\n"
        "  JOIN sutartis c ON c.id = t.iid\n"
        "  LEFT JOIN skyriai_kita r ON r.id = t.paslid");
    v.push_back(view("paslaugos_ikainiai_view", services.arg(QString()), "kita_ikainiai"));
    // Additional services take the commission of the contract's advertising tab.
    v.push_back(view("kiti_ikainiai_view", services.arg(QStringLiteral(", t.cmkiekis, t.papildomai, c.komisas2")),
                     "kita_ikainiai"));

    v.push_back(view("neskaiciuojami_pgl_sutarti_view", QStringLiteral(
        "SELECT m.id, m.iid, m.neskid, n.reiksme AS pavadinimas\n"
        "FROM media_skelb_nesk m\n"
        "  JOIN skelb_nesk n ON n.id = m.neskid"), "media_skelb_nesk"));
    return v;
}

std::vector<ViewDef> orderViews(const std::vector<TableDef>& tables)
{
    std::vector<ViewDef> v;

    // One row per order, with the names of its client and employees.
    v.push_back(view("uzsakymai_view", QStringLiteral(
        "SELECT %1,\n"
        "  k.pavadinimas AS Klientas, k.kodas AS Kliento_kodas, k.priklausoid,\n"
        "  %2 AS darbuotojas, %3 AS registratorius, %4 AS kieno_klientas\n"
        "FROM uzsakymas u\n"
        "  LEFT JOIN klientai k ON k.id = u.klientasid\n"
        "  LEFT JOIN darbuotojai d ON d.id = u.darbuotojasid\n"
        "  LEFT JOIN darbuotojai r ON r.id = u.registratoriusid\n"
        "  LEFT JOIN darbuotojai p ON p.id = k.priklausoid")
        .arg(allColumns(tables, "uzsakymas", "u"), fullName("d"), fullName("r"), fullName("p")), "uzsakymas"));

    // The details of an order for the orders list.
    v.push_back(view("PaieskaDetalesView", QStringLiteral(
        "SELECT d.id, d.uid, d.uzs_nr, d.vieta, d.skelbikasid, s.pavadinimas AS Skelbikas, d.reklama,\n"
        "  substr(d.skelbimas, 1, 200) AS Skelbim, d.detales_tipas, d.parodymu_sk, d.plotis, d.aukstis, d.plotas,\n"
        "  d.suma, d.komisas, d.nuolaida, d.mokesciai, d.nuolaidaLT, d.media_kaina\n"
        "FROM udetale d\n"
        "  LEFT JOIN skelbikai s ON s.id = d.skelbikasid"), "udetale"));

    // Every detail with its order's columns (and names, for invoices).
    v.push_back(view("detales_view", QStringLiteral(
        "SELECT %1,\n"
        "  s.pavadinimas AS Skelbikas, substr(d.skelbimas, 1, 200) AS Skelbim, k.pavadinimas AS Klientas,\n"
        "  %2\n"
        "FROM udetale d\n"
        "  JOIN uzsakymas u ON u.id = d.uid\n"
        "  LEFT JOIN skelbikai s ON s.id = d.skelbikasid\n"
        "  LEFT JOIN klientai k ON k.id = u.klientasid")
        .arg(allColumns(tables, "udetale", "d"), QLatin1String(kOrderColumns)), "udetale"));

    v.push_back(view("detale_su_uzsak_view", QStringLiteral(
        "SELECT %1,\n"
        "  %2\n"
        "FROM udetale d\n"
        "  JOIN uzsakymas u ON u.id = d.uid")
        .arg(allColumns(tables, "udetale", "d"), QLatin1String(kOrderColumns)), "udetale"));

    // One row per detail date: `id` is the detail, `data` the day, `uzs_data` the order date.
    v.push_back(view("detale_su_transliacija_ir_uzsak_view", QStringLiteral(
        "SELECT d.id, t.data, t.id AS datos_id, t.kaina, t.nuolaidap, t.mokesciaip, t.uanp, t.uanlt,\n"
        "  d.uid, d.vieta, d.skelbikasid, d.detales_tipas, d.parodymu_sk, d.plotis, d.aukstis, d.plotas, d.suma,\n"
        "  d.komisas, d.nuolaida, d.mokesciai, d.nuolaidaLT, d.skyrius, d.skyrius2, d.media_kaina, d.uzs_nr,\n"
        "  d.reklama, d.skelbimas, d.anp, d.anlt,\n"
        "  u.data AS uzs_data, u.klientasid, u.darbuotojasid, u.registratoriusid, u.partnerisid, u.numeris,\n"
        "  u.statusas, u.busena, u.Sumoketa, u.barteris, u.saskaita, u.saskaita_isspausdinta, u.sask_tarp_klientui\n"
        "FROM udatos t\n"
        "  JOIN udetale d ON d.id = t.did\n"
        "  JOIN uzsakymas u ON u.id = d.uid")));

    // The dates of an order for its payment plan: `id` is the order.
    v.push_back(view("udatos_view", QStringLiteral(
        "SELECT d.uid AS id, t.did AS detid, t.id AS datos_id, t.data, t.kaina, t.nuolaidap, t.mokesciaip,\n"
        "  d.skelbikasid, d.detales_tipas, d.vieta\n"
        "FROM udatos t\n"
        "  JOIN udetale d ON d.id = t.did")));

    // The execution list: every date of every detail, with its order, outlet, client
    // and registering employee (inner joins: rows missing any of them are left out).
    v.push_back(view("detales_isklotine_view", QStringLiteral(
        "SELECT d.id, d.uid, d.vieta, d.skelbikasid, d.detales_tipas, d.parodymu_sk, d.zsk, d.skelbimas, d.plotis,\n"
        "  d.aukstis, d.plotas, d.reklama, d.spalvota, d.puslapis1, d.puslapis2, d.puslapis3, d.suma, d.komisas,\n"
        "  d.nuolaida, d.mokesciai, d.lunr, d.priedai_yra, d.simboliai, d.skyrius, d.rubrikos_tipas, d.spalvu_tipas,\n"
        "  d.uzs_nr, d.media_kaina, d.iremintas, d.iremintasjuodai, d.paryskintas, d.nera_nuolaidu, d.papildoma_spalva,\n"
        "  d.sestadienio_numeris, d.isankstinis_apm, d.akcija, d.yra_maketas, d.skyrius2, d.yra_foto, d.yra_logo,\n"
        "  d.pastaba, d.plotis_id, d.pastaba2, d.nuolaidaLT, d.raudonai, d.iremintasdarbo, d.pirma_pozicija,\n"
        "  d.politine_reklama, d.penktadienio_numeris, d.kainav, d.kainas, d.anp, d.anlt, d.pliusportalas,\n"
        "  t.data AS atlikimo_data, u.numeris AS Uzsak_nr, u.imokos_data, s.pavadinimas AS Skelbikas, u.klientasid,\n"
        "  k.pavadinimas AS Klientas, %1 AS Registratorius, u.registratoriusid, u.partnerisid, u.darbuotojasid,\n"
        "  k.priklausoid, substr(d.skelbimas, 1, 500) AS skelb_short, u.statusas, u.busena, u.data\n"
        "FROM udetale d\n"
        "  JOIN udatos t ON d.id = t.did\n"
        "  JOIN uzsakymas u ON d.uid = u.id\n"
        "  JOIN skelbikai s ON d.skelbikasid = s.id\n"
        "  JOIN klientai k ON u.klientasid = k.id\n"
        "  JOIN darbuotojai r ON u.registratoriusid = r.id").arg(fullName("r"))));

    // Classified-ad days placed through a partner, of orders not deleted.
    v.push_back(view("skelb_partnerio_per_laika_view", QStringLiteral(
        "SELECT u.partnerisid, t.data, t.kaina, t.nuolaidap, t.id AS datos_id, t.did AS detid, d.uid,\n"
        "  d.skelbikasid, d.detales_tipas\n"
        "FROM udatos t\n"
        "  JOIN udetale d ON d.id = t.did\n"
        "  JOIN uzsakymas u ON u.id = d.uid\n"
        "WHERE d.detales_tipas = 0 AND u.statusas < 9 AND u.partnerisid > 0")));
    return v;
}

std::vector<ViewDef> paymentViews(const std::vector<TableDef>& tables)
{
    std::vector<ViewDef> v;
    // Every payment with its order, client, employee and detail. A payment without a
    // detail (an order without dates) still has its row.
    v.push_back(view("imokos_view_sask", QStringLiteral(
        "SELECT %1,\n"
        "  u.id AS Uzsak_id, u.data AS uzs_data, u.statusas, u.klientasid, k.pavadinimas AS Klientas,\n"
        "  u.partnerisid, u.sask_tarp_klientui, u.darbuotojasid, %2 AS Darbuotojas, u.registratoriusid,\n"
        "  d.reklama, d.skelbimas, d.plotas\n"
        "FROM imokos i\n"
        "  LEFT JOIN uzsakymas u ON u.id = i.uid\n"
        "  LEFT JOIN klientai k ON k.id = u.klientasid\n"
        "  LEFT JOIN darbuotojai e ON e.id = u.darbuotojasid\n"
        "  LEFT JOIN udetale d ON d.id = i.detid")
        .arg(allColumns(tables, "imokos", "i"), fullName("e")), "imokos"));

    // All intermediaries, active or not, for name look-ups.
    v.push_back(view("Tarpininkai_view", QStringLiteral(
        "SELECT id, pavadinimas, kodas, aktyvus\n"
        "FROM klientai\n"
        "WHERE tarpininkas = 1"), "klientai"));
    return v;
}

} // namespace

std::vector<ViewDef> schemaViews()
{
    const std::vector<TableDef> tables = schemaTables();
    std::vector<ViewDef> all = tariffViews();
    for (auto part : {orderViews(tables), paymentViews(tables)})
        for (ViewDef& v : part)
            all.push_back(std::move(v));
    return all;
}

} // namespace qav
