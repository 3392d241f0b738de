// Start-up as a user meets it: the real program under the test display, in a
// working folder of its own, its connection dialog closed with the title
// bar's close box (the window manager's WM_DELETE_WINDOW message).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "tests/support/screenshot.h"
#include "tests/support/ssh_test_env.h"
#include "tests/support/test_server.h"
#include "ui/palette.h"

// Last: Xlib's macros (None, Success, ...) clash with names in gtest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Xlib through the copy the toolkit has already loaded into this process; the
// test binaries do not link it themselves.
struct Xlib {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFetchName) fetchName = nullptr;
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XFlush) flush = nullptr;

    bool Load()
    {
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            lib = dlopen("libX11.so.6", RTLD_NOW);
        if (!lib)
            return false;
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        return get(openDisplay, "XOpenDisplay") && get(closeDisplay, "XCloseDisplay") &&
               get(queryTree, "XQueryTree") && get(free, "XFree") &&
               get(getWindowAttributes, "XGetWindowAttributes") && get(internAtom, "XInternAtom") &&
               get(getWindowProperty, "XGetWindowProperty") && get(fetchName, "XFetchName") &&
               get(sendEvent, "XSendEvent") && get(flush, "XFlush");
    }
};

struct ShownWindow {
    Window id;
    std::string name;
};

// The mapped top-level windows of a process (by _NET_WM_PID). Without a
// window manager they are the root window's children.
std::vector<ShownWindow> ShownWindowsOf(const Xlib& x, Display* display, pid_t pid)
{
    std::vector<ShownWindow> shown;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!x.queryTree(display, root, &root, &parent, &children, &count))
        return shown;
    const Atom pidAtom = x.internAtom(display, "_NET_WM_PID", True);
    for (unsigned int i = 0; i < count && pidAtom != None; ++i) {
        XWindowAttributes attributes;
        if (!x.getWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (x.getWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                &format, &items, &after, &data) != Success)
            continue;
        const bool ours = data && items == 1 && format == 32 &&
                          static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data)
            x.free(data);
        if (!ours)
            continue;
        char* name = nullptr;
        x.fetchName(display, children[i], &name);
        shown.push_back({children[i], name ? name : ""});
        if (name)
            x.free(name);
    }
    if (children)
        x.free(children);
    return shown;
}

// What the window manager sends when the user presses a window's close box.
void SendDeleteWindow(const Xlib& x, Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x.internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    x.sendEvent(display, window, False, NoEventMask, &event);
    x.flush(display);
}

// The program as a child process; stopped by its pid if the test leaves early.
class ProgramProcess {
public:
    ProgramProcess(const std::string& program, const std::string& workDir)
    {
        pid = ::fork();
        if (pid == 0) {
            // Any call of the client library on the window's thread ends it.
            ::setenv("ORRERY_CHECK_WINDOW_THREAD", "1", 1);
            // A configuration folder of its own: no profile saved elsewhere
            // comes in, none goes out to the next test.
            ::setenv("XDG_CONFIG_HOME", (workDir + "/config").c_str(), 1);
            // A workspace of its own: none left by an earlier test is offered.
            ::setenv("XDG_STATE_HOME", (workDir + "/state").c_str(), 1);
            if (::chdir(workDir.c_str()) == 0)
                ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ProgramProcess()
    {
        if (pid <= 0 || exited)
            return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 40 && !Poll(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // True once the process has ended (its status is then in `status`).
    bool Poll()
    {
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        return exited;
    }

    pid_t pid = -1;
    int status = 0;
    bool exited = false;
};

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/orrery-startup.XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            path = made;
    }
    ~TempFolder()
    {
        if (!path.empty())
            wxFileName::Rmdir(wxString::FromUTF8(path), wxPATH_RMDIR_RECURSIVE);
    }
    std::string path;
};

// Waits until the process shows at least one window; returns what it shows.
std::vector<ShownWindow> WaitForWindows(const Xlib& x, Display* display, ProgramProcess& process,
                                        const std::string& name = std::string())
{
    std::vector<ShownWindow> shown;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!process.Poll() && Clock::now() < deadline) {
        shown = ShownWindowsOf(x, display, process.pid);
        for (const ShownWindow& window : shown)
            if (name.empty() || window.name == name)
                return shown;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return shown;
}

// Single-quoted for the shell.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* buildDir = std::getenv("ORRERY_BUILD_DIR");
        ASSERT_NE(buildDir, nullptr) << "ORRERY_BUILD_DIR is not set";
        program = std::string(buildDir) + "/orrery";
        ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program;
        ASSERT_TRUE(x.Load());
        display = x.openDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ASSERT_FALSE(folder.path.empty());
    }
    void TearDown() override
    {
        if (display)
            x.closeDisplay(display);
    }

