// Time and peak memory of showing a big result in the result notebook's grid,
// side by side with the command-line client on the same query.
//
// Usage: result_grid_bench [--runs N] [ROWS...]      (default rows: 100000 1000000)
// Reads the server from ORRERY_TEST_HOST/PORT/USER/PASSWORD and needs a
// display (DISPLAY) for the grid; scripts/bench.sh provides all of them.
//
// Each measured case runs in a child process of its own (this program again,
// with --grid or --text), so the peak resident size the kernel reports for
// the child is that case's alone. The grid case's time runs from the call of
// RunStatements until the grid's window has handled its first paint.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"

namespace {

// Changing this does not rebuild tables from earlier runs, because EnsureTable compares only the
// row count.
constexpr int benchCols = 10;
const char* const benchDb = "orrery_bench";

struct Server {
    std::string host = "127.0.0.1";
    unsigned int port = 3306;
    std::string user = "orrery";
    std::string password;
};

// An empty host, port or user counts as unset and keeps its default, while an empty password is
// taken as given. A child started by RunSelf inherits the environment and so reads the same server
// here.
Server ServerFromEnvironment()
{
    Server server;
    if (const char* v = std::getenv("ORRERY_TEST_HOST"); v && *v)
        server.host = v;
    if (const char* v = std::getenv("ORRERY_TEST_PORT"); v && *v)
        server.port = static_cast<unsigned int>(std::atoi(v));
    if (const char* v = std::getenv("ORRERY_TEST_USER"); v && *v)
        server.user = v;
    if (const char* v = std::getenv("ORRERY_TEST_PASSWORD"))
        server.password = v;
    return server;
}

// Returns an open handle that the caller must close, or null after printing the reason. Compare
// passes a null db because the bench database may not exist yet.
MYSQL* Connect(const Server& server, const char* db)
{
    MYSQL* handle = NewHandle();
    if (!RealConnect(handle, server.host.c_str(), server.user.c_str(), server.password.c_str(), db,
                     server.port)) {
        // The error text is read from the handle, so it has to be printed before the handle is
        // closed.
        std::fprintf(stderr, "cannot connect to %s:%u: %s\n", server.host.c_str(), server.port,
                     StatusText(handle).utf8_string().c_str());
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

// The row count is part of the name, so each size keeps its own table between runs and can be
// reused.
std::string TableName(int rows)
{
    return "bench_" + std::to_string(rows);
}

std::string Query(int rows)
{
    return "select * from " + std::string(benchDb) + "." + TableName(rows);
}

bool Exec(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    for (const ResultNode* node = batch->head; node; node = node->next)
        if (node->kind == ResultError) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), node->text.value_or("").c_str());
            return false;
        }
    return true;
}

// rows x 10 columns of 10 characters each: about 100 bytes of text a row.
bool EnsureTable(MYSQL* handle, int rows)
{
    // A table with the right count is reused. If it does not exist, the count query gives no row
    // set and control falls through to building it, as it does when the count differs.
    const std::string table = std::string(benchDb) + "." + TableName(rows);
    BatchPtr count(RunBatch(handle, ("select count(*) from " + table).c_str()));
    if (count->head->kind == ResultRowSet && count->head->Cell(1) &&
        std::atoi(count->head->Cell(1)) == rows)
        return true;
    std::printf("creating %s (%d rows x %d columns)...\n", table.c_str(), rows, benchCols);
    std::fflush(stdout);
    std::string columns, values;
    for (int c = 0; c < benchCols; ++c) {
        columns += (c ? ", c" : "c") + std::to_string(c) + " varchar(16) not null";
        // One letter and nine digits make 10 characters: for c = 0 and seq = 42 the value is
        // a000000042.
        values += std::string(c ? ", " : "") + "concat('" + char('a' + c) + "', lpad(seq, 9, '0'))";
    }
    // The chain stops at the first statement that fails. The rows come from the sequence table
    // seq_1_to_N, so the server generates them and none are sent from here.
    return Exec(handle, "create database if not exists " + std::string(benchDb)) &&
           Exec(handle, "drop table if exists " + table) &&
           Exec(handle, "create table " + table + " (" + columns + ")") &&
           Exec(handle, "insert into " + table + " select " + values + " from " + std::string(benchDb) + ".seq_1_to_" + std::to_string(rows));
}

