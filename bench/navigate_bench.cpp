// Finding one's way through data, on the real main frame in a process of its
// own, each case beside a reference run in the same pair:
//   go-10m      going from a child row to its parent in a 10,000,000-row
//               table, to the parent's page painted; beside it mariadb
//               running the same two statements (the row's check and the
//               page's SELECT)
//   find-100    Find in Database over 100 tables of 100,000 rows; beside it
//               mariadb running the same per-table SELECT COUNT(*) ... WHERE
//               statements from a file
//   viewer-16m  selecting cells by turns, one of them a 16 MB JSON value,
//               with the Cell Viewer shown; the longest gap of a 10 ms timer,
//               beside the same selections with the viewer hidden
//
// Usage: navigate_bench [--pairs N] [go-10m] [find-100] [viewer-16m]
//        (scripts/bench.sh navigate)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <wx/grid.h>
#include <wx/timer.h>

#include "app/orrery_frame.h"
#include "bench/bench_support.h"
#include "bench/frame_case.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "editor/edit_notebook.h"
#include "navigate/cell_viewer.h"
#include "navigate/database_search.h"
#include "navigate/find_in_database_dialog.h"
#include "navigate/frame_navigation.h"
#include "navigate/key_navigator.h"
#include "results/result_notebook.h"
#include "results/table_data_view.h"
#include "ui/window_ids.h"

namespace bench {
namespace {

const char* const benchDb = "orrery_bench";
const char* const findDb = "orrery_find_bench";
constexpr int findTables = 100;
constexpr int findRows = 100000;
constexpr long long parentRows = 10000000;
const char* const parentId = "7654321";

std::string QueryOne(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    if (batch->head && batch->head->kind == ResultRowSet && batch->head->rows > 0 && batch->head->Cell(1))
        return batch->head->Cell(1);
    return std::string();
}

std::string TableName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "t%03d", i);
    return name;
}

bool EnsureKeyTables(MYSQL* handle)
{
    const std::string parent = std::string(benchDb) + ".nav_parent_10m";
    if (QueryOne(handle, "select count(*) from " + parent) != std::to_string(parentRows)) {
        std::printf("creating %s...\n", parent.c_str());
        std::fflush(stdout);
        if (!Exec(handle, "drop table if exists " + std::string(benchDb) + ".nav_child") ||
            !Exec(handle, "drop table if exists " + parent) ||
            !Exec(handle, "create table " + parent + " (id int primary key, name varchar(30) not null, v int not null)") ||
            !Exec(handle, "insert into " + parent + " select seq, concat('parent ', seq), seq % 977 from " + benchDb +
                              ".seq_1_to_" + std::to_string(parentRows)))
            return false;
    }
    return Exec(handle, "create table if not exists " + std::string(benchDb) +
                            ".nav_child (id int primary key, parent_id int, constraint fk_bench_parent foreign key "
                            "(parent_id) references " + parent + " (id))") &&
           Exec(handle, "replace into " + std::string(benchDb) + ".nav_child values (1, " + parentId + ")");
}

bool EnsureFindTables(MYSQL* handle)
{
    if (QueryOne(handle, std::string("select count(*) from information_schema.tables where table_schema = '") +
                             findDb + "'") == std::to_string(findTables) &&
        QueryOne(handle, std::string("select count(*) from ") + findDb + "." + TableName(findTables - 1)) ==
            std::to_string(findRows))
        return true;
    std::printf("creating %d tables of %d rows in %s...\n", findTables, findRows, findDb);
    std::fflush(stdout);
    if (!Exec(handle, std::string("drop database if exists ") + findDb) ||
        !Exec(handle, std::string("create database ") + findDb))
        return false;
    for (int i = 0; i < findTables; ++i) {
        const std::string table = std::string(findDb) + "." + TableName(i);
        if (!Exec(handle, "create table " + table +
                              " (id int primary key, a varchar(40) not null, b varchar(60), n int not null, d date)") ||
            !Exec(handle, "insert into " + table + " select seq, concat('alpha ', seq), if(seq % 25000 = " +
                              std::to_string(i) + ", 'a needle in it', concat('beta ', seq * 7)), seq % 1000, "
                              "'2024-01-01' + interval (seq % 365) day from " + benchDb + ".seq_1_to_" +
                              std::to_string(findRows)))
            return false;
    }
    return true;
}

class GapTimer : public wxTimer {
public:
    void Notify() override
    {
        const double now = Now();
        if (last > 0)
            maxGap = std::max(maxGap, now - last);
        last = now;
    }
    double last = -1;
    double maxGap = 0;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench case failed: %s\n", what);
    EndCase(3);
}

