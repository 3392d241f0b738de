// The data page end to end, on the real main frame in a process of its own:
// Apply of 10,000 changed rows against the same statements in one
// transaction sent by the command-line client from a file, in the same run;
// and the first rows of a 1,000,000-row table's data page after "Open Data".
//
// Usage: data_bench [--pairs N] [apply-10k] [open-1m]    (scripts/bench.sh data)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <wx/grid.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "app/orrery_frame.h"
#include "bench/bench_support.h"
#include "bench/frame_case.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/row_edit_statements.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "results/table_data_view.h"
#include "ui/window_ids.h"

namespace bench {
namespace {

const char* const benchDb = "orrery_bench";
const char* const applyTable = "apply_10k";
constexpr int applyRows = 10000;
const char* const bigTable = "data_1m";

std::string QueryOne(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    if (batch->head && batch->head->kind == ResultRowSet && batch->head->rows > 0 && batch->head->Cell(1))
        return batch->head->Cell(1);
    return std::string();
}

// The table of the Apply case: its values as every run starts from them.
bool ResetApplyTable(MYSQL* handle)
{
    const std::string table = std::string(benchDb) + "." + applyTable;
    if (QueryOne(handle, "select count(*) from " + table) != std::to_string(applyRows)) {
        if (!Exec(handle, "drop table if exists " + table) ||
            !Exec(handle, "create table " + table + " (id int primary key, v varchar(40) not null, n int not null)") ||
            !Exec(handle, "insert into " + table + " select seq, concat('v', seq), seq * 3 from " + benchDb +
                              ".seq_1_to_" + std::to_string(applyRows)))
            return false;
    }
    return Exec(handle, "update " + table + " set v = concat('v', id)");
}

// A million rows with a primary key (the page then is editable, as a user's
// table would be) and four short text columns.
bool EnsureBigTable(MYSQL* handle)
{
    const std::string table = std::string(benchDb) + "." + bigTable;
    if (QueryOne(handle, "select count(*) from " + table) == "1000000")
        return true;
    std::printf("creating %s...\n", table.c_str());
    std::fflush(stdout);
    return Exec(handle, "drop table if exists " + table) &&
           Exec(handle, "create table " + table + " (id int primary key, a varchar(16) not null, b varchar(16) not "
                        "null, c varchar(16) not null, d int not null)") &&
           Exec(handle, "insert into " + table + " select seq, concat('a', lpad(seq, 9, '0')), concat('b', seq), "
                        "reverse(concat('c', seq)), seq % 1000 from " + benchDb + ".seq_1_to_1000000");
}

// The statements the data page sends for the Apply case, built by the same
// functions from the same values.
std::vector<std::string> ApplyStatements()
{
    EditTarget target;
    target.db = benchDb;
    target.table = applyTable;
    target.columns = {{"id", false, false, true}, {"v", false, false, true}, {"n", false, false, true}};
    target.key = {0};
    const LiteralStyle style;
    std::vector<std::string> statements;
    for (int id = 1; id <= applyRows; ++id) {
        const std::vector<CellValue> original = {CellValue::Of(std::to_string(id)),
                                                 CellValue::Of("v" + std::to_string(id)),
                                                 CellValue::Of(std::to_string(id * 3))};
        statements.push_back(
            UpdateStatement(target, original, {{1, CellValue::Of("changed-" + std::to_string(id))}}, style));
    }
    return statements;
}

// ---- the measured side: the real frame in this process ----

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench case failed: %s\n", what);
    EndCase(3);
}

wxTreeItemId ChildNamed(wxTreeCtrl* tree, wxTreeItemId parent, const wxString& name)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
         item = tree->GetNextChild(parent, cookie))
        if (tree->GetItemText(item) == name)
            return item;
    return wxTreeItemId();
}

struct PageWatch {
    TableDataView* view = nullptr;
    double openedAt = -1;
    double firstRows = -1;
    bool painted = false;
    bool applyStarted = false;
    double paintedAfterApply = -1;  // the grid's first paint once Apply ended