// A steady clock is not moved by adjustments of the system time. Its origin is arbitrary, so only
// differences between two calls mean anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Measure {
    bool ok = false;
    double seconds = 0;  // as the child reports it, or the child's whole run
    double peakMb = 0;
};

// Runs argv as a child with stdout to a pipe (or /dev/null) and returns its
// whole output, wall time and peak resident size.
Measure RunChild(const std::vector<std::string>& args, std::string* output)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    // The clock starts before the fork, so starting the process counts towards the child's time.
    const double start = Now();
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        // Without output the child closes both pipe ends before exec, so the parent's read loop
        // soon meets end of file and the real waiting is done in wait4.
        if (output) {
            dup2(pipeFds[1], STDOUT_FILENO);
        } else {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
        }
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, so its pending text is not printed twice, and the status 127 makes ok false.
        _exit(127);
    }
    // The parent must drop its own write end, or the read loop would never see end of file.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before the wait, since a child that filled it would block and never
    // exit. A null output still reads but discards.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        if (output)
            output->append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage {};
    // wait4 reports the usage of this one child; getrusage for all children would give the largest
    // of every run so far.
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.seconds = Now() - start;
    m.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    // A child ended by a signal counts as failed, like one with a nonzero status.
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

Measure RunClient(const Server& server, int rows)
{
    // The password goes through the environment, not the command line.
    setenv("MYSQL_PWD", server.password.c_str(), 1);
    // --no-defaults has to be the first option, and keeps local option files from changing the
    // client's behaviour. The time is the client's whole run, including its start and connect.
    return RunChild({"mariadb", "--no-defaults", "--batch", "-h", server.host, "-P", std::to_string(server.port),
                     "-u", server.user, "-e", Query(rows)},
                    nullptr);
}

