#include "bench/frame_case.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "app/end_on_signal.h"
#include "app/main_frame.h"
#include "app/orrery_frame.h"
#include "bench/bench_support.h"
#include "connect/credential_store.h"
#include "connect/profile_file.h"
#include "db/active_conv.h"
#include "db/connect_attempt.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/db_session.h"
#include "db/query_batch.h"
#include "db/ssh_tunnel.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "schema/schema_statements.h"
#include "schema/schema_tree.h"
#include "ui/window_ids.h"

namespace bench {
namespace {

// The Message page's text, the page found by its tab.
wxString MessageText(ResultNotebook* notebook)
{
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        if (notebook->GetPageText(i) == "Message")
            if (auto* page = dynamic_cast<wxTextCtrl*>(notebook->GetPage(i)))
                return page->GetValue();
    return wxString();
}

// The toolkit set up as the program's own application object does it; every
// paint goes past onPaint first.
class BenchApp : public wxApp {
public:
    bool OnInit() override
    {
        wxImage::AddHandler(new wxXPMHandler);
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxJPEGHandler);
        wxImage::AddHandler(new wxGIFHandler);
        // The toolkit's debug messages (menu accelerators it does not know)
        // would only clutter the table.
        wxLog::SetLogLevel(wxLOG_Info);
        // A SIGTERM ends the program as the program's own start-up has it.
        EndOnSignals();
        return !onInit || onInit();
    }
    int OnExit() override
    {
        // As the program's application object ends.
        FinishEndOnSignals();
        FinishPasswordStores();
        FinishConnectAttempts();
        EndAllSshTunnels();
        return wxApp::OnExit();
    }
    int FilterEvent(wxEvent& event) override
    {
        if (onPaint && event.GetEventType() == wxEVT_PAINT)
            if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow))
                onPaint(window);
        return Event_Skip;
    }
    std::function<bool()> onInit;
    std::function<void(wxWindow*)> onPaint;
};

BenchApp* StartToolkit()
{
    auto* app = new BenchApp;
    wxApp::SetInstance(app);
    static char name[] = "orrery_bench";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return nullptr;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return app;
}

// The main frame as start-up builds it after the connection dialog.
Orrery* OpenMainFrame(const Server& server, const std::string& db)
{
    auto* session = new DbSession;
    session->handle = NewHandle();
    if (!ConnectServer(session->handle, wxString::FromUTF8(server.host), wxString::FromUTF8(server.user),
                       wxString::FromUTF8(server.password), wxString::FromUTF8(db),
                       wxString::Format("%u", server.port))) {
        std::fprintf(stderr, "cannot connect: %s\n", StatusText(session->handle).utf8_string().c_str());
        return nullptr;
    }
    session->name = "bench";
    session->facts = FactsOfHandle(session->handle);
    return static_cast<Orrery*>(CreateMainFrame(session));
}

[[noreturn]] void Finish(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    // The figures are taken: the toolkit's orderly teardown of a frame with a
    // million-row grid would only cost time.
    _exit(status);
}

// Fires every 10 ms from the key on and keeps the longest gap between two
// firings while the run is in flight.
class GapTimer : public wxTimer {
public:
    void Notify() override
    {
        const double now = Now();
        if (recording && last > 0 && now - last > maxGap) {
            maxGap = now - last;
            maxGapEnd = now;
        }
        last = now;
    }
    bool recording = false;
    double last = -1;
    double maxGap = 0;
    double maxGapEnd = 0;
};

// Answers the Export Query file dialog with a path and its CSV file type, as
// a person choosing them would.
class ChooseCsvFile : public wxExpectModalBase<wxFileDialog, ChooseCsvFile> {
public:
    explicit ChooseCsvFile(const wxString& path) : path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        dialog->SetPath(path);
        dialog->SetFilterIndex(1);  // CSV
        return wxID_OK;
    }

private:
    wxString path;
};

