// The workspace on the real frame and the real server: what comes back after
// the program ended in each way, closed tabs, profiles, two programs at once,
// a server that does not answer, and damaged files.
#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>

#include "app/frame_workspace.h"
#include "app/main_frame.h"
#include "app/orrery_frame.h"
#include "connect/credential_store.h"
#include "connect/profile_file.h"
#include "connect/profile_path.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/db_session.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "schema/schema_tree.h"
#include "tests/support/expect_box.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"
#include "ui/window_ids.h"
#include "workspace/workspace_file.h"
#include "workspace/workspace_folder.h"
#include "workspace/workspace_keeper.h"
#include "workspace/workspace_writer.h"

namespace {

// Answers the reopened tabs' password question, checking that it names whom
// it asks for.
class EnterPassword : public wxExpectModalBase<wxPasswordEntryDialog, EnterPassword> {
public:
    EnterPassword(std::string password, wxString names) : password(std::move(password)), names(std::move(names)) {}

protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override
    {
        wxString message;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                message += label->GetLabel();
        EXPECT_TRUE(message.Contains(names)) << message;
        dialog->SetValue(wxString::FromUTF8(password));
        return wxID_OK;
    }

private:
    std::string password;
    wxString names;
};

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Text that catches what a careless copy loses: multi-byte characters, CR LF
// and lone CR, tabs, a NUL byte, trailing blanks, and size.
std::string AwkwardText(int seed, std::size_t size)
{
    std::string text = "-- tab " + std::to_string(seed) + "\r\nSELECT 'żółw', '日本語', '\t' \r;\n";
    text += std::string("x\0y", 3) + "  \n";
    unsigned state = static_cast<unsigned>(seed) * 2654435761u;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* pieces[] = {"SELECT ", "1", ", ", "\n", "'é'", "\t", "/* Ω */", "`t`", ";\r\n"};
        text += pieces[(state >> 16) % 9];
    }
    return text;
}

// The child program (the real frame with its workspace) in a process of its
// own; ended by its pid when the test leaves early.
class Child {
public:
    Child(const std::string& plan, const std::string& stateHome)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
            ::execl(ORRERY_WORKSPACE_CHILD, ORRERY_WORKSPACE_CHILD, plan.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        output = out[0];
    }
    ~Child()
    {
        if (pid > 0 && !ended) {
            ::kill(pid, SIGKILL);
            Wait();
        }
        if (output >= 0)
            ::close(output);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The child's first line ("typed ok" once its typing is done).
    std::string FirstLine(int milliseconds = 60000)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char c = 0;
            if (::read(output, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }
    void Signal(int signal) { ::kill(pid, signal); }
    // Waits for the end; the exit status, or 128 + the signal.
    int Wait(int milliseconds = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        int status = 0;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return ended ? code : -1;
    }

private:
    pid_t pid = -1;
    int output = -1;
    bool ended = false;
    int code = -1;
};

struct PlanTab {
    std::string caption;
    std::string text;
    int caret;
    int anchor;
};

// Writes the child's plan (and its texts) into folder.
std::string WritePlan(const std::string& folder, const std::vector<PlanTab>& tabs, const std::vector<int>& closes,
                      const std::string& typed, const std::string& end, const std::string& uses = std::string())
{
    std::string plan;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const std::string file = folder + "/text" + std::to_string(i);
        WriteFile(file, tabs[i].text);
        plan += "tab " + tabs[i].caption + " " + file + " " + std::to_string(tabs[i].caret) + " " +
                std::to_string(tabs[i].anchor) + "\n";
    }
    plan += uses;
    for (int index : closes)
        plan += "close " + std::to_string(index) + "\n";
    plan += "type " + typed + "\nend " + end + "\n";
    const std::string path = folder + "/plan";
    WriteFile(path, plan);
    return path;
}


// A message box whose text holds each of the given pieces.
class ExpectBoxHolding : public wxExpectModalBase<wxMessageDialog, ExpectBoxHolding> {
public:
    ExpectBoxHolding(std::vector<wxString> pieces, int answer) : pieces(std::move(pieces)), answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        for (const wxString& piece : pieces)
            EXPECT_TRUE(dialog->GetMessage().Contains(piece)) << dialog->GetMessage() << " lacks " << piece;
        return answer;
    }

private:
    std::vector<wxString> pieces;
    int answer;
};

