// Export Query against the real server: each format, Stop, hostile names
// loaded back; and Copy as from a grid.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/sql_quote.h"
#include "results/export_progress.h"
#include "results/grid_copy.h"
#include "results/query_export.h"
#include "results/result_grid_pane.h"
#include "results/result_export.h"
#include "results/result_grid_table.h"
#include "tests/results/result_windows.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wx_print.h"

namespace {

// Starts an export whose end lands in result, with ended set.
bool StartExport(ResultWindows& w, const wxString& sql, const std::string& path, RowFormat format,
                 QueryExportEnd& result, bool& ended)
{
    return ExportQuery(w.connection.get(), sql, wxString::FromUTF8(path), format, w.notebook, w.statusBar,
                       [&](const QueryExportEnd& end) {
                           result = end;
                           ended = true;
                       });
}

// Streams 50,000,000 rows: long enough to be stopped half way.
const char* const endlessQuery = "select seq, repeat('x', 40) from seq_1_to_50000000";

QueryExportEnd Export(ResultWindows& w, const wxString& sql, const std::string& path, RowFormat format)
{
    QueryExportEnd result;
    bool ended = false;
    EXPECT_TRUE(StartExport(w, sql, path, format, result, ended));
    EXPECT_TRUE(WaitUntil([&] { return ended; }, 60000)) << "the export did not end";
    RunPendingEvents(20);
    return result;
}

// Two rows chosen for what the formats treat differently: a quote, a decimal with a trailing zero,
// NULL, bytes with a NUL, a line break, a tab and empty bytes. The \n and \t are real control
// characters in the SQL text.
const char* const valuesQuery =
    "select 1 as id, 'a\"b' as t, cast(2.50 as decimal(5,2)) as d, null as n, x'00ff' as b, "
    "date '2020-01-02' as day union all "
    "select 2, 'line\nbreak\ttab', -1.00, 'x', x'', '2021-12-31'";

TEST(ExportQuery, EachFormatWritesEveryRowAsItsReferenceSays)
{
    ResultWindows w;
    TempDir folder;
    struct Case {
        RowFormat format;
        const char* file;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {RowFormat::TabSeparated, "out.tsv",
         std::string("1\ta\"b\t2.50\tNULL\t\0\xff\t2020-01-02\n", 30) + "2\tline\nbreak\ttab\t-1.00\tx\t\t2021-12-31\n"},
        {RowFormat::Csv, "out.csv",
         std::string("\"id\",\"t\",\"d\",\"n\",\"b\",\"day\"\r\n") +
             std::string("\"1\",\"a\"\"b\",\"2.50\",,\"\0\xff\",\"2020-01-02\"\r\n", 38) +
             "\"2\",\"line\nbreak\ttab\",\"-1.00\",\"x\",\"\",\"2021-12-31\"\r\n"},
        {RowFormat::JsonLines, "out.jsonl",
         "{\"id\":1,\"t\":\"a\\\"b\",\"d\":2.50,\"n\":null,\"b\":\"AP8=\",\"day\":\"2020-01-02\"}\n"
         "{\"id\":2,\"t\":\"line\\nbreak\\ttab\",\"d\":-1.00,\"n\":\"x\",\"b\":\"\",\"day\":\"2021-12-31\"}\n"},
        {RowFormat::SqlInsert, "out.sql",
         "SET NAMES utf8mb4;\n"
         "INSERT INTO `query_result` (`id`, `t`, `d`, `n`, `b`, `day`) VALUES\n"
         "(1, 'a\\\"b', 2.50, NULL, X'00FF', '2020-01-02'),\n"
         "(2, 'line\\nbreak\ttab', -1.00, 'x', X'', '2021-12-31');\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.File(c.file);
        const QueryExportEnd end = Export(w, valuesQuery, path, c.format);
        EXPECT_TRUE(end.written) << QueryExportMessage(end, path);
        EXPECT_EQ(end.rows, 2);
        EXPECT_EQ(end.bytes, c.expected.size());
        EXPECT_EQ(FileBytes(path), c.expected);
        EXPECT_TRUE(w.Messages().EndsWith(QueryExportMessage(end, wxString::FromUTF8(path)))) << w.Messages();
    }
    // Nothing of the rows went to the grids.
    EXPECT_TRUE(w.notebook->GetGrids().empty());
}

TEST(ExportQuery, StopMidExportLeavesTheOldFileAsItWas)
{
    ResultWindows w;
    TempDir folder;
    const std::string path = folder.File("big.csv");
    std::ofstream(path) << "old content\n";
    QueryExportEnd result;
    bool ended = false;
    ASSERT_TRUE(StartExport(w, endlessQuery, path, RowFormat::Csv, result, ended));
    // Progress shows in the status bar and in a window of its own, not modal,
    // while rows are written; that window's Stop ends the export.
    ASSERT_TRUE(WaitUntil([&] { return w.statusBar->GetStatusText(0).StartsWith("Exporting: ") &&
                                       !w.statusBar->GetStatusText(0).StartsWith("Exporting: 0 rows"); },
                          30000));
    // The whole progress text in the wide field; the time field shows what a run shows.
    EXPECT_TRUE(w.statusBar->GetStatusText(0).Matches("Exporting: * rows, *, *.* sec"))
        << w.statusBar->GetStatusText(0);
    EXPECT_TRUE(w.statusBar->GetStatusText(4).Matches("* rows, *.* sec")) << w.statusBar->GetStatusText(4);
    auto* progress = dynamic_cast<ExportProgress*>(wxWindow::FindWindowByName(ExportProgress::windowName));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->IsShown());
    EXPECT_FALSE(progress->IsModal());
    EXPECT_EQ(wxGetTopLevelParent(progress->GetParent()), w.frame);
    EXPECT_TRUE(w.frame->IsEnabled());
    ASSERT_TRUE(WaitUntil([&] { return progress->Figures()->GetLabel().Matches("* rows, * MB, *.* sec"); }, 30000))
        << progress->Figures()->GetLabel();
    EXPECT_FALSE(progress->Figures()->GetLabel().StartsWith("0 rows"));
    SaveScreenshot("export_query_progress");
    wxCommandEvent press(wxEVT_BUTTON, progress->StopButton()->GetId());
    press.SetEventObject(progress->StopButton());
    progress->StopButton()->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(progress->Stopping());
    ASSERT_TRUE(WaitUntil([&] { return ended; }, 60000));
    RunPendingEvents(20);
    // The window goes with the export.
    EXPECT_EQ(wxWindow::FindWindowByName(ExportProgress::windowName), nullptr);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.written);
    EXPECT_GT(result.rows, 0);
    EXPECT_LT(result.rows, 50000000);
    EXPECT_EQ(FileBytes(path), "old content\n");
    // No temporary file is left beside it.
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"big.csv"});
    EXPECT_TRUE(w.Messages().Contains("Export not written (stopped)")) << w.Messages();
    EXPECT_FALSE(w.connection->Busy());
    EXPECT_EQ(w.statusBar->GetStatusText(0), "");
    EXPECT_TRUE(w.statusBar->GetStatusText(4).Matches("*.????? sec")) << w.statusBar->GetStatusText(4);
}