// Walks through one run on the real frame as the real main loop delivers its
// events: settle, focus the editor, press the run key, follow the run, wait
// for the last rows to be painted and the loop to be idle.
class CaseDriver : public wxTimer {
public:
    CaseDriver(const FrameCase& plan, Orrery* frame) : plan(plan), frame(frame)
    {
        connection = frame->editNotebook->CurrentConnection();
        editor = frame->editNotebook->CurrentEditor();
        shownAt = Now();
        wxTheApp->Bind(wxEVT_IDLE, &CaseDriver::OnIdle, this);
        Start(10);
    }

    void Notify() override { Step(); }

    void OnIdle(wxIdleEvent& event)
    {
        event.Skip();
        idleSeen = true;
        Step();
    }

    void OnPaint(wxWindow* window)
    {
        if (phase == Painting && window == shown) {
            // The loop's next idle time after this paint ends the case.
            painted = true;
            idleSeen = false;
        }
        if (firstRows < 0 && keyAt > 0 && ShowsRows(window))
            firstRows = Now() - keyAt;
    }

private:
    enum Phase { Settling, Focusing, Starting, Running, Painting, Done };

    bool ShowsRows(wxWindow* window) const
    {
        if (TextRun())
            return window == frame->CurrentResults()->GetTextCtrl() &&
                   frame->CurrentResults()->GetTextCtrl()->GetLength() > 0;
        auto* grid = wxDynamicCast(window->GetParent(), wxGrid);
        return grid && window == grid->GetGridWindow() && grid->GetNumberRows() > 0;
    }

    bool TextRun() const { return plan.kind == FrameCase::Text || plan.textRun; }

    long long GridRows() const
    {
        long long rows = 0;
        for (wxGrid* grid : frame->CurrentResults()->GetGrids())
            rows += grid->GetNumberRows();
        return rows;
    }

    void Fail(const char* what)
    {
        std::fprintf(stderr, "bench case failed: %s\n", what);
        Finish(3);
    }

