// Runs that go on while the window keeps working: progress, Stop, a busy
// connection, a connection lost mid-stream and a result too big for memory.
#include <algorithm>

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include "db/active_conv.h"
#include "db/query_batch.h"
#include "db/spill_file.h"
#include "results/result_export.h"
#include "tests/results/result_windows.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wx_print.h"
#include "ui/palette.h"

namespace {

// A run started without waiting for it; Wait() waits for its end.
struct RunInFlight {
    // Keeps its default value until the run's callback has fired, so it means something only once
    // ended is true.
    RunOutcome outcome;
    bool ended = false;

    // The callback captures this, so the object has to stay where it is until the run has ended;
    // that is why the tests call Wait() before it leaves scope. The result is false when the run
    // was refused, and then ended is expected to stay false.
    bool Start(ResultWindows& w, const wxString& sql, bool asText = false)
    {
        return RunStatements(w.connection.get(), sql, w.notebook, w.statusBar, w.dbChoice, w.queryLog,
                             asText, [this](const RunOutcome& result) {
                                 outcome = result;
                                 ended = true;
                             });
    }
    void Wait()
    {
        // An EXPECT does not leave the test, so after a timeout the checks that follow still run
        // and show what state the window was in.
        EXPECT_TRUE(WaitUntil([this] { return ended; }, 60000)) << "the run did not end";
        // Gives events still queued at the end of the run a chance to be handled before the caller
        // reads the widgets.
        RunPendingEvents(20);
    }
};

// Gives -1 when there is no grid at that index yet, so a wait such as GridRows(w) > 1000 is simply
// false until the first grid exists.
int GridRows(ResultWindows& w, std::size_t index = 0)
{
    const auto& grids = w.notebook->GetGrids();
    return index < grids.size() ? grids[index]->GetNumberRows() : -1;
}

// Records the longest pause between the ticks of a timer on the window's thread.
class GapTimer : public wxTimer {
public:
    // Timer events arrive only while the window's thread handles events, so a blocked thread shows
    // up as a long gap. Ticks at 20, 40 and 540 ms give a longest gap of 500. The watch runs from
    // construction, so the first gap also covers the time spent starting the run.
    void Notify() override
    {
        const long now = watch.Time();
        longest = std::max(longest, now - last);
        last = now;
        ++ticks;
    }
    wxStopWatch watch;
    long last = 0;
    long longest = 0;
    int ticks = 0;
};

// The join yields 200000 * 50 = 10000000 rows, enough for a test to step in while they are still
// arriving. Without an ORDER BY the server need not sort them before it sends the first.
const char* const streamingSelect = "select a.seq, b.seq, repeat('s', 50) from seq_1_to_200000 a, seq_1_to_50 b";

TEST(RunInFlight, WindowKeepsWorkingDuringASleepingStatement)
{
    ResultWindows w;
    GapTimer timer;
    RunInFlight run;
    ASSERT_TRUE(run.Start(w, "select sleep(2) as slept"));
    timer.Start(20);
    // While it sleeps the status bar shows the run's progress.
    EXPECT_TRUE(WaitUntil([&] { return w.statusBar->GetStatusText(4).Contains("rows,"); }));
    run.Wait();
    timer.Stop();
    // At 20 ms a tick, two seconds allow about 100 ticks; asking for more than 20 leaves room for
    // a slow machine and still proves that the timer ran during the sleep.
    EXPECT_GT(timer.ticks, 20);
    // Generous for a loaded machine; a blocked window thread would pause two seconds.
    EXPECT_LT(timer.longest, 1000);
    EXPECT_EQ(w.Messages(), "\n1 rows in set\n");
    // At the end the elapsed time takes the place of the progress text in the same field, so the
    // word "rows" must be gone.
    EXPECT_TRUE(w.statusBar->GetStatusText(4).EndsWith(" sec"));
    EXPECT_FALSE(w.statusBar->GetStatusText(4).Contains("rows"));
}

struct StopCase {
    const char* name;
    const char* sql;
    bool rowsShown;  // rows arrive before the stop
};

TEST(RunInFlight, StopEndsTheRunWithTheServersErrorAndTheConnectionAnswersAfter)
{
    const StopCase cases[] = {
        {"sleeping", "select sleep(30)", false},
        {"streaming", streamingSelect, true},
        {"second of three", "select 1 as first; select sleep(30); select 3", false},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResultWindows w;
        RunInFlight run;
        ASSERT_TRUE(run.Start(w, c.sql));
        // Rows on the screen prove that the streaming run is under way. A sleeping statement shows
        // nothing to wait for, so a fixed pause is used; in the case of three statements it also
        // lets the first one finish, so that the stop meets the sleep.
        if (c.rowsShown)
            EXPECT_TRUE(WaitUntil([&] { return GridRows(w) > 1000; }));
        else
            RunPendingEvents(400);
        // The callback receives an error text, and a call of it fails the test.
        w.connection->Stop([](const std::string& error) { ADD_FAILURE() << error; });
        run.Wait();
        // 1317 is the server's code for an interrupted query, so a stopped run ends like a failed
        // one and is told apart by the stopped flag.
        EXPECT_EQ(run.outcome.errorNo, 1317);
        EXPECT_TRUE(run.outcome.stopped);
        EXPECT_TRUE(w.Messages().Contains("Error 1317: ")) << w.Messages();
        // The error is searched for because row counts may stand before it, as in the streaming
        // case.
        const long error = w.Messages().Find("Error 1317");
        EXPECT_EQ(w.MessageColourAt(error), LightPalette().messageError);
        EXPECT_EQ(w.notebook->GetSelection(), 1);
        if (c.rowsShown) {
            // The rows that arrived stay, and the grid shows them all.
            EXPECT_GT(GridRows(w), 1000);
            EXPECT_LT(GridRows(w), 200000 * 50);
            EXPECT_TRUE(w.Messages().StartsWith(wxString::Format("\n%d rows in set\n", GridRows(w))));
        }
        // A second run on the same connection shows that neither unread rows nor a late
        // interruption is left behind by the stop.
        w.Run("select 1 as again");
        EXPECT_EQ(w.Messages(), "\n1 rows in set\n");
    }
}

TEST(RunInFlight, BusyConnectionRefusesASecondRun)
{
    ResultWindows w;
    RunInFlight first;
    ASSERT_TRUE(first.Start(w, "select sleep(1)"));
    RunInFlight second;
    // Starts as true so that the check below can pass only if Start() really ran and returned
    // false.
    bool started = true;
    // The macro fails the test if no message dialog opens, and answers the expected one with OK so
    // that the modal call returns.
    wxTEST_DIALOG(started = second.Start(w, "select 'second'"), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_FALSE(started);
    first.Wait();
    RunPendingEvents(50);
    // The events handled just before give a stray callback time to arrive; a refused run must not
    // report an end.
    EXPECT_FALSE(second.ended);
    EXPECT_EQ(w.queryLog->GetText(), "select sleep(1)\n");
}

TEST(RunInFlight, ConnectionKilledMidStreamEndsWithTheClientsError)
{
    ResultWindows w;
    RunInFlight run;
    ASSERT_TRUE(run.Start(w, streamingSelect));
    EXPECT_TRUE(WaitUntil([&] { return GridRows(w) > 1000; }));
    // The kill goes through a separate admin call, as the run's own connection is busy with its
    // result.
    ExecAdminSql("kill connection " + std::to_string(w.connection->ServerThreadId()));
    run.Wait();
    EXPECT_NE(run.outcome.errorNo, 0);
    // Which error appears depends on timing: 2013 when the client finds the link lost, 1927 when
    // the server's notice of the kill still gets through.
    EXPECT_TRUE(w.Messages().Contains("Error 2013: ") || w.Messages().Contains("Error 1927: ")) << w.Messages();
    EXPECT_GT(GridRows(w), 1000);
}

TEST(RunInFlight, ResultPastTheMemoryBudgetIsKeptWholeInASpillFile)
{
    TempDir folder;
    SetSpillFolder(folder.path);
    SetResultMemoryBudget(500000);
    ResultWindows w;
    // With 100 characters a row, 100000 rows come to more than 10 million bytes, many times the
    // budget of 500000. The second select shows that the batch goes on after a spilled result.
    const RunOutcome outcome = w.Run("select seq, repeat('m', 100) from seq_1_to_100000; select 'shown'");
    // The settings reach beyond this test, so they are reset before the first ASSERT that could
    // leave it early. The cells are read after the reset, so an existing result must not depend on
    // them.
    SetResultMemoryBudget(0);
    SetSpillFolder("");
    EXPECT_EQ(outcome.errorNo, 0);
    EXPECT_EQ(w.Messages(), "\n100000 rows in set\n\n1 rows in set\n");
    ASSERT_EQ(w.notebook->GetGrids().size(), 2u);
    wxGrid* grid = w.notebook->GetGrids()[0];
    ASSERT_EQ(grid->GetNumberRows(), 100000);
    // Reads both ends and two places between them, out of the order of arrival. The sequence
    // starts at 1, so row 3999 would show 4000 and row 99999 shows 100000.
    for (int row : {0, 4000, 50000, 99999})
        EXPECT_EQ(grid->GetCellValue(row, 0), wxString::Format("%d", row + 1));
    // The file is unlinked from the start: the folder stays empty.
    EXPECT_TRUE(FolderIsEmpty(folder.path));
}

TEST(RunInFlight, FullDiskEndsTheRunWithTheRowsReadSoFar)
{
    TempDir folder;
    SetSpillFolder(folder.path);
    SetResultMemoryBudget(500000);
    ResultWindows w;
    RunOutcome outcome;
    {
        // The spill file may not grow past 2 MB: writes then fail as on a full disk.
        FileSizeLimit limit(2 << 20);
        // The rows need over 10 million bytes and the file may hold 2 << 20 = 2097152, so writing
        // fails partway. The block keeps the limit to this run, away from the checks below.
        outcome = w.Run("select seq, repeat('m', 100) from seq_1_to_100000; select 'not shown'");
    }
    SetResultMemoryBudget(0);
    SetSpillFolder("");
    // Where the writing fails is not fixed, so the message is compared with the count the grid
    // really has, which ties the two together.
    const int rows = GridRows(w);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100000);
    EXPECT_TRUE(w.Messages().EndsWith(
        wxString::Format("\nNo room for more rows in the temporary file in %s (File too large) after %d rows; "
                         "the rows read so far are shown.\n",
                         folder.path, rows)))
        << w.Messages();
    // One grid means that the second select added none after the failure.
    EXPECT_EQ(w.notebook->GetGrids().size(), 1u);
    EXPECT_EQ(w.notebook->GetSelection(), 1);
    wxGrid* grid = w.notebook->GetGrids()[0];
    // The last row shown must be readable and in its place: the row at index rows - 1 holds the
    // sequence value rows.
    EXPECT_EQ(grid->GetCellValue(rows - 1, 0), wxString::Format("%d", rows));
    w.Run("select 2 as fine");
    EXPECT_EQ(w.Messages(), "\n1 rows in set\n");
}

TEST(RunInFlight, TextRunStreamsItsRecords)
{
    ResultWindows w;
    w.Run("select seq, concat('v', seq) as v from seq_1_to_3000", true);
    const wxString text = w.notebook->GetTextCtrl()->GetText();
    EXPECT_TRUE(text.StartsWith("***************************** 1. row *****************************\nseq: 1\nv: v1\n"));
    EXPECT_TRUE(text.EndsWith("***************************** 3000. row *****************************\nseq: 3000\nv: v3000\n"));
    EXPECT_EQ(w.notebook->GetSelection(), 2);
}

}  // namespace

