/*
 * Builds the printed order sheet and the per-detail media order sheets as report objects and hands
 * them to the preview callback. orderSheet reads the current order and its details from the TDM
 * datasets, checks the client and partner, picks the addressee and fills one table-source row per
 * detail, each with a dates line. mediaSheet instead reads one detail, with its tariff rubric,
 * order, outlet, manager and agency settings, from the database and lays out a single-row report.
 * Both share the agency query, the logo and the page footer. MediaPrintBtnClick numbers unnumbered
 * details before printing their sheets and restores the current detail afterwards.
 */
#include "orders/OrderPrintouts.h"
#include "orders/OrderSteps.h"
#include "data/Dialogs.h"
#include "data/Format.h"
#include "data/TDM.h"
#include "ui/report/Report.h"
#include <QHash>
#include <QImage>
#include <QLocale>

namespace qav {

using report::BandKind;
using report::Context;

const QString OrderPrintouts::kNoClientOrPartner = QStringLiteral("Nurodykite klientą arba partnerį...");
const QString OrderPrintouts::kNoClient = QStringLiteral("Nurodykite klientą ...");
const QString OrderPrintouts::kNoAddressee =
    QStringLiteral("Nekorektiškas pasirinkimas kam spausdinti sąskaitą.... trūksta informacijos.");

namespace {

// Display masks: two decimals for money, four for the area and word-count totals.
const QString kMoney = QStringLiteral("#,##0.00");
const QString kFour = QStringLiteral("#,##0.0000");

// One row of a statement by lower-case column name; empty when there is none.
QHash<QString, QVariant> oneRow(Database& db, const QString& sql, const Params& params)
{
    // Only the first row is read; any further rows are ignored.
    QHash<QString, QVariant> row;
    auto rows = db.query(sql, params);
    if (rows->rowCount() == 0)
        return row;
    for (int c = 0; c < rows->columnCount(); ++c) {
        // Names are lowered, so callers look columns up in lower case whatever the query's
        // spelling; e.g. the alias Skyriaus_pavadinimas is read as skyriaus_pavadinimas.
        const QString name = rows->column(c).name.toLower();
        // Non-null byte columns are copied out into a QByteArray; the logo is read this way.
        if (rows->column(c).type == FieldType::Bytes && !rows->isNull(0, c)) {
            const std::string_view b = rows->bytesAt(0, c);
            row.insert(name, QByteArray(b.data(), qsizetype(b.size())));
        } else {
            row.insert(name, rows->value(0, c));
        }
    }
    return row;
}

QString textOf(const QHash<QString, QVariant>& row, const char* column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    // A missing or null column gives an empty string; other values are trimmed.
    return v.isNull() ? QString() : v.toString().trimmed();
}

qint64 idOf(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Null or non-numeric values give 0, which callers treat as no key; fractions are cut toward
    // zero, e.g. 12.9 gives 12.
    return v.isNull() || !ok ? 0 : qint64(d);
}

bool flag(const QHash<QString, QVariant>& row, const char* column, int value = 1)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    // True only for a non-null value whose toInt equals `value`; the default 1 suits yes/no
    // columns.
    return !v.isNull() && v.toInt() == value;
}

// "Vardas Pavardė" of an employee; empty when unknown.
QString employeeName(Database& db, qint64 id)
{
    const auto row = oneRow(db, QStringLiteral("select vardas, pavarde from darbuotojai where id=:id"), {{QStringLiteral("id"), id}});
    // An unknown employee gives two empty names joined by a space, which trimming turns into an
    // empty string.
    return (textOf(row, "vardas") + QLatin1Char(' ') + textOf(row, "pavarde")).trimmed();
}

QList<QDate> detailDates(Database& db, qint64 detailId)
{
    QList<QDate> dates;
    // The query returns the dates in order; null dates are skipped.
    auto rows = db.query(QStringLiteral("select data from udatos where did=:id order by data"), {{QStringLiteral("id"), detailId}});
    for (int r = 0; r < rows->rowCount(); ++r)
        if (!rows->isNull(r, 0))
            dates.append(rows->value(r, 0).toDateTime().date());
    return dates;
}

// The agency's own particulars the printouts show (never the settings row's password hashes).
QString agencySql()
{
    // Ordering by id means oneRow uses the first settings row.
    return QStringLiteral("select pavadinimas, kodas, adresas, telefonas, saskaita, uzsakymas_pastaba, db_logo "
                          "from db_info order by id");
}

QImage logoOf(const QHash<QString, QVariant>& info)
{
    const QVariant v = info.value(QStringLiteral("db_logo"));
    // A missing logo and bytes that do not decode both give a null image, which callers skip.
    return v.isNull() ? QImage() : QImage::fromData(v.toByteArray());
}

// The agency's line at the foot of every page.
void addPageFooter(report::Report& r, const QHash<QString, QVariant>& info)
{
    // The agency text gets the width less 30 mm; the last 30 mm hold the right-aligned page
    // counter, which is worked out for each page from the context.
    const double w = r.bodyWidthMm();
    report::Band& f = r.addBand(BandKind::PageFooter, 8);
    f.line(0, 1, w, 1, 0.1);
    QStringList parts;
    // Only non-empty parts are joined, so missing fields leave no empty commas.
    for (const char* c : {"pavadinimas", "adresas", "telefonas"})
        if (!textOf(info, c).isEmpty())
            parts << textOf(info, c);
    f.text(QRectF(0, 2, w - 30, 4), parts.join(QStringLiteral(", "))).size(7).shrinking();
    f.expr(QRectF(w - 30, 2, 30, 4), [](const Context& c) {
         return QVariant(QStringLiteral("Puslapis %1 iš %2").arg(c.page).arg(c.pageCount));
     }).size(7).alignRight();
}

} // namespace

