// A connection through an SSH tunnel in the main window: the tree names the
// path, Stop goes through the same tunnel, a tunnel that ends is told when
// the next statement fails, Reconnect makes it again, and Exit leaves no ssh.
#include <csignal>
#include <memory>

#include <gtest/gtest.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "app/main_frame.h"
#include "app/orrery_frame.h"
#include "connect/conn_dlg.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/db_session.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "schema/schema_commands.h"
#include "tests/support/conn_dlg_expect.h"
#include "tests/support/message_page.h"
#include "tests/support/screenshot.h"
#include "tests/support/ssh_test_env.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"
#include "ui/window_ids.h"

namespace {

class SshFrameTest : public SshServersTest {
protected:
    void SetUp() override
    {
        SshServersTest::SetUp();
        if (IsSkipped())
            return;
        session = std::make_unique<DbSession>();
        ConnDlg dlg(session.get(), wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        dlg.ssh.destination = "db-inner";
        int result = 0;
        wxTEST_DIALOG(result = dlg.ShowModal(),
                      wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer().SaveAs("tunnelled"));
        ASSERT_EQ(result, wxID_OK);
        ASSERT_NE(session->facts.tunnel, nullptr);
        tunnel = session->facts.tunnel.get();
        frame = static_cast<Orrery*>(CreateMainFrame(session.get()));
        RunPendingEvents();
        ASSERT_TRUE(WaitUntil([this] { return !frame->editNotebook->AnyRunInFlight(); }));
        RunPendingEvents(100);
    }

    void TearDown() override
    {
        if (frame && !frame->IsBeingDeleted())
            frame->Destroy();
        RunPendingEvents();
        LeaveNoSsh();
    }

    void Run(const wxString& sql)
    {
        frame->editNotebook->CurrentEditor()->SetText(sql);
        // Marks the text as unmodified, so closing the window later finds no unsaved edit in it.
        frame->editNotebook->CurrentEditor()->SetSavePoint();
        frame->ProcessCommand(ID_MENU_RUN_ALL);
        RunPendingEvents(20);
        // Returns only when the run has ended, so callers can read Messages() straight away.
        EXPECT_TRUE(WaitUntil([this] { return !frame->editNotebook->AnyRunInFlight(); }, 60000));
        RunPendingEvents(20);
    }

    wxString Messages() const { return MessageText(frame->CurrentResults()); }

    wxTreeItemId ServerNode() const
    {
        wxTreeItemIdValue cookie;
        return frame->schemaTree->GetFirstChild(frame->schemaTree->GetRootItem(), cookie);
    }

    std::unique_ptr<DbSession> session;
    SshTunnel* tunnel = nullptr;
    // Becomes null when the toolkit deletes the frame, which is how the test sees that Exit has
    // finished.
    wxWeakRef<Orrery> frame;
};

TEST_F(SshFrameTest, TheTunnelLivesAndEndsWithTheConnection)
{
    EXPECT_TRUE(frame->schemaTree->GetItemText(ServerNode()).StartsWith("tunnelled via db-inner (MySQL "))
        << frame->schemaTree->GetItemText(ServerNode());
    // The status bar names the host typed and the tunnel, not the socket's
    // "localhost", from the start and after a run.
    const wxString hostShown = wxString::FromUTF8(TestServerParams().host) + " via db-inner";
    EXPECT_EQ(frame->statusBar->GetStatusText(1), hostShown);
    // Wide enough to be read whole.
    EXPECT_GT(frame->statusBar->GetStatusWidth(1), frame->statusBar->GetTextExtent(hostShown).x);
    SaveScreenshot("frame_ssh");
    Run("select 'through the tunnel'");
    EXPECT_EQ(Messages(), "\n1 rows in set\n");
    EXPECT_EQ(frame->statusBar->GetStatusText(1), hostShown);

    // Stop reaches the server through the same tunnel.
    frame->editNotebook->CurrentEditor()->SetText("select sleep(30)");
    frame->ProcessCommand(ID_MENU_RUN_ALL);
    RunPendingEvents(500);
    frame->ProcessCommand(ID_MENU_STOP);
    EXPECT_TRUE(WaitUntil([this] { return !frame->editNotebook->AnyRunInFlight(); }, 10000));
    RunPendingEvents(20);

    // ssh ends under the connection: the next statement says so.
    const pid_t first = tunnel->ProcessId();
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    ASSERT_TRUE(WaitUntil([this] { return !tunnel->Alive(); }, 5000));
    Run("select 1");
    EXPECT_TRUE(Messages().Contains("The SSH tunnel to db-inner ended: ssh was ended by signal 9"))
        << Messages();

    // Reconnect makes a new tunnel.
    frame->schemaTree->SelectItem(ServerNode());
    RunSchemaCommand(ID_SCHEMA_SERVER_RECONNECT, frame->editNotebook, ServerNode(), frame->schemaTree,
                     frame->statusBar, frame->dbChoice, frame->queryLog, frame->CurrentResults());
    EXPECT_TRUE(WaitUntil([this] { return frame->queryLog->GetText().Contains("# Reconnect to Server"); }, 20000))
        << frame->queryLog->GetText();
    EXPECT_TRUE(frame->queryLog->GetText().Contains("# Reconnect to Server " + hostShown + "\n"))
        << frame->queryLog->GetText();
    EXPECT_TRUE(tunnel->Alive());
    const pid_t second = tunnel->ProcessId();
    EXPECT_NE(second, first);
    Run("select 'again'");
    EXPECT_EQ(Messages(), "\n1 rows in set\n");

    // Exit: the connection ends, and its ssh with it.
    frame->ProcessCommand(ID_MENU_EXIT);
    RunPendingEvents(200);
    EXPECT_TRUE(WaitUntil([this] { return !frame; }, 10000));
    EXPECT_TRUE(SshProcessGone(second));
    EXPECT_TRUE(RunningSshProcesses().empty());
}

}  // namespace
