/*
 * Tests the export of a query result to a file, directly through WriteResultFile and through the
 * save dialog of ExportResultWithDialog, plus single lines from ExportLine. A typical test opens
 * ResultWindows on the test server, runs SQL into the grid, exports to a temporary path and
 * compares the file byte for byte. A file seeded with oldContent tells an export that wrote
 * nothing from one that wrote an empty file. The active converter, the log target and the working
 * directory belong to the whole process, so tests that change them reset them.
 */
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/testing.h>

#include "db/active_conv.h"
#include "results/result_export.h"
#include "tests/results/result_page_builder.h"
#include "tests/results/result_windows.h"
#include "tests/support/expect_box.h"
#include "tests/support/real_dialogs.h"
#include "tests/support/wx_print.h"

namespace {

const std::string oldContent = "old content\nsecond line\n";

// Binary mode keeps \r\n as it stands for the CSV comparisons. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string ReadFile(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const wxString& path, const std::string& bytes)
{
    std::ofstream(path.fn_str(), std::ios::binary) << bytes;
}

class ExportFile {
public:
    // CreateTempFileName also creates the file, empty, so an export to this path meets an existing
    // file.
    ExportFile() : path(wxFileName::CreateTempFileName("orrery-export")) {}
    ~ExportFile() { wxRemoveFile(path); }
    const wxString path;
};

// Restores the process-wide converter a case changed.
class ConvChoice {
public:
    explicit ConvChoice(std::unique_ptr<wxMBConv> conv)
    {
        if (conv)
            SetActiveConv(std::move(conv));
    }
    // Goes back to System Default, not to the converter that was active before, so a ConvChoice
    // nested in another would end the outer choice too.
    ~ConvChoice() { SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM)); }
};

struct RunStep {
    const char* sql;
    bool asText;
};

struct ExportCase {
    const char* title;
    std::vector<RunStep> runs;
    std::string file;  // the file's bytes after the export
    const char* encoding = nullptr;  // charset name of the converter for the runs, or none
};

class WriteResultFileTest : public testing::TestWithParam<ExportCase> {};

// The converter choice ends before the export starts, so the GBK case shows that the page, not the
// active converter, decides how its bytes are read.
TEST_P(WriteResultFileTest, WritesTheSingleResultOfTheLastGridRun)
{
    const ExportCase& c = GetParam();
    ResultWindows w;
    // A temporary table belongs to its connection, so the setup uses the same handle as the runs.
    // Rows 3 and 4 hold a real tab and a real line break.
    ExecSql(w.handle,
            "create temporary table scratch (id int, name varchar(20)) character set utf8mb4;"
            "insert into scratch values (1, 'one'), (2, NULL), (3, 'tab\there'), (4, 'line\nbreak')");
    ExportFile file;
    WriteFile(file.path, oldContent);
    {
        ConvChoice conv(c.encoding ? std::make_unique<wxCSConv>(c.encoding) : nullptr);
        // The server must send text in the charset that the converter decodes: GBK pairs with gbk,
        // and UTF-8 falls to utf8mb4.
        if (c.encoding)
            ExecSql(w.handle, std::string("set names ") + (std::string(c.encoding) == "GBK" ? "gbk" : "utf8mb4"));
        for (const RunStep& run : c.runs)
            w.Run(wxString::FromUTF8(run.sql), run.asText);
    }
    WriteResultFile(w.notebook, file.path);
    EXPECT_EQ(ReadFile(file.path), c.file);
}

// An expected oldContent means the export left the file alone, as after a grid run with two
// results; an empty string means it was emptied, as after an update. A later text run does not
// replace the grid run: ids 1 and 2 are still exported after select 'other'. The titles become
// test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteResultFileTest,
    testing::Values(
        ExportCase{"rows_tab_separated_NULL_as_text_values_unescaped",
                   {{"select id, name from scratch order by id", false}},
                   "1\tone\n2\tNULL\n3\ttab\there\n4\tline\nbreak\n"},
        ExportCase{"empty_row_set_gives_empty_file", {{"select id from scratch where id > 9", false}}, ""},
        ExportCase{"ok_status_gives_empty_file", {{"update scratch set id = id", false}}, ""},
        ExportCase{"multi_result_run_writes_nothing", {{"select 1; select 2", false}}, oldContent},
        ExportCase{"before_any_grid_run_nothing", {{"select 1", true}}, oldContent},
        ExportCase{"text_run_leaves_the_last_grid_run",
                   {{"select id from scratch where id < 3 order by id", false}, {"select 'other'", true}},
                   "1\n2\n"},
        ExportCase{"grid_run_of_several_then_text_run_nothing",
                   {{"select 1; select 2", false}, {"select 3", true}}, oldContent},
        ExportCase{"non_ascii_under_system_default",
                   {{"select '\xe4\xb8\xad\xe6\x96\x87', '\xc3\xa9'", false}},
                   "\xe4\xb8\xad\xe6\x96\x87\t\xc3\xa9\n"},
        ExportCase{"non_ascii_under_utf8",
                   {{"select '\xe4\xb8\xad\xe6\x96\x87', '\xc3\xa9'", false}},
                   "\xe4\xb8\xad\xe6\x96\x87\t\xc3\xa9\n", "UTF-8"},
        ExportCase{"non_ascii_under_gbk_is_still_utf8",
                   {{"select '\xe4\xb8\xad\xe6\x96\x87', '\xc3\xa9'", false}},
                   "\xe4\xb8\xad\xe6\x96\x87\t\xc3\xa9\n", "GBK"}),
    [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.title); });

