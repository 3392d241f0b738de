// The workspace's cost to the user, pair by pair:
//
//   typing    characters typed through the X server (XTest, from a thread of
//             its own) at 50 a second into a
//             tab of 1 MB text of the real main frame, with the workspace
//             kept (written within a second of each change, 1 MB a write)
//             and without it: the longest gap of a 10 ms timer on the
//             window's thread. Target: no gap over 50 ms.
//   startup   the program started to its connection dialog mapped, with a
//             workspace of 20 tabs of 1 MB each waiting to be offered, and
//             with none. Target: within 1.2x.
//
// Usage: workspace_bench [--pairs N] [--chars N] [typing] [startup]
// (scripts/bench.sh workspace ... starts the server, display and keyring.)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/frame_workspace.h"
#include "app/main_frame.h"
#include "app/orrery_frame.h"
#include "bench/bench_support.h"
#include "bench/startup_case.h"
#include "db/connect_params.h"
#include "db/db_session.h"
#include "db/link_facts.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "workspace/workspace_file.h"
#include "workspace/workspace_keeper.h"
#include "workspace/workspace_writer.h"

// Last: Xlib's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace bench;

namespace {

std::string BenchDir()
{
    const char* dir = std::getenv("ORRERY_BENCH_DIR");
    return dir && *dir ? dir : "/tmp";
}

std::string SqlText(std::size_t size, int seed)
{
    std::string text;
    int row = seed;
    while (text.size() < size)
        text += "SELECT " + std::to_string(row++) + ", 'ein Text', NOW() FROM t WHERE id > 10;\n";
    text.resize(size);
    return text;
}

// Types from a thread of its own, on an X connection of its own (XTest), at
// exactly `perSecond` keys a second on average: the window's thread does
// nothing for the typing but handle the keys, as with a person at the
// keyboard.
class Typist {
public:
    Typist(int chars, int perSecond) : chars(chars), perSecond(perSecond) {}
    ~Typist()
    {
        if (thread.joinable())
            thread.join();
    }
    bool Start()
    {
        display = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor))
            return false;
        thread = std::thread([this] { Run(); });
        return true;
    }
    bool Done() const { return done; }
    int Typed() const { return typed; }

private:
    void Run()
    {
        const double start = Now();
        for (int i = 0; i < chars; ++i) {
            // The i-th key at its time, however long the one before took.
            const double due = start + static_cast<double>(i) / perSecond;
            const double wait = due - Now();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(wait * 1e6)));
            const KeySym key = i % 61 == 60 ? XK_Return : i % 7 == 6 ? XK_space : XK_a + i % 26;
            const KeyCode code = XKeysymToKeycode(display, key);
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
            XFlush(display);
            typed = i + 1;
        }
        XCloseDisplay(display);
        done = true;
    }

    int chars;
    int perSecond;
    Display* display = nullptr;
    std::atomic<int> typed{0};
    std::atomic<bool> done{false};
    std::thread thread;
};

