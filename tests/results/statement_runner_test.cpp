#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/regex.h>
#include <wx/testing.h>

#include "db/sql_quote.h"
#include "results/result_grid_table.h"
#include "tests/results/result_windows.h"
#include "tests/support/case_name.h"
#include "tests/support/wx_print.h"
#include "ui/palette.h"

namespace {

// Every run starts from a scratch table of this connection's own.
const char* const scratchTable =
    "create temporary table scratch (id int primary key, name varchar(20));"
    "insert into scratch values (1, 'one'), (2, NULL), (3, 'three')";

// The test parameters hold names as UTF-8 bytes, so the name is decoded first and quoted as text.
wxString Quoted(const std::string& name)
{
    return QuoteIdentifier(wxString::FromUTF8(name));
}

// One batch with the complete message text it must leave. The selection is the page in front
// afterwards: 0 if the batch gave a row set, even an empty one, and 1 if it gave only statuses.
struct RunCase {
    const char* title;
    const char* sql;
    const char* messages;
    int grids;
    int selection;
};

class RunStatementsTest : public testing::TestWithParam<RunCase> {};

TEST_P(RunStatementsTest, ShowsEveryResult)
{
    const RunCase& c = GetParam();
    ResultWindows w;
    // Run directly on the handle, so the setup leaves nothing in the messages that are compared
    // below.
    ExecSql(w.handle, scratchTable);
    w.Run("select 1 as leftover");  // a grid the run below must replace
    w.Run(c.sql);

    EXPECT_EQ(w.Messages(), wxString::FromUTF8(c.messages));
    // In the cases that expect 0 grids, this shows that the leftover grid goes away even when no
    // new one takes its place.
    EXPECT_EQ(static_cast<int>(w.notebook->GetGrids().size()), c.grids);
    EXPECT_EQ(w.notebook->GetSelection(), c.selection);
    EXPECT_EQ(w.MessageColourAt(0), wxColour("Black"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunStatementsTest,
    testing::Values(
        RunCase{"two row sets and an OK status",
                "select id from scratch order by id; select name, id from scratch where id < 3 order by id;"
                "delete from scratch where id = 1",
                "\n3 rows in set\n\n2 rows in set\n\nQuery OK, 1 rows affected\n", 2, 0},
        RunCase{"one value: plural word also for one row", "select 42", "\n1 rows in set\n", 1, 0},
        RunCase{"no rows: a grid with labels only", "select id from scratch where id > 10",
                "\n0 rows in set\n", 1, 0},
        RunCase{"delete only", "delete from scratch where id <= 3", "\nQuery OK, 3 rows affected\n", 0, 1},
        // The server sends an info line for an UPDATE, which is shown instead of the count.
        RunCase{"update only", "update scratch set name = 'x' where id <= 3",
                "\nRows matched: 3  Changed: 3  Warnings: 0", 0, 1},
        RunCase{"insert of several rows: the info line without a line break",
                "insert into scratch values (4, 'four'), (5, 'five')",
                "\nRecords: 2  Duplicates: 0  Warnings: 0", 0, 1}),
    CaseTitleName<RunCase>);

TEST(RunStatements, GridsShowCellsNamesAndNullAndStackDownwards)
{
    ResultWindows w;
    ExecSql(w.handle, scratchTable);
    w.Run("select id, name from scratch order by id; select name as label from scratch where id = 3");

    const auto& grids = w.notebook->GetGrids();
    ASSERT_EQ(grids.size(), 2u);
    wxGrid* first = grids[0];
    EXPECT_EQ(first->GetNumberRows(), 3);
    EXPECT_EQ(first->GetNumberCols(), 2);
    EXPECT_EQ(first->GetColLabelValue(1), "name");
    EXPECT_EQ(first->GetRowLabelValue(0), "1");
    EXPECT_EQ(first->GetCellValue(0, 1), "one");
    // A NULL is shown as the word, so it cannot be mistaken for an empty string.
    EXPECT_EQ(first->GetCellValue(1, 1), "NULL");
    EXPECT_EQ(grids[1]->GetColLabelValue(0), "label");
    EXPECT_EQ(grids[1]->GetCellValue(0, 0), "three");
    // A smaller y on the screen means higher up, so the grids stand in statement order, and an
    // equal x means that they share a left edge.
    EXPECT_LT(grids[0]->GetScreenPosition().y, grids[1]->GetScreenPosition().y);
    EXPECT_EQ(grids[0]->GetScreenPosition().x, grids[1]->GetScreenPosition().x);

    // An edit reverts: the table never changes.
    first->SetCellValue(0, 1, "changed");
    EXPECT_EQ(first->GetCellValue(0, 1), "one");
    EXPECT_FALSE(first->GetTable()->IsEmptyCell(0, 0));
    EXPECT_FALSE(first->GetTable()->IsEmptyCell(2, 1));

    // Page 1 beside page 0, so one picture shows both.
    w.notebook->Split(1, wxRIGHT);
    // Lets the split be laid out and painted before the picture is taken.
    RunPendingEvents(200);
    SaveScreenshot("results_two_grids_and_messages");
}

TEST(RunStatements, FirstStatementFailingShowsRedErrorAndLeavesDatabaseAlone)
{
    ResultWindows w;
    // Leaves a grid behind that the failing run has to remove.
    w.Run("select 1");
    // The text "before" and choice 2 are markers that a refresh of the current database would
    // overwrite; finding them unchanged at the end proves that none took place.
    w.statusBar->SetStatusText("before", 3);
    w.dbChoice->SetSelection(2);

    w.Run("select * from no_such_table; select 2");

    EXPECT_EQ(w.Messages(), "\nError 1146: Table '" + wxString::FromUTF8(TestServerParams().db) +
                                ".no_such_table' doesn't exist\n");
    // Position 0 is the line break and 1 the "E", so position 2 lies inside the word "Error".
    EXPECT_EQ(w.MessageColourAt(2), LightPalette().messageError);
    EXPECT_TRUE(w.notebook->GetGrids().empty());
    EXPECT_EQ(w.notebook->GetSelection(), 1);
    EXPECT_EQ(w.statusBar->GetStatusText(3), "before");
    EXPECT_EQ(w.dbChoice->GetSelection(), 2);
}

TEST(RunStatements, LaterStatementFailingIsAppendedInRedAndDatabaseStillRefreshed)
{
    ResultWindows w;
    // The same markers as in the test above, but here they must be overwritten, since a statement
    // succeeded before the failure.
    w.statusBar->SetStatusText("before", 3);
    w.dbChoice->SetSelection(2);

    w.Run("select 1 as a; select * from no_such_table; select 3");

    const wxString rowSet = "\n1 rows in set\n";
    // As an appended message the error has no closing line break, unlike one that comes first in
    // its batch.
    EXPECT_EQ(w.Messages(), rowSet + "\nError 1146: Table '" + wxString::FromUTF8(TestServerParams().db) +
                                ".no_such_table' doesn't exist");
    EXPECT_EQ(w.MessageColourAt(1), wxColour("Black"));
    // The row set text is 15 characters long, so position 17 falls on the first "r" of "Error",
    // past the line break at 15.
    EXPECT_EQ(w.MessageColourAt(rowSet.length() + 2), LightPalette().messageError);
    // One grid and no second row count show that the batch stopped at the error and never reached
    // select 3.
    EXPECT_EQ(w.notebook->GetGrids().size(), 1u);
    EXPECT_EQ(w.notebook->GetSelection(), 1);
    EXPECT_EQ(w.statusBar->GetStatusText(3), wxString::FromUTF8(TestServerParams().db));
    EXPECT_EQ(w.dbChoice->GetSelection(), 0);
    SaveScreenshot("results_later_error_red");
    // The handle is usable again after the failed batch.
    w.Run("select 4");
    EXPECT_EQ(w.Messages(), "\n1 rows in set\n");
}

TEST(RunStatements, UseOfAnotherDatabaseUpdatesFieldAndChoice)
{
    ResultWindows w;
    w.Run("use " + Quoted(TestServerParams().oddDb));

    EXPECT_EQ(w.Messages(), "\nQuery OK, 0 rows affected\n");
    EXPECT_EQ(w.statusBar->GetStatusText(3), wxString::FromUTF8(TestServerParams().oddDb));
    // Entry 1 of the choice is the odd database and entry 0 the usual one, so the selection
    // follows the server's answer and not the position before the run.
    EXPECT_EQ(w.dbChoice->GetSelection(), 1);
    EXPECT_EQ(w.statusBar->GetStatusText(1), wxString::FromUTF8(TestServerParams().host));
    EXPECT_EQ(w.statusBar->GetStatusText(2), wxString::FromUTF8(TestServerParams().user));
    // The time differs from run to run, so only its form is checked: whole seconds, five decimals
    // and the unit.
    EXPECT_TRUE(wxRegEx("^[0-9]+\\.[0-9]{5} sec$").Matches(w.statusBar->GetStatusText(4)))
        << w.statusBar->GetStatusText(4);
}

TEST(RunStatements, ConnectionWithoutDatabaseLeavesFieldEmptyAndNoSelection)
{
    ResultWindows w("");
    w.statusBar->SetStatusText("before", 3);
    // A choice is made first so that the refresh has one to clear; leaving the old entry selected
    // would claim a database that the connection does not use.
    w.dbChoice->SetSelection(0);
    w.Run("select 1");
    EXPECT_EQ(w.statusBar->GetStatusText(3), "");
    EXPECT_EQ(w.dbChoice->GetSelection(), wxNOT_FOUND);
}

TEST(RunStatements, QueryLogGetsTheNonBlankLinesOnly)
{
    ResultWindows w;
    w.Run("select 1;\r\n\r\nselect 2;\r\n\r\n  select 3");
    w.Run("select 4;\n\n\nselect 5;\n");
    // Text is split at line feeds only, so a carriage return stays with its line, and a line of
    // nothing but a carriage return counts as blank. Leading spaces are kept, and the second run
    // is appended to the first.
    EXPECT_EQ(w.queryLog->GetText(), "select 1;\r\nselect 2;\r\n  select 3\nselect 4;\nselect 5;\n");
}

TEST(QueryLogLines, SplitsAsTheLogShowsThem)
{
    // The line " \r" is kept because of its space, while "\r" alone is dropped. Text made only of
    // line breaks gives an empty list.
    const struct {
        const char* sql;
        std::vector<wxString> lines;
    } cases[] = {
        {"select 1", {"select 1"}},
        {"a\r\n\r\nb\r\n", {"a\r", "b\r"}},
        {"a\n\n\nb", {"a", "b"}},
        {"\n\n", {}},
        {" \r\n", {" \r"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryLogLines(c.sql), c.lines) << c.sql;
}

TEST(ElapsedText, AlwaysFiveDecimals)
{
    // The input is whole milliseconds, so the last two decimals are zeros: 1234 ms becomes 1.23400
    // seconds.
    const struct {
        long milliseconds;
        const char* text;
    } cases[] = {{0, "0.00000 sec"}, {15, "0.01500 sec"}, {1234, "1.23400 sec"}, {60001, "60.00100 sec"}};
    for (const auto& c : cases)
        EXPECT_EQ(ElapsedText(c.milliseconds), c.text);
}

TEST(RunStatements, TextRunWritesTranscriptAndKeepsTheGrids)
{
    ResultWindows w;
    ExecSql(w.handle, scratchTable);
    w.Run("select id from scratch where id = 1");
    // Kept for comparing after the text run, together with the grid pointer, which shows that the
    // same widget is still there and not a rebuilt one with equal contents.
    const ResultPageArray kept = w.notebook->GetPages();
    wxGrid* grid = w.notebook->GetGrids().at(0);

    // The second select finds no rows: it adds a line to the messages and nothing to the
    // transcript. Records are numbered from 1 within the result, whatever their ids.
    w.Run("select id, name from scratch where id >= 2 order by id; select 1 from scratch where id > 9", true);

    EXPECT_EQ(w.notebook->GetTextCtrl()->GetText(),
              "***************************** 1. row *****************************\n"
              "id: 2\nname: NULL\n"
              "***************************** 2. row *****************************\n"
              "id: 3\nname: three\n");
    EXPECT_EQ(w.Messages(), "\n2 rows in set\n\n0 rows in set\n");
    EXPECT_EQ(w.notebook->GetSelection(), 2);
    EXPECT_EQ(w.notebook->GetPages(), kept);
    ASSERT_EQ(w.notebook->GetGrids().size(), 1u);
    EXPECT_EQ(w.notebook->GetGrids()[0], grid);
    SaveScreenshot("results_text_transcript");

    // A text run of an UPDATE only: Text page emptied, Message page selected.
    w.Run("update scratch set name = 'z' where id = 1", true);
    EXPECT_EQ(w.notebook->GetTextCtrl()->GetText(), "");
    // Without a row set there is no transcript to show, so the page with the status comes to the
    // front.
    EXPECT_EQ(w.notebook->GetSelection(), 1);

    // A failing text run: red error, Message page selected.
    w.Run("select * from no_such_table", true);
    EXPECT_EQ(w.MessageColourAt(2), LightPalette().messageError);
    EXPECT_EQ(w.notebook->GetSelection(), 1);
}

TEST(RunStatements, AutoSizesUpToTheLimitOnly)
{
    ResultWindows w;
    // The limit itself still counts as small enough. Forty wide letters need more than the default
    // column width, so sizing to the content can be told from leaving the column alone.
    const struct {
        int rows;
        bool autoSized;
    } cases[] = {{ResultNotebook::autoSizeRowLimit, true}, {ResultNotebook::autoSizeRowLimit + 1, false}};
    for (const auto& c : cases) {
        w.Run(wxString::Format("select repeat('W', 40) as wide from seq_1_to_%d", c.rows));
        ASSERT_EQ(w.notebook->GetGrids().size(), 1u);
        wxGrid* grid = w.notebook->GetGrids()[0];
        EXPECT_EQ(grid->GetNumberRows(), c.rows);
        EXPECT_EQ(grid->GetColSize(0) > grid->GetDefaultColSize(), c.autoSized) << c.rows;
    }
}

// Each statement's warnings on the Message page under its own line, in the
// page's text colour, and the run's count beside its time.
struct WarningRunCase {
    const char* title;
    const char* sql;
    bool asText;
    const char* messages;
    const char* countText;  // after the time in status field 4
};

class RunWarningsTest : public testing::TestWithParam<WarningRunCase> {};

TEST_P(RunWarningsTest, ListedUnderTheirResultAndCounted)
{
    const WarningRunCase& c = GetParam();
    ResultWindows w;
    ExecSql(w.handle, "set session sql_mode = ''; create temporary table w (c varchar(3))");
    w.Run(c.sql, c.asText);

    const wxString messages = w.Messages();
    EXPECT_EQ(messages, wxString::FromUTF8(c.messages));
    const wxString time = w.statusBar->GetStatusText(4);
    EXPECT_TRUE(wxRegEx(wxString("^[0-9]+\\.[0-9]{5} sec") + c.countText + "$").Matches(time)) << time;
    const int warning = messages.Find("(Code ");
    if (warning != wxNOT_FOUND) {
        EXPECT_EQ(w.MessageColourAt(warning), wxColour("Black"));
    }
    if (std::string(c.title) == "several statements")
        SaveScreenshot("results_warnings");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunWarningsTest,
    testing::Values(
        WarningRunCase{"insert of a value too long", "insert into w values ('abcdef')", false,
                       "\nQuery OK, 1 rows affected\nWarning (Code 1265): Data truncated for column 'c' at row 1\n",
                       ", 1 warning"},
        WarningRunCase{"row set", "select cast('x' as int) as n", false,
                       "\n1 rows in set\nWarning (Code 1292): Truncated incorrect INTEGER value: 'x'\n", ", 1 warning"},
        WarningRunCase{"row set of a text run", "select cast('x' as int) as n", true,
                       "\n1 rows in set\nWarning (Code 1292): Truncated incorrect INTEGER value: 'x'\n", ", 1 warning"},
        WarningRunCase{"note after an info line",
                       "insert into w values ('a'), ('b'); drop temporary table if exists nothing_here", false,
                       "\nRecords: 2  Duplicates: 0  Warnings: 0\nQuery OK, 0 rows affected\n"
                       "Note (Code 1051): Unknown table 'orrery_demo.nothing_here'\n",
                       ", 1 warning"},
        WarningRunCase{"several statements",
                       "insert into w values ('abcdef'); select 1 as one; insert into w values ('ab'), ('abcdef')",
                       false,
                       "\nQuery OK, 1 rows affected\n1 warning, not listed: the text's next statement had run "
                       "(run this one alone to list them)\n\n1 rows in set\n"
                       "\nRecords: 2  Duplicates: 0  Warnings: 1\n"
                       "Warning (Code 1265): Data truncated for column 'c' at row 2\n",
                       ", 2 warnings"},
        WarningRunCase{"none", "insert into w values ('abc'); select c from w", false,
                       "\nQuery OK, 1 rows affected\n\n1 rows in set\n", ""}),
    CaseTitleName<WarningRunCase>);

TEST(RunStatements, ThousandsOfWarningsListTheFirst64AndTheCount)
{
    ResultWindows w;
    ExecSql(w.handle, "set session sql_mode = ''; create temporary table w (c varchar(3))");
    w.Run("insert into w select concat('long', seq) from seq_1_to_1000");

    const wxString messages = w.Messages();
    wxString expected = "\nRecords: 1000  Duplicates: 0  Warnings: 1000\n";
    for (int row = 1; row <= 64; ++row)
        expected += wxString::Format("Warning (Code 1265): Data truncated for column 'c' at row %d\n", row);
    expected += "... and 936 more warnings\n";
    EXPECT_EQ(messages, expected);
    EXPECT_TRUE(w.statusBar->GetStatusText(4).EndsWith(" sec, 1000 warnings")) << w.statusBar->GetStatusText(4);
}

}  // namespace

namespace {

TEST(RunStatements, LostConnectionShowsClientErrorAndRefreshAdvisesReconnect)
{
    ResultWindows w;
    // The id is asked for on the handle under test, since the kill has to hit that very
    // connection.
    const std::string thread = QueryValue(w.handle, "select connection_id()");
    ExecAdminSql("kill " + thread);
    w.statusBar->SetStatusText("before", 3);

    // The first query after the kill meets the lost link; no refresh follows.
    w.Run("select 1");
    // 2013 is the client's own code for a link lost during a query, so it is shown although no
    // server was left to send an error.
    EXPECT_TRUE(w.Messages().StartsWith("\nError 2013: ")) << w.Messages();
    EXPECT_EQ(w.notebook->GetSelection(), 1);
    EXPECT_EQ(w.statusBar->GetStatusText(3), "before");

    // The next query finds the server gone: the reconnect advice.
    BatchPtr answer(RunBatch(w.handle, "select database()"));
    // This call is given the failed answer directly. It has to open the dialog, which the macro
    // closes with OK, and must leave the status field as it was.
    wxTEST_DIALOG(ShowCurrentDbAnswer(*answer, w.statusBar, w.dbChoice),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("MySQL has gone away"));
    EXPECT_EQ(w.statusBar->GetStatusText(3), "before");
}

}  // namespace