    void OnPaint(wxWindow* window)
    {
        if (!view || window != view->Grid()->GetGridWindow())
            return;
        painted = true;
        if (applyStarted && paintedAfterApply < 0 && !view->Applying())
            paintedAfterApply = Now();
        if (openedAt > 0 && firstRows < 0 && view->Grid()->GetNumberRows() > 0)
            firstRows = Now() - openedAt;
    }
};

// Opens the bench database in the tree and selects the table's item, as a
// person does before the table's context menu.
Orrery* FrameWithTableSelected(const std::string& table, PageWatch& watch)
{
    Orrery* frame = OpenBenchFrame(benchDb, [&watch](wxWindow* window) { watch.OnPaint(window); });
    if (!frame)
        Fail("no frame");
    PumpEvents([] { return false; }, 1.5);
    wxTreeCtrl* tree = frame->schemaTree;
    wxTreeItemIdValue cookie;
    const wxTreeItemId server = tree->GetFirstChild(tree->GetRootItem(), cookie);
    const wxTreeItemId db = ChildNamed(tree, server, benchDb);
    if (!db.IsOk())
        Fail("the bench database is not in the tree");
    Connection* connection = frame->editNotebook->CurrentConnection();
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, tree, db);
    tree->GetEventHandler()->ProcessEvent(activate);
    tree->Expand(db);
    wxTreeItemId item;
    PumpEvents(
        [&] {
            item = connection->Busy() ? wxTreeItemId() : ChildNamed(tree, db, wxString::FromUTF8(table));
            return item.IsOk();
        },
        60);
    if (!item.IsOk())
        Fail("the table is not in the tree");
    tree->SelectItem(item);
    PumpEvents([] { return false; }, 0.5);
    return frame;
}

TableDataView* OpenData(Orrery* frame, PageWatch& watch)
{
    watch.openedAt = Now();
    wxCommandEvent open(wxEVT_MENU, ID_SCHEMA_TABLE_OPEN_DATA);
    frame->GetEventHandler()->ProcessEvent(open);
    watch.view = dynamic_cast<TableDataView*>(frame->CurrentResults()->GetCurrentPage());
    if (!watch.view)
        Fail("Open Data made no data page");
    return watch.view;
}

// Waits for the page's grid to be painted after everything ended (the Query
// Log written too), and the loop to be idle.
void WaitPainted(PageWatch& watch)
{
    watch.painted = false;
    watch.view->Grid()->GetGridWindow()->Refresh();
    if (!PumpEvents([&] { return watch.painted; }, 30))
        Fail("the page was not painted");
    wxTheApp->ProcessIdle();
}

int ChildOpen()
{
    PageWatch watch;
    Orrery* frame = FrameWithTableSelected(bigTable, watch);
    TableDataView* view = OpenData(frame, watch);
    if (!PumpEvents([&] { return !view->Loading(); }, 60))
        Fail("the rows did not arrive");
    WaitPainted(watch);
    std::printf("first_rows %.4f\nseconds %.4f\nrows %d\n", watch.firstRows, Now() - watch.openedAt,
                view->Grid()->GetNumberRows());
    EndCase(watch.firstRows > 0 ? 0 : 3);
}