namespace {

TEST(RunInFlight, TextTheEncodingCannotHoldIsNotSent)
{
    ResultWindows w;
    // The Thai letter U+0E01 has no code in GBK, while the é before it has one, so a single
    // character is enough to refuse the whole statement.
    SetActiveConv(std::make_unique<wxCSConv>("GBK"), "GBK");
    RunInFlight run;
    bool started = true;
    wxTEST_DIALOG(started = run.Start(w, wxString::FromUTF8("select 'caf\xc3\xa9 \xe0\xb8\x81'")),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
    // The active conversion is shared beyond this test, so it is replaced before the checks.
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM));
    EXPECT_FALSE(started);
    EXPECT_FALSE(w.connection->Busy());
    EXPECT_EQ(w.queryLog->GetText(), "");
    // The euro sign lies outside ISO-8859-1. The answer names the first character that does not
    // fit with its code point, and is empty when the whole text fits.
    EXPECT_EQ(UnwritableCharacter(wxString::FromUTF8("ok \xe2\x82\xac"), wxCSConv("ISO-8859-1")),
              wxString::FromUTF8("\"\xe2\x82\xac\" (U+20AC)"));
    EXPECT_EQ(UnwritableCharacter("plain", wxCSConv("ISO-8859-1")), "");
}

}  // namespace