    void Step()
    {
        const double now = Now();
        switch (phase) {
        case Settling:
            // The frame's first layout, the tree's fill and the first paints.
            if (now - shownAt < 1.5 || !idleSeen)
                return;
            editor->SetText(wxString::FromUTF8(plan.sql));
            editor->GotoPos(0);
            editor->SetFocus();
            phase = Focusing;
            focusAt = now;
            return;
        case Focusing:
            if (wxWindow::FindFocus() != editor) {
                if (now - focusAt > 10)
                    Fail("the editor did not get the focus");
                return;
            }
            rssBeforeKb = StatusKb("VmRSS");
            keyAt = Now();
            if (plan.kind == FrameCase::Gap) {
                gap.recording = true;
                gap.Start(10);
            }
            if (plan.kind == FrameCase::Export) {
                // The menu command as the menu sends it; the file dialog is
                // answered as soon as it would show.
                wxCommandEvent command(wxEVT_MENU, ID_MENU_EXPORT_QUERY);
                wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(command),
                              ChooseCsvFile(wxString::FromUTF8(plan.exportPath)));
                phase = Starting;
                return;
            }
            // The key goes through the X server to the focused editor, as a
            // person's would.
            simulator.Char(TextRun() ? WXK_F7 : WXK_F5);
            phase = Starting;
            return;
        case Starting:
            if (!connection->Busy()) {
                if (now - keyAt > 10)
                    Fail("the run key started no run");
                return;
            }
            phase = Running;
            runSeenAt = now;
            [[fallthrough]];
        case Running:
            if (plan.kind == FrameCase::Stop && stopAt < 0 && now - runSeenAt >= plan.stopAfter &&
                (!plan.stopOnRows || GridRows() > 0)) {
                stopAt = Now();
                wxCommandEvent stop(wxEVT_MENU, ID_MENU_STOP);
                frame->GetEventHandler()->ProcessEvent(stop);
            }
            if (connection->Busy())
                return;
            runEndAt = now;
            if (!plan.gapToIdle) {
                gap.Stop();
                gap.recording = false;
            }
            if (plan.kind == FrameCase::Stop || plan.kind == FrameCase::Export) {
                // Idle again: this step runs from the loop's idle time or
                // its next timer.
                Report(now);
                return;
            }
            // (The first grid: with many row sets, later ones may lie below the view.)
            shown = TextRun() ? static_cast<wxWindow*>(frame->CurrentResults()->GetTextCtrl())
                    : frame->CurrentResults()->GetGrids().empty()
                        ? nullptr
                        : frame->CurrentResults()->GetGrids().front()->GetGridWindow();
            if (!shown)
                Fail("the run showed no grid");
            // Whatever the run left to paint is painted with the next frame;
            // asking for a whole repaint makes sure the last rows are in it.
            shown->Refresh();
            painted = false;
            idleSeen = false;
            phase = Painting;
            return;
        case Painting:
            if (painted && idleSeen) {
                if (plan.scroll && Scroll(now))
                    return;
                Report(now);
            } else if (now - runEndAt > 30) {
                Fail("the result was not painted");
            }
            return;
        case Done:
            return;
        }
    }

    // Scrolls the painted grid to its last row, then back to its first, each
    // timed from the scroll to the grid painted and the loop idle again.
    // False once both are done.
    bool Scroll(double now)
    {
        wxGrid* grid = frame->CurrentResults()->GetGrids().front();
        if (scrolls > 0)
            scrollMs[scrolls - 1] = (now - scrollAt) * 1000;
        if (scrolls == 2)
            return false;
        scrollAt = Now();
        grid->MakeCellVisible(scrolls == 0 ? grid->GetNumberRows() - 1 : 0, 0);
        ++scrolls;
        painted = false;
        idleSeen = false;
        runEndAt = now;
        return true;
    }

    void Report(double doneAt)
    {
        if (plan.kind == FrameCase::Export && ++exportsDone < plan.exports) {
            // The next export of the same rows onto the same file.
            unlink(plan.exportPath.c_str());
            phase = Focusing;
            focusAt = Now();
            return;
        }
        phase = Done;
        Stop();
        gap.Stop();
        std::printf("seconds %.4f\n", doneAt - keyAt);
        std::printf("run_seconds %.4f\n", runEndAt - keyAt);
        std::printf("first_rows %.4f\n", firstRows);
        std::printf("rss_before_kb %ld\n", rssBeforeKb);
        std::printf("peak_kb %ld\n", StatusKb("VmHWM"));
        std::printf("rss_end_kb %ld\n", StatusKb("VmRSS"));
        if (TextRun()) {
            Edit* text = frame->CurrentResults()->GetTextCtrl();
            std::printf("text_bytes %d\n", text->GetLength());
            std::printf("text_lines %d\n", text->GetLineCount());
        } else if (plan.kind == FrameCase::Export) {
            struct stat written {};
            std::printf("export_bytes %lld\n", stat(plan.exportPath.c_str(), &written) == 0
                                                   ? static_cast<long long>(written.st_size)
                                                   : -1LL);
            if (MessageText(frame->CurrentResults()).Find("\nExported ") == wxNOT_FOUND) {
                std::fprintf(stderr, "the export did not end well: %s\n",
                             MessageText(frame->CurrentResults()).utf8_string().c_str());
                Finish(3);
            }
        } else {
            std::printf("rows %lld\n", GridRows());
        }
        if (plan.scroll) {
            wxGrid* grid = frame->CurrentResults()->GetGrids().front();
            std::printf("scroll_last_ms %.1f\nscroll_first_ms %.1f\n", scrollMs[0], scrollMs[1]);
            // Far down and back, the grid's cells read as the rows they are.
            std::printf("last_row %s\n", grid->GetCellValue(grid->GetNumberRows() - 1, 0).utf8_string().c_str());
        }
        if (plan.kind == FrameCase::Stop) {
            std::printf("stop_seconds %.4f\n", doneAt - stopAt);
            std::printf("stopped_1317 %d\n",
                        MessageText(frame->CurrentResults()).Find("Error 1317") != wxNOT_FOUND);
        }
        if (plan.kind == FrameCase::Gap)
            std::printf("max_gap_ms %.1f\nmax_gap_end %.4f\n", gap.maxGap * 1000, gap.maxGapEnd - keyAt);
        if (plan.gapToIdle && !TextRun()) {
            // Each row set scrolled into view has its grid with its rows.
            GridStack* stack = frame->CurrentResults()->GetGridStack();
            std::size_t reachable = 0;
            for (std::size_t i = 0; i < stack->Count(); ++i)
                if (wxGrid* grid = stack->ShowGrid(i); grid && grid->GetNumberRows() > 0)
                    ++reachable;
            std::printf("row_sets %zu\nreachable %zu\n", stack->Count(), reachable);
            if (reachable != stack->Count()) {
                std::fprintf(stderr, "%zu of %zu row sets have no grid in view\n", stack->Count() - reachable,
                             stack->Count());
                Finish(3);
            }
        }
        if (plan.expectRows >= 0 && plan.kind != FrameCase::Text && GridRows() != plan.expectRows) {
            std::fprintf(stderr, "the grid shows %lld rows, not %lld\n", GridRows(), plan.expectRows);
            Finish(3);
        }
        if (plan.end != FrameCase::KeepRunning) {
            // The program's own end, timed by the parent from here to the
            // process gone: nothing is left to ask about.
            editor->SetSavePoint();
            std::printf("end_at %.6f\n", Now());
            std::fflush(stdout);
            if (plan.end == FrameCase::ByExit) {
                wxCommandEvent exit(wxEVT_MENU, ID_MENU_EXIT);
                frame->GetEventHandler()->ProcessEvent(exit);
            } else {
                kill(getpid(), SIGTERM);
            }
            return;
        }
        Finish(0);
    }

    FrameCase plan;
    Orrery* frame;
    Connection* connection = nullptr;
    Edit* editor = nullptr;
    wxUIActionSimulator simulator;
    GapTimer gap;
    Phase phase = Settling;
    bool idleSeen = false;
    bool painted = false;
    wxWindow* shown = nullptr;
    double shownAt = 0, focusAt = 0, keyAt = -1, runSeenAt = 0, runEndAt = 0, stopAt = -1;
    double firstRows = -1;
    long rssBeforeKb = 0;
    int scrolls = 0;
    int exportsDone = 0;
    double scrollAt = 0;
    double scrollMs[2] = {-1, -1};
};