// Runs one measured case in a fresh process and replaces the wall time with the time the child
// printed, so starting the toolkit and connecting are left out. The peak stays the one from wait4.
Measure RunSelf(const char* mode, int rows)
{
    std::string output;
    char self[4096];
    // readlink does not terminate the string, so one byte is held back for the zero written below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    self[length] = '\0';
    Measure m = RunChild({self, mode, std::to_string(rows)}, &output);
    // A missing figure means the child ended before it measured anything, so the run counts as
    // failed whatever its status.
    const std::size_t at = output.rfind("seconds ");
    if (at == std::string::npos) {
        m.ok = false;
        return m;
    }
    // Both labels are 8 characters long, so the number starts at offset 8: "seconds 1.2500" gives
    // 1.25.
    m.seconds = std::atof(output.c_str() + at + 8);
    const std::size_t peak = output.rfind("peak_kb ");
    if (peak != std::string::npos)
        std::fprintf(stderr, "    (%s: VmHWM %.1f MB, wait4 maximum %.1f MB)\n", mode,
                     std::atol(output.c_str() + peak + 8) / 1024.0, m.peakMb);
    return m;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty. An even count takes
// the upper middle value: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Returns 0 when each size meets both targets, 1 when the set-up or a counted run fails, and 2
// when a target is missed.
int Compare(const Server& server, const std::vector<int>& sizes, int runs)
{
    MYSQL* handle = Connect(server, nullptr);
    if (!handle)
        return 1;
    // All tables are built before the first measurement, so no run has to wait for an insert.
    for (int rows : sizes)
        if (!EnsureTable(handle, rows)) {
            CloseHandle(handle);
            return 1;
        }
    CloseHandle(handle);

    // The first GTK process on a fresh X display loads the GL driver (about
    // 50 MB of Mesa and LLVM) to choose its visuals and leaves the answer on
    // the root window for every later process; on a desktop that was paid
    // long ago, so one uncounted run pays it here.
    const Measure warmUp = RunSelf("--grid", sizes.front());
    std::fprintf(stderr, "  warm-up grid of %d rows: %.3f s %.1f MB\n", sizes.front(), warmUp.seconds, warmUp.peakMb);

    bool allOk = true;
    std::printf("%10s  %22s  %22s  %14s\n", "rows", "mariadb --batch", "Orrery grid", "ratio");
    for (int rows : sizes) {
        std::vector<double> clientTime, clientMem, gridTime, gridMem;
        // The client and the grid take turns within each run, so a slow change in the machine's
        // load falls on both.
        for (int r = 0; r < runs; ++r) {
            const Measure client = RunClient(server, rows);
            const Measure grid = RunSelf("--grid", rows);
            if (!client.ok || !grid.ok) {
                std::fprintf(stderr, "a run of %d rows failed (client %d, grid %d)\n", rows, client.ok, grid.ok);
                return 1;
            }
            std::fprintf(stderr, "  run %d of %d rows: client %.3f s %.1f MB, grid %.3f s %.1f MB\n", r + 1, rows,
                         client.seconds, client.peakMb, grid.seconds, grid.peakMb);
            clientTime.push_back(client.seconds);
            clientMem.push_back(client.peakMb);
            gridTime.push_back(grid.seconds);
            gridMem.push_back(grid.peakMb);
        }
        // The ratio is taken between the two medians, so one slow run out of three does not decide
        // it. With grid 1.5 s and client 1.0 s it is 1.50, within the limit of 2; a ratio exactly
        // at a limit still passes.
        const double timeRatio = Median(gridTime) / Median(clientTime);
        const double memRatio = Median(gridMem) / Median(clientMem);
        std::printf("%10d  %8.3f s %8.1f MB  %8.3f s %8.1f MB  %5.2fx %6.2fx\n", rows, Median(clientTime),
                    Median(clientMem), Median(gridTime), Median(gridMem), timeRatio, memRatio);
        const bool ok = timeRatio <= 2.0 && memRatio <= 3.0;
        std::printf("%10s  target: time at most 2x, memory at most 3x: %s\n", "", ok ? "met" : "MISSED");
        allOk = allOk && ok;
    }
    std::fflush(stdout);

    // The transcript figure is for information: it has no target, and neither its failure nor a
    // failed connection changes the exit status.
    handle = Connect(server, nullptr);
    if (handle && EnsureTable(handle, 10000)) {
        const Measure text = RunSelf("--text", 10000);
        std::printf("record transcript of 10000 rows x 10 columns (Run In Text): %.3f s, peak %.1f MB%s\n",
                    text.seconds, text.peakMb, text.ok ? "" : " (failed)");
    }
    if (handle)
        CloseHandle(handle);
    return allOk ? 0 : 2;
}

// --- the measured case, in the child ---

// The process's own peak resident size (VmHWM), without any helper process
// the toolkit may have started.
long PeakKilobytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    // sscanf gives 1 only on the line that starts with VmHWM. If no line matches, kb stays 0.
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// No main loop is run for this application; ShowInNotebook handles the events itself while it
// waits.
class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Measures one case and prints the peak_kb and seconds lines that RunSelf looks for. It returns
// only if the toolkit cannot start; otherwise it ends the process itself, with status 0 only after
// a paint was seen.
int ShowInNotebook(const Server& server, int rows, bool asText)
{
    wxApp::SetInstance(new BenchApp);
    // The toolkit gets an argument list of its own, so it does not try to parse --grid or --text.
    int argc = 1;
    char name[] = "result_grid_bench";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    // SetActiveTarget hands back the previous target, which the caller then owns. Log messages go
    // to stderr, so no message box waits for a click and stdout keeps to the figures.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->CallOnInit();
    int result = 1;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 780));
        wxStatusBar* statusBar = frame->CreateStatusBar(5);
        auto* dbChoice = new wxChoice(frame, wxID_ANY);
        dbChoice->Append(benchDb);
        auto* notebook = new ResultNotebook(frame, wxID_ANY);
        auto* queryLog = new Edit(frame, wxID_ANY, wxDefaultPosition, wxSize(-1, 120), wxSUNKEN_BORDER | wxVSCROLL,
                                  false);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(dbChoice, 0);
        sizer->Add(notebook, 1, wxEXPAND);
        sizer->Add(queryLog, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        // Gives the new window at least 100 ms (20 rounds of 5 ms) to appear and settle, so that
        // its first layout does not fall into the measured time.
        for (int i = 0; i < 20; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
            wxMilliSleep(5);
        }

        MYSQL* handle = Connect(server, benchDb);
        if (handle) {
            auto connection = std::make_unique<Connection>(handle);
            // The connection is already open here, so connecting is not part of the time.
            const double start = Now();
            bool ended = false;
            RunStatements(connection.get(), wxString::FromUTF8(Query(rows)), notebook, statusBar, dbChoice,
                          queryLog, asText, [&ended](const RunOutcome&) { ended = true; });
            // The callback holds a reference to the local flag, so this block must not be left
            // before the flag is set. The sleep is skipped once it is, to add no idle time to the
            // result.
            while (!ended) {
                wxTheApp->ProcessPendingEvents();
                wxYield();
                if (!ended)
                    wxMilliSleep(1);
            }
            // A wxGrid draws its cells in a child window, so that window's paint is the one to
            // watch. With no grid this stays null and the case is reported as not painted.
            wxWindow* shown = asText ? static_cast<wxWindow*>(notebook->GetTextCtrl())
                                     : notebook->GetGrids().empty() ? nullptr
                                                                    : notebook->GetGrids()[0]->GetGridWindow();
            bool painted = false;
            if (shown) {
                // Skip passes the event on to the control's own paint handler. That handler runs
                // before wxYield returns, so the time includes the drawing.
                shown->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
                    painted = true;
                    event.Skip();
                });
                shown->Refresh();
                // Two minutes without a paint count as a failure, so a hidden window cannot hang
                // the whole comparison.
                const double limit = Now() + 120;
                while (!painted && Now() < limit) {
                    wxTheApp->ProcessPendingEvents();
                    wxYield();
                    if (!painted)
                        wxMilliSleep(1);
                }
            }
            const double seconds = Now() - start;
            if (painted) {
                std::printf("peak_kb %ld\n", PeakKilobytes());
                std::printf("seconds %.4f\n", seconds);
                result = 0;
            } else {
                std::fprintf(stderr, "the result was not painted\n");
            }
        }
        frame->Destroy();
    }
    // _exit does not flush stdio, and stdout is a buffered pipe here, so without this the parent
    // would receive no figures.
    std::fflush(stdout);
    // The measurement is taken; skip the toolkit's orderly teardown of a
    // million-row grid.
    _exit(result);
}

}  // namespace

int main(int argc, char** argv)
{
    const Server server = ServerFromEnvironment();
    // The form RunSelf uses: a mode and a row count, such as --grid 100000.
    if (argc == 3 && (std::strcmp(argv[1], "--grid") == 0 || std::strcmp(argv[1], "--text") == 0))
        return ShowInNotebook(server, std::atoi(argv[2]), std::strcmp(argv[1], "--text") == 0);

    int runs = 3;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        // At least one run is kept, so --runs 0 still gives Median a value to return.
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [ROWS...]\n", argv[0]);
            return 1;
        }
    }
    if (sizes.empty())
        sizes = {100000, 1000000};
    return Compare(server, sizes, runs);
}
