// The Result page's rows edited in the frame: another run or Exit asks
// before changes not applied are dropped; the marks and the note in both
// appearances.
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "db/connect_server.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/data_grid_table.h"
#include "results/grid_stack.h"
#include "results/result_edits.h"
#include "results/result_grid_pane.h"
#include "results/result_notebook.h"
#include "tests/app/appearance_reset.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/screen_sample.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

namespace {

class FrameResultEditsTest : public FrameTest {
protected:
    void TearDown() override
    {
        FrameTest::TearDown();
        RestoreSystemAppearance();
    }

    ResultGridPane* RunAndWaitForKeys(const wxString& sql)
    {
        frame->RunOnCurrentPage(sql, false);
        WaitForRuns();
        return EditableResultPane();
    }
};

TEST_F(FrameResultEditsTest, AnotherRunAndExitAskBeforeDroppingChanges)
{
    ResultGridPane* pane = RunAndWaitForKeys("select id, name from customers order by id");
    ASSERT_NE(pane, nullptr);
    pane->Grid()->SetCellValue(0, 1, "changed, not applied");
    ResultEdits* edits = frame->CurrentResults()->GetResultEdits();
    ASSERT_TRUE(edits->AnyPending());
    SaveScreenshot("frame-result-edits");

    // No: the run does not start, the rows and the change stay.
    wxTEST_DIALOG(frame->RunOnCurrentPage("select 1", false),
                  ExpectBox("The changes on the Result page have not been applied. Drop them?", "Run", wxID_NO));
    WaitForRuns();
    EXPECT_TRUE(edits->AnyPending());
    EXPECT_EQ(frame->CurrentResults()->GetGridStack()->GridAt(0), pane->Grid());
    EXPECT_EQ(pane->Grid()->GetCellValue(0, 1), "changed, not applied");

    // A run to the Text page keeps the Result page: nothing to ask.
    frame->RunOnCurrentPage("select 2", true);
    WaitForRuns();
    EXPECT_TRUE(edits->AnyPending());

    bool confirmed = true;
    wxTEST_DIALOG(confirmed = frame->ConfirmExit(),
                  ExpectBox("The Result page has changes that were not applied. Exit anyway?", "Exit", wxID_NO));
    EXPECT_FALSE(confirmed);

    // Away from a data page, the menu's Discard is for the Result page's rows.
    frame->ProcessCommand(ID_MENU_DATA_DISCARD);
    EXPECT_FALSE(edits->AnyPending());
    EXPECT_NE(pane->Grid()->GetCellValue(0, 1), "changed, not applied");
    pane->Grid()->SetCellValue(0, 1, "changed, not applied");
    ASSERT_TRUE(edits->AnyPending());

    // Yes: the new run replaces the rows, the change goes, nothing was sent.
    wxTEST_DIALOG(frame->RunOnCurrentPage("select 3 as three", false),
                  ExpectBox("The changes on the Result page have not been applied. Drop them?", "Run", wxID_YES));
    WaitForRuns();
    EXPECT_FALSE(edits->AnyPending());
    EXPECT_NE(QueryValue(PageHandle(), "select name from customers order by id limit 1"), "changed, not applied");
    EXPECT_TRUE(frame->ConfirmExit());
}

// The run commands a user has (the Build menu, and F5 in the editor, which go
// through the editor's run keys) make the rows editable and ask as well.
TEST_F(FrameResultEditsTest, TheEditorsRunCommandsMakeRowsEditableAndAsk)
{
    Edit* editor = frame->editNotebook->CurrentEditor();
    ASSERT_NE(editor, nullptr);
    editor->SetText("select id, name from customers order by id");
    frame->ProcessCommand(ID_MENU_RUN_ALL);
    WaitForRuns();
    ResultGridPane* pane = EditableResultPane();
    ASSERT_NE(pane, nullptr);
    pane->Grid()->SetCellValue(0, 1, "changed, not applied");
    ResultEdits* edits = frame->CurrentResults()->GetResultEdits();
    ASSERT_TRUE(edits->AnyPending());

    wxKeyEvent f5(wxEVT_KEY_DOWN);
    f5.m_keyCode = WXK_F5;
    f5.SetEventObject(editor);
    wxTEST_DIALOG(editor->GetEventHandler()->ProcessEvent(f5),
                  ExpectBox("The changes on the Result page have not been applied. Drop them?", "Run", wxID_NO));
    WaitForRuns();
    EXPECT_TRUE(edits->AnyPending());
    EXPECT_EQ(pane->Grid()->GetCellValue(0, 1), "changed, not applied");
}

TEST_F(FrameResultEditsTest, TheMarksAndTheNoteReadInBothAppearances)
{
    ResultGridPane* pane = RunAndWaitForKeys("select id, name from customers order by id");
    ASSERT_NE(pane, nullptr);
    wxGrid* grid = pane->Grid();
    ASSERT_GE(grid->GetNumberRows(), 2);
    // The first row takes the second one's key: nothing is applied, and the
    // note says why.
    grid->SetCellValue(0, 0, grid->GetCellValue(1, 0));
    pane->ApplyEdits();
    ASSERT_TRUE(WaitUntil([&] { return pane->EditNote()->GetLabel().StartsWith("Nothing was applied: row 1 "); },
                          30000))
        << pane->EditNote()->GetLabel();
    grid->ClearSelection();
    grid->SetGridCursor(1, 1);

    for (int item : {ID_MENU_APPEARANCE_DARK, ID_MENU_APPEARANCE_LIGHT}) {
        const bool dark = item == ID_MENU_APPEARANCE_DARK;
        SCOPED_TRACE(dark ? "dark" : "light");
        Menu(item);
        const Palette& palette = PaletteFor(dark);
        wxColour shown;
        EXPECT_GE(ScreenTextContrast(grid->GetGridWindow(), grid->CellToRect(0, 0).Deflate(2), &shown),
                  minimumContrast);
        EXPECT_EQ(shown, palette.gridChangedBackground) << shown.GetAsString(wxC2S_HTML_SYNTAX);
        EXPECT_GE(ScreenTextContrast(pane->EditNote(), wxRect(pane->EditNote()->GetClientSize())), minimumContrast);
        SaveScreenshot(dark ? "result-edits-dark" : "result-edits-light");
    }
    pane->DiscardEdits();
}

}  // namespace