int ChildApply()
{
    PageWatch watch;
    Orrery* frame = FrameWithTableSelected(applyTable, watch);
    TableDataView* view = OpenData(frame, watch);
    if (!PumpEvents([&] { return !view->Loading(); }, 60))
        Fail("the rows did not arrive");
    view->LimitBox()->ChangeValue("all");
    view->Reload();
    if (!PumpEvents([&] { return !view->Loading(); }, 60) || view->Grid()->GetNumberRows() != applyRows)
        Fail("the page does not show every row");
    // Every row's v changed, as a paste into the column would.
    std::vector<TableDataView::CellText> cells;
    for (int row = 0; row < applyRows; ++row) {
        const wxString id = view->Grid()->GetCellValue(row, 0);
        cells.push_back({row, 1, "changed-" + id});
    }
    view->SetCellTexts(cells);
    PumpEvents([] { return false; }, 0.5);
    wxToolBar* toolBar = frame->GetToolBar();
    if (!PumpEvents([&] { return toolBar->GetToolEnabled(ID_TOOL_APPLY_DATA); }, 5))
        Fail("the toolbar's Apply is not enabled");
    const int logStart = frame->queryLog->GetLength();

    GapTimer gap;
    gap.Start(10);
    const double start = Now();
    watch.applyStarted = true;
    toolBar->OnLeftClick(ID_TOOL_APPLY_DATA, false);
    if (!PumpEvents([&] { return !view->Applying() && !view->Loading(); }, 300))
        Fail("Apply did not end");
    if (!PumpEvents([&] { return watch.paintedAfterApply > 0; }, 30))
        Fail("the page was not painted after Apply");
    // The seconds are to the page painted with what the server stored; the
    // Query Log may still be taking the statements then.
    const double seconds = watch.paintedAfterApply - start;
    WaitPainted(watch);
    const double applied = Now() - start;
    gap.Stop();
    if (view->HasPendingEdits())
        Fail("Apply left changes pending");
    const wxString log = frame->queryLog->GetTextRange(logStart, frame->queryLog->GetLength());
    const int update = log.Find("UPDATE ");
    const wxString first = update == wxNOT_FOUND ? wxString() : log.Mid(update).BeforeFirst('\n');
    std::printf("seconds %.4f\nall_seconds %.4f\nmax_gap_ms %.1f\nrows %d\nshown %s\nstatement0 %s\n", seconds,
                applied, gap.maxGap * 1000, view->Grid()->GetNumberRows(),
                view->Grid()->GetCellValue(applyRows - 1, 1).utf8_string().c_str(), first.utf8_string().c_str());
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

std::string ChangedRows(MYSQL* handle)
{
    return QueryOne(handle, std::string("select count(*) from ") + benchDb + "." + applyTable +
                                " where v = concat('changed-', id)");
}

bool ApplyCase(const Server& server, MYSQL* handle, int pairs)
{
    std::printf("\n== Apply of %d changed rows (UPDATE by primary key) from the toolbar, to the grid painted, "
                "against the same statements in one transaction: mariadb -e 'source FILE'\n   at start: %s\n",
                applyRows, LoadAverage().c_str());
    const std::vector<std::string> statements = ApplyStatements();
    const char* dir = std::getenv("ORRERY_BENCH_DIR");
    const std::string file = std::string(dir && *dir ? dir : "/tmp") + "/apply_10k.sql";
    {
        std::ofstream out(file);
        out << "START TRANSACTION;\n";
        for (const std::string& sql : statements)
            out << sql << ";\n";
        out << "COMMIT;\n";
    }
    std::printf("   %-4s %5s %12s %12s %8s %12s %12s\n", "pair", "load", "mariadb", "Orrery", "ratio", "log written",
                "longest gap");
    std::vector<double> ratios, gaps;
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        ChildRun client, frame;
        auto runClient = [&] {
            if (!ResetApplyTable(handle))
                return false;
            client = RunClient(server, {benchDb, "-e", "source " + file});
            return client.ok && ChangedRows(handle) == std::to_string(applyRows);
        };
        auto runFrame = [&] {
            if (!ResetApplyTable(handle))
                return false;
            frame = RunChild({SelfPath(), "--child-apply"}, true);
            return frame.ok && ChangedRows(handle) == std::to_string(applyRows);
        };
        const bool ok = pair % 2 == 0 ? runClient() && runFrame() : runFrame() && runClient();
        if (!ok) {
            std::printf("   a run failed (mariadb %s, Orrery %s)\n", client.ok ? "ok" : "failed",
                        frame.ok ? "ok" : "failed");
            return false;
        }
        if (frame.report["statement0"] != statements.front()) {
            std::printf("   the page sent other statements than the file's: %s\n",
                        frame.report["statement0"].c_str());
            return false;
        }
        const double seconds = frame.Number("seconds");
        std::printf("   %-4s %5.2f %10.3f s %10.3f s %7.2fx %10.3f s %9.1f ms\n",
                    pair < 0 ? "warm" : std::to_string(pair + 1).c_str(), load, client.seconds, seconds,
                    seconds / client.seconds, frame.Number("all_seconds"), frame.Number("max_gap_ms"));
        std::fflush(stdout);
        if (pair < 0)
            continue;
        ratios.push_back(seconds / client.seconds);
        gaps.push_back(frame.Number("max_gap_ms"));
    }
    const Spread ratio = SpreadOf(ratios), gap = SpreadOf(gaps);
    std::printf("   at end: %s\n   median of %d pairs: %.2fx [%.2f-%.2f] (target <= 1.5x: %s); longest gap "
                "%.1f ms [%.1f-%.1f] (target < 100 ms in every run: %s)\n",
                LoadAverage().c_str(), pairs, ratio.median, ratio.low, ratio.high, Verdict(ratio.median <= 1.5),
                gap.median, gap.low, gap.high, Verdict(gap.high < 100));
    return true;
}