    std::string program;
    Xlib x;
    Display* display = nullptr;
    TempFolder folder;
};

TEST_F(StartupTest, ClosingTheConnectionDialogEndsTheProgramWithStatus255)
{
    ProgramProcess orrery(program, folder.path);
    ASSERT_GT(orrery.pid, 0);

    const std::vector<ShownWindow> shown = WaitForWindows(x, display, orrery);
    ASSERT_FALSE(orrery.exited) << "the program ended before showing anything";
    ASSERT_EQ(shown.size(), 1u) << "the connection dialog did not come up alone";
    EXPECT_EQ(shown[0].name, "Orrery");
    SaveScreenshot("startup_conn_dlg");

    SendDeleteWindow(x, display, shown[0].id);
    std::set<std::string> seenAfterClose;
    const auto exitDeadline = Clock::now() + std::chrono::seconds(10);
    while (!orrery.Poll() && Clock::now() < exitDeadline) {
        for (const ShownWindow& window : ShownWindowsOf(x, display, orrery.pid))
            if (window.id != shown[0].id)
                seenAfterClose.insert(window.name);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(orrery.exited) << "the program is still running after its dialog was closed";
    ASSERT_TRUE(WIFEXITED(orrery.status));
    EXPECT_EQ(WEXITSTATUS(orrery.status), 255);
    EXPECT_TRUE(seenAfterClose.empty()) << "another window came up: " << *seenAfterClose.begin();
    // Reading the profiles never creates the file.
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(folder.path + "/Orrery.ini")));
}

// Types the test server's parameters into the connection dialog and presses
// "Connect!"; returns the windows shown once the main window is up.
std::vector<ShownWindow> ConnectToTestServer(const Xlib& x, Display* display, ProgramProcess& orrery)
{
    const std::vector<ShownWindow> dialog = WaitForWindows(x, display, orrery, "Orrery");
    EXPECT_EQ(dialog.size(), 1u);
    if (dialog.size() != 1)
        return {};

    // Typed for real (XTEST) into the focused Host field; Tab walks the fields
    // in the dialog's tab order, then past "SSH...", "TLS..." and "Save && Connect" to "Connect!".
    const TestServer& server = TestServerParams();
    // (xdotool's "type" takes every word after it, so one call per step.)
    std::string keys = "xdotool windowfocus --sync " + std::to_string(dialog[0].id);
    for (const std::string& text : {server.host, std::to_string(server.port), server.user,
                                    server.password, server.db})
        keys += " && xdotool type --delay 2 " + ShellQuoted(text) + " && xdotool key Tab";
    keys += " && xdotool key Tab Tab Tab Tab space";
    // (The command holds the password: it is not printed on failure.)
    EXPECT_EQ(std::system(keys.c_str()), 0) << "xdotool could not type into the dialog";
    return WaitForWindows(x, display, orrery, "Orrery 0.1.6 ");
}

TEST_F(StartupTest, ConnectingOpensTheMainWindowCoveringTheDisplay)
{
    ProgramProcess orrery(program, folder.path);
    ASSERT_GT(orrery.pid, 0);
    const std::vector<ShownWindow> shown = ConnectToTestServer(x, display, orrery);
    ASSERT_FALSE(orrery.exited) << "the program ended instead of connecting";
    ASSERT_EQ(shown.size(), 1u) << "expected the main window alone";
    ASSERT_EQ(shown[0].name, "Orrery 0.1.6 ");
    // "Connect!" saves no profile.
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(folder.path + "/config/orrery/Orrery.ini")));
    RunPendingEvents(300);
    // The tree's first answers came in without the program ending (as it
    // does when the window's thread calls the client library).
    RunPendingEvents(1000);
    ASSERT_FALSE(orrery.Poll()) << "the program ended after connecting";
    XWindowAttributes frame{}, root{};
    ASSERT_TRUE(x.getWindowAttributes(display, shown[0].id, &frame));
    ASSERT_TRUE(x.getWindowAttributes(display, DefaultRootWindow(display), &root));
    // Covers: without a window manager the toolkit's own full-screen placement
    // may overlap the edges by a pixel.
    EXPECT_LE(frame.x, 0);
    EXPECT_LE(frame.y, 0);
    EXPECT_GE(frame.x + frame.width, root.width);
    EXPECT_GE(frame.y + frame.height, root.height);
    SaveScreenshot("startup_main_window");
}