namespace {

TEST(CellValues, BytesThatDoNotConvertShowAsHexadecimalAndLongValuesAreCut)
{
    ResultWindows w;
    w.Run("select x'FF00FE' as raw, concat('a', char(0), 'b') as zero, repeat('x', 100000) as long_one, "
          "'plain' as p");
    ASSERT_EQ(w.notebook->GetGrids().size(), 1u);
    wxGrid* grid = w.notebook->GetGrids()[0];
    // Bytes that are no valid text become hexadecimal, an embedded zero byte does not end the
    // value, and a long value is cut at previewBytes and given an ellipsis.
    const struct {
        int col;
        wxString shown;
    } cases[] = {
        {0, "0xFF00FE"},
        {1, wxString("a") + wxUniChar(0) + "b"},
        {2, wxString('x', ResultPage::previewBytes) + wxString::FromUTF8("\xe2\x80\xa6")},
        {3, "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid->GetTable()->GetValue(0, c.col), c.shown) << c.col;
    // Cells are numbered through the page with the column names as row 0. With four columns,
    // long_one in the first data row is cell 1 * 4 + 2 = 6, and row 1 is the line exported below.
    const ResultPageArray pages = w.notebook->GetPages();
    ASSERT_FALSE(pages.empty());
    // The whole value stays for the transcript and the export; bytes that do
    // not convert are exported as they are.
    EXPECT_EQ(pages[0]->Cell(6).length(), 100000u);
    const std::string line = ExportLine(*pages[0], 1);
    // The four bytes are the three raw ones and the tab that ends the field. The length is given
    // because the zero byte would otherwise end the literal.
    EXPECT_EQ(line.substr(0, 4), std::string("\xFF\x00\xFE\t", 4));
}

}  // namespace