// A painted data page of the table, its rows read.
TableDataView* OpenPage(Orrery* frame, const std::string& db, const std::string& table, const wxString& filter,
                        const wxString& limit = "1000")
{
    auto* view = new TableDataView(frame->CurrentResults(), frame->editNotebook->CurrentConnection(), frame->queryLog,
                                   db, table);
    view->FilterBox()->ChangeValue(filter);
    view->LimitBox()->ChangeValue(limit);
    frame->CurrentResults()->AddPage(view, table, true);
    view->Reload();
    if (!PumpEvents([view] { return !view->Loading(); }, 120))
        Fail("the rows did not arrive");
    PumpEvents([] { return false; }, 0.3);
    return view;
}

// ---- the measured side ----

int ChildGo()
{
    TableDataView* target = nullptr;
    double painted = -1;
    Orrery* frame = OpenBenchFrame(benchDb, [&](wxWindow* window) {
        if (target && painted < 0 && window == target->Grid()->GetGridWindow() && target->Grid()->GetNumberRows() == 1)
            painted = Now();
    });
    if (!frame)
        Fail("no frame");
    PumpEvents([] { return false; }, 1.0);
    TableDataView* child = OpenPage(frame, benchDb, "nav_child", "id = 1");
    child->Grid()->SetGridCursor(0, 1);
    PumpEvents([] { return false; }, 0.5);
    const std::size_t pages = frame->CurrentResults()->GetPageCount();
    const double start = Now();
    if (!frame->keyNavigator->GoToReferencedRow(child->Grid(), 0, 1))
        Fail("the navigation did not start");
    if (!PumpEvents([&] { return frame->CurrentResults()->GetPageCount() > pages; }, 30))
        Fail("no page opened");
    target = dynamic_cast<TableDataView*>(frame->CurrentResults()->GetCurrentPage());
    if (!target || !PumpEvents([&] { return painted > 0; }, 30))
        Fail("the referenced row was not painted");
    std::printf("seconds %.4f\nshown %s\n", painted - start,
                target->Grid()->GetCellValue(0, 0).utf8_string().c_str());
    EndCase(0);
}

int ChildFind()
{
    Orrery* frame = OpenBenchFrame(benchDb, [](wxWindow*) {});
    if (!frame)
        Fail("no frame");
    PumpEvents([] { return false; }, 1.0);
    auto* dialog = new FindInDatabaseDialog(frame, frame->editNotebook->CurrentConnection()->Id(), findDb);
    dialog->Show();
    dialog->TextBox()->ChangeValue("needle");
    PumpEvents([] { return false; }, 0.3);
    const double start = Now();
    if (!dialog->Find())
        Fail("the search did not start");
    if (!PumpEvents([dialog] { return !dialog->Searching(); }, 600))
        Fail("the search did not end");
    const double seconds = Now() - start;
    long long rows = 0;
    for (const FindInDatabaseDialog::Hit& hit : dialog->Hits())
        rows += hit.rows;
    std::printf("seconds %.4f\nhits %zu\nrows %lld\n", seconds, dialog->Hits().size(), rows);
    EndCase(0);
}

int ChildViewer(bool shown)
{
    Orrery* frame = OpenBenchFrame(benchDb, [](wxWindow*) {});
    if (!frame)
        Fail("no frame");
    PumpEvents([] { return false; }, 1.0);
    if (shown)
        frame->ProcessCommand(ID_MENU_CELL_VIEWER);
    TableDataView* view = OpenPage(frame, benchDb, "viewer_16m", wxString(), "all");
    if (view->Grid()->GetNumberRows() != 2)
        Fail("the page does not show both rows");
    CellViewer* viewer = CellViewerOf(frame);
    GapTimer gap;
    gap.Start(10);
    const double start = Now();
    for (int turn = 0; turn < 10; ++turn) {
        view->Grid()->SetGridCursor(turn % 2, 1);
        PumpEvents([] { return false; }, 0.25);
    }
    // The last turn showed the large value: its layout ends too.
    view->Grid()->SetGridCursor(0, 1);
    if (!PumpEvents([viewer, shown] { return !shown || viewer->Ready(); }, 60))
        Fail("the viewer did not show the value");
    const double seconds = Now() - start;
    gap.Stop();
    std::printf("seconds %.4f\nmax_gap_ms %.1f\nshape %d\n", seconds, gap.maxGap * 1000,
                static_cast<int>(viewer->Shape()));
    EndCase(0);
}

// ---- the comparing side ----

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

ChildRun RunClient(const Server& server, const std::vector<std::string>& options)
{
    std::vector<std::string> args = {"mariadb", "--no-defaults", "-h", server.host, "-P", std::to_string(server.port),
                                     "-u", server.user};
    args.insert(args.end(), options.begin(), options.end());
    return RunChild(args, false, {"MYSQL_PWD=" + server.password});
}

void PrintHeader(const char* what)
{
    std::printf("\n== %s\n   at start: %s\n   %-4s %5s %12s %12s %8s\n", what, LoadAverage().c_str(), "pair", "load",
                "reference", "Orrery", "ratio");
}

