#pragma once
#include <QDate>
#include <QString>
#include <memory>

namespace qav {

class Database;
class Dataset;
class Dialogs;
class Holidays;
class TDM;

namespace report {
class Report;
}

// The services description window's dictionaries: ad rubrics, words not counted,
// advertising, text advertising and other-service rubrics, and the public holidays.
class DictionaryRules {
public:
    DictionaryRules(TDM& dm, Dialogs& dialogs);
    ~DictionaryRules();
    DictionaryRules(const DictionaryRules&) = delete;
    DictionaryRules& operator=(const DictionaryRules&) = delete;

    void attach();
    void detach();
    TDM& dm() { return m_dm; }
    Dialogs& dialogs() { return m_dialogs; }

    // Closing the window: posts the holiday being edited (a failure is shown and the
    // window stays open: false), then refills the planner's holidays from every row.
    bool close(Holidays& holidays);

    // A coding list of the first three tabs: 0 ads, 1 advertising, 2 text advertising.
    // Null for the other tabs (nothing is printed there).
    std::unique_ptr<report::Report> codingList(int tab);

    static QString badHolidayText() { return QStringLiteral("Nurodykite šventės mėnesį (1–12) ir tos dienos numerį mėnesyje."); }

private:
    void rubricBeforePost(Dataset& ds);
    void holidayBeforePost(Dataset& ds);

    TDM& m_dm;
    Dialogs& m_dialogs;
    bool m_attached = false;
};

// The media contracts window's search: the outlets whose contract ends in [from, to]
// (both days included). Each window owns its result rows.
namespace MediaContractSearch {
// Opens `rows` with the search; false after "Blogai nurodyti užklausos parametrai...."
bool run(Dataset& rows, Dialogs& dialogs, const QDate& from, const QDate& to);
} // namespace MediaContractSearch

} // namespace qav
