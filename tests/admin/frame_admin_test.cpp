// The administration panes as the frame opens them from the View menu: they
// follow the current editor page's connection and close with it.
#include <wx/aui/framemanager.h>

#include "admin/admin_pane.h"
#include "admin/processes_view.h"
#include "app/frame_admin.h"
#include "connect/conn_dlg.h"
#include "db/connection.h"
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
    const ConnectionId first = frame->editNotebook->PageConnection(0)->Id();
    auto* firstView = dynamic_cast<ProcessesView*>(pane->PageOf(first));
    ASSERT_NE(firstView, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return firstView->Refreshes() > 0; }));
    // The page's connection is one of the program's own sessions.
    EXPECT_EQ(firstView->MarkOf(frame->editNotebook->PageConnection(0)->ServerThreadId()), "Orrery");
    SaveScreenshot("processes_pane");

    // A second connection has no list until asked for one, then its own.
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION), wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer());
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    frame->editNotebook->SetSelection(1);
    RunPendingEvents(20);
    EXPECT_EQ(frame->auiManager.GetPane(pane).caption, "Processes");
    Menu(ID_MENU_PROCESSES);
    const ConnectionId second = frame->editNotebook->PageConnection(1)->Id();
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
