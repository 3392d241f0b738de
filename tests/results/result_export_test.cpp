#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/testing.h>

#include "db/active_conv.h"
#include "results/result_export.h"
#include "tests/results/result_page_builder.h"
#include "tests/results/result_windows.h"
#include "tests/support/wx_print.h"

namespace {

const std::string oldContent = "old content\nsecond line\n";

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

TEST_P(WriteResultFileTest, WritesTheSingleResultOfTheLastGridRun)
{
    const ExportCase& c = GetParam();
    ResultWindows w;
    ExecSql(w.handle,
            "create temporary table scratch (id int, name varchar(20)) character set utf8mb4;"
            "insert into scratch values (1, 'one'), (2, NULL), (3, 'tab\there'), (4, 'line\nbreak')");
    ExportFile file;
    WriteFile(file.path, oldContent);
    {
        ConvChoice conv(c.encoding ? std::make_unique<wxCSConv>(c.encoding) : nullptr);
        if (c.encoding)
            ExecSql(w.handle, std::string("set names ") + (std::string(c.encoding) == "GBK" ? "gbk" : "utf8mb4"));
        for (const RunStep& run : c.runs)
            w.Run(wxString::FromUTF8(run.sql), run.asText);
    }
    WriteResultFile(w.notebook, file.path);
    EXPECT_EQ(ReadFile(file.path), c.file);
}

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
    EXPECT_EQ(ReadFile(file.path), "\xe4\xb8\xad\xe6\x96\x87\n");
}

TEST(WriteResultFile, UnopenablePathWritesNothing)
{
    ResultWindows w;
    w.Run("select 1");
    const wxString dir = wxFileName::CreateTempFileName("orrery-export-dir");
    wxRemoveFile(dir);
    const wxString path = dir + "/missing/out.txt";
    wxString report;
    {
        // The toolkit reports the failure through its log; take it here.
        wxLogBuffer* buffer = new wxLogBuffer;
        wxLog* previous = wxLog::SetActiveTarget(buffer);
        WriteResultFile(w.notebook, path);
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

    wxTEST_DIALOG(ExportResultWithDialog(w.frame, w.notebook),
                  wxExpectModal<wxFileDialog>(file.path, wxID_CANCEL));
    EXPECT_EQ(ReadFile(file.path), oldContent);

    wxTEST_DIALOG(ExportResultWithDialog(w.frame, w.notebook), wxExpectModal<wxFileDialog>(file.path));
    EXPECT_EQ(ReadFile(file.path), "a\tb\n");
}

TEST(ExportLine, CellsOfOneRow)
{
    const auto page = RowSetPage({"a", "b", "c"}, {{"1", std::nullopt, ""}, {"x\ty", "\xd6\xd0", "z"}}, GbkConv());
    EXPECT_EQ(ExportLine(*page, 1), "1\tNULL\t\n");
    EXPECT_EQ(ExportLine(*page, 2), "x\ty\t\xe4\xb8\xad\tz\n");
}

}  // namespace