TEST(WriteResultFile, PageKeepsItsConverterAfterAnEncodingChange)
{
    ResultWindows w;
    ExportFile file;
    {
        ConvChoice gbk(std::make_unique<wxCSConv>("GBK"));
        ExecSql(w.handle, "set names gbk");
        w.Run(wxString::FromUTF8("select '\xe4\xb8\xad\xe6\x96\x87' as v"));
    }
    // The converter is System Default again; the page still reads its GBK bytes as GBK.
    EXPECT_EQ(w.notebook->GetGrids().at(0)->GetCellValue(0, 0), wxString::FromUTF8("\xe4\xb8\xad\xe6\x96\x87"));
    WriteResultFile(w.notebook, file.path);
    // The export converts and does not copy: the page holds the GBK bytes D6 D0 CE C4, and the
    // file gets six bytes of UTF-8 and a newline.
    EXPECT_EQ(ReadFile(file.path), "\xe4\xb8\xad\xe6\x96\x87\n");
}

TEST(WriteResultFile, UnopenablePathWritesNothing)
{
    ResultWindows w;
    w.Run("select 1");
    const wxString dir = wxFileName::CreateTempFileName("orrery-export-dir");
    // Removing the file leaves an unused name, so the folder in the path below does not exist and
    // the open must fail.
    wxRemoveFile(dir);
    const wxString path = dir + "/missing/out.txt";
    wxString report;
    {
        // The toolkit reports the failure through its log; take it here.
        wxLogBuffer* buffer = new wxLogBuffer;
        wxLog* previous = wxLog::SetActiveTarget(buffer);
        WriteResultFile(w.notebook, path);
        // Read before the target is switched back, because SetActiveTarget flushes the outgoing
        // target and a wxLogBuffer empties itself on a flush.
        report = buffer->GetBuffer();
        wxLog::SetActiveTarget(previous);
        delete buffer;
    }
    EXPECT_TRUE(report.Contains(path)) << report;
    EXPECT_FALSE(wxFileExists(path));
}

TEST(ExportResultWithDialog, WritesToTheChosenFileAndNothingOnCancel)
{
    ResultWindows w;
    w.Run("select 'a' as x, 'b' as y");
    ExportFile file;
    WriteFile(file.path, oldContent);

    // Cancel comes first, while the file still holds its seed, so any write at all would show.
    wxTEST_DIALOG(ExportResultWithDialog(w.frame, w.notebook),
                  wxExpectModal<wxFileDialog>(file.path, wxID_CANCEL));
    EXPECT_EQ(ReadFile(file.path), oldContent);

    wxTEST_DIALOG(ExportResultWithDialog(w.frame, w.notebook), wxExpectModal<wxFileDialog>(file.path));
    EXPECT_EQ(ReadFile(file.path), "a\tb\n");
}

// Answers the file dialog with a path and one of its file types.
class ChooseFile : public wxExpectModalBase<wxFileDialog, ChooseFile> {
public:
    ChooseFile(const wxString& path, int filterIndex) : path(path), filterIndex(filterIndex) {}

protected:
    // Runs in place of the shown dialog, and the returned id is what ShowModal gives the exporter.
    // The wildcard pairs each description with a pattern, so index 0 is tab-separated text and
    // index 1 is CSV.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetWildcard(),
                  "Tab-separated text (*)|*|CSV, comma-separated values (*.csv)|*.csv");
        dialog->SetPath(path);
        dialog->SetFilterIndex(filterIndex);
        return wxID_OK;
    }

private:
    wxString path;
    int filterIndex;
};

