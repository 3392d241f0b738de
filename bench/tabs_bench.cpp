// Query tabs end to end, on the real main frame in processes of their own:
// switching between two tabs that each hold a 1,000,000-row result, beside
// the same switch between two tabs of one row each (the notebooks' own
// cost); and the whole process's memory with 20 tabs of 100,000 rows each,
// beside one such tab in a process of its own (what one result takes alone,
// and the idle program).
//
// Usage: tabs_bench [--pairs N] [switch-1m] [memory-20x100k]    (scripts/bench.sh tabs)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/grid.h>

#include "app/orrery_frame.h"
#include "bench/bench_support.h"
#include "bench/frame_case.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"

namespace bench {
namespace {

const char* const benchDb = "orrery_bench";
constexpr int switchesPerRun = 10;
constexpr int memoryTabs = 20;
constexpr long long memoryRows = 100000;
constexpr long long switchRows = 1000000;

// rows x 10 columns of 10 characters; one row for rows <= 1.
std::string RowsSql(long long rows)
{
    std::string sql = "select ";
    for (int c = 0; c < 10; ++c)
        sql += std::string(c ? ", " : "") + "concat('" + char('a' + c) + "', lpad(seq, 9, '0')) as c" +
               std::to_string(c);
    return sql + " from seq_1_to_" + std::to_string(std::max(rows, 1LL));
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench case failed: %s\n", what);
    EndCase(3);
}

long long GridRows(ResultNotebook* results)
{
    long long rows = 0;
    for (wxGrid* grid : results->GetGrids())
        rows += grid->GetNumberRows();
    return rows;
}

bool Inside(wxWindow* window, wxWindow* ancestor)
{
    for (; window; window = window->GetParent())
        if (window == ancestor)
            return true;
    return false;
}

// Runs the rows in the tab and waits for the whole result.
void RunInTab(Orrery* frame, int page, long long rows)
{
    Edit* editor = frame->editNotebook->PageEditor(page);
    const wxString sql = wxString::FromUTF8(RowsSql(rows));
    editor->SetText(sql);
    if (!editor->RunText(sql, false, 0))
        Fail("the run did not start");
    const long long expected = std::max(rows, 1LL);
    if (!PumpEvents([&] {
            Connection* connection = frame->editNotebook->PageConnection(page);
            return connection && !connection->Busy() && GridRows(frame->editNotebook->PageResults(page)) == expected;
        }, 300))
        Fail("the result did not arrive");
}

// A further tab of the first tab's connection, once its session is there.
int NewTab(Orrery* frame)
{
    frame->editNotebook->SetSelection(0);
    frame->NewQueryTab();
    const int page = frame->editNotebook->GetSelection();
    if (!PumpEvents([&] { return frame->editNotebook->PageConnection(page) != nullptr; }, 30))
        Fail("the tab's session did not come");
    return page;
}

void Settle(double seconds)
{
    PumpEvents([] { return false; }, seconds);
}

// Two tabs with a result of `rows` each; prints the median time from the
// switch to the new tab's first grid paint, over switchesPerRun switches.
int ChildSwitch(long long rows)
{
    ResultNotebook* watched = nullptr;
    double paintedAt = -1;
    Orrery* frame = OpenBenchFrame(benchDb, [&](wxWindow* window) {
        if (watched && paintedAt < 0 && Inside(window, watched) && wxDynamicCast(window->GetParent(), wxGrid))
            paintedAt = Now();
    });
    if (!frame)
        Fail("no frame");
    Settle(1.5);
    RunInTab(frame, 0, rows);
    const int second = NewTab(frame);
    RunInTab(frame, second, rows);
    Settle(0.5);
    std::vector<double> times;
    for (int i = 0; i < switchesPerRun; ++i) {
        const int to = frame->editNotebook->GetSelection() == 0 ? second : 0;
        watched = frame->editNotebook->PageResults(to);
        paintedAt = -1;
        const double at = Now();
        frame->editNotebook->SetSelection(static_cast<size_t>(to));
        if (!PumpEvents([&] { return paintedAt >= 0; }, 5))
            Fail("the tab's grid was never painted");
        times.push_back((paintedAt - at) * 1000);
        watched = nullptr;
        Settle(0.2);
    }
    std::printf("switch_ms %.3f\n", SpreadOf(times).median);
    std::printf("rows %lld\n", GridRows(frame->editNotebook->PageResults(0)));
    std::fflush(stdout);
    EndCase(0);
}

// `tabs` tabs with a result of `rows` each; prints the resident size of the
// idle program and at the end.
int ChildMemory(int tabs, long long rows)
{
    Orrery* frame = OpenBenchFrame(benchDb, [](wxWindow*) {});
    if (!frame)
        Fail("no frame");
    Settle(1.5);
    const long idleKb = StatusKb("VmRSS");
    RunInTab(frame, 0, rows);
    for (int t = 1; t < tabs; ++t)
        RunInTab(frame, NewTab(frame), rows);
    Settle(1.0);
    std::printf("rss_idle_kb %ld\n", idleKb);
    std::printf("rss_end_kb %ld\n", StatusKb("VmRSS"));
    std::printf("tabs %u\n", static_cast<unsigned>(frame->editNotebook->GetPageCount()));
    std::fflush(stdout);
    EndCase(0);
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

bool SwitchCase(int pairs)
{
    std::printf("\n== switching between two tabs of %lld rows each, to the new tab's grid painted, beside two tabs "
                "of one row ==\n   at start: %s\n",
                switchRows, LoadAverage().c_str());
    std::printf("   %-4s %5s %12s %12s %8s\n", "pair", "load", "1-row tabs", "1m-row tabs", "ratio");
    std::vector<double> ratios, bigs;
    for (int p = 0; p < pairs; ++p) {
        const double load = LoadNow();
        ChildRun small, big;
        auto runSmall = [&] { small = RunChild({SelfPath(), "--child-switch", "1"}, true); };
        auto runBig = [&] { big = RunChild({SelfPath(), "--child-switch", std::to_string(switchRows)}, true); };
        if (p % 2 == 0) {
            runSmall();
            runBig();
        } else {
            runBig();
            runSmall();
        }
        const double smallMs = small.Number("switch_ms"), bigMs = big.Number("switch_ms");
        if (!small.ok || !big.ok || smallMs <= 0 || bigMs <= 0) {
            std::printf("   a run failed (1-row %s, 1m-row %s)\n", small.ok ? "ok" : "failed", big.ok ? "ok" : "failed");
            return false;
        }
        ratios.push_back(bigMs / smallMs);
        bigs.push_back(bigMs);
        std::printf("   %-4d %5.2f %9.2f ms %9.2f ms %7.2fx\n", p + 1, load, smallMs, bigMs, bigMs / smallMs);
    }
    const Spread ratio = SpreadOf(ratios), big = SpreadOf(bigs);
    std::printf("   at end: %s\n   median of %d pairs: 1m-row tabs painted %.2f ms after the switch [%.2f-%.2f] "
                "(target <= 50 ms: %s); ratio to 1-row tabs %.2fx [%.2f-%.2f]\n",
                LoadAverage().c_str(), pairs, big.median, big.low, big.high, Verdict(big.median <= 50),
                ratio.median, ratio.low, ratio.high);
    return true;
}

bool MemoryCase(int pairs)
{
    std::printf("\n== %d tabs of %lld rows each: the whole process's resident size beside the idle program plus "
                "%d times one such tab's own cost (a process of its own) ==\n   at start: %s\n",
                memoryTabs, memoryRows, memoryTabs, LoadAverage().c_str());
    std::printf("   %-4s %5s %10s %12s %12s %12s %8s\n", "pair", "load", "idle", "one result", "expected",
                "20 tabs", "ratio");
    std::vector<double> ratios;
    const std::string rows = std::to_string(memoryRows);
    for (int p = 0; p < pairs; ++p) {
        const double load = LoadNow();
        ChildRun one, all;
        auto runOne = [&] { one = RunChild({SelfPath(), "--child-memory", "1", rows}, true); };
        auto runAll = [&] { all = RunChild({SelfPath(), "--child-memory", std::to_string(memoryTabs), rows}, true); };
        if (p % 2 == 0) {
            runOne();
            runAll();
        } else {
            runAll();
            runOne();
        }
        if (!one.ok || !all.ok || all.Number("tabs") != memoryTabs) {
            std::printf("   a run failed (one %s, all %s)\n", one.ok ? "ok" : "failed", all.ok ? "ok" : "failed");
            return false;
        }
        const double idleMb = one.Number("rss_idle_kb") / 1024;
        const double resultMb = one.Number("rss_end_kb") / 1024 - idleMb;
        const double expectedMb = idleMb + memoryTabs * resultMb;
        const double allMb = all.Number("rss_end_kb") / 1024;
        ratios.push_back(allMb / expectedMb);
        std::printf("   %-4d %5.2f %7.1f MB %9.1f MB %9.1f MB %9.1f MB %7.2fx\n", p + 1, load, idleMb, resultMb,
                    expectedMb, allMb, allMb / expectedMb);
    }
    const Spread ratio = SpreadOf(ratios);
    std::printf("   at end: %s\n   median of %d pairs: %.2fx [%.2f-%.2f] (target <= 1.2x: %s)\n",
                LoadAverage().c_str(), pairs, ratio.median, ratio.low, ratio.high, Verdict(ratio.median <= 1.2));
    return true;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    if (argc == 3 && std::strcmp(argv[1], "--child-switch") == 0)
        return ChildSwitch(std::atoll(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--child-memory") == 0)
        return ChildMemory(std::atoi(argv[2]), std::atoll(argv[3]));
    int pairs = 5;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "switch-1m") == 0 || std::strcmp(argv[i], "memory-20x100k") == 0)
            cases.push_back(argv[i]);
        else {
            std::fprintf(stderr, "usage: %s [--pairs N] [switch-1m] [memory-20x100k]\n", argv[0]);
            return 1;
        }
    }
    if (cases.empty())
        cases = {"switch-1m", "memory-20x100k"};
    MYSQL* handle = Connect(ServerFromEnvironment(), nullptr);
    if (!handle || !Exec(handle, std::string("create database if not exists ") + benchDb))
        return 1;
    CloseHandle(handle);
    bool ok = true;
    for (const std::string& c : cases)
        ok = (c == "switch-1m" ? SwitchCase(pairs) : MemoryCase(pairs)) && ok;
    return ok ? 0 : 1;
}