bool GoCase(const Server& server, MYSQL* handle, int pairs)
{
    if (!EnsureKeyTables(handle))
        return false;
    PrintHeader("Go to referenced row into a 10,000,000-row table, to its page painted; beside it mariadb -e "
                "with the row's check and the page's SELECT (its whole process)");
    const std::string sql = std::string("SELECT 1 FROM ") + benchDb + ".nav_parent_10m WHERE id = '" + parentId +
                            "' LIMIT 1; SELECT * FROM " + benchDb + ".nav_parent_10m WHERE id = '" + parentId +
                            "' LIMIT 1000";
    std::vector<double> times, ratios;
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        ChildRun client, frame;
        auto runClient = [&] { return (client = RunClient(server, {"--batch", "-e", sql})).ok; };
        auto runFrame = [&] { return (frame = RunChild({SelfPath(), "--child-go"}, true)).ok; };
        const bool ok = pair % 2 == 0 ? runClient() && runFrame() : runFrame() && runClient();
        if (!ok || frame.report["shown"] != parentId) {
            std::printf("   a run failed (mariadb %s, Orrery %s, shown %s)\n", client.ok ? "ok" : "failed",
                        frame.ok ? "ok" : "failed", frame.report["shown"].c_str());
            return false;
        }
        const double seconds = frame.Number("seconds");
        std::printf("   %-4s %5.2f %9.1f ms %9.1f ms %7.2fx\n", pair < 0 ? "warm" : std::to_string(pair + 1).c_str(),
                    load, client.seconds * 1000, seconds * 1000, seconds / client.seconds);
        std::fflush(stdout);
        if (pair < 0)
            continue;
        times.push_back(seconds * 1000);
        ratios.push_back(seconds / client.seconds);
    }
    const Spread time = SpreadOf(times), ratio = SpreadOf(ratios);
    std::printf("   at end: %s\n   median of %d pairs: %.1f ms [%.1f-%.1f] (target <= 200 ms: %s); %.2fx "
                "[%.2f-%.2f] of the client's whole run\n",
                LoadAverage().c_str(), pairs, time.median, time.low, time.high, Verdict(time.median <= 200),
                ratio.median, ratio.low, ratio.high);
    return true;
}

bool FindCase(const Server& server, MYSQL* handle, int pairs)
{
    if (!EnsureFindTables(handle))
        return false;
    PrintHeader("Find in Database, \"needle\" in 100 tables of 100,000 rows; beside it mariadb running the same "
                "per-table SELECT COUNT(*) ... WHERE from a file");
    const char* dir = std::getenv("ORRERY_BENCH_DIR");
    const std::string file = std::string(dir && *dir ? dir : "/tmp") + "/find_100.sql";
    {
        std::ofstream out(file);
        const LiteralStyle style;
        for (int i = 0; i < findTables; ++i) {
            // The columns the search looks at for this text: a and b (n and
            // d could not hold it).
            const SearchTable table{TableName(i), {"id", "a", "b", "n", "d"}, {"int", "varchar", "varchar", "int", "date"}};
            const std::vector<std::string> columns = SearchedColumns(table, SearchTypes(), SearchMatch::Contains, "needle");
            std::string where;
            for (const std::string& column : columns)
                where += (where.empty() ? "" : " OR ") + ColumnCondition(column, SearchMatch::Contains, "needle", style);
            out << "SELECT COUNT(*) FROM `" << findDb << "`.`" << table.name << "` WHERE " << where << ";\n";
        }
    }
    std::vector<double> ratios;
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        ChildRun client, frame;
        auto runClient = [&] { return (client = RunClient(server, {"--batch", "-e", "source " + file})).ok; };
        auto runFrame = [&] { return (frame = RunChild({SelfPath(), "--child-find"}, true)).ok; };
        const bool ok = pair % 2 == 0 ? runClient() && runFrame() : runFrame() && runClient();
        if (!ok || frame.Number("hits") < 1) {
            std::printf("   a run failed (mariadb %s, Orrery %s, %s hits)\n", client.ok ? "ok" : "failed",
                        frame.ok ? "ok" : "failed", frame.report["hits"].c_str());
            return false;
        }
        const double seconds = frame.Number("seconds");
        std::printf("   %-4s %5.2f %10.3f s %10.3f s %7.2fx\n", pair < 0 ? "warm" : std::to_string(pair + 1).c_str(),
                    load, client.seconds, seconds, seconds / client.seconds);
        std::fflush(stdout);
        if (pair >= 0)
            ratios.push_back(seconds / client.seconds);
    }
    const Spread ratio = SpreadOf(ratios);
    std::printf("   at end: %s\n   median of %d pairs: %.2fx [%.2f-%.2f] (target <= 1.3x: %s)\n", LoadAverage().c_str(),
                pairs, ratio.median, ratio.low, ratio.high, Verdict(ratio.median <= 1.3));
    return true;
}