// The connection dialog is the first window: it already has the appearance
// kept in the settings (the toolkit's widgets take the theme's dark variant).
TEST_F(StartupTest, TheConnectionDialogHasTheKeptAppearance)
{
    struct Case {
        const char* setting;
        bool dark;
    };
    const Case cases[] = {{"Appearance=Dark\n", true}, {"Appearance=Light\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder.path + "/config/orrery"), 0700,
                                      wxPATH_MKDIR_FULL));
        std::ofstream(folder.path + "/config/orrery/appearance") << c.setting;
        ProgramProcess orrery(program, folder.path);
        ASSERT_GT(orrery.pid, 0);
        const std::vector<ShownWindow> dialog = WaitForWindows(x, display, orrery, "Orrery");
        ASSERT_EQ(dialog.size(), 1u);
        XWindowAttributes place{};
        ASSERT_TRUE(x.getWindowAttributes(display, dialog[0].id, &place));
        // The mean luminance of the dialog under its banner, once it is painted.
        const std::string shot = folder.path + "/dialog.png";
        double luminance = -1;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            wxImage screen;
            if (std::system(("import -window root " + shot).c_str()) != 0 ||
                !screen.LoadFile(wxString::FromUTF8(shot), wxBITMAP_TYPE_PNG))
                continue;
            const wxRect form = wxRect(place.x + 10, place.y + 80, place.width - 20, place.height - 100)
                                    .Intersect(wxRect(screen.GetSize()));
            double sum = 0;
            for (int py = form.y; py < form.GetBottom(); ++py)
                for (int px = form.x; px < form.GetRight(); ++px)
                    sum += RelativeLuminance(
                        wxColour(screen.GetRed(px, py), screen.GetGreen(px, py), screen.GetBlue(px, py)));
            luminance = sum / std::max(1, (form.width - 1) * (form.height - 1));
        } while ((c.dark ? luminance < 0 || luminance > 0.15 : luminance < 0.6) && Clock::now() < deadline);
        EXPECT_TRUE(c.dark ? luminance >= 0 && luminance <= 0.15 : luminance >= 0.6) << luminance;
        if (c.dark)
            SaveScreenshot("connection-dialog-dark");
        SendDeleteWindow(x, display, dialog[0].id);
    }
}

// The processes whose parent is the given one and whose command is ssh, with
// every process of their process groups (a jump host's ssh is in its group).
std::set<pid_t> SshProcessesOf(pid_t parent)
{
    std::set<pid_t> groups, found;
    std::vector<std::pair<pid_t, pid_t>> all;  // pid, group
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;
            // "pid (comm) state ppid pgrp ...": the command may hold blanks.
            const size_t open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos)
                continue;
            const std::string command = line.substr(open + 1, close - open - 1);
            std::istringstream rest(line.substr(close + 2));
            std::string state;
            pid_t ppid = 0, group = 0;
            rest >> state >> ppid >> group;
            all.emplace_back(pid, group);
            if (ppid == parent && command == "ssh")
                groups.insert(group);
        }
        ::closedir(proc);
    }
    for (const auto& [pid, group] : all)
        if (groups.count(group))
            found.insert(pid);
    return found;
}

// Whether the process is an ssh that still runs (not ended and waiting to be
// collected).
bool RunningSsh(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t open = line.find('('), close = line.rfind(')');
    return open != std::string::npos && close != std::string::npos && close + 2 < line.size() &&
           line.compare(open + 1, close - open - 1, "ssh") == 0 && line[close + 2] != 'Z';
}