// One measured run, in a process of its own: prints max_gap_ms, arrived
// (characters the editor got) and, with the workspace, saved (1 when the
// file holds the editor's text at the end).
int TypingChild(bool withWorkspace, int chars, const std::string& stateDir)
{
    const Server server = ServerFromEnvironment();
    DbSession session;
    session.name = "bench";
    session.handle = Connect(server, nullptr);
    if (!session.handle)
        return 1;
    session.facts = FactsOfHandle(session.handle);
    auto* frame = static_cast<Orrery*>(CreateMainFrame(&session));
    if (withWorkspace)
        StartFrameWorkspace(frame, stateDir + "/orrery", {});
    Edit* editor = frame->editNotebook->CurrentEditor();
    const std::string text = SqlText(1 << 20, 1);
    editor->AddTextRaw(text.data(), static_cast<int>(text.size()));
    editor->SetFocus();

    // A moment for the window to settle and the first write to pass.
    const double start = Now();
    while (Now() - start < 1.0) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
    GapTimer gaps;
    Typist typist(chars, 50);
    gaps.Start(10);
    if (!typist.Start())
        return 1;
    // The keys' handling and the last write's second, then the end.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    class EndCheck : public wxTimer {
    public:
        EndCheck(Typist& typist, wxEventLoopBase& loop) : typist(typist), loop(loop) {}
        void Notify() override
        {
            if (!typist.Done())
                return;
            if (!doneAt)
                doneAt = Now();
            else if (Now() - doneAt > 1.5)
                loop.ScheduleExit();
        }
        Typist& typist;
        wxEventLoopBase& loop;
        double doneAt = 0;
    } endCheck(typist, loop);
    endCheck.Start(100);
    loop.Run();
    gaps.Stop();
    endCheck.Stop();

    const int arrived = editor->GetLength() - static_cast<int>(text.size());
    std::printf("max_gap_ms %.1f\narrived %d\n", gaps.maxGap * 1000, arrived);
    if (withWorkspace) {
        WorkspaceWriter& writer = frame->workspace->Keeper()->Writer();
        frame->workspace->Keeper()->TakeChanges();
        writer.WaitWritten(10000);
        std::vector<TabState> tabs;
        const bool read = ReadWorkspaceTabs(writer.Path(), tabs, nullptr);
        const wxCharBuffer bytes = editor->GetTextRaw();
        std::printf("saved %d\n", read && tabs.size() == 1 &&
                                      tabs[0].text == std::string(bytes.data(), bytes.length()));
    }
    std::fflush(stdout);
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    return 0;
}

bool TypingCase(int pairs, int chars)
{
    std::printf("\ntyping: %d characters at 50 a second (X server keys) into a tab of 1 MB, "
                "the longest gap of a 10 ms timer on the window's thread\n",
                chars);
    std::printf("   load before: %s\n", LoadAverage().c_str());
    std::printf("   %-4s %5s %16s %16s %8s %s\n", "pair", "load", "no workspace", "workspace", "ratio", "typed/saved");
    std::vector<double> ratios, gapsWith;
    for (int pair = -1; pair < pairs; ++pair) {
        const int count = pair < 0 ? std::min(chars, 500) : chars;
        const double load = LoadNow();
        ChildRun with, without;
        const std::string state = BenchDir() + "/workspace-typing-" + std::to_string(pair + 1);
        std::system(("rm -rf '" + state + "' && mkdir -p '" + state + "'").c_str());
        for (int k = 0; k < 2; ++k) {
            const bool withFirst = (pair & 1) != 0;
            const bool runWith = (k == 0) == withFirst;
            ChildRun run = RunChild({SelfPath(), "--type-child", runWith ? "with" : "without", std::to_string(count), state},
                                    true);
            (runWith ? with : without) = run;
        }
        const double a = without.Number("max_gap_ms"), b = with.Number("max_gap_ms");
        if (!with.ok || !without.ok || a <= 0 || b <= 0) {
            std::printf("   a run failed\n");
            return false;
        }
        std::printf("   %-4s %5.2f %13.1f ms %13.1f ms %7.2fx %.0f/%.0f saved %.0f\n",
                    pair < 0 ? "warm" : std::to_string(pair + 1).c_str(), load, a, b, b / a,
                    without.Number("arrived"), with.Number("arrived"), with.Number("saved"));
        std::fflush(stdout);
        if (pair < 0)
            continue;
        ratios.push_back(b / a);
        gapsWith.push_back(b);
    }
    const Spread ratio = SpreadOf(ratios), gap = SpreadOf(gapsWith);
    std::printf("   median of %d pairs: longest gap with the workspace %.1f ms [%.1f-%.1f], %.2fx without [%.2f-%.2f]; "
                "target no gap over 50 ms: %s\n",
                pairs, gap.median, gap.low, gap.high, ratio.median, ratio.low, ratio.high,
                gap.high <= 50 ? "met" : "NOT MET");
    std::printf("   load after: %s\n", LoadAverage().c_str());
    return true;
}