// A port on 127.0.0.1 that nothing listens on (for now).
unsigned int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The test server reachable at another port: what a server that comes back
// looks like to the program.
class PortForward {
public:
    PortForward(unsigned int port, unsigned int target) : target(target)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 8), 0);
        acceptor = std::thread([this] { Accept(); });
    }
    ~PortForward()
    {
        stopping = true;
        acceptor.join();
        for (std::thread& pump : pumps)
            pump.join();
        ::close(listener);
    }

private:
    void Accept()
    {
        while (!stopping) {
            pollfd ready{listener, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(target));
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            pumps.emplace_back([this, client, server] { Pump(client, server); });
        }
    }
    void Pump(int a, int b)
    {
        char buffer[65536];
        while (!stopping) {
            pollfd ready[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(ready, 2, 50) <= 0)
                continue;
            bool ended = false;
            for (int i = 0; i < 2 && !ended; ++i) {
                if (!(ready[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::read(ready[i].fd, buffer, sizeof buffer);
                ended = got <= 0 || ::write(ready[1 - i].fd, buffer, static_cast<std::size_t>(got)) != got;
            }
            if (ended)
                break;
        }
        ::close(a);
        ::close(b);
    }

    unsigned int target;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::vector<std::thread> pumps;
};

// A workspace file written as a program writes it, with one typed tab.
void WriteWorkspace(const std::string& path, const TabState& tab)
{
    WorkspaceFile file;
    ASSERT_TRUE(file.Open(path, nullptr));
    WorkspaceChange change;
    change.changed.push_back(tab);
    change.order.push_back(tab.id);
    ASSERT_TRUE(file.Write(change, nullptr));
}

TabState TypedTab(const std::string& caption, const std::string& text, unsigned int port)
{
    TabState tab;
    tab.id = 1;
    tab.caption = caption;
    tab.text = text;
    tab.caret = static_cast<int>(text.size());
    tab.anchor = 0;
    tab.link.host = TestServerParams().host;
    tab.link.port = port;
    tab.link.user = TestServerParams().user;
    tab.link.group = 1;
    return tab;
}

// The profile file's folder for one test: XDG_CONFIG_HOME set to the
// folder, and put back as it was when the test ends, however it ends.
class ConfigHome {
public:
    explicit ConfigHome(const std::string& folder)
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had = old != nullptr;
        kept = old ? old : "";
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigHome()
    {
        if (had)
            ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    bool had = false;
    std::string kept;
};

class WorkspaceTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (Orrery* frame : frames)
            if (frame && !frame->IsBeingDeleted())
                frame->Destroy();
        RunPendingEvents(200);
    }

    // The workspace folder of a state home.
    static std::string Folder(const TempDir& state) { return state.path + "/orrery"; }

    // A frame without a first page, as start-up makes it when the workspace
    // is reopened, keeping its own tabs in keepIn.
    Orrery* EmptyFrame(const std::string& keepIn, std::vector<HeldWorkspace> retire)
    {
        DbSession none;
        auto* frame = static_cast<Orrery*>(CreateMainFrame(&none));
        frames.push_back(frame);
        StartFrameWorkspace(frame, keepIn, std::move(retire));
        return frame;
    }

    // Offers the folder's workspaces, answers "Reopen", and reopens them in a
    // new frame; password questions are answered with the test server's.
    Orrery* Reopen(const std::string& folder, const std::string& keepIn, int tabCount, const wxString* askFor)
    {
        std::vector<HeldWorkspace> retire;
        std::vector<TabState> tabs;
        const wxString question = wxString::Format(
            tabCount == 1 ? "Orrery was last closed with %d tab open. Reopen it?"
                          : "Orrery was last closed with %d tabs open. Reopen them?",
            tabCount);
        wxTEST_DIALOG(tabs = OfferWorkspaces(nullptr, folder, retire), ExpectBox(question, "Workspace", wxID_YES));
        Orrery* frame = EmptyFrame(keepIn, std::move(retire));
        auto reopen = [&] {
            frame->workspace->Reopen(std::move(tabs));
            EXPECT_TRUE(WaitUntil([frame] { return frame->workspace->Settled(); }, 30000));
        };
        if (askFor) {
            wxTEST_DIALOG(reopen(), EnterPassword(TestServerParams().password, *askFor));
        } else {
            reopen();
        }
        return frame;
    }

    std::vector<Orrery*> frames;
};

Edit* PageEditor(Orrery* frame, int page)
{
    return frame->editNotebook->GetPageEditors()[static_cast<std::size_t>(page)];
}

std::string RawText(Edit* editor)
{
    const wxCharBuffer bytes = editor->GetTextRaw();
    return std::string(bytes.data(), bytes.length());
}

// Each way the program can end: Exit and SIGTERM right after the last key
// (the last changes are written on the way out), and kill -9 once a second
// has passed since the last key (they were written by then). Three tabs are
// opened and the second closed: it never comes back.
struct EndCase {
    const char* name;
    const char* end;  // the child's plan
    int signal;       // 0: the child exits by itself
    int waitMs;       // after the last key, before the signal
};

class WorkspaceEndTest : public WorkspaceTest, public testing::WithParamInterface<EndCase> {};

TEST_P(WorkspaceEndTest, TabsComeBackByteForByteWithCaretAndSelection)
{
    const EndCase& end = GetParam();
    TempDir state, work, again;
    const std::vector<PlanTab> planned = {
        {"first", AwkwardText(1, 200000), 1200, 900},
        {"closed", AwkwardText(2, 1000), 0, 0},
        {"third", AwkwardText(3, 5000), 40, 40},
    };
    const std::string typed = "SELECT 42;";
    // The first tab's session uses another database than it was opened with.
    Child child(WritePlan(work.path, planned, {1}, typed, end.end, "use 0 " + TestServerParams().oddDb + "\n"),
                state.path);
    ASSERT_EQ(child.FirstLine(), "typed ok");
    if (end.waitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(end.waitMs));
    if (end.signal)
        child.Signal(end.signal);
    const int status = child.Wait();
    EXPECT_EQ(status, end.signal == SIGKILL ? 128 + SIGKILL : 0);

    const wxString user = wxString::FromUTF8(TestServerParams().user);
    Orrery* frame = Reopen(Folder(state), Folder(again), 2, &user);
    EditNotebook* notebook = frame->editNotebook;
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    EXPECT_EQ(notebook->GetPageText(0), "first");
    EXPECT_EQ(notebook->GetPageText(1), "third");
    EXPECT_EQ(RawText(PageEditor(frame, 0)), planned[0].text);
    EXPECT_EQ(RawText(PageEditor(frame, 1)), planned[2].text + typed);
    EXPECT_EQ(PageEditor(frame, 0)->GetCurrentPos(), 1200);
    EXPECT_EQ(PageEditor(frame, 0)->GetAnchor(), 900);
    EXPECT_EQ(PageEditor(frame, 1)->GetCurrentPos(), 40);
    // Back on their connections, to the server they had.
    for (int page = 0; page < 2; ++page) {
        Connection* connection = notebook->PageConnection(page);
        ASSERT_NE(connection, nullptr) << frame->workspace->WhyWaiting(page);
        EXPECT_EQ(connection->Params().port, TestServerParams().port);
        EXPECT_EQ(connection->CurrentDatabase(), page == 0 ? TestServerParams().oddDb : TestServerParams().db);
    }
    // The tree's n-th server node is the n-th page's, named after it.
    const wxTreeItemId root = frame->schemaTree->GetRootItem();
    ASSERT_EQ(frame->schemaTree->GetChildrenCount(root, false), 2u);
    wxTreeItemIdValue cookie;
    EXPECT_TRUE(frame->schemaTree->GetItemText(frame->schemaTree->GetFirstChild(root, cookie)).StartsWith("first (MySQL "));

    // Once the new program's file holds the tabs, the old file is gone: a
    // later start reopens them once, not twice.
    ASSERT_TRUE(frame->workspace->Keeper()->Writer().WaitWritten(5000));
    frame->workspace->Keeper()->TakeChanges();
    ASSERT_TRUE(frame->workspace->Keeper()->Writer().WaitWritten(5000));
    EXPECT_TRUE(FilesIn(Folder(state)).empty());
    // The folder and the file are the user's alone.
    struct stat info;
    ASSERT_EQ(::stat(Folder(again).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(frame->workspace->Keeper()->Writer().Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    SaveScreenshot("workspace-reopened-" + std::string(end.name));
}

INSTANTIATE_TEST_SUITE_P(Ends, WorkspaceEndTest,
                         testing::Values(EndCase{"exit", "exit", 0, 0}, EndCase{"sigterm", "wait", SIGTERM, 0},
                                         EndCase{"sigkill", "wait", SIGKILL, 1100}),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Two programs at once: each holds its own file, a third start offers
// neither while they run, and after both were killed each one's tab comes
// back whole, neither overwritten by the other.
TEST_F(WorkspaceTest, TwoProgramsKeepTheirOwnTabs)
{
    TempDir state, workA, workB, again;
    const std::string textA = AwkwardText(10, 30000), textB = AwkwardText(11, 40000);
    // One types after the other (the keys go to one window at a time); both
    // run on.
    Child a(WritePlan(workA.path, {{"alpha", textA, 5, 5}}, {}, "-- a", "wait"), state.path);
    ASSERT_EQ(a.FirstLine(), "typed ok");
    Child b(WritePlan(workB.path, {{"beta", textB, 7, 7}}, {}, "-- b", "wait"), state.path);
    ASSERT_EQ(b.FirstLine(), "typed ok");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(FilesIn(Folder(state)).size(), 2u);
    {
        FreeWorkspaces whileRunning = TakeFreeWorkspaces(Folder(state));
        EXPECT_TRUE(whileRunning.files.empty());
        EXPECT_TRUE(whileRunning.damaged.empty());
    }
    a.Signal(SIGKILL);
    b.Signal(SIGKILL);
    a.Wait();
    b.Wait();

    const wxString user = wxString::FromUTF8(TestServerParams().user);
    Orrery* frame = Reopen(Folder(state), Folder(again), 2, &user);
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    std::vector<std::string> texts = {RawText(PageEditor(frame, 0)), RawText(PageEditor(frame, 1))};
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected = {textA + "-- a", textB + "-- b"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

// A saved profile's tabs come back under that profile, by its name: with its
// password from the keyring, or asked for naming the profile; when the
// profile is gone, its tab stays unconnected rather than going to another
// profile of the same server and user.
TEST_F(WorkspaceTest, ProfileTabsNeverComeBackUnderAnotherProfile)
{
    TempDir state, config, again;
    const ConfigHome home(config.path);
    const TestServer& server = TestServerParams();
    const wxString port = wxString::Format("%u", server.port);
    for (const char* name : {"ws-alpha", "ws-beta", "ws-gamma"})
        SaveProfile(name, server.host, server.user, server.password, port, server.db);
    WaitUntil([] { return PendingPasswordStores() == 0; });
    ClearPassword("ws-beta");
    RunPendingEvents(200);

    {
        std::vector<Orrery*> made;
        DbSession session;
        session.name = "ws-alpha";
        session.handle = NewHandle();
        ASSERT_NE(ConnectServer(session.handle, server.host, server.user, server.password, server.db, port), nullptr);
        session.facts = FactsOfHandle(session.handle);
        auto* frame = static_cast<Orrery*>(CreateMainFrame(&session));
        frames.push_back(frame);
        StartFrameWorkspace(frame, Folder(state), {});
        for (const char* name : {"ws-beta", "ws-gamma"}) {
            MYSQL* handle = NewHandle();
            ASSERT_NE(ConnectServer(handle, server.host, server.user, server.password, server.db, port), nullptr);
            frame->editNotebook->AddEditPage(handle, FactsOfHandle(handle), name);
            PageEditor(frame, static_cast<int>(frame->editNotebook->GetPageCount()) - 1)->AddText(name);
        }
        PageEditor(frame, 0)->AddText("ws-alpha");
        frame->Destroy();
        frames.clear();
        RunPendingEvents(200);
    }
    std::vector<TabState> saved;
    const std::vector<std::string> files = FilesIn(Folder(state));
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(ReadWorkspaceTabs(Folder(state) + "/" + files[0], saved, nullptr));
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].link.profile, "ws-alpha");
    EXPECT_EQ(saved[1].link.profile, "ws-beta");
    // Never a password in the file.
    EXPECT_EQ(ReadFile(Folder(state) + "/" + files[0]).find(server.password), std::string::npos);

    // ws-gamma is deleted: the file keeps the other two.
    WriteFile(CurrentProfileFilePath(), "<?xml version=\"1.0\"?><xml></xml>");
    for (const char* name : {"ws-beta", "ws-alpha"})
        SaveProfile(name, server.host, server.user, server.password, port, server.db);
    WaitUntil([] { return PendingPasswordStores() == 0; });
    ClearPassword("ws-beta");
    RunPendingEvents(200);

    // One question, naming ws-beta: ws-alpha's password is in the keyring.
    const wxString beta = "ws-beta";
    Orrery* frame = Reopen(Folder(state), Folder(again), 3, &beta);
    EditNotebook* notebook = frame->editNotebook;
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(RawText(PageEditor(frame, page)), notebook->GetPageText(static_cast<std::size_t>(page)).utf8_string());
    EXPECT_NE(notebook->PageConnection(0), nullptr) << frame->workspace->WhyWaiting(0);
    EXPECT_NE(notebook->PageConnection(1), nullptr) << frame->workspace->WhyWaiting(1);
    EXPECT_EQ(notebook->PageConnection(2), nullptr);
    EXPECT_TRUE(frame->workspace->WhyWaiting(2).Contains("\"ws-gamma\" is not there any more"))
        << frame->workspace->WhyWaiting(2);
    // Kept as ws-gamma's for a later start, not as another profile's.
    frame->workspace->Keeper()->TakeChanges();
    ASSERT_TRUE(frame->workspace->Keeper()->Writer().WaitWritten(5000));
    std::vector<TabState> kept;
    ASSERT_TRUE(ReadWorkspaceTabs(frame->workspace->Keeper()->Writer().Path(), kept, nullptr));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].link.profile, "ws-alpha");
    EXPECT_EQ(kept[1].link.profile, "ws-beta");
    EXPECT_EQ(kept[2].link.profile, "ws-gamma");
    for (const char* name : {"ws-alpha", "ws-beta"})
        ClearPassword(name);
    RunPendingEvents(200);
}

// The tabs of one connection come back together: one connection with its
// tabs in their order, each on a session of its own once it is connected.
TEST_F(WorkspaceTest, AConnectionsTabsComeBackTogether)
{
    TempDir state, config, again;
    const ConfigHome home(config.path);
    const TestServer& server = TestServerParams();
    const wxString port = wxString::Format("%u", server.port);
    SaveProfile("ws-group", server.host, server.user, server.password, port, server.db);
    WaitUntil([] { return PendingPasswordStores() == 0; });
    {
        DbSession session;
        session.name = "ws-group";
        session.handle = NewHandle();
        ASSERT_NE(ConnectServer(session.handle, server.host, server.user, server.password, server.db, port), nullptr);
        session.facts = FactsOfHandle(session.handle);
        auto* frame = static_cast<Orrery*>(CreateMainFrame(&session));
        frames.push_back(frame);
        StartFrameWorkspace(frame, Folder(state), {});
        PageEditor(frame, 0)->AddText("first");
        const int tab = frame->editNotebook->AddQueryTab(0, "second");
        ASSERT_EQ(tab, 1);
        ASSERT_TRUE(WaitUntil([frame] { return frame->editNotebook->PageConnection(1) != nullptr; }));
        frame->Destroy();
        frames.clear();
        RunPendingEvents(200);
    }
    std::vector<TabState> saved;
    const std::vector<std::string> files = FilesIn(Folder(state));
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(ReadWorkspaceTabs(Folder(state) + "/" + files[0], saved, nullptr));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].link.profile, "ws-group");
    EXPECT_EQ(saved[1].link.profile, "ws-group");
    EXPECT_NE(saved[0].link.group, 0);
    EXPECT_EQ(saved[0].link.group, saved[1].link.group);

    Orrery* frame = Reopen(Folder(state), Folder(again), 2, nullptr);
    EditNotebook* notebook = frame->editNotebook;
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    EXPECT_EQ(notebook->ServerCount(), 1);
    EXPECT_EQ(frame->schemaTree->GetChildrenCount(frame->schemaTree->GetRootItem(), false), 1u);
    EXPECT_EQ(RawText(PageEditor(frame, 0)), "first");
    EXPECT_EQ(RawText(PageEditor(frame, 1)), "second");
    ASSERT_TRUE(WaitUntil([notebook] { return notebook->PageConnection(0) && notebook->PageConnection(1); }, 20000));
    EXPECT_NE(notebook->PageConnection(0)->ServerThreadId(), notebook->PageConnection(1)->ServerThreadId());
    ClearPassword("ws-group");
    RunPendingEvents(200);
}

// A tab opened from a file comes back with its file, as differing from it,
// and knowing the file as it read it: a change made on disk by another
// program meanwhile is asked about, not written over unseen.
TEST_F(WorkspaceTest, FileTabComesBackKnowingItsFile)
{
    TempDir state, again, files;
    const std::string path = files.path + "/query.sql";
    WriteFile(path, "SELECT 1;\n");
    {
        const TestServer& server = TestServerParams();
        DbSession session;
        session.name = "file-tab";
        session.handle = NewHandle();
        ASSERT_NE(ConnectServer(session.handle, server.host, server.user, server.password, server.db,
                                wxString::Format("%u", server.port)),
                  nullptr);
        session.facts = FactsOfHandle(session.handle);
        auto* frame = static_cast<Orrery*>(CreateMainFrame(&session));
        StartFrameWorkspace(frame, Folder(state), {});
        Edit* editor = PageEditor(frame, 0);
        ASSERT_TRUE(editor->LoadFile(wxString::FromUTF8(path)));
        editor->DocumentEnd();
        editor->AddText("-- more");
        frame->Destroy();
        RunPendingEvents(200);
    }
    WriteFile(path, "SELECT 2; -- changed by another program\n");

    // Its connection's password is asked for, and the shown tab asks about its file.
    std::vector<HeldWorkspace> retire;
    std::vector<TabState> tabs;
    wxTEST_DIALOG(tabs = OfferWorkspaces(nullptr, Folder(state), retire),
                  ExpectBox("Orrery was last closed with 1 tab open. Reopen it?", "Workspace", wxID_YES));
    Orrery* frame = EmptyFrame(Folder(again), std::move(retire));
    wxTEST_DIALOG(
        {
            frame->workspace->Reopen(std::move(tabs));
            EXPECT_TRUE(WaitUntil([frame] { return frame->workspace->Settled(); }, 30000));
        },
        EnterPassword(TestServerParams().password, wxString::FromUTF8(TestServerParams().user)),
        ExpectBoxHolding({"was changed on disk by another program", "unsaved changes"}, wxID_NO));
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 1u);
    Edit* editor = PageEditor(frame, 0);
    EXPECT_EQ(editor->fileName, wxString::FromUTF8(path));
    EXPECT_EQ(RawText(editor), "SELECT 1;\n-- more");
    EXPECT_TRUE(editor->Modified());
    EXPECT_NE(frame->editNotebook->PageConnection(0), nullptr);
}

