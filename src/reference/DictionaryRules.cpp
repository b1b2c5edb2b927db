/*
 * Installs the save checks of the dictionary datasets and serves the services description window
 * and the media contracts search. attach() names the table each of six datasets writes to and
 * hooks rubricBeforePost() and holidayBeforePost() into the rubric and holiday datasets. close()
 * posts a pending holiday edit and reloads the Holidays object from every holiday row;
 * codingList() builds a printable list for one of three rubric tabs.
 */
#include "reference/DictionaryRules.h"
#include "app/Holidays.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/TDM.h"
#include "ui/report/Report.h"
#include <QImage>

namespace qav {

DictionaryRules::DictionaryRules(TDM& dm, Dialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

DictionaryRules::~DictionaryRules()
{
    detach();
}

void DictionaryRules::attach()
{
    // Attaching twice installs nothing new; detach() clears only the two hooks, and the update
    // tables stay set.
    if (m_attached)
        return;
    m_dm.SkyriusTB.setUpdateTable(QStringLiteral("skyriai"));
    m_dm.SKNeskTB.setUpdateTable(QStringLiteral("skelb_nesk"));
    m_dm.SkyriusReTB.setUpdateTable(QStringLiteral("skyriai_reklama"));
    m_dm.SkyriusTETB.setUpdateTable(QStringLiteral("skyriai_te_reklama"));
    m_dm.SkyriusKitaTB.setUpdateTable(QStringLiteral("skyriai_kita"));
    m_dm.SventeTB.setUpdateTable(QStringLiteral("valst_sventes"));
    m_dm.SkyriusTB.beforePost = [this](Dataset& ds) { rubricBeforePost(ds); };
    m_dm.SventeTB.beforePost = [this](Dataset& ds) { holidayBeforePost(ds); };
    m_attached = true;
}

void DictionaryRules::detach()
{
    if (!m_attached)
        return;
    m_dm.SkyriusTB.beforePost = nullptr;
    m_dm.SventeTB.beforePost = nullptr;
    m_attached = false;
}

void DictionaryRules::rubricBeforePost(Dataset& ds)
{
    // A rubric saved without a type gets type 0.
    if (ds.isNull(QStringLiteral("sktipas")))
        ds.setValue(QStringLiteral("sktipas"), 0);
}

// A holiday the planner cannot place would stop the next start: month and day must make
// a date in some year (29 February included).
void DictionaryRules::holidayBeforePost(Dataset& ds)
{
    const QVariant m = ds.value(QStringLiteral("menuo"));
    const QVariant d = ds.value(QStringLiteral("diena"));
    // Year 2000 is a leap year, so 29 February passes; month 2 with day 30, or a missing month or
    // day, shows the error and Abort stops the post.
    if (m.isNull() || d.isNull() || !QDate(2000, m.toInt(), d.toInt()).isValid()) {
        m_dialogs.error(badHolidayText());
        throw Abort();
    }
}

bool DictionaryRules::close(Holidays& holidays)
{
    Dataset& s = m_dm.SventeTB;
    if (s.isEditing()) {
        try {
            s.post();
        } catch (const Abort&) {
            return false;
        } catch (const DbError& e) {
            m_dialogs.error(generalErrorText(e.text()));
            return false;
        }
    }
    if (!s.isOpen())
        s.open();
    // The position is kept so the scan over every row leaves the user on the same holiday; a
    // negative recNo is not restored.
    const int at = s.recNo();
    holidays.clear();
    for (s.first(); !s.eof(); s.next())
        holidays.add(s.asInteger(QStringLiteral("menuo")), s.asInteger(QStringLiteral("diena")));
    if (at >= 0)
        s.moveTo(at);
    return true;
}

std::unique_ptr<report::Report> DictionaryRules::codingList(int tab)
{
    Dataset* rows = nullptr;
    QString title;
    switch (tab) {
    case 0: rows = &m_dm.SkyriusTB; title = QStringLiteral("Skelbimų kodavimas"); break;
    case 1: rows = &m_dm.SkyriusReTB; title = QStringLiteral("Reklamos kodavimas"); break;
    case 2: rows = &m_dm.SkyriusTETB; title = QStringLiteral("Tekstinės reklamos kodavimas"); break;
    default: return nullptr;
    }
    if (!rows->isOpen())
        rows->open();
    QImage logo;
    try {
        // The logo is optional: a missing or null value, or a failed read, leaves logo empty and
        // the title band prints without it.
        const QVariant bytes = m_dm.db().scalar(QStringLiteral("select db_logo from db_info"));
        if (bytes.isValid() && !bytes.isNull())
            logo.loadFromData(bytes.toByteArray());
    } catch (const DbError&) {
        // printed without the logo
    }

    using namespace report;
    auto r = std::make_unique<Report>();
    r->title = title;
    r->fontSize = 10;
    r->setSource(std::make_shared<DatasetSource>(*rows));
    const double w = r->bodyWidthMm();
    Band& t = r->addBand(BandKind::Title, 34);
    // The logo is drawn 60 wide with its height kept in proportion; qMax guards against a
    // zero-width image.
    if (!logo.isNull())
        t.image(QRectF(0, 0, 60, 60.0 * logo.height() / qMax(1, logo.width())), logo); // 252 x 67 recommended
    t.text(QRectF(0, 10, w, 9), title).bold().size(16).alignCenter();
    t.text(QRectF(0, 20, w, 6), QStringLiteral("(Dorvel QAV sistemoje)")).italic().alignCenter();
    Band& h = r->addBand(BandKind::ColumnHeader, 7);
    // The name takes the left 70% of the body width and the code the right 30%, in the header and
    // detail bands alike.
    h.text(QRectF(0, 1, w * 0.7, 5), QStringLiteral("Pavadinimas")).bold();
    h.text(QRectF(w * 0.7, 1, w * 0.3, 5), QStringLiteral("Kodas")).bold();
    h.line(0, 6.5, w, 6.5);
    Band& d = r->addBand(BandKind::Detail, 6);
    d.field(QRectF(0, 0.5, w * 0.7 - 2, 5), QStringLiteral("pavadinimas")).shrinking();
    d.field(QRectF(w * 0.7, 0.5, w * 0.3, 5), QStringLiteral("kodasie"));
    return r;
}

namespace MediaContractSearch {
bool run(Dataset& rows, Dialogs& dialogs, const QDate& from, const QDate& to)
{
    // Invalid dates and a failing query both show this same text.
    const QString bad = QStringLiteral("Blogai nurodyti užklausos parametrai....");
    if (!from.isValid() || !to.isValid()) {
        dialogs.error(bad);
        return false;
    }
    try {
        rows.close();
        rows.clearParams();
        // Both ends are inclusive, and the latest end date comes first.
        rows.setSql(QStringLiteral("select * from skelbikai where iki>=:d1 and iki<=:d2 order by iki desc"));
        rows.setParam(QStringLiteral("d1"), from);
        rows.setParam(QStringLiteral("d2"), to);
        rows.open();
    } catch (const DbError&) {
        dialogs.error(bad);
        return false;
    }
    return true;
}
} // namespace MediaContractSearch

} // namespace qav
