/*
 * Builds the execution list by running the same filtered query against our database and, for kinds
 * the options select, against the other installation's database. Both results are then merged into
 * one sorted row store that feeds the list's Dataset. Options load and save the window's choices
 * in the settings group "Vykdymas". List keeps the other connection open across searches and
 * reopens it only when the connection text changes or a query on it fails. Each row carries a
 * "sistema" code column, which isOtherRow compares with the code of the last successful search.
 */
#include "reports/ExecutionList.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Settings.h"
#include <algorithm>
#include <numeric>

namespace qav::Execution {

namespace {

const QString kGroup = QStringLiteral("Vykdymas");

// A missing or malformed stored value gives an invalid QDate.
QDate readDate(const QString& key)
{
    return QDate::fromString(Settings::read(kGroup, key), Qt::ISODate);
}

// Nulls first, then numbers, dates or case-insensitive texts.
int compareCells(const RowStore& s, int row, int c, const RowStore& t, int row2, int c2)
{
    // A negative column index, as for a key column the store lacks, counts as null, so such rows
    // tie on that key.
    const bool n1 = c < 0 || s.isNull(row, c), n2 = c2 < 0 || t.isNull(row2, c2);
    if (n1 || n2)
        return n1 == n2 ? 0 : (n1 ? -1 : 1);
    const QVariant a = s.value(row, c), b = t.value(row2, c2);
    const FieldType ta = s.column(c).type, tb = t.column(c2).type;
    // If either side is text, both compare as case-insensitive strings; otherwise as date-times if
    // either is one, and as doubles in every other case.
    if (ta == FieldType::Text || tb == FieldType::Text) {
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    }
    if (ta == FieldType::DateTime || tb == FieldType::DateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

Options Options::load()
{
    Options o;
    o.from = readDate(QStringLiteral("Nuo"));
    o.to = readDate(QStringLiteral("Iki"));
    const int n = Settings::read(kGroup, QStringLiteral("Numeravimas"), QStringLiteral("1")).toInt();
    // Only 0 and 2 are recognised explicitly; any other stored value, including the default "1",
    // gives Newspaper.
    o.numbering = n == 0 ? Numbering::None : n == 2 ? Numbering::Order : Numbering::Newspaper;
    o.otherAds = Settings::read(kGroup, QStringLiteral("KitosSistemosSkelbimai"), QStringLiteral("0")).toInt() == 1;
    o.otherInfo = Settings::read(kGroup, QStringLiteral("KitosSistemosInfo"), QStringLiteral("0")).toInt() == 1;
    o.ourIsKolvisa = Settings::read(kGroup, QStringLiteral("MusuSistema"), QStringLiteral("0")).toInt() == 1;
    o.otherFrom = readDate(QStringLiteral("KitosSistemosNuo"));
    o.otherConnection = Settings::read(kGroup, QStringLiteral("KitosSistemosPrisijungimas"));
    return o;
}

void Options::save() const
{
    Settings::write(kGroup, QStringLiteral("Nuo"), from.toString(Qt::ISODate));
    Settings::write(kGroup, QStringLiteral("Iki"), to.toString(Qt::ISODate));
    Settings::write(kGroup, QStringLiteral("Numeravimas"), int(numbering));
    Settings::write(kGroup, QStringLiteral("KitosSistemosSkelbimai"), otherAds ? 1 : 0);
    Settings::write(kGroup, QStringLiteral("KitosSistemosInfo"), otherInfo ? 1 : 0);
    Settings::write(kGroup, QStringLiteral("MusuSistema"), ourIsKolvisa ? 1 : 0);
    Settings::write(kGroup, QStringLiteral("KitosSistemosNuo"), otherFrom.toString(Qt::ISODate));
    // the connection text only: a password never goes into the settings store
    QString conn;
    // A blank text, or one that fails to parse, is stored as empty, so the next load has no
    // connection.
    if (!otherConnection.trimmed().isEmpty()) {
        try {
            conn = ConnectionString::parse(otherConnection).toString();
        } catch (const ConfigError&) {
        }
    }
    Settings::write(kGroup, QStringLiteral("KitosSistemosPrisijungimas"), conn);
}

bool Options::usesOther(Kind kind) const
{
    // The two advertising kinds follow the "other info" choice; Ads and AdsAndText follow the
    // "other ads" choice.
    if (kind == Kind::Advertising || kind == Kind::TextAdvertising)
        return otherInfo;
    return otherAds;
}

Query buildQuery(const SearchInput& in, const QString& code, const QString& like, const QDate& ordersFrom)
{
    Query q;
    // The installation code is bound as a parameter and selected as the "sistema" column, tagging
    // each row with where it came from.
    QString sql = QStringLiteral(
        "SELECT v.*, CAST(:sistema AS VARCHAR(20)) AS sistema, p.pavadinimas AS partneris\n"
        "FROM detales_isklotine_view v\n"
        "  LEFT JOIN klientai p ON p.id=v.partnerisid\n"
        "WHERE v.statusas<9 AND v.atlikimo_data>=:nuo AND v.atlikimo_data<:po_iki AND v.busena=1");
    q.params.insert(QStringLiteral("sistema"), code);
    // Example: a period from the 1st to the 10th binds midnight of the 1st as nuo and midnight of
    // the 11th as po_iki, compared with <.
    q.params.insert(QStringLiteral("nuo"), QDateTime(in.from, QTime(0, 0)));
    // the whole last day, whatever time a date carries
    q.params.insert(QStringLiteral("po_iki"), QDateTime(in.to.addDays(1), QTime(0, 0)));
    if (in.mediaId > 0) {
        sql += QStringLiteral(" AND v.skelbikasid=:skelbikasid");
        q.params.insert(QStringLiteral("skelbikasid"), in.mediaId);
    }
    // AdsAndText takes detail types 0 and 2; every other kind binds its enum value as the type, so
    // Kind's numbers must match detales_tipas.
    if (in.kind == Kind::AdsAndText) {
        sql += QStringLiteral(" AND (v.detales_tipas=0 OR v.detales_tipas=2)");
    } else {
        sql += QStringLiteral(" AND v.detales_tipas=:tipas");
        q.params.insert(QStringLiteral("tipas"), int(in.kind));
    }
    const QString text = in.text.trimmed();
    if (!text.isEmpty()) {
        // a whole number is also a newspaper order number; any text is a piece of the ad
        bool isNumber = false;
        // For "123" the condition is uzs_nr=123 OR skelbimas LIKE '%123%'; for "abc" only the LIKE
        // part is added, using the keyword passed in as like.
        const qint64 nr = text.toLongLong(&isNumber);
        q.params.insert(QStringLiteral("tekstas"), QStringLiteral("%") + text + QStringLiteral("%"));
        if (isNumber) {
            sql += QStringLiteral(" AND (v.uzs_nr=:nr OR v.skelbimas ") + like + QStringLiteral(" :tekstas)");
            q.params.insert(QStringLiteral("nr"), nr);
        } else {
            sql += QStringLiteral(" AND v.skelbimas ") + like + QStringLiteral(" :tekstas");
        }
    }
    // Our own query passes an invalid date and so gets no order-date filter.
    if (ordersFrom.isValid()) {
        sql += QStringLiteral(" AND v.data>=:uzsakymai_nuo");
        q.params.insert(QStringLiteral("uzsakymai_nuo"), QDateTime(ordersFrom, QTime(0, 0)));
    }
    sql += QStringLiteral("\nORDER BY v.atlikimo_data, v.id");
    q.sql = sql;
    return q;
}

std::unique_ptr<RowStore> mergeRows(std::unique_ptr<RowStore> ours, std::unique_ptr<RowStore> theirs)
{
    auto out = std::make_unique<RowStore>();
    const int nc = ours->columnCount();
    // Output columns are ours, in our order; theirCol maps each one to the matching column of
    // theirs by name, or to -1 when theirs lacks it or there are no other rows.
    std::vector<int> theirCol(size_t(nc), -1);
    for (int c = 0; c < nc; ++c) {
        const QString& name = ours->column(c).name;
        const int tc = theirs ? theirs->columnIndex(name) : -1;
        theirCol[size_t(c)] = tc;
        FieldType t = ours->column(c).type;
        // A column whose type our store left Unknown takes the other store's type.
        if (t == FieldType::Unknown && tc >= 0)
            t = theirs->column(tc).type;
        out->addColumn(name, t);
    }
    struct Ref {
        const RowStore* store;
        int row;
        bool other;
    };
    std::vector<Ref> refs;
    // Our rows are queued before theirs, so on a full tie the stable sort keeps our row first.
    for (int r = 0; r < ours->rowCount(); ++r)
        refs.push_back({ours.get(), r, false});
    if (theirs)
        for (int r = 0; r < theirs->rowCount(); ++r)
            refs.push_back({theirs.get(), r, true});
    const QStringList keys = {QStringLiteral("atlikimo_data"), QStringLiteral("vieta"), QStringLiteral("puslapis1"),
                              QStringLiteral("paryskintas"), QStringLiteral("Uzsak_nr")};
    std::vector<int> ourKey, theirKey;
    // A key name missing from a store gives -1, which compareCells treats as null for every row.
    for (const QString& k : keys) {
        ourKey.push_back(ours->columnIndex(k));
        theirKey.push_back(theirs ? theirs->columnIndex(k) : -1);
    }
    std::stable_sort(refs.begin(), refs.end(), [&](const Ref& a, const Ref& b) {
        for (size_t k = 0; k < ourKey.size(); ++k) {
            const int ca = a.other ? theirKey[k] : ourKey[k];
            const int cb = b.other ? theirKey[k] : ourKey[k];
            const int d = compareCells(*a.store, a.row, ca, *b.store, b.row, cb);
            if (d != 0)
                return d < 0;
        }
        return false;
    });
    out->reserve(int(refs.size()));
    for (const Ref& ref : refs) {
        const int r = out->appendRow();
        for (int c = 0; c < nc; ++c) {
            const int sc = ref.other ? theirCol[size_t(c)] : c;
            // Null cells, and columns that theirs lacks, are left unset in the output row.
            if (sc >= 0 && !ref.store->isNull(ref.row, sc))
                out->setValue(r, c, ref.store->value(ref.row, sc));
        }
    }
    out->shrink();
    return out;
}

QString highlightText(int p)
{
    // Values other than 1 to 3, including the 0 passed for null, give an empty string.
    switch (p) {
    case 1: return QStringLiteral("Fiks.vieta");
    case 2: return QStringLiteral("Paryšk.");
    case 3: return QStringLiteral("Paryšk./fiks.vieta");
    default: return {};
    }
}

void attachCalculated(Dataset& ds)
{
    ds.addCalculatedColumn(QStringLiteral("irem_aiskiau"), FieldType::Text);
    ds.addCalculatedColumn(QStringLiteral("iremintasjuodai_aiskiau"), FieldType::Text);
    ds.addCalculatedColumn(QStringLiteral("paryskinimai"), FieldType::Text);
    // Runs per record; a null or zero flag gives "Ne", and any other integer gives "Taip".
    ds.onCalcFields = [](Dataset& d) {
        auto flag = [&](const char* c) {
            const QString n = QLatin1String(c);
            return !d.isNull(n) && d.value(n).toInt() != 0;
        };
        d.setValue(QStringLiteral("irem_aiskiau"), flag("iremintas") ? QStringLiteral("Taip") : QStringLiteral("Ne"));
        d.setValue(QStringLiteral("iremintasjuodai_aiskiau"),
                   flag("iremintasjuodai") ? QStringLiteral("Taip") : QStringLiteral("Ne"));
        const QString p = QStringLiteral("paryskintas");
        d.setValue(QStringLiteral("paryskinimai"), highlightText(d.isNull(p) ? 0 : d.value(p).toInt()));
    };
}

bool showsAdvertisingTab(Kind kind)
{
    return kind != Kind::Ads;
}

List::List(Database& db, Dialogs& dialogs) : m_db(db), m_dialogs(dialogs), m_rows(&db, QStringLiteral("InfoTB"))
{
    attachCalculated(m_rows);
    // The default captures this, so it is usable only while the List lives.
    openOther = [this](const QString& text) { return defaultOpenOther(text); };
}

List::~List() = default;

std::unique_ptr<Database> List::defaultOpenOther(const QString& text)
{
    const ConnectionString cs = ConnectionString::parse(text);
    try {
        // The first attempt uses the password set by setOtherPassword, which is empty if none was
        // set.
        return Database::open(cs, m_otherPassword);
    } catch (const DbError&) {
        // Only PostgreSQL connections get a second attempt with a password asked from the user. A
        // cancelled prompt rethrows the first error, and a failure of the second open propagates.
        if (cs.backend != Backend::PostgreSQL)
            throw;
        const auto pw = m_dialogs.askPassword(QStringLiteral("Užsakymų vykdymas"),
                                              QStringLiteral("Kitos sistemos duomenų bazės slaptažodis:"));
        if (!pw)
            throw;
        return Database::open(cs, *pw);
    }
}

bool List::search(const SearchInput& in, const Options& opt)
{
    return guarded(m_dialogs, [&] {
        const Query ours = buildQuery(in, opt.ourCode(), m_db.like());
        std::unique_ptr<RowStore> rows = m_db.query(ours.sql, ours.params);
        std::unique_ptr<RowStore> theirs;
        if (opt.usesOther(in.kind)) {
            const QString text = opt.otherConnection.trimmed();
            if (text.isEmpty())
                throw DbError(QStringLiteral("Nenurodyta kitos sistemos duomenų bazė (skirtukas „Nustatymai“)."));
            // The open connection is reused while the trimmed text is unchanged; the old one is
            // released before opening, so two are never held at once.
            if (!m_other || m_otherText != text) {
                m_other.reset();
                m_other = openOther(text);
                m_otherText = text;
            }
            // Without an orders-from date a fixed early date is passed, so the other query always
            // carries the order-date condition.
            const Query q = buildQuery(in, opt.otherCode(), m_other->like(),
                                       opt.otherFrom.isValid() ? opt.otherFrom : QDate(1899, 12, 30));
            try {
                theirs = m_other->query(q.sql, q.params);
            } catch (const DbError&) {
                m_other.reset(); // a lost connection is opened again next time
                m_otherText.clear();
                throw;
            }
        }
        // Our code and the dataset change only after both queries have succeeded; an exception
        // before this point leaves the previous list in place.
        auto merged = mergeRows(std::move(rows), std::move(theirs));
        m_ourCode = opt.ourCode();
        m_rows.openRows(std::move(merged));
    });
}

bool List::isOtherRow(int row) const
{
    if (!m_rows.isOpen() || m_rows.isEmpty())
        return false;
    const int c = m_rows.columnIndex(QStringLiteral("sistema"));
    // A negative row means the dataset's current record.
    const int r = row < 0 ? m_rows.recNo() : row;
    if (c < 0 || r < 0)
        return false;
    // Compared with the code of the last successful search, so changing the option later does not
    // relabel rows already shown.
    return m_rows.valueAt(r, c).toString() != m_ourCode;
}

} // namespace qav::Execution