// Lets the toolkit run (events, paints, idle time) until done() or the time is up.
bool Pump(const std::function<bool()>& done, double seconds)
{
    const double limit = Now() + seconds;
    while (!done()) {
        if (Now() > limit)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();
        if (!done())
            usleep(500);
    }
    return true;
}

}  // namespace

int RunFrameCase(const FrameCase& plan)
{
    BenchApp* app = nullptr;
    std::unique_ptr<CaseDriver> driver;
    const Server server = ServerFromEnvironment();
    wxApp::SetInstance(app = new BenchApp);
    app->onInit = [&] {
        Orrery* frame = OpenMainFrame(server, plan.db);
        if (!frame)
            return false;
        driver = std::make_unique<CaseDriver>(plan, frame);
        app->onPaint = [&driver](wxWindow* window) { driver->OnPaint(window); };
        return true;
    };
    static char name[] = "orrery_bench";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    // The real main loop runs the case; the driver ends the process, or has
    // the program end itself.
    wxEntry(argc, argv);
    if (plan.end != FrameCase::KeepRunning && driver) {
        // The rest of the end as the program's: main returns.
        driver.release();  // its timer and handler went with the toolkit
        return 0;
    }
    std::fprintf(stderr, "the main loop ended before the case did\n");
    return 3;
}

