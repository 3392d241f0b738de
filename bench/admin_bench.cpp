// The process list on the real main frame, in a process of its own per run:
// refreshing every second while the frame's page streams 10,000,000 rows and
// another session runs SELECT SLEEP(60), beside the same list on an idle
// server; and one refresh of 2,000 sessions beside one of a few.
//
// Usage: admin_bench [--pairs N] [load] [sessions]    (scripts/bench.sh admin)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/grid.h>
#include <wx/timer.h>

#include "admin/admin_pane.h"
#include "admin/processes_view.h"
#include "app/frame_admin.h"
#include "app/orrery_frame.h"
#include "bench/bench_support.h"
#include "bench/frame_case.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "editor/edit_notebook.h"
#include "results/grid_stack.h"
#include "results/result_notebook.h"
#include "ui/window_ids.h"

namespace bench {
namespace {

const char* const benchDb = "orrery_bench";
const char* const streamSql = "select seq, concat('row ', seq) as label from orrery_bench.seq_1_to_10000000";
constexpr double measuredSeconds = 10;
constexpr int manySessions = 2000;
constexpr int fewSessions = 20;

// The frame's process list, open and read once.
ProcessesView* OpenList(Orrery* frame)
{
    frame->ProcessCommand(ID_MENU_PROCESSES);
    auto* view = dynamic_cast<ProcessesView*>(
        ProcessesPane(frame)->PageOf(frame->editNotebook->CurrentConnection()->Id()));
    if (!view || !PumpEvents([view] { return view->Refreshes() > 0; }, 20))
        return nullptr;
    return view;
}

// The list refreshing every second for a while, with or without the load;
// prints the latest refresh against its second, the longest interval of the
// refresh timer, and the longest gap of a 10 ms timer on the window's thread.
int ChildRefresh(bool loaded)
{
    Orrery* frame = OpenBenchFrame(benchDb, nullptr);
    ProcessesView* view = frame ? OpenList(frame) : nullptr;
    if (!view)
        EndCase(3);
    std::unique_ptr<Connection> sleeper;
    if (loaded) {
        const Server server = ServerFromEnvironment();
        sleeper = std::make_unique<Connection>(Connect(server, nullptr));
        sleeper->Post([](MYSQL* handle) { BatchPtr batch(RunBatch(handle, "SELECT SLEEP(60)")); });
        frame->RunOnCurrentPage(streamSql, false);
    }
    std::vector<double> ticks, refreshed;
    view->onTick = [&] { ticks.push_back(Now()); };
    view->onRefreshed = [&] { refreshed.push_back(Now()); };
    double lastGapTick = Now(), maxGap = 0;
    struct GapTimer : wxTimer {
        std::function<void()> tick;
        void Notify() override { tick(); }
    } gapTimer;
    gapTimer.tick = [&] {
        const double now = Now();
        maxGap = std::max(maxGap, now - lastGapTick);
        lastGapTick = now;
    };
    gapTimer.Start(10);
    view->SetInterval(0);
    const double start = Now();
    PumpEvents([] { return false; }, measuredSeconds);
    gapTimer.Stop();
    double lateMs = 0, missMs = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        if (k > 0)
            missMs = std::max(missMs, (ticks[k] - ticks[k - 1]) * 1000 - 1000);
        // The refresh this tick asked for is painted at the first delivery after it.
        const auto done = std::upper_bound(refreshed.begin(), refreshed.end(), ticks[k]);
        const double due = ticks.front() + static_cast<double>(k);
        if (done != refreshed.end())
            lateMs = std::max(lateMs, (*done - due) * 1000);
    }
    std::printf("ticks %zu\nrefreshes %zu\nlate_ms %.1f\nmiss_ms %.1f\ngap_ms %.1f\nrows_seen %zu\n", ticks.size(),
                refreshed.size(), lateMs, missMs, maxGap * 1000 - 10, view->Shown().size());
    // What the page had shown of the stream by then, to be sure it ran.
    wxGrid* streamed = frame->CurrentResults()->GetGridStack()->GridAt(0);
    std::printf("streamed_rows %d\nmeasured %.1f\n", streamed ? streamed->GetNumberRows() : 0, Now() - start);
    std::fflush(stdout);
    EndCase(ticks.size() >= measuredSeconds - 1 ? 0 : 3);
}

// One refresh asked for, read, shown and painted, five times: the slowest
// and the median.
int ChildSessions()
{
    Orrery* frame = OpenBenchFrame(benchDb, nullptr);
    ProcessesView* view = frame ? OpenList(frame) : nullptr;
    if (!view)
        EndCase(3);
    view->SetInterval(3);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const unsigned before = view->Refreshes();
        const double start = Now();
        view->RefreshNow();
        if (!PumpEvents([&] { return view->Refreshes() > before; }, 20))
            EndCase(3);
        view->Grid()->GetGridWindow()->Update();
        view->Grid()->GetGridRowLabelWindow()->Update();
        times.push_back((Now() - start) * 1000);
    }
    const Spread spread = SpreadOf(times);
    std::printf("refresh_ms %.1f\nslowest_ms %.1f\nrows %zu\n", spread.median, spread.high, view->Shown().size());
    std::fflush(stdout);
    EndCase(0);
}