// Connects the program through an SSH tunnel with a jump host, as a user
// does it in the connection dialog; returns the main window (none on failure,
// with the test failed). ssh gets the ssh processes of the tunnel.
std::vector<ShownWindow> ConnectThroughSsh(const Xlib& x, Display* display, ProgramProcess& orrery,
                                           std::set<pid_t>* ssh)
{
    const std::vector<ShownWindow> dialog = WaitForWindows(x, display, orrery, "Orrery");
    if (dialog.size() != 1u) {
        ADD_FAILURE() << "the connection dialog did not come up alone";
        return {};
    }

    // The fields in tab order as before, then "SSH..." (after "Save As").
    const TestServer& server = TestServerParams();
    std::string keys = "xdotool windowfocus --sync " + std::to_string(dialog[0].id);
    for (const std::string& text : {server.host, std::to_string(server.port), server.user,
                                    server.password, server.db})
        keys += " && xdotool type --delay 2 " + ShellQuoted(text) + " && xdotool key Tab";
    keys += " && xdotool key Tab space";
    if (std::system(keys.c_str()) != 0) {
        ADD_FAILURE() << "xdotool could not type into the dialog";
        return {};
    }
    const std::vector<ShownWindow> sshDialog = WaitForWindows(x, display, orrery, "SSH");
    keys.clear();
    for (const ShownWindow& window : sshDialog)
        if (window.name == "SSH")
            keys = "xdotool windowfocus --sync " + std::to_string(window.id);
    if (keys.empty()) {
        ADD_FAILURE() << "the SSH dialog did not come up";
        return {};
    }
    // The destination is the first field; Return presses OK. Back on "SSH...",
    // past "TLS..." and "Save && Connect" to "Connect!".
    keys += " && xdotool type --delay 2 db-inner";
    EXPECT_EQ(std::system(keys.c_str()), 0);
    SaveScreenshot("startup_ssh_dialog");
    EXPECT_EQ(std::system("xdotool key Return"), 0);
    if (!WaitUntil(
            [&] {
                const std::vector<ShownWindow> now = ShownWindowsOf(x, display, orrery.pid);
                return now.size() == 1 && now[0].name == "Orrery";
            },
            5000)) {
        ADD_FAILURE() << "the SSH dialog did not close";
        return {};
    }
    EXPECT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(dialog[0].id) +
                           " && xdotool key Tab Tab Tab space")
                              .c_str()),
              0);

    const std::vector<ShownWindow> shown = WaitForWindows(x, display, orrery, "Orrery 0.1.6 ");
    if (orrery.exited || shown.size() != 1u || shown[0].name != "Orrery 0.1.6 ") {
        ADD_FAILURE() << "the main window did not come up alone";
        return {};
    }
    // ssh for db-inner, and the ssh it started for the jump host.
    *ssh = SshProcessesOf(orrery.pid);
    EXPECT_GE(ssh->size(), 2u) << "the tunnel's ssh processes were not found";
    return shown;
}

// Should the test fail, the ssh the program left running goes with it.
struct EndLeftOverSsh {
    const std::set<pid_t>& pids;
    ~EndLeftOverSsh()
    {
        if (!testing::Test::HasFailure())
            return;
        for (pid_t pid : pids)
            if (RunningSsh(pid))
                ::kill(pid, SIGKILL);
    }
};

// The program has ended on its own within a while; false if not.
bool EndsWithin(ProgramProcess& orrery, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!orrery.Poll() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return orrery.exited;
}

// None runs once the program has ended. The jump host's ssh is not the
// program's child: ended, it may wait a while as a zombie for the system
// (process 1) to collect it.
void ExpectNoSshLeft(const std::set<pid_t>& ssh)
{
    for (pid_t pid : ssh)
        EXPECT_FALSE(RunningSsh(pid)) << "ssh " << pid << " outlived the program";
}

// Exit, as a user does it (the key of File > Exit in the main window), right
// after connecting through an SSH tunnel with a jump host: the tree's first
// statements may still run, and they are the program's own, so nothing is
// asked; the program ends and no ssh of its tunnel is left running.
TEST_F(StartupTest, ExitWhileConnectedThroughSshLeavesNoSsh)
{
    const SshTestServers* servers = SshTestServersParams();
    ASSERT_NE(servers, nullptr);
    // The program finds the test's ssh first on its PATH (it passes the test's config).
    SshTestPath sshPath(*servers);
    ProgramProcess orrery(program, folder.path);
    ASSERT_GT(orrery.pid, 0);
    std::set<pid_t> ssh;
    const std::vector<ShownWindow> shown = ConnectThroughSsh(x, display, orrery, &ssh);
    ASSERT_FALSE(shown.empty());
    SaveScreenshot("startup_ssh_connected");
    EndLeftOverSsh endLeftOver{ssh};

    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(shown[0].id) + " && xdotool key Escape")
                              .c_str()),
              0);
    bool asked = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!orrery.Poll() && Clock::now() < deadline) {
        for (const ShownWindow& window : ShownWindowsOf(x, display, orrery.pid))
            if (window.name == "Exit" && !asked) {
                // Answered so that the program still ends.
                asked = true;
                EXPECT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(window.id) +
                                       " && xdotool key Return")
                                          .c_str()),
                          0);
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(asked) << "Exit asked although the user had started nothing";
    ASSERT_TRUE(orrery.exited) << "Exit did not end the program";
    EXPECT_TRUE(WIFEXITED(orrery.status));
    ExpectNoSshLeft(ssh);
}

