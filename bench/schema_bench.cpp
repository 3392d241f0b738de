// Opening a large database in the schema tree: a database of 5,000 tables and
// 200 procedures on the test server. Times the activation of the database
// (folders and tables loaded, tree painted) and the fill of its "Stored
// Procedure" folder beside the bare catalogue queries they send, measured in
// the same run. Target: activation within 2 x the bare queries + 100 ms.
//
// Reads the server from ORRERY_TEST_HOST/PORT/USER/PASSWORD; needs a display
// (scripts/bench.sh schema provides both).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/treectrl.h>

#include "app/window_ids.h"
#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "schema/schema_commands.h"
#include "schema/schema_statements.h"
#include "schema/schema_tree.h"

namespace {

constexpr int tableCount = 5000;
constexpr int routineCount = 200;
// An odd number, so Median returns the true middle value.
constexpr int rounds = 7;
const char* const benchDb = "orrery_schema_bench";

// An empty variable counts as unset and gives the fallback.
std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Returns an open handle for the caller to close or pass on, or null after a message. No database
// is chosen, as the bench database may not exist yet.
MYSQL* Connect()
{
    MYSQL* handle = NewHandle();
    const std::string host = Env("ORRERY_TEST_HOST", "127.0.0.1");
    const std::string user = Env("ORRERY_TEST_USER", "orrery");
    const std::string password = Env("ORRERY_TEST_PASSWORD", "");
    const unsigned int port = static_cast<unsigned int>(std::atoi(Env("ORRERY_TEST_PORT", "3306").c_str()));
    if (!RealConnect(handle, host.c_str(), user.c_str(), password.c_str(), nullptr, port)) {
        std::fprintf(stderr, "cannot connect to %s:%u\n", host.c_str(), port);
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

bool Exec(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    for (const ResultNode* node = batch->head; node; node = node->next)
        if (node->kind == ResultError) {
            std::fprintf(stderr, "failed: %s\n", node->text.value_or("").c_str());
            return false;
        }
    // The handle is asked for its status once more after the list has been searched, so an error
    // that is not in the list still makes the call fail.
    NodePtr late(MakeStatusNode(handle, nullptr));
    if (late->kind == ResultError) {
        std::fprintf(stderr, "failed: %s\n", late->text.value_or("").c_str());
        return false;
    }
    return true;
}

// Starts from an empty database each time, so leftovers of an interrupted run do no harm. The USE
// sent here makes the unqualified table and procedure names below land in it.
bool CreateBenchDatabase(MYSQL* handle)
{
    const std::string db = std::string("`") + benchDb + "`";
    if (!Exec(handle, "DROP DATABASE IF EXISTS " + db + "; CREATE DATABASE " + db + "; USE " + db))
        return false;
    // Batches of statements keep the set-up to a few round trips.
    std::string batch;
    for (int i = 0; i < tableCount; ++i) {
        batch += "CREATE TABLE t" + std::to_string(i) + " (id INT PRIMARY KEY, label VARCHAR(20));";
        // 5,000 tables make 20 batches of 250. tableCount has to stay a multiple of 250, because
        // statements after the last full batch would not be sent.
        if ((i + 1) % 250 == 0) {
            if (!Exec(handle, batch))
                return false;
            batch.clear();
        }
    }
    for (int i = 0; i < routineCount; ++i)
        if (!Exec(handle, "CREATE PROCEDURE p" + std::to_string(i) + "(IN a INT, OUT b INT) SET b = a"))
            return false;
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The statements the activation and the folder fill send, without any window.
double BareDatabaseQueries(MYSQL* handle, const wxString& db)
{
    // Uses the connection's own handle directly, so no other request may be running on it. Freeing
    // the results counts towards the time; 12,345 microseconds come back as 12.345 ms.
    wxStopWatch watch;
    FreeBatch(RunBatch(handle, ToServerBytes(UseStatement(db)).c_str()));
    FreeBatch(RunBatch(handle, ToServerBytes(TableListQuery(handle, db)).c_str()));
    FreeBatch(RunBatch(handle, "select database()"));
    return watch.TimeInMicro().ToDouble() / 1000.0;
}

double BareFolderQueries(MYSQL* handle, const wxString& db)
{
    wxStopWatch watch;
    FreeBatch(RunBatch(handle, ToServerBytes(UseStatement(db)).c_str()));
    FreeBatch(RunBatch(handle, ToServerBytes(GroupQuery(handle, KindProcedureGroup, db)).c_str()));
    return watch.TimeInMicro().ToDouble() / 1000.0;
}

// Lays out and paints the tree now, as the next idle time and expose would.
void PaintTree(wxTreeCtrl* tree)
{
    // The idle call does the layout the control has put off. Refresh only marks the window as
    // dirty, and Update then paints it at once, so the drawing falls inside the caller's timing.
    tree->OnInternalIdle();
    tree->Refresh();
    tree->Update();
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Returns 0 when the activation meets its target, 2 when it misses it and 1 when the bench cannot
// run. One connection creates and drops the database, and a second one serves the edit page and
// all the measurements.
int RunBench()
{
    MYSQL* admin = Connect();
    if (!admin)
        return 1;
    std::printf("creating %s: %d tables, %d procedures...\n", benchDb, tableCount, routineCount);
    std::fflush(stdout);
    wxStopWatch setup;
    if (!CreateBenchDatabase(admin)) {
        CloseHandle(admin);
        return 1;
    }
    std::printf("created in %.1f s\n", setup.Time() / 1000.0);

    auto* frame = new wxFrame(nullptr, ID_MAIN_FRAME, "bench", wxPoint(0, 0), wxSize(1200, 760));
    wxStatusBar* statusBar = frame->CreateStatusBar(5);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* dbChoice = new wxChoice(frame, ID_DB_CHOICE);
    auto* tree = new wxTreeCtrl(frame, ID_SCHEMA_TREE, wxDefaultPosition, wxSize(300, -1),
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    auto* editNotebook = new EditNotebook(frame, ID_EDIT_NOTEBOOK);
    auto* resultNotebook = new ResultNotebook(frame, wxID_ANY);
    auto* queryLog = new Edit(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, false);
    sizer->Add(dbChoice, 0);
    sizer->Add(tree, 0, wxEXPAND);
    sizer->Add(editNotebook, 1, wxEXPAND);
    sizer->Add(resultNotebook, 1, wxEXPAND);
    sizer->Add(queryLog, 0, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    // Lets the new window appear before anything is timed.
    wxYield();

    MYSQL* handle = Connect();
    if (!handle)
        return 1;
    editNotebook->AddEditPage(handle, "bench");
    // The tree works through the connection of the edit page, so the bare queries and the
    // activation share one server session.
    Connection* connection = editNotebook->PageConnection(0);
    // The tree's answers arrive as events.
    auto waitForAnswer = [connection] {
        // Both kinds of events are handled until the connection is idle. The sleep is skipped when
        // it has just become idle, so waiting adds about a millisecond at most.
        while (connection->Busy()) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
            if (connection->Busy())
                wxMilliSleep(1);
        }
    };
    // The wait is needed before the search below, which reads the nodes this fills in.
    FillServerNode(connection, tree, editNotebook, "bench", dbChoice, true, 0);
    waitForAnswer();
    wxTreeItemId dbItem;
    wxTreeItemIdValue cookie;
    // The tree's root is hidden, so the server is its first child and the databases are the
    // server's children. Each GetFirstChild starts the cookie afresh, so one cookie serves both
    // levels.
    const wxTreeItemId server = tree->GetFirstChild(tree->GetRootItem(), cookie);
    for (wxTreeItemId item = tree->GetFirstChild(server, cookie); item.IsOk();
         item = tree->GetNextChild(server, cookie))
        if (tree->GetItemText(item) == benchDb)
            dbItem = item;
    if (!dbItem.IsOk()) {
        std::fprintf(stderr, "the bench database is not in the tree\n");
        return 1;
    }

    std::vector<double> bareDb, activate, bareFolder, folder;
    std::size_t tables = 0, procedures = 0;
    for (int round = 0; round < rounds; ++round) {
        // The bare queries run right before the activation in each round, so both meet a similar
        // server load.
        bareDb.push_back(BareDatabaseQueries(connection->Handle(), benchDb));

        // The node is emptied so that the activation has to load it again. Painting here keeps the
        // cost of the removal out of the time that starts next.
        tree->Collapse(dbItem);
        tree->DeleteChildren(dbItem);
        PaintTree(tree);
        wxStopWatch watch;
        ActivateSchemaItem(editNotebook, dbItem, tree, statusBar, dbChoice, queryLog, resultNotebook);
        waitForAnswer();
        tree->Expand(dbItem);
        PaintTree(tree);
        activate.push_back(watch.TimeInMicro().ToDouble() / 1000.0);
        // Counts direct children only and takes off the three that are not tables: 5,003 children
        // give 5,000.
        tables = tree->GetChildrenCount(dbItem, false) - 3;

        bareFolder.push_back(BareFolderQueries(connection->Handle(), benchDb));
        // Relies on the procedure folder being the database's first child.
        const wxTreeItemId procedureFolder = tree->GetFirstChild(dbItem, cookie);
        // Start sets the watch back to zero, so the activation is not counted twice.
        watch.Start();
        ActivateSchemaItem(editNotebook, procedureFolder, tree, statusBar, dbChoice, queryLog,
                           resultNotebook);
        waitForAnswer();
        tree->Expand(procedureFolder);
        PaintTree(tree);
        folder.push_back(watch.TimeInMicro().ToDouble() / 1000.0);
        procedures = tree->GetChildrenCount(procedureFolder, false);
        tree->Collapse(procedureFolder);
    }

    const double bare = Median(bareDb);
    const double act = Median(activate);
    // The fixed 100 ms leaves room for the drawing when the queries are quick: bare queries of 40
    // ms give a target of 180 ms.
    const double target = 2 * bare + 100;
    std::printf("database activation (%zu tables): median %.1f ms; bare queries %.1f ms; "
                "target %.1f ms: %s\n",
                tables, act, bare, target, act <= target ? "met" : "MISSED");
    // The folder fill has no target. Its ratio is only printed, as 0 when the bare time is 0, and
    // does not affect the exit status.
    const double bareF = Median(bareFolder);
    const double fold = Median(folder);
    std::printf("\"Stored Procedure\" fill (%zu procedures): median %.1f ms; bare queries %.1f ms; "
                "ratio %.2f\n",
                procedures, fold, bareF, bareF > 0 ? fold / bareF : 0.0);

    Exec(admin, std::string("DROP DATABASE `") + benchDb + "`");
    CloseHandle(admin);
    // Destroy only queues a top-level window for deletion, so events are handled once more before
    // the toolkit shuts down.
    frame->Destroy();
    wxYield();
    return act <= target ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object has to be set before wxEntryStart, which would otherwise look for one
    // to create.
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result = 1;
    // If the application does not start, the result stays 1. The cleanup below runs either way, as
    // wxEntryStart has succeeded.
    if (wxTheApp->CallOnInit()) {
        result = RunBench();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}
