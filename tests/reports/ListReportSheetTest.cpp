// The turnover report written as a spreadsheet and handed to the desktop's program.
#include "ReportsFixture.h"
#include "reports/windows/ListReports.h"
#include "ui/OpenSheet.h"
#include <QFile>

namespace qav::test::reportsfx {
namespace {

using Kind = Dialogs::Kind;
using Message = ScriptedDialogs::Message;

class ListReportSheetDb : public ReportsFixture {};

TEST_F(ListReportSheetDb, AFileNoProgramOpensIsKeptAndTheUserToldWhere)
{
    // Runs turnover report type 0 as a spreadsheet twice: once where the desktop program opens the
    // file and once where it does not. The .xlsx is written and handed over for opening either
    // way, and only the failed open adds an error naming the saved path. Each pass removes its
    // file.
    for (bool programOpens : {true, false}) {
        SCOPED_TRACE(programOpens);
        ScriptedDialogs dialogs;
        dialogs.programOpens = programOpens;
        ReportInput in;
        in.xls = true;
        EXPECT_TRUE(runListReport(0, in, db(), dialogs, CurrentUser(), nullptr, {}));
        ASSERT_EQ(dialogs.openedFiles.size(), 1);
        const QString path = dialogs.openedFiles.first();
        EXPECT_TRUE(path.endsWith(".xlsx"));
        EXPECT_TRUE(QFile::exists(path));
        const std::vector<Message> expected =
            programOpens ? std::vector<Message>{} : std::vector<Message>{{Kind::Error, sheetNotOpenedText(path)}};
        EXPECT_EQ(dialogs.messages, expected);
        QFile::remove(path);
    }
    // The message with a sample path filled in.
    EXPECT_EQ(sheetNotOpenedText("/tmp/a.xlsx"),
              "Jūsų kompiuteryje nėra įdiegtas Microsoft Office paketas, todėl eksportuoti į Excel neįmanoma.\n"
              "Failas išsaugotas: /tmp/a.xlsx");
}

} // namespace
} // namespace qav::test::reportsfx