// A workspace of `tabs` typed tabs of `bytes` each, as a program leaves it.
bool WriteBigWorkspace(const std::string& folder, int tabs, std::size_t bytes)
{
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "' && chmod 700 '" + folder + "'").c_str());
    WorkspaceFile file;
    if (!file.Open(folder + "/workspace-bench.sqlite", nullptr))
        return false;
    WorkspaceChange change;
    for (int i = 0; i < tabs; ++i) {
        TabState tab;
        tab.id = i + 1;
        tab.caption = "tab " + std::to_string(i + 1);
        tab.text = SqlText(bytes, i * 100000);
        tab.link.host = "127.0.0.1";
        tab.link.port = 3306;
        tab.link.user = "bench";
        tab.link.group = 1;
        change.changed.push_back(std::move(tab));
        change.order.push_back(i + 1);
    }
    return file.Write(change, nullptr);
}

bool StartupCase(int pairs)
{
    pairs = std::max(pairs, 15);
    const std::string dir = BenchDir() + "/workspace-startup";
    const std::string full = dir + "/full", empty = dir + "/empty", work = dir + "/work";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + full + "' '" + empty + "/orrery' '" + work + "'").c_str());
    if (!WriteBigWorkspace(full + "/orrery", 20, 1 << 20)) {
        std::printf("   the workspace could not be written\n");
        return false;
    }
    StartupWatch watch;
    if (!watch.Ok())
        return false;
    const std::string binDir = SelfPath().substr(0, SelfPath().rfind('/'));
    const std::vector<std::string> orrery = {binDir + "/../orrery"};
    std::printf("\nstartup: the program started to its connection dialog mapped, with a workspace of 20 tabs of 1 MB "
                "waiting, and with none\n");
    std::printf("   load before: %s\n", LoadAverage().c_str());
    std::printf("   %-4s %5s %12s %12s %8s\n", "pair", "load", "none", "20 x 1 MB", "ratio");
    std::vector<double> ratios;
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        StartupRun a, b;
        for (int k = 0; k < 2; ++k) {
            const bool withFirst = (pair & 1) != 0;
            const bool runWith = (k == 0) == withFirst;
            ::setenv("XDG_STATE_HOME", (runWith ? full : empty).c_str(), 1);
            (runWith ? b : a) = watch.Run(orrery, work);
        }
        ::unsetenv("XDG_STATE_HOME");
        if (!a.ok || !b.ok) {
            std::printf("   a start failed\n");
            return false;
        }
        std::printf("   %-4s %5.2f %10.3f s %10.3f s %7.2fx\n", pair < 0 ? "warm" : std::to_string(pair + 1).c_str(),
                    load, a.seconds, b.seconds, b.seconds / a.seconds);
        std::fflush(stdout);
        if (pair >= 0)
            ratios.push_back(b.seconds / a.seconds);
    }
    struct stat info;
    const bool intact = ::stat((full + "/orrery/workspace-bench.sqlite").c_str(), &info) == 0 && info.st_size > (20 << 20);
    const Spread ratio = SpreadOf(ratios);
    std::printf("   median of %d pairs: %.2fx [%.2f-%.2f]; the workspace still there %s; target <= 1.2x: %s\n", pairs,
                ratio.median, ratio.low, ratio.high, intact ? "yes" : "NO", ratio.median <= 1.2 ? "met" : "NOT MET");
    std::printf("   load after: %s\n", LoadAverage().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::string(argv[1]) == "--type-child") {
        const bool with = std::string(argv[2]) == "with";
        const int chars = std::atoi(argv[3]);
        const std::string state = argv[4];
        return RunInToolkit(argc, argv, [&] { return TypingChild(with, chars, state); });
    }
    int pairs = 5, chars = 10000;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pairs" && i + 1 < argc)
            pairs = std::atoi(argv[++i]);
        else if (arg == "--chars" && i + 1 < argc)
            chars = std::atoi(argv[++i]);
        else
            cases.push_back(arg);
    }
    if (cases.empty())
        cases = {"typing", "startup"};
    bool ok = true;
    for (const std::string& c : cases) {
        if (c == "typing")
            ok &= TypingCase(pairs, chars);
        else if (c == "startup")
            ok &= StartupCase(pairs);
        else {
            std::fprintf(stderr, "unknown case %s\n", c.c_str());
            return 2;
        }
    }
    return ok ? 0 : 1;
}