// A server that does not answer: the tab comes back with its text,
// unconnected, says so in the tree and the query log, stays in the
// workspace as it was, and connects once the server answers.
TEST_F(WorkspaceTest, UnreachableServerTabComesBackUnconnectedAndConnectsLater)
{
    TempDir state, again;
    ASSERT_TRUE(MakeWorkspaceFolder(Folder(state), nullptr));
    const unsigned int port = FreePort();
    const std::string text = AwkwardText(20, 3000);
    WriteWorkspace(Folder(state) + "/workspace-gone.sqlite", TypedTab("far", text, port));

    const wxString user = wxString::FromUTF8(TestServerParams().user);
    Orrery* frame = Reopen(Folder(state), Folder(again), 1, &user);
    EditNotebook* notebook = frame->editNotebook;
    ASSERT_EQ(notebook->GetPageCount(), 1u);
    EXPECT_EQ(RawText(PageEditor(frame, 0)), text);
    EXPECT_EQ(notebook->PageConnection(0), nullptr);
    EXPECT_FALSE(frame->workspace->WhyWaiting(0).empty());
    const wxTreeItemId root = frame->schemaTree->GetRootItem();
    wxTreeItemIdValue cookie;
    const wxTreeItemId node = frame->schemaTree->GetFirstChild(root, cookie);
    EXPECT_TRUE(frame->schemaTree->GetItemText(node).StartsWith("far (not connected: ")) << frame->schemaTree->GetItemText(node);
    EXPECT_TRUE(frame->queryLog->GetText().Contains("# far: not connected: "));
    SaveScreenshot("workspace-unreachable");

    // Kept for the next start with its server, though it is not connected.
    frame->workspace->Keeper()->TakeChanges();
    ASSERT_TRUE(frame->workspace->Keeper()->Writer().WaitWritten(5000));
    std::vector<TabState> kept;
    ASSERT_TRUE(ReadWorkspaceTabs(frame->workspace->Keeper()->Writer().Path(), kept, nullptr));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].link.port, port);
    EXPECT_EQ(kept[0].text, text);

    // The server answers; the user's Reconnect on the tab's server node.
    PortForward forward(port, TestServerParams().port);
    frame->schemaTree->SelectItem(node);
    frame->ProcessCommand(ID_SCHEMA_SERVER_RECONNECT);
    ASSERT_TRUE(WaitUntil([notebook] { return notebook->PageConnection(0) != nullptr; }, 20000))
        << frame->workspace->WhyWaiting(0);
    EXPECT_EQ(frame->workspace->WaitingPages(), 0);
    EXPECT_TRUE(frame->schemaTree->GetItemText(node).StartsWith("far (MySQL ")) << frame->schemaTree->GetItemText(node);
    EXPECT_EQ(RawText(PageEditor(frame, 0)), text);
    frame->Destroy();
    frames.clear();
    RunPendingEvents(200);
}