// A file of two names (a hard link): while rows are written and after a Stop
// both names hold the old content; after a complete export both hold the new.
TEST(ExportQuery, AFileOfTwoNamesChangesOnlyWhenTheExportIsComplete)
{
    ResultWindows w;
    TempDir folder;
    const std::string path = folder.File("big.csv"), other = folder.File("second-name.csv");
    const std::string old = "old content\n";
    std::ofstream(path) << old;
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    QueryExportEnd result;
    bool ended = false;
    ASSERT_TRUE(StartExport(w, endlessQuery, path, RowFormat::Csv, result, ended));
    // Megabytes written, far more than the old content.
    ASSERT_TRUE(WaitUntil([&] { return w.statusBar->GetStatusText(0).Matches("Exporting: * rows, *.* MB, *"); },
                          30000))
        << w.statusBar->GetStatusText(0);
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(FileBytes(other), old);
    auto* progress = dynamic_cast<ExportProgress*>(wxWindow::FindWindowByName(ExportProgress::windowName));
    ASSERT_NE(progress, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, progress->StopButton()->GetId());
    press.SetEventObject(progress->StopButton());
    progress->StopButton()->GetEventHandler()->ProcessEvent(press);
    ASSERT_TRUE(WaitUntil([&] { return ended; }, 60000));
    RunPendingEvents(20);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.written);
    EXPECT_GT(result.bytes, 1u << 20);
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(FileBytes(other), old);
    EXPECT_EQ(FolderEntries(folder.path), (std::vector<std::string>{"big.csv", "second-name.csv"}));
    EXPECT_TRUE(w.Messages().Contains("was left as it was")) << w.Messages();

    const QueryExportEnd end = Export(w, "select seq from seq_1_to_3", path, RowFormat::Csv);
    EXPECT_TRUE(end.written) << QueryExportMessage(end, path);
    const std::string expected = "\"seq\"\r\n\"1\"\r\n\"2\"\r\n\"3\"\r\n";
    EXPECT_EQ(FileBytes(path), expected);
    EXPECT_EQ(FileBytes(other), expected);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(FolderEntries(folder.path), (std::vector<std::string>{"big.csv", "second-name.csv"}));

    // An export that failed after it had begun to copy into the file does
    // not say the file was left alone.
    QueryExportEnd damaged;
    damaged.fileError = "Input/output error; the file was partly overwritten";
    damaged.fileDamaged = true;
    EXPECT_FALSE(QueryExportMessage(damaged, path).Contains("as it was")) << QueryExportMessage(damaged, path);
}

