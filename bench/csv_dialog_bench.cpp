// The Import CSV dialog on wide and long-lined files: the time from the
// dialog's construction until it is shown and painted with its preview and
// column choices, and the time the window is held when a choice changes
// (another separator: the preview and the choices are made again). Targets:
// shown within 1 s, a change answered within 100 ms, for any file.
//
//   csv_dialog_bench [--rounds N]      (default 5 rounds; the median is kept)
//
// Needs a display (scripts/bench.sh csvdlg provides one); the files are
// written to $ORRERY_BENCH_DIR (or /tmp) and removed afterwards.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stopwatch.h>

#include "bench/bench_support.h"
#include "import/csv_import_dlg.h"

namespace {

std::string Dir()
{
    const char* dir = std::getenv("ORRERY_BENCH_DIR");
    return dir ? dir : "/tmp";
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A header of `columns` names, then `rows` records.
void WriteWide(const std::string& path, int columns, int rows)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c)
            std::fprintf(file, r == 0 ? "%scol%d" : "%s%d", c ? "," : "", r == 0 ? c : r * c);
        std::fputc('\n', file);
    }
    std::fclose(file);
}

// One line of `megabytes` MB: fields of nine bytes, or one field.
void WriteLongLine(const std::string& path, int megabytes, bool fields)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::string block;
    for (int i = 0; i < 1024 * 1024 / 10; ++i)
        block += fields ? "123456789," : "1234567890";
    block.resize(1024 * 1024, 'x');
    for (int i = 0; i < megabytes; ++i)
        std::fwrite(block.data(), 1, block.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

struct Times {
    double shownMs = 0;
    double changeMs = 0;
};

Times OpenOnce(const std::string& path, int tableColumns, std::size_t* previewColumns)
{
    std::vector<wxString> columns;
    for (int i = 0; i < tableColumns; ++i)
        columns.push_back(wxString::Format("col%d", i));
    Times times;
    wxStopWatch watch;
    auto* dialog = new CsvImportDlg(nullptr, wxString::FromUTF8(path), "`db`.`t`", columns);
    dialog->Show();
    dialog->Update();
    wxYield();
    times.shownMs = watch.TimeInMicro().ToDouble() / 1000.0;
    *previewColumns = static_cast<std::size_t>(dialog->Preview()->GetColumnCount());
    watch.Start();
    dialog->SeparatorChoice()->SetSelection(1);
    dialog->Reparse();
    dialog->SeparatorChoice()->SetSelection(0);
    dialog->Reparse();
    dialog->Update();
    wxYield();
    // Two changes: each one's share.
    times.changeMs = watch.TimeInMicro().ToDouble() / 2000.0;
    dialog->Destroy();
    wxYield();
    return times;
}

int RunBench(int rounds)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        int tableColumns;
    };
    const std::vector<Case> cases = {
        {"1,000 columns x 100 rows, table of 10", [](const std::string& p) { WriteWide(p, 1000, 100); }, 10},
        {"10,000 columns x 30 rows, table of 10", [](const std::string& p) { WriteWide(p, 10000, 30); }, 10},
        {"10,000 columns x 30 rows, table of 1,000", [](const std::string& p) { WriteWide(p, 10000, 30); },
         1000},
        {"one 100 MB line of 9-byte fields, table of 10", [](const std::string& p) { WriteLongLine(p, 100, true); },
         10},
        {"one 100 MB field, table of 10", [](const std::string& p) { WriteLongLine(p, 100, false); }, 10},
    };
    bool met = true;
    const std::string path = Dir() + "/orrery-csv-dialog-bench.csv";
    for (const Case& c : cases) {
        c.write(path);
        std::vector<double> shown, changed;
        std::size_t previewColumns = 0;
        for (int round = 0; round < rounds; ++round) {
            const Times times = OpenOnce(path, c.tableColumns, &previewColumns);
            shown.push_back(times.shownMs);
            changed.push_back(times.changeMs);
        }
        const double shownMedian = Median(shown);
        const double changeMedian = Median(changed);
        const bool ok = shownMedian <= 1000 && changeMedian <= 100;
        met = met && ok;
        std::printf("%s (%zu preview columns): shown median %.0f ms (%.0f-%.0f), a change %.0f ms (%.0f-%.0f); "
                    "targets 1000/100 ms: %s; load %s\n",
                    c.name, previewColumns, shownMedian, *std::min_element(shown.begin(), shown.end()),
                    *std::max_element(shown.begin(), shown.end()), changeMedian,
                    *std::min_element(changed.begin(), changed.end()),
                    *std::max_element(changed.begin(), changed.end()), ok ? "met" : "MISSED",
                    bench::LoadAverage().c_str());
        std::fflush(stdout);
    }
    std::remove(path.c_str());
    return met ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    return bench::RunInToolkit(argc, argv, [&] { return RunBench(rounds); });
}