bool LoadCase(int pairs)
{
    std::printf("\n== The process list every second for %.0f s while the page streams 10,000,000 rows and another "
                "session runs SELECT SLEEP(60); beside it the same list on an idle server\n   at start: %s\n",
                measuredSeconds, LoadAverage().c_str());
    std::printf("   %-4s %5s %12s %12s %12s %12s %12s %12s %8s\n", "pair", "load", "idle late", "loaded late",
                "timer miss", "10ms gap", "idle miss", "rows shown", "ratio");
    std::vector<double> ratios, lates, misses;
    for (int pair = 0; pair < pairs; ++pair) {
        const double load = LoadNow();
        ChildRun idle, loaded;
        auto runIdle = [&] { return (idle = RunChild({SelfPath(), "--child-idle"}, true)).ok; };
        auto runLoaded = [&] { return (loaded = RunChild({SelfPath(), "--child-loaded"}, true)).ok; };
        const bool ok = pair % 2 == 0 ? runIdle() && runLoaded() : runLoaded() && runIdle();
        if (!ok) {
            std::printf("   a run failed (idle %s, loaded %s)\n", idle.ok ? "ok" : "failed",
                        loaded.ok ? "ok" : "failed");
            return false;
        }
        // Each refresh's second and its lateness: the loaded run's against the idle one's.
        const double ratio = (1000 + loaded.Number("late_ms")) / (1000 + idle.Number("late_ms"));
        std::printf("   %-4d %5.2f %9.1f ms %9.1f ms %9.1f ms %9.1f ms %9.1f ms %12.0f %7.3fx\n", pair + 1, load,
                    idle.Number("late_ms"), loaded.Number("late_ms"), loaded.Number("miss_ms"),
                    loaded.Number("gap_ms"), idle.Number("miss_ms"), loaded.Number("streamed_rows"), ratio);
        std::fflush(stdout);
        ratios.push_back(ratio);
        lates.push_back(loaded.Number("late_ms"));
        misses.push_back(loaded.Number("miss_ms"));
    }
    const Spread ratio = SpreadOf(ratios), late = SpreadOf(lates), miss = SpreadOf(misses);
    std::printf("   at end: %s\n   median of %d pairs: %.3fx [%.3f-%.3f]; latest refresh %.1f ms [%.1f-%.1f] "
                "(target <= 200 ms in every run: %s); timer miss %.1f ms [%.1f-%.1f] (target <= 100 ms in every "
                "run: %s)\n",
                LoadAverage().c_str(), pairs, ratio.median, ratio.low, ratio.high, late.median, late.low, late.high,
                late.high <= 200 ? "met" : "MISSED", miss.median, miss.low, miss.high,
                miss.high <= 100 ? "met" : "MISSED");
    return true;
}