bool ViewerCase(MYSQL* handle, int pairs)
{
    const std::string table = std::string(benchDb) + ".viewer_16m";
    // A value past the default packet size; the global value is a new session's.
    if (!Exec(handle, "set global max_allowed_packet = 256 * 1024 * 1024"))
        return false;
    MYSQL* fresh = Connect(ServerFromEnvironment(), benchDb);
    if (!fresh)
        return false;
    const bool made =
        QueryOne(fresh, "select length(doc) > 16000000 from " + table + " where id = 1") == "1" ||
        (Exec(fresh, "drop table if exists " + table) &&
         Exec(fresh, "create table " + table + " (id int primary key, doc longtext)") &&
         Exec(fresh, "insert into " + table + " values (1, concat('[', repeat('{\"k\": 1234, \"s\": \"abcdefghij\", "
                     "\"t\": [true, null]},', 360000), '{}]')), (2, 'a short text')"));
    CloseHandle(fresh);
    if (!made)
        return false;
    std::printf("\n== Selecting cells by turns, one a 16 MB JSON value, for 2.5 s with the Cell Viewer shown; "
                "the longest gap of a 10 ms timer, beside the same with the viewer hidden\n   at start: %s\n"
                "   %-4s %5s %14s %14s %8s\n",
                LoadAverage().c_str(), "pair", "load", "hidden: gap", "shown: gap", "ratio");
    std::vector<double> gaps, ratios;
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        ChildRun hidden, shown;
        auto runHidden = [&] { return (hidden = RunChild({SelfPath(), "--child-viewer-hidden"}, true)).ok; };
        auto runShown = [&] { return (shown = RunChild({SelfPath(), "--child-viewer"}, true)).ok; };
        const bool ok = pair % 2 == 0 ? runHidden() && runShown() : runShown() && runHidden();
        if (!ok || shown.Number("shape") != static_cast<int>(CellShape::Json)) {
            std::printf("   a run failed (hidden %s, shown %s, shape %s)\n", hidden.ok ? "ok" : "failed",
                        shown.ok ? "ok" : "failed", shown.report["shape"].c_str());
            return false;
        }
        const double a = hidden.Number("max_gap_ms"), b = shown.Number("max_gap_ms");
        std::printf("   %-4s %5.2f %11.1f ms %11.1f ms %7.2fx\n", pair < 0 ? "warm" : std::to_string(pair + 1).c_str(),
                    load, a, b, b / std::max(a, 1.0));
        std::fflush(stdout);
        if (pair < 0)
            continue;
        gaps.push_back(b);
        ratios.push_back(b / std::max(a, 1.0));
    }
    const Spread gap = SpreadOf(gaps), ratio = SpreadOf(ratios);
    std::printf("   at end: %s\n   median of %d pairs: longest gap %.1f ms [%.1f-%.1f] (target <= 100 ms in every "
                "run: %s); %.2fx [%.2f-%.2f] of the gap with the viewer hidden\n",
                LoadAverage().c_str(), pairs, gap.median, gap.low, gap.high, Verdict(gap.high <= 100), ratio.median,
                ratio.low, ratio.high);
    return true;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    if (argc == 2 && std::strcmp(argv[1], "--child-go") == 0)
        return ChildGo();
    if (argc == 2 && std::strcmp(argv[1], "--child-find") == 0)
        return ChildFind();
    if (argc == 2 && std::strcmp(argv[1], "--child-viewer") == 0)
        return ChildViewer(true);
    if (argc == 2 && std::strcmp(argv[1], "--child-viewer-hidden") == 0)
        return ChildViewer(false);
    int pairs = 5;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "go-10m") == 0 || std::strcmp(argv[i], "find-100") == 0 ||
                 std::strcmp(argv[i], "viewer-16m") == 0)
            cases.push_back(argv[i]);
        else {
            std::fprintf(stderr, "usage: %s [--pairs N] [go-10m] [find-100] [viewer-16m]\n", argv[0]);
            return 1;
        }
    }
    if (cases.empty())
        cases = {"go-10m", "find-100", "viewer-16m"};
    const Server server = ServerFromEnvironment();
    MYSQL* handle = Connect(server, nullptr);
    if (!handle || !Exec(handle, std::string("create database if not exists ") + benchDb))
        return 1;
    bool ok = true;
    for (const std::string& c : cases) {
        if (c == "go-10m")
            ok = GoCase(server, handle, pairs) && ok;
        else if (c == "find-100")
            ok = FindCase(server, handle, pairs) && ok;
        else
            ok = ViewerCase(handle, pairs) && ok;
    }
    CloseHandle(handle);
    return ok ? 0 : 1;
}