TEST(ExportQuery, HostileNamesInInsertsLoadBackAsTheSameRows)
{
    ResultWindows w;
    TempDir folder;
    const char* const create =
        "drop table if exists `we``ird 'x\" t`;"
        "create table `we``ird 'x\" t` (`i``d` int primary key, `v'a\"l` varchar(100), `b;--` blob) "
        "character set utf8mb4;"
        "insert into `we``ird 'x\" t` values (1, 'it''s \\\\ \"q\" \\n', x'00275c'), (2, null, null), "
        "(3, 'caf\xc3\xa9 \xf0\x9f\x98\x80', ''), (4, '); drop table scratch; --', 'x')";
    ExecSql(w.handle, create);
    const std::string before = QueryValue(w.handle, "select group_concat(concat_ws('|', `i``d`, hex(`v'a\"l`), "
                                                    "hex(`b;--`), isnull(`v'a\"l`)) order by 1) from `we``ird 'x\" t`");
    const std::string path = folder.File("rows.sql");
    const QueryExportEnd end = Export(w, "select * from `we``ird 'x\" t`", path, RowFormat::SqlInsert);
    ASSERT_TRUE(end.written);
    ExecSql(w.handle, "delete from `we``ird 'x\" t`");
    ExecSql(w.handle, FileBytes(path));
    const std::string after = QueryValue(w.handle, "select group_concat(concat_ws('|', `i``d`, hex(`v'a\"l`), "
                                                   "hex(`b;--`), isnull(`v'a\"l`)) order by 1) from `we``ird 'x\" t`");
    EXPECT_EQ(after, before);
    EXPECT_EQ(QueryValue(w.handle, "select count(*) from `we``ird 'x\" t`"), "4");
    ExecSql(w.handle, "drop table `we``ird 'x\" t`");
}

