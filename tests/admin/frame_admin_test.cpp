// The administration panes as the frame opens them from the View menu: they
// follow the current editor page's connection and close with it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/stattext.h>

#include "admin/admin_pane.h"
#include "admin/processes_view.h"
#include "admin/users_view.h"
#include "app/frame_admin.h"
#include "connect/conn_dlg.h"
#include "db/connection.h"
#include "history/history_recorder.h"
#include "tests/admin/admin_expect.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/conn_dlg_expect.h"
#include "ui/window_ids.h"

namespace {

class FrameAdminTest : public FrameTest {};

}  // namespace

TEST_F(FrameAdminTest, ProcessesFollowTheCurrentConnectionAndCloseWithIt)
{
    AdminPane* pane = ProcessesPane(frame);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(frame->auiManager.GetPane(pane).IsShown());
    Menu(ID_MENU_PROCESSES);
    EXPECT_TRUE(frame->auiManager.GetPane(pane).IsShown());
    EXPECT_EQ(frame->auiManager.GetPane(pane).caption, "Processes - test");
    const unsigned long first = frame->editNotebook->PageServerKey(0);
    auto* firstView = dynamic_cast<ProcessesView*>(pane->PageOf(first));
    ASSERT_NE(firstView, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return firstView->Refreshes() > 0; }));
    // The page's connection is one of the program's own sessions.
    EXPECT_EQ(firstView->MarkOf(frame->editNotebook->PageConnection(0)->ServerThreadId()), "Orrery");
    SaveScreenshot("processes_pane");

    // Another tab of the same connection shows the same list.
    const int tab = frame->editNotebook->AddQueryTab(0);
    ASSERT_EQ(tab, 1);
    frame->editNotebook->SetSelection(static_cast<size_t>(tab));
    RunPendingEvents(20);
    EXPECT_EQ(pane->ShownName(), "test");
    EXPECT_EQ(pane->PageOf(first), firstView);

    // A second connection has no list until asked for one, then its own.
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION), wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer());
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 3u);
    frame->editNotebook->SetSelection(2);
    RunPendingEvents(20);
    EXPECT_EQ(frame->auiManager.GetPane(pane).caption, "Processes");
    Menu(ID_MENU_PROCESSES);
    const unsigned long second = frame->editNotebook->PageServerKey(2);
    ASSERT_NE(pane->PageOf(second), nullptr);
    EXPECT_NE(pane->PageOf(second), pane->PageOf(first));
    frame->editNotebook->SetSelection(0);
    RunPendingEvents(20);
    EXPECT_EQ(pane->ShownName(), "test");

    // Close Connection on the first server node closes its list, not the other.
    frame->schemaTree->SelectItem(ServerNode(), true);
    wxCommandEvent close(wxEVT_MENU, ID_SCHEMA_SERVER_CLOSE);
    frame->HandleWindowEvent(close);
    ASSERT_TRUE(WaitUntil([&] { return pane->PageOf(first) == nullptr; }));
    EXPECT_NE(pane->PageOf(second), nullptr);
}

namespace {

bool Holds(const std::filesystem::path& file, const std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

// Every regular file in the folder (and, when asked, below it) whose bytes
// hold the text.
std::vector<std::string> FilesHolding(const std::string& folder, bool below, const std::string& text, int* scanned)
{
    std::vector<std::string> holding;
    std::error_code error;
    auto check = [&](const std::filesystem::directory_entry& entry) {
        if (!entry.is_regular_file(error))
            return;
        ++*scanned;
        if (Holds(entry.path(), text))
            holding.push_back(entry.path().string());
    };
    if (below)
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            check(*it);
    else
        for (auto it = std::filesystem::directory_iterator(folder, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            check(*it);
    return holding;
}

}  // namespace

TEST_F(FrameAdminTest, UsersFromTheServerNodeAndAPasswordTypedThereInNoFile)
{
    // Made now, so that it is in no file before the test (this binary included).
    const std::string password = "Typed-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    ExecAdminSql("DROP USER IF EXISTS 'adm_file'@'127.0.0.1'");
    frame->schemaTree->SelectItem(ServerNode(), true);
    wxCommandEvent users(wxEVT_MENU, ID_SCHEMA_SERVER_USERS);
    frame->HandleWindowEvent(users);
    RunPendingEvents(20);
    AdminPane* pane = UsersPane(frame);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(frame->auiManager.GetPane(pane).IsShown());
    auto* view = dynamic_cast<UsersView*>(pane->PageOf(frame->editNotebook->PageServerKey(0)));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return view->Loads() > 0; }));

    wxTEST_DIALOG(view->CreateUser(), ExpectTextEntry("Create User", "", "adm_file@127.0.0.1"),
                  ExpectTextEntry("Create User", "", password));
    const unsigned loads = view->Loads();
    wxTEST_DIALOG(view->Apply(), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_TRUE(WaitUntil([&] { return view->Loads() > loads; }));
    EXPECT_EQ(view->Notice()->GetLabel(), "Sent 1 statement.");
    // The account works with the password typed.
    ConnectParams params;
    params.host = TestServerParams().host;
    params.port = TestServerParams().port;
    params.user = "adm_file";
    params.password = password;
    MYSQL* handle = ConnectWithParams(NewHandle(), params);
    EXPECT_NE(handle, nullptr) << "the account was not made with the password typed";
    if (handle)
        CloseHandle(handle);

    // An ordinary run beside it goes to the query log and the history as usual.
    frame->RunOnCurrentPage("SELECT 'history is kept' AS note", false);
    WaitForRuns();
    ASSERT_TRUE(frame->historyRecorder->WaitWritten(10000));
    EXPECT_FALSE(frame->queryLog->GetText().Contains(password));
    EXPECT_TRUE(frame->queryLog->GetText().Contains("history is kept"));
    frame->Destroy();
    frame = nullptr;
    RunPendingEvents(50);

    int scanned = 0;
    std::vector<std::string> holding;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        if (const char* folder = std::getenv(variable))
            for (const std::string& file : FilesHolding(folder, true, password, &scanned))
                holding.push_back(file);
    // The profile file and the workspace are kept in the working folder.
    for (const std::string& file : FilesHolding(std::filesystem::current_path().string(), false, password, &scanned))
        holding.push_back(file);
    EXPECT_GT(scanned, 0);
    EXPECT_TRUE(holding.empty()) << "the password is in " << holding.front();
    ExecAdminSql("DROP USER IF EXISTS 'adm_file'@'127.0.0.1'");
}
