// Ending the program: Exit, the close box with and without a tray, and the
// tray icon with its menu under a real tray.
#include <wx/grid.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include "app/about_box.h"
#include "app/task_bar_icon.h"
#include "db/query_batch.h"
#include "db/spill_file.h"
#include "results/result_notebook.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/menu_picker.h"
#include "tests/app/tray_process.h"
#include "tests/support/temp_folder.h"
#include "ui/window_ids.h"

namespace {

// Ends the program by menu, key, close box and tray, and checks whether the frame is gone, hidden
// or kept. The tests read a false `frame` as a destroyed window, so they let pending events run
// wherever destruction may come late. FrameExitTest works without a tray, where the close box
// means Exit. FrameTrayTest starts a tray before the frame is made, and there the close box only
// hides it. Both share this question, which must match the box word for word.
const char exitQuestion[] = "Some editor pages have unsaved text. Exit anyway?";

using FrameExitTest = FrameTest;

TEST_F(FrameExitTest, ExitEndsAtOnceWhenNothingIsModified)
{
    Menu(ID_MENU_EXIT);
    EXPECT_FALSE(frame);
}

// Exit with a big result shown, most of its rows on the spill file: the
// window, its grid and its connection go at once (the bound is generous;
// bench's end-10m times it).
TEST_F(FrameExitTest, ExitWithABigResultOnTheSpillFileEndsAtOnce)
{
    TempDir spill;
    SetSpillFolder(spill.path);
    SetResultMemoryBudget(1 << 20);
    Editor()->SetText("select seq, repeat('x', 100) from seq_1_to_500000");
    Menu(ID_MENU_RUN_ALL);
    ASSERT_EQ(frame->CurrentResults()->GetGrids().size(), 1u);
    EXPECT_EQ(frame->CurrentResults()->GetGrids().front()->GetNumberRows(), 500000);
    Editor()->SetSavePoint();
    wxStopWatch watch;
    Menu(ID_MENU_EXIT);
    EXPECT_FALSE(frame);
    EXPECT_LT(watch.Time(), 10000);
    SetResultMemoryBudget(0);
    SetSpillFolder("");
    EXPECT_TRUE(FolderIsEmpty(spill.path));
}

TEST_F(FrameExitTest, ExitAsksBeforeThrowingAwayUnsavedText)
{
    Editor()->SetText("unsaved");
    // After No the pointer alone proves little, because wxWidgets may delete a top-level window
    // later. That is why IsBeingDeleted is checked too.
    wxTEST_DIALOG(Menu(ID_MENU_EXIT), ExpectBox(exitQuestion, "Exit", wxID_NO));
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_TRUE(frame->IsShown());

    wxTEST_DIALOG(Menu(ID_MENU_EXIT), ExpectBox(exitQuestion, "Exit", wxID_YES));
    EXPECT_FALSE(frame);
}

TEST_F(FrameExitTest, EscapeInAnEditorPageIsExitAndF8IsAutoComp)
{
    Editor()->SetFocus();
    // Focus moves through the event loop, so a key sent before this wait could miss the editor.
    ASSERT_TRUE(WaitUntil([this] { return wxWindow::FindFocus() == Editor(); }));
    wxUIActionSimulator keys;
    keys.Char(WXK_F8);
    EXPECT_TRUE(WaitUntil([this] { return frame->autoComp; }));

    // Escape in an open menu only closes the menu.
    bool menuOpen = false;
    // Skip() passes the event on, so these probes do not take it from other handlers.
    frame->Bind(wxEVT_MENU_OPEN, [&menuOpen](wxMenuEvent& event) { menuOpen = true; event.Skip(); });
    frame->Bind(wxEVT_MENU_CLOSE, [&menuOpen](wxMenuEvent& event) { menuOpen = false; event.Skip(); });
    // The point lies 111 pixels right of and 12 below the menu bar's corner. It has to hit a menu
    // title, or menuOpen stays false and the test stops.
    keys.MouseMove(frame->GetMenuBar()->GetScreenPosition() + wxPoint(111, 12));
    keys.MouseClick();
    ASSERT_TRUE(WaitUntil([&menuOpen] { return menuOpen; }));
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&menuOpen] { return !menuOpen; }));
    // Gives an Escape that had wrongly reached Exit time to destroy the frame before the check.
    RunPendingEvents(100);
    ASSERT_TRUE(frame);

    Editor()->SetFocus();
    ASSERT_TRUE(WaitUntil([this] { return wxWindow::FindFocus() == Editor(); }));
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([this] { return !frame; }));
}