OrderPrintouts::OrderPrintouts(TDM& dm, Dialogs& dialogs, Preview preview)
    : m_dm(dm), m_dialogs(dialogs), m_preview(std::move(preview))
{
}

QString OrderPrintouts::datesLine(bool advertising, const QList<QDate>& dates, const QString& note)
{
    // The advertising flag picks the wording. The first date is in the short date format and each
    // later one only as month.day, e.g. ", 05.14, 05.21".
    QString s = advertising ? QStringLiteral("Reklama bus skelbiama šiomis dienomis: ")
                            : QStringLiteral("Skelbimai bus skelbiami šiomis dienomis: ");
    for (int i = 0; i < dates.size(); ++i)
        s += i == 0 ? formatShortDate(dates[i]) : QStringLiteral(", ") + dates[i].toString(QStringLiteral("MM.dd"));
    // a blank note would leave a dangling comma on the client's sheet
    if (!note.trimmed().isEmpty())
        s += QStringLiteral(", ") + note.trimmed();
    return s;
}

// ---- the order sheet ----

std::unique_ptr<report::Report> OrderPrintouts::orderSheet()
{
    Database& db = m_dm.db();
    Dataset& order = m_dm.UzsakymasTB;
    // Without a current order there is nothing to print and no message is shown.
    if (!order.isOpen() || order.recNo() < 0)
        return nullptr;
    const qint64 clientId = idOf(order.value(QStringLiteral("klientasid")));
    const qint64 partnerId = idOf(order.value(QStringLiteral("partnerisid")));
    if (clientId <= 0 && partnerId <= 0) {
        m_dialogs.error(kNoClientOrPartner);
        return nullptr;
    }
    // A partner alone is refused too: every sheet needs a client.
    if (partnerId > 0 && clientId <= 0) {
        m_dialogs.error(kNoClient);
        return nullptr;
    }
    const QVariant toClient = order.value(QStringLiteral("sask_tarp_klientui"));
    // The partner is the addressee unless sask_tarp_klientui is a non-null 0 and there is a
    // client. E.g. partner 7, client 3 and flag 0 give client 3; the same with a null flag gives
    // partner 7; with no partner the client is used.
    const qint64 addresseeId = partnerId > 0 && !(!toClient.isNull() && toClient.toInt() == 0 && clientId > 0) ? partnerId : clientId;
    const auto who = oneRow(db, QStringLiteral("select * from klientai where id=:id"), {{QStringLiteral("id"), addresseeId}});
    // A missing klientai row stops the sheet with a message.
    if (who.isEmpty()) {
        m_dialogs.error(kNoAddressee);
        return nullptr;
    }
    const auto info = oneRow(db, agencySql(), {});

    // the telephone line: both numbers, else the one there is, else nothing
    const QString phone = textOf(who, "telefonas"), fax = textOf(who, "faksas");
    QString phoneLabel, phoneText;
    if (!phone.isEmpty() && !fax.isEmpty()) {
        phoneLabel = QStringLiteral("Telefonas, faksas:");
        phoneText = phone + QStringLiteral(", ") + fax;
    } else if (!phone.isEmpty()) {
        phoneLabel = QStringLiteral("Telefonas:");
        phoneText = phone;
    } else if (!fax.isEmpty()) {
        phoneLabel = QStringLiteral("Faksas:");
        phoneText = fax;
    }
    const QString email = textOf(who, "email");
    const QString registrar = employeeName(db, idOf(order.value(QStringLiteral("registratoriusid"))));

    // the details, in the window's order, each with its dates line
    Dataset& details = m_dm.UdetaleTB;
    // Columns of the table source: tekstas and datos are filled from other fields, the rest are
    // copied by name.
    const QStringList cols = {QStringLiteral("vieta"), QStringLiteral("tekstas"), QStringLiteral("plotis"), QStringLiteral("aukstis"),
                              QStringLiteral("plotas"), QStringLiteral("zsk"), QStringLiteral("spalvota"), QStringLiteral("suma"),
                              QStringLiteral("nuolaida"), QStringLiteral("nuolaidaLT"), QStringLiteral("suma_tarpine"),
                              QStringLiteral("MokesciaiLT"), QStringLiteral("Suma_total"), QStringLiteral("datos")};
    auto rows = std::make_shared<report::TableSource>(cols);
    if (details.isOpen()) {
        for (int r = 0; r < details.recordCount(); ++r) {
            // A column missing from the details dataset gives a null value instead of failing.
            auto at = [&](const char* c) {
                const int i = details.columnIndex(QString::fromLatin1(c));
                return i >= 0 ? details.valueAt(r, i) : QVariant();
            };
            const int row = rows->addRow();
            // Classified rows (type 0) print skelbimas, all others print reklama.
            const bool classified = !at("detales_tipas").isNull() && at("detales_tipas").toInt() == 0;
            rows->set(row, QStringLiteral("vieta"), at("vieta"));
            rows->set(row, QStringLiteral("tekstas"), classified ? at("skelbimas") : at("reklama"));
            for (const char* c : {"plotis", "aukstis", "plotas", "zsk", "suma", "nuolaida", "nuolaidaLT", "suma_tarpine", "MokesciaiLT",
                                  "Suma_total"})
                rows->set(row, QString::fromLatin1(c), at(c));
            // spalvota 1 prints TAIP; anything else, null included, prints Ne.
            rows->set(row, QStringLiteral("spalvota"),
                      !at("spalvota").isNull() && at("spalvota").toInt() == 1 ? QStringLiteral("TAIP") : QStringLiteral("Ne"));
            // A positive plotas selects the advertising wording of the dates line.
            const bool advertising = !at("plotas").isNull() && at("plotas").toDouble() > 0;
            const QVariant note = at("pastaba2");
            rows->set(row, QStringLiteral("datos"),
                      datesLine(advertising, detailDates(db, details.idAt(r)), note.isNull() ? QString() : note.toString()));
        }
    }

    auto r = std::make_unique<report::Report>();
    r->title = QStringLiteral("Reklamos užsakymas");
    r->fontSize = 8;
    r->setSource(rows);
    const double w = r->bodyWidthMm();

    // The title band is 62 mm high; the logo takes the top-right 45 x 20 mm, and the agency lines
    // stop 50 mm short of the right edge so they clear it.
    report::Band& t = r->addBand(BandKind::Title, 62);
    const QImage logo = logoOf(info);
    if (!logo.isNull())
        t.image(QRectF(w - 45, 0, 45, 20), logo);
    t.text(QRectF(0, 0, w - 50, 6), textOf(info, "pavadinimas")).bold().size(10);
    t.text(QRectF(0, 6, w - 50, 5), textOf(info, "adresas"));
    t.text(QRectF(0, 22, w, 8), QStringLiteral("Reklamos užsakymas")).bold().size(14).alignCenter();
    struct Line {
        QString label, value;
    };
    // Empty labels, when there is no telephone or e-mail, still take a 5 mm line, so the block
    // always holds four lines at fixed heights.
    const QList<Line> lines = {
        {QStringLiteral("Užsakovas:"), textOf(who, "pavadinimas")},
        {QStringLiteral("Adresas:"), (textOf(who, "adresas") + QLatin1Char(' ') + textOf(who, "miestas")).trimmed()},
        {phoneLabel, phoneText},
        {email.isEmpty() ? QString() : QStringLiteral("Elektr. paštas:"), email},
    };
    double y = 33;
    for (const Line& l : lines) {
        t.text(QRectF(0, y, 34, 5), l.label).bold();
        t.text(QRectF(34, y, 86, 5), l.value).shrinking();
        y += 5;
    }
    const QVariant date = order.value(QStringLiteral("data"));
    // The right block starts at 122 mm, at the same heights as the left block.
    const QList<Line> right = {
        {QStringLiteral("Užsakymo numeris:"), QString::number(idOf(order.value(QStringLiteral("id"))))},
        {QStringLiteral("Užsakymo data:"), date.isNull() ? QString() : formatShortDate(date.toDateTime().date())},
        {QStringLiteral("Atsakingas asmuo:"), employeeName(db, idOf(order.value(QStringLiteral("darbuotojasid"))))},
        {QStringLiteral("Registravo:"), registrar},
    };
    y = 33;
    for (const Line& l : right) {
        t.text(QRectF(122, y, 32, 5), l.label).bold();
        t.text(QRectF(154, y, w - 154, 5), l.value).shrinking();
        y += 5;
    }

    struct Col {
        double x, w;
    };
    // Column x positions and widths in mm, each starting where the previous one ends (0+52=52,
    // 52+10=62, …, 172+18=190); the header, detail and summary bands all use them.
    const Col place{0, 52}, width{52, 10}, height{62, 11}, area{73, 12}, words{85, 9}, colour{94, 11}, sum{105, 15},
        discP{120, 9}, disc{129, 14}, net{143, 15}, vat{158, 14}, total{172, 18};
    report::Band& head = r->addBand(BandKind::ColumnHeader, 10);
    head.line(0, 0.2, w, 0.2, 0.3);
    head.line(0, 9.8, w, 9.8, 0.3);
    auto caption = [&](const Col& c, const QString& text) {
        head.text(QRectF(c.x, 0.8, c.w - 0.5, 8.6), text).bold().size(6.5).wrapped().alignCenter().alignVCenter();
    };
    caption(place, QStringLiteral("Vieta/Maketas/skelbimas/skelbimo dienos"));
    caption(width, QStringLiteral("Plotis"));
    caption(height, QStringLiteral("Aukštis"));
    caption(area, QStringLiteral("Plotas"));
    caption(words, QStringLiteral("Žod.sk"));
    caption(colour, QStringLiteral("Spalvos"));
    caption(sum, QStringLiteral("Suma,EUR"));
    caption(discP, QStringLiteral("Nuol.%"));
    caption(disc, QStringLiteral("Nuol.,EUR"));
    caption(net, QStringLiteral("Suma,EUR"));
    caption(vat, QStringLiteral("PVM,EUR"));
    caption(total, QStringLiteral("Iš viso,EUR"));

    // Each detail prints two bands: the figures with the place and text, then the italic dates
    // line with a rule at the band's bottom.
    report::Band& d = r->addBand(BandKind::Detail, 10);
    d.field(QRectF(place.x, 1, place.w - 1, 4), QStringLiteral("vieta")).bold().stretching();
    d.field(QRectF(place.x, 5, place.w - 1, 4), QStringLiteral("tekstas")).stretching();
    auto number = [&](const Col& c, const QString& field, const QString& mask) {
        d.field(QRectF(c.x, 1, c.w - 0.8, 4), field).withMask(mask).alignRight().shrinking();
    };
    number(width, QStringLiteral("plotis"), QStringLiteral("#,##0.##"));
    number(height, QStringLiteral("aukstis"), QStringLiteral("#,##0.##"));
    number(area, QStringLiteral("plotas"), QStringLiteral("#,##0.####"));
    number(words, QStringLiteral("zsk"), QStringLiteral("0"));
    d.field(QRectF(colour.x, 1, colour.w - 0.8, 4), QStringLiteral("spalvota")).alignCenter();
    number(sum, QStringLiteral("suma"), kMoney);
    number(discP, QStringLiteral("nuolaida"), QStringLiteral("#,##0.##"));
    number(disc, QStringLiteral("nuolaidaLT"), kMoney);
    number(net, QStringLiteral("suma_tarpine"), kMoney);
    number(vat, QStringLiteral("MokesciaiLT"), kMoney);
    number(total, QStringLiteral("Suma_total"), kMoney);
    report::Band& dl = r->addBand(BandKind::Detail, 6);
    dl.field(QRectF(0, 0.5, w, 4.5), QStringLiteral("datos")).italic().stretching();
    dl.line(0, 5.8, w, 5.8, 0.1).toBandBottom();

    // The summary sums the named source columns over all detail rows, using the same column
    // positions as the figures above.
    report::Band& s = r->addBand(BandKind::Summary, 30);
    s.keepWithPrevious = true;
    s.line(0, 0.2, w, 0.2, 0.3);
    s.text(QRectF(place.x, 1.5, place.w - 1, 4.5), QStringLiteral("Iš viso:")).bold();
    auto total_ = [&](const Col& c, const QString& field, const QString& mask) {
        s.sum(QRectF(c.x, 1.5, c.w - 0.8, 4.5), field).withMask(mask).alignRight().shrinking().bold();
    };
    total_(area, QStringLiteral("plotas"), kFour);
    total_(words, QStringLiteral("zsk"), kFour);
    total_(sum, QStringLiteral("suma"), kMoney);
    total_(disc, QStringLiteral("nuolaidaLT"), kMoney);
    total_(net, QStringLiteral("suma_tarpine"), kMoney);
    total_(vat, QStringLiteral("MokesciaiLT"), kMoney);
    total_(total, QStringLiteral("Suma_total"), kMoney);
    const QString underline = QStringLiteral("__________________________________________");
    s.text(QRectF(0, 12, 40, 5), QStringLiteral("Užsakymą pateikė"));
    s.text(QRectF(40, 12, 80, 5), underline);
    s.text(QRectF(40, 17, 60, 4), QStringLiteral("(pareigos, vardas, pavardė)")).size(6);
    s.text(QRectF(125, 17, 40, 4), QStringLiteral("(parašas)")).size(6);
    s.text(QRectF(0, 22, 40, 5), QStringLiteral("Užsakymą priėmė"));
    // The registrar's name is drawn over the acceptance underline, half a millimetre above it.
    s.text(QRectF(40, 21.5, 80, 5), registrar).alignCenter();
    s.text(QRectF(40, 22, 80, 5), underline);
    s.text(QRectF(40, 27, 60, 3), QStringLiteral("(pareigos, vardas, pavardė)")).size(6);
    s.text(QRectF(125, 27, 40, 3), QStringLiteral("(parašas)")).size(6);

    addPageFooter(*r, info);
    return r;
}