// A workspace file that cannot be read: told once, kept aside under a new
// name with its bytes as they were, never deleted; the start goes on with
// no workspace.
struct DamagedCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* why;
};

class WorkspaceDamagedTest : public WorkspaceTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(WorkspaceDamagedTest, IsToldOnceAndKeptAside)
{
    TempDir state;
    ASSERT_TRUE(MakeWorkspaceFolder(Folder(state), nullptr));
    const std::string path = Folder(state) + "/workspace-damaged.sqlite";
    GetParam().make(path);
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());

    std::vector<HeldWorkspace> retire;
    std::vector<TabState> tabs;
    wxTEST_DIALOG(tabs = OfferWorkspaces(nullptr, Folder(state), retire),
                  ExpectBoxHolding({"could not be read", path, GetParam().why, "kept as"}, wxID_OK));
    EXPECT_TRUE(tabs.empty());
    EXPECT_TRUE(retire.empty());
    const std::vector<std::string> files = FilesIn(Folder(state));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("workspace-damaged.sqlite.damaged-", 0), 0u) << files[0];
    EXPECT_EQ(ReadFile(Folder(state) + "/" + files[0]), bytes);

    // Told once: the next start says nothing (an unexpected box fails).
    EXPECT_TRUE(OfferWorkspaces(nullptr, Folder(state), retire).empty());
    EXPECT_EQ(FilesIn(Folder(state)), files);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WorkspaceDamagedTest,
    testing::Values(
        DamagedCase{"garbage", [](const std::string& path) { WriteFile(path, std::string(5000, '\x5a')); },
                    "not a database"},
        DamagedCase{"truncated",
                    [](const std::string& path) {
                        WriteWorkspace(path, TypedTab("t", AwkwardText(30, 300000), 3306));
                        ASSERT_EQ(::truncate(path.c_str(), 150000), 0);
                    },
                    "malformed"},
        DamagedCase{"other_database",
                    [](const std::string& path) {
                        sqlite3* db = nullptr;
                        sqlite3_open(path.c_str(), &db);
                        sqlite3_exec(db, "CREATE TABLE notes(x); INSERT INTO notes VALUES (1);", nullptr, nullptr, nullptr);
                        sqlite3_close(db);
                    },
                    "not a workspace"},
        DamagedCase{"later_version",
                    [](const std::string& path) {
                        WriteWorkspace(path, TypedTab("t", "SELECT 1", 3306));
                        sqlite3* db = nullptr;
                        sqlite3_open(path.c_str(), &db);
                        sqlite3_exec(db, "PRAGMA user_version = 9", nullptr, nullptr, nullptr);
                        sqlite3_close(db);
                    },
                    "later version"}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// The start's question: Discard deletes the workspace, Not Now leaves it for
// a later start, Reopen hands its tabs over (the file is held, to be deleted
// once the new workspace holds them).
TEST_F(WorkspaceTest, QuestionAnswersDecideWhatBecomesOfTheFile)
{
    TempDir state;
    ASSERT_TRUE(MakeWorkspaceFolder(Folder(state), nullptr));
    const std::string path = Folder(state) + "/workspace-earlier.sqlite";
    WriteWorkspace(path, TypedTab("t", "SELECT 1", 3306));
    const wxString question = "Orrery was last closed with 1 tab open. Reopen it?";
    std::vector<HeldWorkspace> retire;
    std::vector<TabState> tabs;

    wxTEST_DIALOG(tabs = OfferWorkspaces(nullptr, Folder(state), retire), ExpectBox(question, "Workspace", wxID_CANCEL));
    EXPECT_TRUE(tabs.empty());
    EXPECT_EQ(FilesIn(Folder(state)), std::vector<std::string>{"workspace-earlier.sqlite"});

    wxTEST_DIALOG(tabs = OfferWorkspaces(nullptr, Folder(state), retire), ExpectBox(question, "Workspace", wxID_YES));
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].text, "SELECT 1");
    ASSERT_EQ(retire.size(), 1u);
    // Held: another program starting now does not offer it.
    EXPECT_TRUE(TakeFreeWorkspaces(Folder(state)).files.empty());
    retire.clear();

    wxTEST_DIALOG(tabs = OfferWorkspaces(nullptr, Folder(state), retire), ExpectBox(question, "Workspace", wxID_NO));
    EXPECT_TRUE(tabs.empty());
    EXPECT_TRUE(FilesIn(Folder(state)).empty());
}

}  // namespace