// SIGTERM (at logout, from a service manager, kill) ends the program as Exit
// does, asking nothing: its tunnel's ssh processes end with it.
TEST_F(StartupTest, TerminateWhileConnectedThroughSshLeavesNoSsh)
{
    const SshTestServers* servers = SshTestServersParams();
    ASSERT_NE(servers, nullptr);
    SshTestPath sshPath(*servers);
    ProgramProcess orrery(program, folder.path);
    ASSERT_GT(orrery.pid, 0);
    std::set<pid_t> ssh;
    const std::vector<ShownWindow> shown = ConnectThroughSsh(x, display, orrery, &ssh);
    ASSERT_FALSE(shown.empty());
    EndLeftOverSsh endLeftOver{ssh};

    ASSERT_EQ(::kill(orrery.pid, SIGTERM), 0);
    ASSERT_TRUE(EndsWithin(orrery, std::chrono::seconds(10))) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFEXITED(orrery.status)) << "ended by the signal itself, not in order";
    if (WIFEXITED(orrery.status)) {
        EXPECT_EQ(WEXITSTATUS(orrery.status), 0);
    }
    ExpectNoSshLeft(ssh);
}

// Each of the ending signals, while only the connection dialog is shown, and
// while the SSH dialog is open over it (a modal dialog inside another): the
// program ends in order, as when the connection dialog is closed.
TEST_F(StartupTest, EndingSignalsAtTheConnectionDialogEndTheProgramInOrder)
{
    struct Case {
        int signal;
        bool sshDialogOpen;
    };
    for (const Case& c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.sshDialogOpen ? " over the SSH dialog" : ""));
        ProgramProcess orrery(program, folder.path);
        ASSERT_GT(orrery.pid, 0);
        const std::vector<ShownWindow> shown = WaitForWindows(x, display, orrery, "Orrery");
        ASSERT_EQ(shown.size(), 1u);
        if (c.sshDialogOpen) {
            // From Host past the other fields and "Save As" to "SSH...".
            ASSERT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(shown[0].id) +
                                   " && xdotool key Tab Tab Tab Tab Tab Tab space")
                                      .c_str()),
                      0);
            const std::vector<ShownWindow> now = WaitForWindows(x, display, orrery, "SSH");
            ASSERT_TRUE(std::any_of(now.begin(), now.end(),
                                    [](const ShownWindow& window) { return window.name == "SSH"; }))
                << "the SSH dialog did not come up";
        }
        ASSERT_EQ(::kill(orrery.pid, c.signal), 0);
        ASSERT_TRUE(EndsWithin(orrery, std::chrono::seconds(10))) << "the signal did not end the program";
        EXPECT_TRUE(WIFEXITED(orrery.status)) << "ended by the signal itself, not in order";
        if (WIFEXITED(orrery.status)) {
            EXPECT_EQ(WEXITSTATUS(orrery.status), 255);
        }
    }
}


// SIGTERM while nothing in the window has a timer of its own (the focus in
// the tree, no caret blinking) and no input comes: the end starts at once,
// not at the next event the window happens to get.
TEST_F(StartupTest, TerminateWithTheFocusInTheTreeAndNoInputEndsAtOnce)
{
    ProgramProcess orrery(program, folder.path);
    ASSERT_GT(orrery.pid, 0);
    const std::vector<ShownWindow> shown = ConnectToTestServer(x, display, orrery);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].name, "Orrery 0.1.6 ");
    // A click on the tree's empty part, below the server node: the focus
    // leaves the editor (whose caret blinks) for the tree.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + std::to_string(shown[0].id) +
                           " 60 500 click 1")
                              .c_str()),
              0);
    // Whatever the click and the first answers of the tree set going is over.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    SaveScreenshot("startup_tree_focused");
    ASSERT_FALSE(orrery.Poll());

    ASSERT_EQ(::kill(orrery.pid, SIGTERM), 0);
    ASSERT_TRUE(EndsWithin(orrery, std::chrono::seconds(5))) << "SIGTERM waited for an input event";
    EXPECT_TRUE(WIFEXITED(orrery.status)) << "ended by the signal itself, not in order";
    if (WIFEXITED(orrery.status)) {
        EXPECT_EQ(WEXITSTATUS(orrery.status), 0);
    }
}

}  // namespace