TEST_F(FrameExitTest, CloseBoxWithoutATrayActsAsExit)
{
    // With a tray present the close box would hide the frame, so the rest of this test would not
    // apply.
    ASSERT_FALSE(wxTaskBarIcon::IsAvailable()) << "a tray is running on the test display";
    EXPECT_EQ(frame->trayIcon, nullptr);

    Editor()->SetText("unsaved");
    wxTEST_DIALOG(frame->Close(), ExpectBox(exitQuestion, "Exit", wxID_NO));
    RunPendingEvents(20);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());

    // The save point marks the text as unmodified, so the second Close expects no question.
    Editor()->SetSavePoint();
    frame->Close();
    RunPendingEvents(20);
    EXPECT_FALSE(frame);
}

class FrameTrayTest : public FrameTest {
protected:
    void SetUp() override
    {
        // The tray has to run before the frame is built: without one, frame->trayIcon stays null.
        ASSERT_TRUE(tray.Start()) << "trayer gave no tray";
        FrameTest::SetUp();
        ASSERT_NE(frame->trayIcon, nullptr);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the frame and its icon go while the tray still runs.
        FrameTest::TearDown();
        tray.Stop();
    }

    // Sends a menu command straight to the icon without opening its menu, then runs events so that
    // a frame closed by it is really gone.
    void TrayCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->trayIcon->ProcessEvent(event);
        RunPendingEvents(20);
    }

    // GetItemLabel keeps the mnemonic mark, so the expected labels read "&Hide" and not "Hide".
    static std::vector<std::pair<int, wxString>> Items(wxMenu& menu)
    {
        std::vector<std::pair<int, wxString>> items;
        for (wxMenuItem* item : menu.GetMenuItems())
            items.emplace_back(item->GetId(), item->GetItemLabel());
        return items;
    }

    TrayProcess tray;
};

TEST_F(FrameTrayTest, IconShownAndCloseBoxOnlyHides)
{
    EXPECT_TRUE(frame->trayIcon->IsIconInstalled());
    Editor()->SetText("unsaved text stays");
    frame->Close();
    RunPendingEvents(20);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsShown());
    // No box is expected for the unsaved text here, because hiding loses nothing.
    EXPECT_FALSE(frame->IsBeingDeleted());
    SaveScreenshot("tray-with-frame-hidden");

    // The left button toggles the frame.
    wxTaskBarIconEvent leftDown(wxEVT_TASKBAR_LEFT_DOWN, frame->trayIcon);
    frame->trayIcon->ProcessEvent(leftDown);
    EXPECT_TRUE(frame->IsShown());
    frame->trayIcon->ProcessEvent(leftDown);
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(FrameTrayTest, MenuFollowsTheFrameAndEachCommandWorks)
{
    using Item = std::pair<int, wxString>;
    {
        // A new menu is built for each check, since its first item depends on whether the frame is
        // shown at that moment.
        TaskBarIconContextMenu menu(frame->trayIcon);
        EXPECT_EQ(Items(menu), (std::vector<Item>{{ID_TRAY_HIDE, "&Hide"},
                                                  {ID_TRAY_ABOUT, "&About"},
                                                  {ID_TRAY_CLOSE, "&Close"}}));
    }
    TrayCommand(ID_TRAY_HIDE);
    EXPECT_FALSE(frame->IsShown());
    {
        TaskBarIconContextMenu menu(frame->trayIcon);
        EXPECT_EQ(Items(menu), (std::vector<Item>{{ID_TRAY_SHOW, "&Show"},
                                                  {ID_TRAY_ABOUT, "&About"},
                                                  {ID_TRAY_CLOSE, "&Close"}}));
    }
    TrayCommand(ID_TRAY_SHOW);
    EXPECT_TRUE(frame->IsShown());

    // A right click pops the menu up; its first item, "&Hide", hides the frame.
    {
        // The picker must exist before the click, because a popup menu holds its caller until it
        // closes.
        MenuPicker picker(1);
        wxTaskBarIconEvent rightDown(wxEVT_TASKBAR_RIGHT_DOWN, frame->trayIcon);
        frame->trayIcon->ProcessEvent(rightDown);
        RunPendingEvents(50);
        EXPECT_TRUE(picker.opened);
        EXPECT_FALSE(frame->IsShown());
        TrayCommand(ID_TRAY_SHOW);
    }

    wxTEST_DIALOG(TrayCommand(ID_TRAY_ABOUT), ExpectBox(AboutText(), "About", wxID_OK));

    // Close ends the program even while hidden, after the unsaved-text question.
    TrayCommand(ID_TRAY_HIDE);
    Editor()->SetText("unsaved");
    wxTEST_DIALOG(TrayCommand(ID_TRAY_CLOSE), ExpectBox(exitQuestion, "Exit", wxID_NO));
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsBeingDeleted());
    wxTEST_DIALOG(TrayCommand(ID_TRAY_CLOSE), ExpectBox(exitQuestion, "Exit", wxID_YES));
    EXPECT_FALSE(frame);
}

}  // namespace