bool SessionsCase(const Server& server, MYSQL* handle, int pairs)
{
    std::printf("\n== One refresh of the process list with %d sessions on the server, asked for to painted; beside "
                "it the same with %d\n   at start: %s\n",
                manySessions, fewSessions, LoadAverage().c_str());
    if (!Exec(handle, "SET GLOBAL max_connections = " + std::to_string(manySessions + 200)))
        return false;
    std::vector<MYSQL*> sessions;
    auto openSessions = [&](int count) {
        while (static_cast<int>(sessions.size()) < count)
            if (MYSQL* session = Connect(server, nullptr))
                sessions.push_back(session);
            else
                return false;
        while (static_cast<int>(sessions.size()) > count) {
            CloseHandle(sessions.back());
            sessions.pop_back();
        }
        return true;
    };
    std::printf("   %-4s %5s %12s %12s %12s %8s\n", "pair", "load", "few", "many", "slowest", "ratio");
    std::vector<double> ratios, manys;
    bool ok = true;
    for (int pair = 0; pair < pairs && ok; ++pair) {
        const double load = LoadNow();
        ChildRun few, many;
        auto runFew = [&] {
            return openSessions(fewSessions) && (few = RunChild({SelfPath(), "--child-sessions"}, true)).ok;
        };
        auto runMany = [&] {
            return openSessions(manySessions) && (many = RunChild({SelfPath(), "--child-sessions"}, true)).ok;
        };
        ok = pair % 2 == 0 ? runFew() && runMany() : runMany() && runFew();
        if (!ok || many.Number("rows") < manySessions) {
            std::printf("   a run failed (few %s, many %s, %s rows)\n", few.ok ? "ok" : "failed",
                        many.ok ? "ok" : "failed", many.report["rows"].c_str());
            ok = false;
            break;
        }
        const double ratio = many.Number("refresh_ms") / few.Number("refresh_ms");
        std::printf("   %-4d %5.2f %9.1f ms %9.1f ms %9.1f ms %7.2fx\n", pair + 1, load, few.Number("refresh_ms"),
                    many.Number("refresh_ms"), many.Number("slowest_ms"), ratio);
        std::fflush(stdout);
        ratios.push_back(ratio);
        manys.push_back(many.Number("slowest_ms"));
    }
    openSessions(0);
    if (!ok)
        return false;
    const Spread ratio = SpreadOf(ratios), many = SpreadOf(manys);
    std::printf("   at end: %s\n   median of %d pairs: %.2fx [%.2f-%.2f]; slowest refresh of %d sessions %.1f ms "
                "[%.1f-%.1f] (target <= 100 ms: %s)\n",
                LoadAverage().c_str(), pairs, ratio.median, ratio.low, ratio.high, manySessions, many.median,
                many.low, many.high, many.high <= 100 ? "met" : "MISSED");
    return true;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    if (argc == 2 && std::strcmp(argv[1], "--child-idle") == 0)
        return ChildRefresh(false);
    if (argc == 2 && std::strcmp(argv[1], "--child-loaded") == 0)
        return ChildRefresh(true);
    if (argc == 2 && std::strcmp(argv[1], "--child-sessions") == 0)
        return ChildSessions();
    int pairs = 5;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "load") == 0 || std::strcmp(argv[i], "sessions") == 0)
            cases.push_back(argv[i]);
        else {
            std::fprintf(stderr, "usage: %s [--pairs N] [load] [sessions]\n", argv[0]);
            return 1;
        }
    }
    if (cases.empty())
        cases = {"load", "sessions"};
    const Server server = ServerFromEnvironment();
    MYSQL* handle = Connect(server, nullptr);
    if (!handle || !Exec(handle, std::string("create database if not exists ") + benchDb))
        return 1;
    bool ok = true;
    for (const std::string& c : cases)
        ok = (c == "load" ? LoadCase(pairs) : SessionsCase(server, handle, pairs)) && ok;
    CloseHandle(handle);
    return ok ? 0 : 1;
}