bool OpenCase(const Server& server, MYSQL* handle, int pairs)
{
    if (!EnsureBigTable(handle))
        return false;
    std::printf("\n== Open Data on a 1,000,000-row table, default limit (1,000): the command to the first rows "
                "painted; beside it mariadb --batch -e 'select * ... limit 1000' (its whole process)\n   at start: %s\n",
                LoadAverage().c_str());
    std::printf("   %-4s %5s %12s %12s %12s %8s\n", "pair", "load", "mariadb", "1st rows", "all painted", "ratio");
    std::vector<double> firsts, ratios;
    const std::string sql = std::string("select * from ") + benchDb + "." + bigTable + " limit 1000";
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        ChildRun client, frame;
        auto runClient = [&] { return (client = RunClient(server, {"--batch", "-e", sql})).ok; };
        auto runFrame = [&] { return (frame = RunChild({SelfPath(), "--child-open"}, true)).ok; };
        const bool ok = pair % 2 == 0 ? runClient() && runFrame() : runFrame() && runClient();
        if (!ok || frame.Number("rows") != 1000) {
            std::printf("   a run failed (mariadb %s, Orrery %s, %s rows)\n", client.ok ? "ok" : "failed",
                        frame.ok ? "ok" : "failed", frame.report["rows"].c_str());
            return false;
        }
        const double first = frame.Number("first_rows");
        std::printf("   %-4s %5.2f %10.1f ms %9.1f ms %9.1f ms %7.2fx\n",
                    pair < 0 ? "warm" : std::to_string(pair + 1).c_str(), load, client.seconds * 1000, first * 1000,
                    frame.Number("seconds") * 1000, first / client.seconds);
        std::fflush(stdout);
        if (pair < 0)
            continue;
        firsts.push_back(first * 1000);
        ratios.push_back(first / client.seconds);
    }
    const Spread first = SpreadOf(firsts), ratio = SpreadOf(ratios);
    std::printf("   at end: %s\n   median of %d runs: first rows %.1f ms [%.1f-%.1f] (target <= 100 ms: %s); "
                "%.2fx [%.2f-%.2f] of the client's whole run\n",
                LoadAverage().c_str(), pairs, first.median, first.low, first.high, Verdict(first.median <= 100),
                ratio.median, ratio.low, ratio.high);
    return true;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    if (argc == 2 && std::strcmp(argv[1], "--child-apply") == 0)
        return ChildApply();
    if (argc == 2 && std::strcmp(argv[1], "--child-open") == 0)
        return ChildOpen();
    int pairs = 5;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "apply-10k") == 0 || std::strcmp(argv[i], "open-1m") == 0)
            cases.push_back(argv[i]);
        else {
            std::fprintf(stderr, "usage: %s [--pairs N] [apply-10k] [open-1m]\n", argv[0]);
            return 1;
        }
    }
    if (cases.empty())
        cases = {"apply-10k", "open-1m"};
    const Server server = ServerFromEnvironment();
    MYSQL* handle = Connect(server, nullptr);
    if (!handle || !Exec(handle, std::string("create database if not exists ") + benchDb))
        return 1;
    bool ok = true;
    for (const std::string& c : cases)
        ok = (c == "apply-10k" ? ApplyCase(server, handle, pairs) : OpenCase(server, handle, pairs)) && ok;
    CloseHandle(handle);
    return ok ? 0 : 1;
}