// In big5 0x81 starts no character, so the backslash after it is one of its
// own. Written as if the two were a character, the value's quote would end
// the literal, and replaying the file would run the rest as SQL.
TEST(ExportQuery, ABig5ValueReplaysAsItsBytesAndNothingElseRuns)
{
    ResultWindows w;
    TempDir folder;
    ExecSql(w.handle, "drop table if exists query_result, big5_victim;"
                      "create table query_result (v varbinary(100)); create table big5_victim (id int)");
    const std::string value = "\x81\\'); DROP TABLE big5_victim; -- ";
    // The literal as a big5 session reads it; ISO-8859-1 passes its bytes through the text.
    const std::string sql = "SET NAMES big5; SELECT '\x81\\\\\\'); DROP TABLE big5_victim; -- ' AS v";
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_ISO8859_1));
    const std::string path = folder.File("big5.sql");
    const QueryExportEnd end = Export(w, wxString(sql.data(), wxConvISO8859_1, sql.size()), path, RowFormat::SqlInsert);
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM));
    ASSERT_TRUE(end.written) << end.errorText;
    EXPECT_EQ(FileBytes(path).rfind("SET NAMES big5;\n", 0), 0u);
    // Replayed through the client, as a user would.
    MYSQL* replay = ConnectTestHandle(TestServerParams().db);
    ASSERT_NE(replay, nullptr);
    ExecSql(replay, FileBytes(path));
    EXPECT_EQ(QueryValue(replay, "select count(*) from information_schema.TABLES where table_schema = database() "
                                 "and table_name = 'big5_victim'"),
              "1");
    EXPECT_EQ(QueryValue(replay, "select v = " + HexLiteral(value) + " from query_result"), "1");
    ExecSql(replay, "drop table if exists query_result, big5_victim");
    CloseHandle(replay);
}

TEST(ExportQuery, AFailingStatementWritesNothing)
{
    ResultWindows w;
    // The first statement failing, and a later one whose error is left in
    // the handle after the rows of the first were written.
    for (const char* sql : {"select * from no_such_table", "select 1; select * from no_such_table"}) {
        SCOPED_TRACE(sql);
        TempDir folder;
        const std::string path = folder.File("none.tsv");
        const QueryExportEnd end = Export(w, sql, path, RowFormat::TabSeparated);
        EXPECT_FALSE(end.written);
        EXPECT_EQ(end.errorNo, 1146);
        EXPECT_TRUE(FolderIsEmpty(folder.path));
        EXPECT_TRUE(w.Messages().EndsWith(QueryExportMessage(end, wxString::FromUTF8(path)))) << w.Messages();
        EXPECT_TRUE(w.Messages().Contains("Export not written (Error 1146: ")) << w.Messages();
        EXPECT_FALSE(w.connection->Busy());
    }
}

wxString ClipboardText()
{
    // The locker opens the clipboard and closes it when the function returns. If it cannot be
    // opened or holds no text, the marker below is returned, which differs from an empty text.
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!locker || !wxTheClipboard->GetData(data))
        return "<no clipboard>";
    return data.GetText();
}