void OrderPrintouts::PrintBtnClick()
{
    std::unique_ptr<report::Report> r = orderSheet();
    // Nothing is shown when the sheet was refused or no preview callback is set.
    if (r && m_preview)
        m_preview(*r);
}

// ---- the media order sheets ----

std::unique_ptr<report::Report> OrderPrintouts::mediaSheet(qint64 detailId)
{
    Database& db = m_dm.db();
    // A missing detail or a null type gives no sheet.
    const auto plain = oneRow(db, QStringLiteral("select detales_tipas from udetale where id=:id"), {{QStringLiteral("id"), detailId}});
    if (plain.isEmpty() || plain.value(QStringLiteral("detales_tipas")).isNull())
        return nullptr;
    // Only types 0, 1 and 2 get a sheet, and each is joined with its own tariff view for the
    // rubric name.
    const int type = plain.value(QStringLiteral("detales_tipas")).toInt();
    QString tariffs;
    if (type == 0)
        tariffs = QStringLiteral("skelbimai_ikainiai_view");
    else if (type == 1)
        tariffs = QStringLiteral("reklama_ikainiai_view");
    else if (type == 2)
        tariffs = QStringLiteral("reklamate_ikainiai_view");
    else
        return nullptr; // additional services and the rest have no media sheet
    // a detail whose tariff row is gone still prints, with an empty rubric
    const auto det = oneRow(db,
                            QStringLiteral("select d.*, t.Paslauga AS Skyriaus_pavadinimas from udetale d left join %1 t on d.skyrius = t.id "
                                           "where d.id=:id")
                                .arg(tariffs),
                            {{QStringLiteral("id"), detailId}});
    // Order, outlet and manager are read by the detail's keys; a missing row gives an empty hash,
    // and its text fields print empty.
    const auto order = oneRow(db, QStringLiteral("select * from uzsakymas where id=:id"), {{QStringLiteral("id"), det.value(QStringLiteral("uid"))}});
    const auto outlet = oneRow(db, QStringLiteral("select id, pavadinimas, numeris from skelbikai where id=:id"),
                               {{QStringLiteral("id"), det.value(QStringLiteral("skelbikasid"))}});
    const auto manager = oneRow(db, QStringLiteral("select vardas, pavarde, pareigos, telefonas1 from darbuotojai where id=:id"),
                                {{QStringLiteral("id"), order.value(QStringLiteral("darbuotojasid"))}});
    const auto info = oneRow(db, agencySql(), {});

    QStringList dates;
    for (const QDate& d : detailDates(db, detailId))
        dates << formatShortDate(d);
    const QString datesText = dates.join(QStringLiteral(", "));

    auto r = std::make_unique<report::Report>();
    // uzs_nr, like every column here, is looked up in the lower-cased hash.
    r->title = QStringLiteral("Užsakymas Nr. %1").arg(textOf(det, "uzs_nr"));
    r->fontSize = 9;
    // A one-row source makes the detail band print exactly once; its content comes from fixed
    // texts, not from the source.
    auto src = std::make_shared<report::TableSource>(QStringList{QStringLiteral("x")});
    src->addRow({1});
    r->setSource(src);
    const double w = r->bodyWidthMm();

    // header: the agency
    report::Band& t = r->addBand(BandKind::Title, 60);
    const QImage logo = logoOf(info);
    if (!logo.isNull())
        t.image(QRectF(w - 45, 0, 45, 20), logo);
    t.text(QRectF(0, 0, w - 50, 6), textOf(info, "pavadinimas")).bold().size(11);
    t.text(QRectF(0, 6, w - 50, 4.5), QStringLiteral("Įmonės kodas: ") + textOf(info, "kodas"));
    t.text(QRectF(0, 10.5, w - 50, 4.5), textOf(info, "adresas"));
    t.text(QRectF(0, 15, w - 50, 4.5), QStringLiteral("Tel.: ") + textOf(info, "telefonas"));
    t.text(QRectF(0, 19.5, w - 50, 4.5), QStringLiteral("A/s: ") + textOf(info, "saskaita"));
    t.line(0, 25, w, 25, 0.3);
    t.text(QRectF(110, 28, 80, 5), textOf(outlet, "pavadinimas")).bold();
    const QVariant orderDate = order.value(QStringLiteral("data"));
    t.text(QRectF(0, 28, 90, 5), QStringLiteral("Data: ")
                                     + (orderDate.isNull() ? QString() : formatShortDate(orderDate.toDateTime().date())));
    t.text(QRectF(0, 33, 90, 5), QStringLiteral("Užsakymas Nr.: ") + textOf(det, "uzs_nr")).bold();
    t.text(QRectF(0, 40, 30, 5), QStringLiteral("Kam:"));
    t.text(QRectF(30, 40, w - 30, 5), textOf(outlet, "pavadinimas")).bold();
    t.text(QRectF(0, 48, w, 7),
           type == 0 ? QStringLiteral("Dėl skelbimų spausdinimo Jūsų laikraštyje") : QStringLiteral("Dėl reklamos spausdinimo Jūsų laikraštyje"))
        .bold()
        .size(12)
        .alignCenter();

    // the table: one row for the detail
    report::Band& d = r->addBand(BandKind::Detail, 14);
    QStringList notes;
    // A classified sheet shows the dates, the rubric with any sub-rubric added after " / ", and
    // the text; its notes come from the frame flags and the paryskintas code.
    if (type == 0) {
        const auto sub = oneRow(db, QStringLiteral("select smulkiau from skikainiai_skirstymas where id=:id"),
                                {{QStringLiteral("id"), det.value(QStringLiteral("skyrius2"))}});
        QString rubric = textOf(det, "skyriaus_pavadinimas");
        if (!textOf(sub, "smulkiau").isEmpty())
            rubric += QStringLiteral(" / ") + textOf(sub, "smulkiau");
        d.line(0, 0, w, 0, 0.3);
        d.text(QRectF(0, 0.5, 45, 5), QStringLiteral("Spausdinimo data (-os)")).bold();
        d.text(QRectF(45, 0.5, 45, 5), QStringLiteral("Rubrika")).bold();
        d.text(QRectF(90, 0.5, w - 90, 5), QStringLiteral("Tekstas")).bold();
        d.line(0, 6, w, 6, 0.2);
        d.text(QRectF(0, 7, 44, 6), datesText).stretching();
        d.text(QRectF(45, 7, 44, 6), rubric).stretching();
        d.text(QRectF(90, 7, w - 90, 6), textOf(det, "skelbimas")).stretching();
        if (flag(det, "iremintas"))
            notes << QStringLiteral("Skelbimas įrėmintas; ");
        if (flag(det, "iremintasjuodai"))
            notes << QStringLiteral("Skelbimas įrėmintas juodame fone; ");
        // paryskintas holds a code: 1, 2 and 3 each add their own note, and only one can match.
        if (flag(det, "paryskintas", 1))
            notes << QStringLiteral("Vieta fiksuota; ");
        if (flag(det, "paryskintas", 2))
            notes << QStringLiteral("Paryškintas; ");
        if (flag(det, "paryskintas", 3))
            notes << QStringLiteral("Paryškintas, fiksuota vieta; ");
        if (flag(det, "nera_nuolaidu"))
            notes << QStringLiteral("Kartojimo ir kaupiamosios nuolaidos netaikomos; ");
    } else {
        const auto num = [&](const char* c) { return det.value(QString::fromLatin1(c)).toDouble(); };
        // Price is the sum less its percentage discount plus the charge percentage on the net;
        // e.g. suma 100, nuolaida 10 and mokesciai 21 give 100 − 10 + 90 × 0.21 = 108.9. Null
        // fields count as 0.
        const double discount = num("suma") * num("nuolaida") / 100;
        const double charges = (num("suma") - discount) * num("mokesciai") / 100;
        const double price = num("suma") - discount + charges; // as the sheet's query gives it, not rounded
        QStringList pages;
        // Page fields that are empty or "0" are left out.
        for (const char* c : {"puslapis1", "puslapis2", "puslapis3"})
            if (!textOf(det, c).isEmpty() && textOf(det, c) != QStringLiteral("0"))
                pages << textOf(det, c);
        struct Col {
            double x, w;
            QString caption, value;
        };
        // Each entry gives its caption and value the same x and width; the price is printed with
        // the locale's shortest form.
        const QList<Col> cols = {
            {0, 44, QStringLiteral("Spausdinimo data (-os)"), datesText},
            {44, 13, QStringLiteral("Plotis"), textOf(det, "plotis")},
            {57, 14, QStringLiteral("Aukštis"), textOf(det, "aukstis")},
            {71, 19, QStringLiteral("Kaina"), QLocale().toString(price, 'f', QLocale::FloatingPointShortest)},
            {90, 18, QStringLiteral("Puslapiai"), pages.join(QStringLiteral(", "))},
            {108, 42, QStringLiteral("Maketo pavadinimas"), textOf(det, "reklama")},
            {150, w - 150, QStringLiteral("Rubrika"), textOf(det, "skyriaus_pavadinimas")},
        };
        d.line(0, 0, w, 0, 0.3);
        for (const Col& c : cols) {
            d.text(QRectF(c.x, 0.5, c.w - 1, 5), c.caption).bold().shrinking();
            d.text(QRectF(c.x, 7, c.w - 1, 6), c.value).stretching();
        }
        d.line(0, 6, w, 6, 0.2);
        const std::pair<const char*, const char*> flags[] = {
            {"papildoma_spalva", "Papildoma spalva; "}, {"spalvota", "Reklama spalvota; "},   {"paryskintas", "Vieta fiksuota; "},
            {"yra_maketas", "Yra maketas; "},           {"akcija", "AKCIJA; "},                {"isankstinis_apm", "Išankstinis apmokėjimas; "},
            {"nera_nuolaidu", "Kartojimo ir kaupiamosios nuolaidos netaikomos; "},
        };
        // Each flag column equal to 1 adds its note, followed by pastaba2 when it is set.
        for (const auto& [column, text] : flags)
            if (flag(det, column))
                notes << QString::fromUtf8(text);
        if (!textOf(det, "pastaba2").isEmpty())
            notes << textOf(det, "pastaba2");
    }
    d.line(0, 13.8, w, 13.8, 0.3).toBandBottom();

    report::Band& s = r->addBand(BandKind::Summary, 70);
    s.text(QRectF(0, 3, w, 5), QStringLiteral("Agentūrinė nuolaida: ") + textOf(det, "komisas") + QStringLiteral(" %"));
    // Notes are joined with no separator, because each fixed note already ends in "; ".
    s.text(QRectF(0, 9, w, 5), notes.join(QString())).stretching();
    s.text(QRectF(0, 16, w, 5), QStringLiteral("Apmokėjimą pagal pateiktą sąskaitą faktūrą garantuojame."));
    s.text(QRectF(0, 24, w, 5), QStringLiteral("Užsakymą gavau:  ___________________________________________________"));
    s.text(QRectF(30, 29, 90, 4), QStringLiteral("(vardas, pavardė, parašas, data)")).size(7);
    // y moves down 6 mm when the confirmation line is added, so the closing lines keep their
    // spacing.
    double y = 35;
    if (type != 0) {
        // the settings row keeps no fax number: the agency's telephone takes the confirmation
        s.text(QRectF(0, y, w, 5), QStringLiteral("Užsakymo gavimą prašome patvirtinti faksu: ") + textOf(info, "telefonas"));
        y += 6;
    }
    s.text(QRectF(0, y, w, 5), QStringLiteral("Pagarbiai,"));
    s.text(QRectF(0, y + 5, w, 5), (textOf(manager, "vardas") + QLatin1Char(' ') + textOf(manager, "pavarde")).trimmed()).bold();
    QStringList position;
    if (!textOf(manager, "pareigos").isEmpty())
        position << textOf(manager, "pareigos");
    if (!textOf(manager, "telefonas1").isEmpty())
        position << QStringLiteral("Tel.: ") + textOf(manager, "telefonas1");
    s.text(QRectF(0, y + 10, w, 5), position.join(QStringLiteral(", ")));
    // The agency's order note appears only on classified sheets.
    if (type == 0)
        s.text(QRectF(0, y + 17, w, 5), textOf(info, "uzsakymas_pastaba")).stretching();

    addPageFooter(*r, info);
    return r;
}

void OrderPrintouts::MediaPrintBtnClick()
{
    Dataset& details = m_dm.UdetaleTB;
    if (!details.isOpen())
        return;
    Database& db = m_dm.db();
    // The current row is remembered because moveTo changes it; it is restored only if it is still
    // in range.
    const int keep = details.recNo();
    const int cNumber = details.columnIndex(QStringLiteral("uzs_nr"));
    for (int r = 0; r < details.recordCount(); ++r) {
        // Rows without a positive id are not yet saved and are skipped.
        if (details.idAt(r) <= 0)
            continue;
        // A detail without uzs_nr is made current and given a number before its sheet is built,
        // because the sheet is titled with uzs_nr.
        if (details.valueAt(r, cNumber).isNull()) {
            details.moveTo(r);
            OrderSteps::giveMediaOrderNumber(db, details);
        }
        std::unique_ptr<report::Report> sheet = mediaSheet(details.idAt(r));
        if (sheet && m_preview)
            m_preview(*sheet);
    }
    if (keep >= 0 && keep < details.recordCount())
        details.moveTo(keep);
}

} // namespace qav