int RunSchemaCase(const std::string& db, int pairs)
{
    const Server server = ServerFromEnvironment();
    BenchApp* app = StartToolkit();
    if (!app || !wxTheApp->CallOnInit())
        return 1;
    Orrery* frame = OpenMainFrame(server, "");
    MYSQL* bare = Connect(server, nullptr);
    if (!frame || !bare)
        return 1;
    wxTreeCtrl* tree = frame->schemaTree;
    Connection* connection = frame->editNotebook->CurrentConnection();
    wxWindow* painting = nullptr;
    bool painted = false;
    app->onPaint = [&](wxWindow* window) {
        if (window == painting)
            painted = true;
    };
    Pump([] { return false; }, 1.5);

    wxTreeItemIdValue cookie;
    const wxTreeItemId serverItem = tree->GetFirstChild(tree->GetRootItem(), cookie);
    wxTreeItemId dbItem;
    for (wxTreeItemId item = tree->GetFirstChild(serverItem, cookie); item.IsOk();
         item = tree->GetNextChild(serverItem, cookie))
        if (tree->GetItemText(item) == wxString::FromUTF8(db))
            dbItem = item;
    if (!dbItem.IsOk()) {
        std::fprintf(stderr, "the bench database is not in the tree\n");
        return 1;
    }
    const wxString dbName = wxString::FromUTF8(db);

    // Activates the item as a double click does, and times it to the tree
    // painted with its new children and the loop idle.
    auto activate = [&](wxTreeItemId item) {
        const double start = Now();
        wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, tree, item);
        tree->GetEventHandler()->ProcessEvent(event);
        tree->Expand(item);
        Pump([&] { return !connection->Busy() && tree->GetChildrenCount(item, false) > 0; }, 60);
        painting = tree;
        painted = false;
        tree->Refresh();
        Pump([&] { return painted; }, 30);
        return Now() - start;
    };
    auto bareDatabase = [&] {
        const double start = Now();
        FreeBatch(RunBatch(bare, ToServerBytes(UseStatement(dbName)).c_str()));
        FreeBatch(RunBatch(bare, ToServerBytes(TableListQuery(SessionLiteralStyle(bare), dbName)).c_str()));
        FreeBatch(RunBatch(bare, "select database()"));
        return Now() - start;
    };
    auto bareFolder = [&] {
        const double start = Now();
        FreeBatch(RunBatch(bare, ToServerBytes(UseStatement(dbName)).c_str()));
        FreeBatch(RunBatch(bare, ToServerBytes(GroupQuery(SessionLiteralStyle(bare), KindProcedureGroup, dbName)).c_str()));
        return Now() - start;
    };

    for (int pair = 0; pair < pairs; ++pair) {
        tree->Collapse(dbItem);
        tree->DeleteChildren(dbItem);
        Pump([] { return false; }, 0.2);
        // The order within a pair alternates, so that neither side always
        // meets the server's caches warmer.
        double bareDb = 0, open = 0;
        if (pair % 2 == 0) {
            bareDb = bareDatabase();
            open = activate(dbItem);
        } else {
            open = activate(dbItem);
            bareDb = bareDatabase();
        }
        const std::size_t tables = tree->GetChildrenCount(dbItem, false);
        const wxTreeItemId folder = tree->GetFirstChild(dbItem, cookie);
        double bareF = 0, fill = 0;
        if (pair % 2 == 0) {
            bareF = bareFolder();
            fill = activate(folder);
        } else {
            fill = activate(folder);
            bareF = bareFolder();
        }
        std::printf("pair%d %.4f %.4f %.4f %.4f %zu %zu %.2f\n", pair, bareDb, open, bareF, fill, tables,
                    tree->GetChildrenCount(folder, false), LoadNow());
        std::fflush(stdout);
        tree->Collapse(folder);
    }
    CloseHandle(bare);
    Finish(0);
}

int SaveBenchProfiles(int count)
{
    const Server server = ServerFromEnvironment();
    if (!StartToolkit() || !wxTheApp->CallOnInit())
        return 1;
    for (int i = count; i >= 1; --i)
        SaveProfile(wxString::Format("bench%d", i), wxString::FromUTF8(server.host),
                    wxString::FromUTF8(server.user), wxString::FromUTF8(server.password),
                    wxString::Format("%u", server.port), "");
    Finish(0);
}

Orrery* OpenBenchFrame(const std::string& db, std::function<void(wxWindow*)> onPaint)
{
    BenchApp* app = StartToolkit();
    if (!app || !wxTheApp->CallOnInit())
        return nullptr;
    app->onPaint = std::move(onPaint);
    return OpenMainFrame(ServerFromEnvironment(), db);
}

bool PumpEvents(const std::function<bool()>& done, double seconds)
{
    return Pump(done, seconds);
}

void EndCase(int status)
{
    Finish(status);
}

}  // namespace bench