// Both cases export the same page to temporary names without a .csv ending, so the format has to
// follow the chosen filter index.
TEST(ExportResultWithDialog, EachFileTypeWritesItsFormat)
{
    ResultWindows w;
    w.Run(wxString::FromUTF8(
        "select 1 as id, NULL as v union all select 2, 'NULL' union all select 3, '' "
        "union all select 4, 'a,\"quoted\",b' union all select 5, 'tab\there' "
        "union all select 6, 'line\nbreak' union all select 7, 'caf\xc3\xa9'"));
    struct Case {
        int filterIndex;
        std::string file;
    };
    // The tab-separated form has no header and writes rows 1 and 2 alike, as NULL. CSV adds a
    // header, ends records with \r\n and doubles inner quotes, so a,"quoted",b becomes
    // "a,""quoted"",b".
    const Case cases[] = {
        {0, "1\tNULL\n2\tNULL\n3\t\n4\ta,\"quoted\",b\n5\ttab\there\n6\tline\nbreak\n7\tcaf\xc3\xa9\n"},
        // NULL is an empty unquoted field; every value is quoted, so 'NULL'
        // and '' stay apart from it and separators inside stay in the field.
        {1, "\"id\",\"v\"\r\n\"1\",\r\n\"2\",\"NULL\"\r\n\"3\",\"\"\r\n"
            "\"4\",\"a,\"\"quoted\"\",b\"\r\n\"5\",\"tab\there\"\r\n\"6\",\"line\nbreak\"\r\n"
            "\"7\",\"caf\xc3\xa9\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterIndex);
        ExportFile file;
        wxTEST_DIALOG(ExportResultWithDialog(w.frame, w.notebook), ChooseFile(file.path, c.filterIndex));
        EXPECT_EQ(ReadFile(file.path), c.file);
    }
}

TEST(ExportResultWithDialog, SaysWhyBeforeAskingForAFileWhenThereIsNothingToExport)
{
    struct Case {
        const char* sql;  // null: no run at all
        wxString message;
    };
    const Case cases[] = {
        {nullptr, "There is no result to export: run a query into the grid first."},
        {"select 1; select 2", "The last run gave 2 results; only the result of a run with exactly "
                               "one result can be exported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // New windows for each case, so the one without SQL really has no earlier run.
        ResultWindows w;
        if (c.sql)
            w.Run(c.sql);
        // No file dialog: the test main fails the test if one shows.
        wxTEST_DIALOG(ExportResultWithDialog(w.frame, w.notebook),
                      ExpectBox(c.message, "Export Result", wxID_OK));
    }
}

TEST(ExportResultWithDialog, ChooserTakesAFullPathTypedIntoIt)
{
    ResultWindows w;
    w.Run("select 'typed' as x");
    const wxString folder = wxFileName::CreateTempFileName("orrery-export-folders");
    wxRemoveFile(folder);
    // Both folders use the same file name, so a chooser that dropped the typed folder would
    // overwrite here/out.txt and fail the last check.
    const wxString here = folder + "/here", there = folder + "/there";
    ASSERT_TRUE(wxFileName::Mkdir(here, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(there));
    WriteFile(here + "/out.txt", oldContent);
    const wxString oldFolder = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(here));
    {
        ChooserKeys keys("Save file", (there + "/out.txt").utf8_string(), ChooserKeys::NameField);
        ExportResultWithDialog(w.frame, w.notebook);
    }
    wxSetWorkingDirectory(oldFolder);
    EXPECT_EQ(ReadFile(there + "/out.txt"), "typed\n");
    EXPECT_EQ(ReadFile(here + "/out.txt"), oldContent);
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(WriteResultFile, WritesThroughALinkAndRefusesAReadOnlyFile)
{
    ResultWindows w;
    w.Run("select 'new' as x");
    const wxString folder = wxFileName::CreateTempFileName("orrery-export-link");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    WriteFile(folder + "/target.txt", oldContent);
    ASSERT_EQ(::symlink("target.txt", (folder + "/link.txt").fn_str()), 0);
    WriteResultFile(w.notebook, folder + "/link.txt");
    EXPECT_EQ(ReadFile(folder + "/target.txt"), "new\n");
    // NO_FOLLOW looks at the link itself, so an export that replaced the link with a plain file
    // would fail here.
    EXPECT_TRUE(wxFileName(folder + "/link.txt").Exists(wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW));

    ::chmod((folder + "/target.txt").fn_str(), 0444);
    // A new value, so a write that got through would turn new into refused.
    w.Run("select 'refused' as x");
    wxString report;
    {
        wxLogBuffer* buffer = new wxLogBuffer;
        wxLog* previous = wxLog::SetActiveTarget(buffer);
        WriteResultFile(w.notebook, folder + "/link.txt");
        report = buffer->GetBuffer();
        wxLog::SetActiveTarget(previous);
        delete buffer;
    }
    EXPECT_TRUE(report.Contains("the file is read-only")) << report;
    EXPECT_EQ(ReadFile(folder + "/target.txt"), "new\n");
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

// Row 1 is the first data row. The GBK bytes D6 D0 come out as the UTF-8 bytes E4 B8 AD, and a tab
// inside a value is kept, so row 2 has three tabs for its three columns.
TEST(ExportLine, CellsOfOneRow)
{
    const auto page = RowSetPage({"a", "b", "c"}, {{"1", std::nullopt, ""}, {"x\ty", "\xd6\xd0", "z"}}, GbkConv());
    EXPECT_EQ(ExportLine(*page, 1), "1\tNULL\t\n");
    EXPECT_EQ(ExportLine(*page, 2), "x\ty\t\xe4\xb8\xad\tz\n");
}

}  // namespace
