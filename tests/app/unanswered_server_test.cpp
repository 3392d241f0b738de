// A server that stops answering (paused, as behind a dead link) never holds
// the window: the tree, Refresh, definitions, the database choice and New
// Connection wait off the window's thread, and end as usual once it answers.
#include <functional>
#include <string>

#include <wx/stc/stc.h>

#include "connect/conn_dlg.h"
#include "db/window_thread.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/conn_dlg_expect.h"
#include "tests/support/server_pause.h"
#include "ui/window_ids.h"

namespace {

// The longest the window's timer may go without a tick while the server is
// paused; a window that waits on the server stops ticking for the whole pause.
constexpr long long longestTickGapMs = 100;
constexpr int pauseMs = 1500;

class UnansweredServerTest : public FrameTest {
protected:
    wxTreeItemId Demo() const { return Child(ServerNode(), TestServerParams().db); }

    void Activate(wxTreeItemId item)
    {
        wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, item);
        frame->schemaTree->HandleWindowEvent(event);
    }

    void TreeCommand(int id, wxTreeItemId item)
    {
        frame->schemaTree->SelectItem(item, true);
        wxCommandEvent command(wxEVT_MENU, id);
        frame->HandleWindowEvent(command);
    }

    bool Idle() const { return !frame->editNotebook->AnyRunInFlight(); }
};

TEST_F(UnansweredServerTest, TreeRefreshDefinitionsAndTheDatabaseChoiceWaitOffTheWindowsThread)
{
    const wxString demo = wxString::FromUTF8(TestServerParams().db);
    const wxString odd = wxString::FromUTF8(TestServerParams().oddDb);
    WaitForRuns();
    ASSERT_TRUE(Demo().IsOk());

    struct Case {
        const char* name;
        std::function<void()> start;  // returns at once, the server being paused
        std::function<bool()> ended;  // the answer has been shown
    };
    const std::vector<Case> cases = {
        {"activating a database",
         [&] { Activate(Demo()); },
         [&] { return Idle() && Child(Demo(), "customers").IsOk(); }},
        {"opening its View folder",
         [&] { Activate(Child(Demo(), "View")); },
         [&] { return Idle() && Child(Child(Demo(), "View"), "customer_totals").IsOk(); }},
        {"a view's definition",
         [&] {
             frame->CurrentResults()->GetTextCtrl()->ClearAll();
             Activate(Child(Child(Demo(), "View"), "customer_totals"));
         },
         [&] {
             return Idle() &&
                    frame->CurrentResults()->GetTextCtrl()->GetText().Contains("customer_totals");
         }},
        {"the server's Refresh",
         [&] { TreeCommand(ID_SCHEMA_SERVER_REFRESH, ServerNode()); },
         [&] { return Idle() && Child(ServerNode(), odd).IsOk(); }},
        {"USE from the database choice",
         [&] {
             const int index = frame->dbChoice->FindString(odd, true);
             frame->dbChoice->SetSelection(index);
             wxCommandEvent chosen(wxEVT_CHOICE, frame->dbChoice->GetId());
             chosen.SetEventObject(frame->dbChoice);
             chosen.SetInt(index);
             chosen.SetString(odd);
             frame->dbChoice->HandleWindowEvent(chosen);
         },
         [&] { return Idle() && Status(3) == odd; }},
        {"activating the opened database again",
         [&] { Activate(Demo()); },
         [&] { return Idle() && Status(3) == demo; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long long gap = 0;
        {
            WindowThreadCheck check;
            TickWatch ticks;
            ServerPause pause(pauseMs);
            c.start();
            RunPendingEvents(300);
            EXPECT_FALSE(c.ended()) << "answered by a paused server";
            EXPECT_TRUE(WaitUntil(c.ended, 30000)) << "never ended after the server came back";
            gap = ticks.LongestGapMs();
        }
        EXPECT_LT(gap, longestTickGapMs);
    }
    SaveScreenshot("unanswered-server-after");
}

TEST_F(UnansweredServerTest, ARefreshWaitingOnASilentServerCanBeStoppedAndItsPageClosed)
{
    const wxString odd = wxString::FromUTF8(TestServerParams().oddDb);
    WaitForRuns();
    const size_t pages = frame->editNotebook->GetPageCount();
    long long gap = 0;
    {
        WindowThreadCheck check;
        TickWatch ticks;
        ServerPause pause(60000);
        TreeCommand(ID_SCHEMA_SERVER_REFRESH, ServerNode());
        RunPendingEvents(300);
        ASSERT_FALSE(Idle());
        // Stop gives up on reaching the server after a few seconds and cuts
        // the link: the Refresh fails with the client's error and keeps the list.
        wxTEST_DIALOG(
            {
                frame->ProcessCommand(ID_MENU_STOP);
                EXPECT_TRUE(WaitUntil([&] { return Idle(); }, 30000));
            },
            wxExpectModal<wxMessageDialog>(wxID_OK));
        EXPECT_TRUE(Child(ServerNode(), odd).IsOk());
        // The page's connection is free: its page can be closed.
        TreeCommand(ID_SCHEMA_SERVER_CLOSE, ServerNode());
        RunPendingEvents(100);
        EXPECT_EQ(frame->editNotebook->GetPageCount(), pages - 1);
        gap = ticks.LongestGapMs();
    }
    EXPECT_LT(gap, longestTickGapMs);
}

TEST_F(UnansweredServerTest, NewConnectionConnectsOffTheWindowsThread)
{
    WaitForRuns();
    long long gap = 0;
    {
        WindowThreadCheck check;
        TickWatch ticks;
        ServerPause pause(pauseMs);
        wxTEST_DIALOG(Menu(ID_MENU_NEW_CONNECTION),
                      wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer().SaveAs("late"));
        WaitForRuns();
        gap = ticks.LongestGapMs();
    }
    EXPECT_LT(gap, longestTickGapMs);
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    EXPECT_EQ(frame->editNotebook->GetPageText(1), "late");
    EXPECT_EQ(Status(3), wxString::FromUTF8(TestServerParams().db));
    EXPECT_TRUE(Child(frame->schemaTree->GetRootItem(), "late").IsOk() ||
                frame->schemaTree->GetChildrenCount(frame->schemaTree->GetRootItem(), false) == 2u);
}

}  // namespace