TEST(GridCopy, CopyAndCopyAsFollowTheSelectionAndTheShownOrder)
{
    ResultWindows w;
    w.Run("select * from (select 2 as n, 'b|c' as s union all select 1, 'a' union all select 3, null) t");
    wxGrid* grid = w.notebook->GetGrids()[0];
    auto* pane = dynamic_cast<ResultGridPane*>(grid->GetParent());
    ASSERT_NE(pane, nullptr);
    pane->ClickColumnLabel(0);
    ASSERT_TRUE(WaitUntil([pane] { return !pane->Working(); }, 30000));
    RunPendingEvents(20);
    grid->SelectBlock(0, 0, 1, 1);
    const auto* table = static_cast<const ResultGridTable*>(grid->GetTable());
    const CellBlock block = SelectedBlock(grid);
    struct Case {
        RowFormat format;
        const char* text;
    };
    const std::vector<Case> cases = {
        {RowFormat::TabSeparated, "1\ta\n2\tb|c\n"},
        {RowFormat::Csv, "\"n\",\"s\"\r\n\"1\",\"a\"\r\n\"2\",\"b|c\"\r\n"},
        {RowFormat::Json, "[\n{\"n\":1,\"s\":\"a\"},\n{\"n\":2,\"s\":\"b|c\"}\n]\n"},
        {RowFormat::SqlInsert,
         "SET NAMES utf8mb4;\nINSERT INTO `query_result` (`n`, `s`) VALUES\n(1, 'a'),\n(2, 'b|c');\n"},
        {RowFormat::Markdown, "| n | s |\n| ---: | --- |\n| 1 | a |\n| 2 | b\\|c |\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BlockText(*table, block, c.format), wxString::FromUTF8(c.text));
    }
    // Ctrl+C in the grid puts the tab-separated cells on the clipboard.
    grid->SetFocus();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'C';
    key.m_controlDown = true;
    key.SetEventObject(grid);
    grid->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(ClipboardText(), "1\ta\n2\tb|c\n");
    // Nothing selected: the cursor's cell alone, NULL as the grid shows it.
    grid->ClearSelection();
    grid->SetGridCursor(2, 1);
    pane->CopySelection(RowFormat::TabSeparated);
    EXPECT_EQ(ClipboardText(), "NULL");
}

// Copy as SQL INSERT names the set its text is in, so a client whose
// default set is utf8mb3 takes four-byte characters too.
TEST(GridCopy, SqlInsertReadsBackInAClientOfAnotherDefaultSet)
{
    ResultWindows w;
    const std::string value = "caf\xc3\xa9 \xf0\x9f\x98\x80 it's \\";
    w.Run(wxString::FromUTF8("select 'caf\xc3\xa9 \xf0\x9f\x98\x80 it''s \\\\' as s"));
    ASSERT_EQ(w.notebook->GetGrids().size(), 1u);
    const auto* table = static_cast<const ResultGridTable*>(w.notebook->GetGrids()[0]->GetTable());
    const wxString text = BlockText(*table, CellBlock{0, 0, 0, 0}, RowFormat::SqlInsert);
    EXPECT_TRUE(text.StartsWith("SET NAMES utf8mb4;\n")) << text;
    MYSQL* paste = ConnectTestHandle(TestServerParams().db);
    ASSERT_NE(paste, nullptr);
    ExecSql(paste, "set names utf8mb3; drop table if exists query_result;"
                   "create table query_result (s varchar(40)) character set utf8mb4");
    ExecSql(paste, text.utf8_string());
    EXPECT_EQ(QueryValue(paste, "select cast(s as binary) = " + HexLiteral(value) + " from query_result"), "1");
    ExecSql(paste, "drop table query_result");
    CloseHandle(paste);
}

TEST(WriteResultFile, WritesTheRowsAsTheGridShowsThem)
{
    ResultWindows w;
    TempDir folder;
    w.Run("select * from (select 2 as n, 'two' as s union all select 1, 'one' union all select 3, 'three') t");
    wxGrid* grid = w.notebook->GetGrids()[0];
    auto* pane = dynamic_cast<ResultGridPane*>(grid->GetParent());
    ASSERT_NE(pane, nullptr);
    pane->ClickColumnLabel(0);
    pane->ClickColumnLabel(0);
    ASSERT_TRUE(WaitUntil([pane] { return !pane->Working(); }, 30000));
    RunPendingEvents(20);
    pane->FilterBox()->ChangeValue("t");
    pane->ApplyFilter();
    ASSERT_TRUE(WaitUntil([pane] { return !pane->Working(); }, 30000));
    RunPendingEvents(20);
    const std::string path = folder.File("shown.tsv");
    WriteResultFile(w.notebook, wxString::FromUTF8(path));
    EXPECT_EQ(FileBytes(path), "3\tthree\n2\ttwo\n");
    WriteResultFile(w.notebook, wxString::FromUTF8(path), ExportFormat::Csv);
    EXPECT_EQ(FileBytes(path), "\"n\",\"s\"\r\n\"3\",\"three\"\r\n\"2\",\"two\"\r\n");
}

}  // namespace
