// The tables, indexes and seed of a new database.
#include "data/Schema.h"

namespace qav {

namespace {

// Every column starts with no default and notNull false. The name is read as Latin-1, so it has to
// be written in plain characters.
ColumnDef col(const char* name, ColType type, int length = 0)
{
    return {QString::fromLatin1(name), type, length, {}, false};
}
// table() puts this "id" key in front of every table's columns.
ColumnDef key() { return col("id", ColType::Id); }
// Each helper only fixes the ColType; text and wide also carry the maximum length that the dialect
// renders.
ColumnDef integer(const char* n) { return col(n, ColType::Integer); }
ColumnDef small(const char* n) { return col(n, ColType::SmallInt); }
ColumnDef text(const char* n, int len) { return col(n, ColType::Text, len); }
ColumnDef wide(const char* n, int len) { return col(n, ColType::WideText, len); }
ColumnDef memo(const char* n) { return col(n, ColType::LongText); }
ColumnDef money(const char* n) { return col(n, ColType::Money); }
ColumnDef real(const char* n) { return col(n, ColType::Float); }
ColumnDef stamp(const char* n) { return col(n, ColType::DateTime); }
ColumnDef bytes(const char* n) { return col(n, ColType::Bytes); }
// Takes the column by value and returns a changed copy, so it wraps any helper call, as in
// withDefault(stamp("sukurtas"), "CURRENT_TIMESTAMP").
ColumnDef withDefault(ColumnDef c, const char* sql)
{
    c.defaultSql = QString::fromLatin1(sql);
    return c;
}

// Appends name1 … nameN of one kind ("skantkainisLT", 1, 10).
void numbered(std::vector<ColumnDef>& cols, const char* prefix, int from, int to, ColumnDef (*make)(const char*))
{
    // Both bounds are inclusive: numbered(c, "renuolaida", 1, 5, money) appends renuolaida1 to
    // renuolaida5, five columns. When from is greater than to, nothing is appended.
    for (int i = from; i <= to; ++i) {
        // n lives only for one pass of the loop, so make has to copy the characters before
        // returning; col does this through QString::fromLatin1.
        const QByteArray n = QByteArray(prefix) + QByteArray::number(i);
        cols.push_back(make(n.constData()));
    }
}

TableDef table(const char* name, std::vector<ColumnDef> cols)
{
    // Callers list only the other columns, and id is always column 0. A list that already held an
    // "id" would end up with two.
    cols.insert(cols.begin(), key());
    return {QString::fromLatin1(name), std::move(cols)};
}

// The contact block shared by clients and media outlets.
void contacts(std::vector<ColumnDef>& c)
{
    // The same 27 columns, in this order, go into both klientai and skelbikai, so any change here
    // alters both tables.
    for (ColumnDef d : {wide("adresas", 100), wide("pasto_indeksas", 10), wide("miestas", 50), wide("salis", 50),
                        wide("telefonas", 50), wide("mobtelefonas", 50), wide("faksas", 50), wide("namutel", 50),
                        wide("nadresas", 100), wide("npasto_indeksas", 10), wide("nmiestas", 50), wide("ntelefonas", 50),
                        wide("nmobtelefonas", 50), wide("nfaksas", 50), wide("nnamutel", 50), wide("email", 150),
                        wide("email2", 150), wide("email3", 150), wide("asmuo", 60), wide("asmens_telefonas1", 50),
                        wide("asmens_telefonas2", 50), wide("aemail", 200), wide("asmuo2", 60),
                        wide("asmens_telefonas12", 50), wide("asmens_telefonas22", 50), wide("aemail2", 200),
                        memo("komentarai")})
        c.push_back(d);
}

// The push_back order in the three group functions decides the order in which Schema::create
// issues CREATE TABLE.
std::vector<TableDef> peopleAndSettings()
{
    std::vector<TableDef> t;

    // slaptazodis holds a password hash, hence wider than a typed password.
    t.push_back(table("darbuotojai", {
        wide("loginas", 20), wide("slaptazodis", 128), wide("vardas", 50), wide("pavarde", 50), wide("akodas", 11),
        wide("adresas", 100), wide("telefonas1", 100), wide("telefonas2", 100), wide("email", 100),
        wide("pareigos", 100), memo("komentarai"), small("aktyvus"), small("lygis"), wide("serija", 15),
        bytes("parasas"),
    }));

    // klientai is built in three parts: eight own columns, the contact block, then 17 more. With
    // id that makes 53 columns in that order.
    std::vector<ColumnDef> k = {
        wide("pavadinimas", 200), wide("kodas", 11), wide("pvmkodas", 14), small("tipas"), small("aktyvus"),
        small("vip"), small("tarpininkas"), integer("priklausoid"),
    };
    contacts(k);
    // sukurtas gets CURRENT_TIMESTAMP as its default, which the dialect renders in each backend's
    // own form.
    for (ColumnDef d : {wide("www", 100), wide("bankas", 200), wide("saskaita", 50), money("nuolaida"),
                        real("papildoma_nuolaida"), integer("spec_kaina"), integer("taikytiAN"),
                        wide("kliento_kodas_media", 10), integer("sutartis_yra"), stamp("sutartis_data"),
                        money("sutartis_kredito_suma"), integer("kterminas"), money("skola"), memo("sutartis_pastabos"),
                        withDefault(stamp("sukurtas"), "CURRENT_TIMESTAMP"), wide("login", 20), wide("password", 20)})
        k.push_back(d);
    t.push_back(table("klientai", std::move(k)));

    // The version of the structure this database has (one row).
    t.push_back(table("schema_version", {integer("version")}));

    // db_info holds the single settings row that schemaSeedStatements inserts, and Schema::isEmpty
    // treats the existence of this table as the sign of a filled database.
    t.push_back(table("db_info", {
        wide("pavadinimas", 200), wide("kodas", 50), wide("pvm_kodas", 50), wide("adresas", 200),
        wide("telefonas", 100), wide("saskaita", 100), wide("bankas", 200), memo("sistema_param1"),
        memo("saskpastaba"), memo("uzsakymas_pastaba"), bytes("db_logo"), wide("serija", 15), integer("sask_nr"),
        integer("sask_sud_sk"), integer("uzsak_nr"), integer("uzsak_num_tipas"), integer("terminas"), integer("i1"),
        integer("i2"), integer("i3"), integer("redakcija"), integer("priedai_diske"), wide("priedu_adresas", 255),
        wide("lock_passwd", 128), // a password hash, like darbuotojai.slaptazodis
        wide("master_passwd", 128), // the master password's hash: in the database, out of a workstation's reach
    }));

    t.push_back(table("valst_sventes", {integer("metai"), integer("menuo"), integer("diena"), wide("svente", 100)}));

    // kam_priklauso and objektasid are indexed together below, as are other columns the program
    // looks rows up by.
    t.push_back(table("dokumentai", {
        integer("kam_priklauso"), integer("objektasid"), integer("vadybininkasid"), small("tipas"), wide("dydis", 10),
        wide("pavadinimas", 100), memo("pastabos"), integer("saugojimo_budas"), wide("failo_vardas_diske", 255),
        bytes("objektas"),
    }));
    // Hands a document's bytes over to the program (kept for older tools).
    t.push_back(table("laikina", {bytes("objektas")}));

    return t;
}

std::vector<TableDef> mediaAndTariffs()
{
    std::vector<TableDef> t;

    t.push_back(table("skelbiku_grupes", {wide("pavadinimas", 50), integer("tipas")}));

    // skelbikai follows the klientai pattern: eight own columns, the shared contact block, then
    // six more.
    std::vector<ColumnDef> s = {
        wide("pavadinimas", 50), wide("pavadinimas2", 100), integer("grupesid"), integer("numeris"),
        small("default_media"), wide("imone", 200), wide("kodas", 20), wide("pvmkodas", 20),
    };
    contacts(s);
    for (ColumnDef d : {wide("saskaita", 100), wide("sutartis", 50), stamp("nuo"), stamp("iki"), small("zs"), integer("zsk")})
        s.push_back(d);
    t.push_back(table("skelbikai", std::move(s)));

    // Twelve plain columns, then 30 numbered money columns (10 + 2 + 10 + 5 + 3), then
    // renuoltipas; with id that makes 44.
    std::vector<ColumnDef> c = {
        integer("mid"), wide("sutartis", 50), stamp("data"), stamp("nuo"), stamp("iki"), memo("pastabos"),
        integer("irem_sk"), money("irem_baze"), money("irem_pap"), integer("nekr_sk"), money("nekr_baze"),
        money("nekr_pap"),
    };
    numbered(c, "skantkainisLT", 1, 10, money);
    numbered(c, "skantkainis", 1, 2, money);
    numbered(c, "reantkainis", 1, 10, money);
    numbered(c, "renuolaida", 1, 5, money);
    numbered(c, "komisas", 1, 3, money);
    c.push_back(integer("renuoltipas"));
    t.push_back(table("sutartis", std::move(c)));

    // Names keep the case written here, so this column is created as "Pavadinimas". typeHint
    // lower-cases it into the same key as every other pavadinimas.
    t.push_back(table("skyriai", {wide("Pavadinimas", 50), small("sktipas"), wide("kodasie", 20)}));
    t.push_back(table("skyriai_reklama", {wide("pavadinimas", 100), wide("kodasie", 20)}));
    t.push_back(table("skyriai_te_reklama", {wide("pavadinimas", 100), wide("kodasie", 20)}));
    t.push_back(table("skyriai_kita", {wide("pavadinimas", 100), wide("kodasie", 20)}));

    // The tariff tables share the iid/paslid pair, indexed both together and as paslid alone in
    // schemaIndexes.
    t.push_back(table("skikainiai", {
        integer("iid"), integer("paslid"), small("zodis_simbolis"), integer("zskiekis"), money("kaina"),
        money("papildomai"), money("kainas"), money("papildomais"), integer("yra_detaliu"),
    }));
    t.push_back(table("skikainiai_skirstymas", {integer("skiid"), wide("smulkiau", 100)}));
    t.push_back(table("reikainiai", {integer("iid"), integer("paslid"), money("kaina")}));
    t.push_back(table("teikainiai", {integer("iid"), integer("paslid"), money("kaina"), integer("cmkiekis"), money("papildomai")}));
    t.push_back(table("kita_ikainiai", {
        integer("iid"), integer("paslid"), money("kaina"), money("kainas"), integer("cmkiekis"), money("papildomai"),
        wide("nuolaida_skaiciuojam", 5),
    }));

    t.push_back(table("sknuolaidos", {integer("iid"), integer("kiekis"), money("procentas")}));
    t.push_back(table("renuolaidos", {integer("iid"), money("suma"), money("procentas")}));
    t.push_back(table("renuolaidos2", {integer("iid"), integer("kiekis"), money("procentas")}));
    t.push_back(table("ikainiai_plociai", {integer("pid"), real("plotis")}));
    t.push_back(table("skelb_nesk", {wide("reiksme", 50)}));
    t.push_back(table("media_skelb_nesk", {integer("iid"), integer("neskid")}));

    // Old-style places of an outlet and their per-place tariffs.
    t.push_back(table("vieta", {wide("pavadinimas", 100), integer("lid")}));
    std::vector<ColumnDef> ik = {integer("pid")};
    // Five prefixes of seven each give 35 money columns, r1 to r7 up to t1 to t7. The seven added
    // after them bring ikainiai to 44 columns with id.
    for (const char* p : {"r", "s", "ps", "rsp", "t"})
        numbered(ik, p, 1, 7, money);
    for (ColumnDef d : {money("baze"), money("komisas1"), money("komisas2"), money("tkomisas"), integer("simboliai"),
                        integer("tipas"), integer("spalvu_tipas")})
        ik.push_back(d);
    t.push_back(table("ikainiai", std::move(ik)));

    // skelbimas and reklama are Float here but text in udetale, and numeris is text here but
    // Integer in skelbikai. For that reason typeHint gives Unknown for all three.
    t.push_back(table("sut_su_partn", {
        integer("pid"), integer("sid"), stamp("data"), stamp("nuo"), stamp("iki"), wide("numeris", 20),
        memo("pastabos"), real("skelbimas"), real("reklama"), money("paslauga"), real("kita"), real("kita2"),
        real("kita3"),
    }));

    return t;
}

std::vector<TableDef> ordersAndPayments()
{
    std::vector<TableDef> t;

    // saskaita is an Integer here but text in klientai, imokos and pvm_logas.
    t.push_back(table("uzsakymas", {
        wide("numeris", 20), integer("klientasid"), integer("skelbikasid"), integer("darbuotojasid"),
        integer("registratoriusid"), stamp("data"), integer("statusas"), integer("busena"), integer("pozymis"),
        real("nuolaidaLT"), real("mokesciaiLT"), money("suma"), memo("pastabos"), real("nuolaida_siuloma"),
        money("komisasLT"), money("suma_total"), stamp("ivedimo_laikas"), wide("kvitas", 50), integer("mok_budas"),
        wide("serija", 10), integer("saskaita"), integer("partnerisid"), small("sask_tarp_klientui"),
        money("media_kaina"), money("pelnas"), small("Sumoketa"), stamp("imokos_data"),
        integer("saskaita_isspausdinta"), stamp("saskaita_isspausdinta_kada"), integer("barteris"),
        real("sumoketa_suma"), integer("nuolaida_is_agenturines_sutarties"), integer("spec_kaina"),
        integer("uzsak_tipas"), integer("locked"),
    }));

    // pliusportalas defaults to 0, the same default the upgrade step uses when it adds the column
    // to an older udetale.
    t.push_back(table("udetale", {
        integer("uid"), wide("vieta", 200), integer("skelbikasid"), integer("detales_tipas"), integer("parodymu_sk"),
        integer("zsk"), memo("skelbimas"), real("plotis"), real("aukstis"), real("plotas"), wide("reklama", 200),
        small("spalvota"), integer("puslapis1"), integer("puslapis2"), integer("puslapis3"), money("suma"),
        real("komisas"), real("nuolaida"), real("mokesciai"), integer("lunr"), small("priedai_yra"),
        integer("simboliai"), integer("skyrius"), integer("rubrikos_tipas"), integer("spalvu_tipas"),
        integer("uzs_nr"), money("media_kaina"), small("iremintas"), small("iremintasjuodai"), small("paryskintas"),
        small("nera_nuolaidu"), small("papildoma_spalva"), small("sestadienio_numeris"), small("isankstinis_apm"),
        small("akcija"), small("yra_maketas"), integer("skyrius2"), integer("yra_foto"), memo("pastaba"),
        integer("yra_logo"), integer("plotis_id"), wide("pastaba2", 50), money("nuolaidaLT"), integer("raudonai"),
        integer("pirma_pozicija"), integer("iremintasdarbo"), integer("penktadienio_numeris"),
        integer("politine_reklama"), money("kainas"), money("kainav"), money("anp"), money("anlt"),
        small("renuolaida4"), small("renuolaida5"), withDefault(small("pliusportalas"), "0"),
    }));

    // uanp/uanlt: the partner's agency discount on this day (percent, amount).
    t.push_back(table("udatos", {
        integer("did"), stamp("data"), integer("statusas"), stamp("data2"), real("kaina"), real("nuolaidap"),
        real("mokesciaip"), integer("saskaita"), text("serija", 10), wide("kvitas", 15), integer("sumoketa"),
        stamp("saskaita_isspausdinta_kada"), money("uanp"), money("uanlt"),
    }));

    t.push_back(table("transl_datos", {integer("did"), stamp("data"), real("kaina"), integer("statusas")}));

    t.push_back(table("imokos", {
        integer("uid"), stamp("data"), real("suma"), real("suman"), real("anpr"), real("an"), wide("saskaita", 20),
        wide("serija", 10), stamp("sask_data"), wide("kvitas", 50), integer("mok_budas"), wide("turinys", 250),
        integer("sumoketa"), real("sumoketa_suma"), stamp("sumok_data"), integer("detid"), integer("detales_tipas"),
        integer("sid"), integer("dienu_sk"), integer("israsyta"),
    }));

    std::vector<ColumnDef> log = {
        stamp("data"), integer("draudejasid"), integer("vadybininkasid"), integer("uid"), memo("komentaras"),
        money("suma"), wide("saskaita", 50),
    };
    // A lambda with no captures converts to the plain function pointer that numbered takes. It
    // yields p1 to p15 as wide columns of length 50.
    numbered(log, "p", 1, 15, [](const char* n) { return wide(n, 50); });
    t.push_back(table("pvm_logas", std::move(log)));

    // Balances imported from the accounting program.
    t.push_back(table("Suvestine", {real("Kodas"), wide("Pavadinimas", 255), real("Likutis")}));

    return t;
}

// The name is made from the table and columns, lower-cased: index("uzsakymas", {"klientasid",
// "data"}) gives "ix_uzsakymas_klientasid_data". The table and column names themselves keep their
// case, and two indexes on the same table and columns would get the same name.
IndexDef index(const char* table, std::initializer_list<const char*> cols, bool unique = false)
{
    IndexDef i;
    i.table = QString::fromLatin1(table);
    for (const char* c : cols)
        i.columns << QString::fromLatin1(c);
    i.name = QStringLiteral("ix_%1_%2").arg(i.table.toLower(), i.columns.join(QLatin1Char('_')).toLower());
    i.unique = unique;
    return i;
}

} // namespace

// Concatenates the three groups in the order listed, which fixes the creation order across groups.
std::vector<TableDef> schemaTables()
{
    std::vector<TableDef> all;
    // Elements of an initializer_list are const, so each group is first copied into part, and its
    // tables are then moved out of that copy.
    for (auto part : {peopleAndSettings(), mediaAndTariffs(), ordersAndPayments()})
        for (TableDef& t : part)
            all.push_back(std::move(t));
    return all;
}

// Only the pvm_logas saskaita index is unique. ix_uzsakymas_registratoriusid_data has the same
// name that the upgrade step creates with IF NOT EXISTS, so new and upgraded databases end up with
// the same index.
std::vector<IndexDef> schemaIndexes()
{
    return {
        index("darbuotojai", {"loginas"}),
        index("klientai", {"pavadinimas"}),
        index("klientai", {"kodas"}),
        index("klientai", {"priklausoid"}),
        index("klientai", {"tarpininkas", "aktyvus"}),
        index("dokumentai", {"objektasid", "kam_priklauso"}),
        index("dokumentai", {"saugojimo_budas"}),
        index("valst_sventes", {"menuo", "diena"}),

        index("skelbikai", {"pavadinimas"}),
        index("skelbikai", {"grupesid"}),
        index("skelbikai", {"iki"}),
        index("sutartis", {"mid", "nuo", "iki"}),
        index("skikainiai", {"iid", "paslid"}),
        index("skikainiai", {"paslid"}),
        index("skikainiai_skirstymas", {"skiid"}),
        index("reikainiai", {"iid", "paslid"}),
        index("reikainiai", {"paslid"}),
        index("teikainiai", {"iid", "paslid"}),
        index("teikainiai", {"paslid"}),
        index("kita_ikainiai", {"iid", "paslid"}),
        index("kita_ikainiai", {"paslid"}),
        index("sknuolaidos", {"iid", "kiekis"}),
        index("renuolaidos", {"iid", "suma"}),
        index("renuolaidos2", {"iid", "kiekis"}),
        index("ikainiai_plociai", {"pid", "plotis"}),
        index("media_skelb_nesk", {"iid", "neskid"}),
        index("media_skelb_nesk", {"neskid"}),
        index("vieta", {"lid"}),
        index("ikainiai", {"pid"}),
        index("sut_su_partn", {"pid", "iki"}),
        index("sut_su_partn", {"sid"}),

        index("uzsakymas", {"data"}),
        index("uzsakymas", {"klientasid", "data"}),
        index("uzsakymas", {"partnerisid", "data"}),
        index("uzsakymas", {"darbuotojasid"}),
        index("uzsakymas", {"registratoriusid"}),
        index("uzsakymas", {"registratoriusid", "data"}),
        index("uzsakymas", {"numeris"}),
        index("uzsakymas", {"saskaita"}),
        index("udetale", {"uid"}),
        index("udetale", {"skelbikasid"}),
        index("udetale", {"uzs_nr"}),
        index("udatos", {"did", "data"}),
        index("udatos", {"data"}),
        index("transl_datos", {"data"}),
        index("transl_datos", {"did"}),
        index("imokos", {"uid", "data"}),
        index("imokos", {"data"}),
        index("imokos", {"sask_data"}),
        index("imokos", {"saskaita"}),
        index("imokos", {"detid"}),
        index("imokos", {"sid"}),
        // One log row per invoice number text: the log insert relies on it.
        index("pvm_logas", {"saskaita"}, true),
        index("pvm_logas", {"data"}),
        index("pvm_logas", {"draudejasid"}),
        index("Suvestine", {"Kodas"}),
    };
}

// This is the only seed statement. Columns it does not list keep their defaults or null, and
// Schema::create fills master_passwd and the version row right after it.
QStringList schemaSeedStatements()
{
    // redakcija is a switch: a new database starts with it off, not empty
    return {QStringLiteral("INSERT INTO db_info (i2, sask_sud_sk, uzsak_num_tipas, priedai_diske, terminas, sask_nr, uzsak_nr, redakcija) "
                           "VALUES (21, 4, 0, 0, 14, 1, 1, 0)")};
}

} // namespace qav
