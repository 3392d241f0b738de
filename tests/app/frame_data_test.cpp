// A table's data page as the frame opens it from the tree: Exit while it
// holds changes, Escape, and its colours in both appearances.
#include <cstdio>

#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "connect/conn_dlg.h"
#include "db/connection.h"
#include "results/edit_session.h"
#include "results/grid_stack.h"
#include "results/result_edits.h"
#include "results/result_grid_pane.h"
#include "results/result_notebook.h"
#include "results/table_data_view.h"
#include "tests/app/appearance_reset.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/menu_picker.h"
#include "tests/support/conn_dlg_expect.h"
#include "tests/support/screen_sample.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

namespace {

class FrameDataTest : public FrameTest {
protected:
    void TearDown() override
    {
        FrameTest::TearDown();
        if (otherHandle) {
            ExecSql(otherHandle, "drop table if exists data_looks; drop table if exists data_looks_nokey; "
                                 "drop table if exists data_fit");
            CloseHandle(otherHandle);
            otherHandle = nullptr;
        }
        RestoreSystemAppearance();
    }

    MYSQL* other()
    {
        if (!otherHandle)
            otherHandle = ConnectTestHandle(TestServerParams().db);
        return otherHandle;
    }

    // The table's data page, opened with "Open Data" (the sixth item of a
    // table's menu in the tree), its rows read.
    TableDataView* OpenData(const wxString& table)
    {
        const wxTreeItemId db = Child(ServerNode(), TestServerParams().db);
        EXPECT_TRUE(db.IsOk());
        if (!db.IsOk())
            return nullptr;
        wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, db);
        frame->schemaTree->HandleWindowEvent(activate);
        WaitForRuns();
        const wxTreeItemId item = Child(db, table);
        EXPECT_TRUE(item.IsOk()) << table;
        if (!item.IsOk())
            return nullptr;
        MenuPicker picker(6);
        wxTreeEvent menu(wxEVT_TREE_ITEM_MENU, frame->schemaTree, item);
        frame->schemaTree->HandleWindowEvent(menu);
        EXPECT_TRUE(picker.opened);
        TableDataView* view = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            view = dynamic_cast<TableDataView*>(frame->CurrentResults()->GetCurrentPage());
            return view && view->TableName() == table && !view->Loading();
        }));
        WaitForRuns();
        return view;
    }

    // Waits for the focus to be in window or one of its children.
    static bool FocusIn(wxWindow* window)
    {
        return WaitUntil([window] {
            for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
                if (w == window)
                    return true;
            return false;
        });
    }

    MYSQL* otherHandle = nullptr;
};

TEST_F(FrameDataTest, OpenDataShowsTheTableAndExitAsksAboutChangesNotApplied)
{
    TableDataView* view = OpenData("customers");
    ASSERT_NE(view, nullptr);
    const int rows = std::stoi(QueryValue(PageHandle(), "select count(*) from " + TestServerParams().db + ".customers"));
    EXPECT_EQ(view->Grid()->GetNumberRows(), rows);
    EXPECT_EQ(view->StatusText(), wxString::Format("%d rows shown of %d", rows, rows));
    EXPECT_EQ(view->ReadOnlyReason(), "");

    wxToolBar* toolBar = frame->GetToolBar();
    EXPECT_TRUE(WaitUntil([&] { return !toolBar->GetToolEnabled(ID_TOOL_APPLY_DATA); }));
    view->Grid()->SetCellValue(0, 1, "changed, not applied");
    ASSERT_TRUE(view->HasPendingEdits());
    // The toolbar's Apply follows the shown page's pending changes.
    EXPECT_TRUE(WaitUntil([&] { return toolBar->GetToolEnabled(ID_TOOL_APPLY_DATA); }));
    EXPECT_TRUE(view->PendingPane()->GetValue().StartsWith("UPDATE `orrery_demo`.`customers` SET `name` = "
                                                           "'changed, not applied' WHERE `id` <=> '1' AND "));
    SaveScreenshot("frame-table-data");
    bool confirmed = true;
    wxTEST_DIALOG(confirmed = frame->ConfirmExit(), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_FALSE(confirmed);
    frame->ProcessCommand(ID_MENU_DATA_DISCARD);
    EXPECT_FALSE(view->HasPendingEdits());
    EXPECT_TRUE(frame->ConfirmExit());
    EXPECT_TRUE(WaitUntil([&] { return !toolBar->GetToolEnabled(ID_TOOL_APPLY_DATA); }));

    // The toolbar's Apply sends the changes.
    const std::string table = TestServerParams().db + ".customers";
    const std::string nameHex = QueryValue(PageHandle(), "select hex(name) from " + table + " where id = 1");
    view->Grid()->SetCellValue(0, 1, "applied from the toolbar");
    ASSERT_TRUE(WaitUntil([&] { return toolBar->GetToolEnabled(ID_TOOL_APPLY_DATA); }));
    Tool(ID_TOOL_APPLY_DATA);
    ASSERT_TRUE(WaitUntil([&] { return !view->HasPendingEdits() && !view->Applying(); }));
    WaitForRuns();
    EXPECT_EQ(QueryValue(PageHandle(), "select name from " + table + " where id = 1"), "applied from the toolbar");
    EXPECT_TRUE(WaitUntil([&] { return !toolBar->GetToolEnabled(ID_TOOL_APPLY_DATA); }));
    SaveScreenshot("frame-apply-tool");
    ExecSql(PageHandle(), "update " + table + " set name = unhex('" + nameHex + "') where id = 1");
}

// Escape is Exit on a data page too, except while a cell is being edited:
// then it only cancels the cell.
TEST_F(FrameDataTest, EscapeCancelsTheCellBeingEditedAndIsExitOtherwise)
{
    TableDataView* view = OpenData("customers");
    ASSERT_NE(view, nullptr);
    wxGrid* grid = view->Grid();
    const wxString before = grid->GetCellValue(0, 1);
    // Clicked, as a person gives it the focus.
    const wxRect cell = grid->CellToRect(0, 1);
    wxUIActionSimulator pointer;
    pointer.MouseMove(grid->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(5, 5)));
    RunPendingEvents(50);
    pointer.MouseClick();
    ASSERT_TRUE(FocusIn(grid));
    wxUIActionSimulator keys;
    keys.Char(WXK_F2);
    ASSERT_TRUE(WaitUntil([grid] { return grid->IsCellEditControlShown(); }));
    wxGridCellEditor* editor = grid->GetCellEditor(0, 1);
    wxWindow* control = editor->GetControl();
    editor->DecRef();
    if (!WaitUntil([control] { return wxWindow::FindFocus() == control; }, 1000))
        control->SetFocus();
    ASSERT_TRUE(WaitUntil([control] { return wxWindow::FindFocus() == control; }));
    keys.Text("typed");
    keys.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitUntil([grid] { return !grid->IsCellEditControlShown(); }));
    RunPendingEvents(200);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_EQ(grid->GetCellValue(0, 1), before);
    EXPECT_FALSE(view->HasPendingEdits());

    // No cell being edited: Escape is Exit (nothing pending, nothing asked).
    ASSERT_TRUE(FocusIn(grid));
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([this] { return !frame; }));
}

// The data page in Dark and Light, switched while it is open: the grid, its
// marks and the notes read on what the screen shows.
TEST_F(FrameDataTest, TheDataPageFollowsTheAppearance)
{
    ExecSql(other(), "drop table if exists data_looks; drop table if exists data_looks_nokey");
    ExecSql(other(), "create table data_looks (id int primary key, name varchar(20), note varchar(20))");
    ExecSql(other(), "insert into data_looks values (1, 'one', 'plain'), (2, 'two', NULL), (3, 'three', 'c'), "
                     "(4, 'four', 'd')");
    ExecSql(other(), "create table data_looks_nokey (a int, b varchar(20))");
    ExecSql(other(), "insert into data_looks_nokey values (1, 'same'), (1, 'same')");
    TableDataView* readOnly = OpenData("data_looks_nokey");
    ASSERT_NE(readOnly, nullptr);
    ASSERT_FALSE(readOnly->ReadOnlyReason().empty());
    TableDataView* view = OpenData("data_looks");
    ASSERT_NE(view, nullptr);
    wxGrid* grid = view->Grid();
    ASSERT_EQ(grid->GetNumberRows(), 4);
    grid->SetCellValue(0, 1, "changed");
    grid->ClearSelection();
    grid->SetGridCursor(2, 0);
    view->DeleteSelectedRows();
    view->AddRow();
    // A failure note, and the cursor away from the cells looked at.
    view->LimitBox()->ChangeValue("many");
    EXPECT_FALSE(view->Reload());
    ASSERT_EQ(view->PaneNote(), "The row limit is a number of rows, or \"all\".");
    grid->ClearSelection();
    grid->SetGridCursor(3, 0);

    struct Step {
        int item;
        bool dark;
        const char* screenshot;
    };
    const Step steps[] = {
        {ID_MENU_APPEARANCE_DARK, true, "data-page-dark"},
        {ID_MENU_APPEARANCE_LIGHT, false, "data-page-light"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.screenshot);
        Menu(step.item);
        const Palette& palette = PaletteFor(step.dark);
        auto inside = [&](int row, int col) { return grid->CellToRect(row, col).Deflate(2); };
        wxWindow* cells = grid->GetGridWindow();
        EXPECT_EQ(grid->GetDefaultCellBackgroundColour(), palette.gridBackground);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const double luminance = ScreenLuminance(cells, inside(3, 2));
                return step.dark ? luminance >= 0 && luminance < 0.1 : luminance > 0.7;
            },
            5000))
            << ScreenLuminance(cells, inside(3, 2));
        // Each kind of cell: the palette's fill, and its text reads on it.
        struct Look {
            const char* what;
            int row;
            int col;
            wxColour fill;
        };
        const Look looks[] = {
            {"plain", 0, 2, palette.gridBackground},
            {"changed", 0, 1, palette.gridChangedBackground},
            {"NULL", 1, 2, palette.gridBackground},
            {"to be deleted", 2, 1, palette.gridDeletedBackground},
            {"added", 4, 1, palette.gridAddedBackground},
        };
        for (const Look& look : looks) {
            SCOPED_TRACE(look.what);
            wxColour shown;
            EXPECT_GE(ScreenTextContrast(cells, inside(look.row, look.col), &shown), minimumContrast);
            EXPECT_EQ(shown, look.fill) << shown.GetAsString(wxC2S_HTML_SYNTAX);
        }
        wxStaticText* note = view->NoteLabel();
        EXPECT_GE(ScreenTextContrast(note, wxRect(note->GetClientSize())), minimumContrast) << "the note";
        SaveScreenshot(step.screenshot);

        // The read-only page's reason, on its own page.
        frame->CurrentResults()->SetSelection(frame->CurrentResults()->GetPageIndex(readOnly));
        RunPendingEvents(50);
        wxStaticText* reason = readOnly->ReasonLabel();
        EXPECT_GE(ScreenTextContrast(reason, wxRect(reason->GetClientSize())), minimumContrast) << "the reason";
        SaveScreenshot(std::string(step.screenshot) + "-read-only");
        frame->CurrentResults()->SetSelection(frame->CurrentResults()->GetPageIndex(view));
        RunPendingEvents(50);
    }
}

// After an Apply of changes only, nothing stays marked (the grid keeps the
// look of the cursor's cell, the one just typed into), and the columns are
// wide enough for what the server stored and for a new row's "DEFAULT".
TEST_F(FrameDataTest, AfterApplyNoMarkStaysAndTheColumnsFitWhatIsShown)
{
    ExecSql(other(), "drop table if exists data_fit");
    ExecSql(other(), "create table data_fit (id int primary key, city varchar(40), n int)");
    ExecSql(other(), "insert into data_fit values (1, 'Rome', 1), (2, 'Oslo', 2), (3, 'Bern', 3)");
    TableDataView* view = OpenData("data_fit");
    ASSERT_NE(view, nullptr);
    wxGrid* grid = view->Grid();
    ASSERT_EQ(grid->GetNumberRows(), 3);
    grid->SetCellValue(0, 0, "100");
    grid->SetCellValue(0, 1, "Springfield Springfield");
    grid->SetCellValue(1, 2, "1000000");
    grid->ClearSelection();
    grid->SetGridCursor(0, 1);
    RunPendingEvents(100);
    const Palette& palette = CurrentPalette();
    auto inside = [&](int row, int col) { return grid->CellToRect(row, col).Deflate(2); };
    wxColour shown;
    ScreenTextContrast(grid->GetGridWindow(), inside(0, 1), &shown);
    ASSERT_EQ(shown, palette.gridChangedBackground) << "the changed cell is marked before Apply";

    view->Apply();
    ASSERT_TRUE(WaitUntil([&] { return !view->Applying() && !view->Loading(); }, 30000));
    WaitForRuns();
    ASSERT_EQ(view->PaneNote(), "Pending changes: none");
    ASSERT_EQ(grid->GetCellValue(0, 0), "100");
    RunPendingEvents(100);
    SaveScreenshot("data-page-after-apply");
    struct Cell {
        int row;
        int col;
    };
    for (const Cell cell : {Cell{0, 0}, Cell{0, 1}, Cell{1, 2}}) {
        SCOPED_TRACE(testing::Message() << "cell " << cell.row << "," << cell.col);
        EXPECT_NE(grid->GetCellFont(cell.row, cell.col).GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(grid->GetCellBackgroundColour(cell.row, cell.col), grid->GetDefaultCellBackgroundColour());
        EXPECT_TRUE(WaitUntil(
            [&] {
                ScreenTextContrast(grid->GetGridWindow(), inside(cell.row, cell.col), &shown);
                return shown == palette.gridBackground;
            },
            3000))
            << shown.GetAsString(wxC2S_HTML_SYNTAX);
        wxClientDC dc(grid->GetGridWindow());
        dc.SetFont(grid->GetDefaultCellFont());
        EXPECT_GT(grid->GetColSize(cell.col), dc.GetTextExtent(grid->GetCellValue(cell.row, cell.col)).x)
            << grid->GetCellValue(cell.row, cell.col);
    }
    EXPECT_EQ(grid->GetRowLabelValue(0), "1");

    view->AddRow();
    RunPendingEvents(50);
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    for (int col = 0; col < grid->GetNumberCols(); ++col) {
        ASSERT_EQ(grid->GetCellValue(3, col), "DEFAULT");
        EXPECT_GT(grid->GetColSize(col), dc.GetTextExtent("DEFAULT").x) << "column " << col;
    }
    SaveScreenshot("data-page-new-row");
    view->Discard();
}

// A data page and Result rows whose connection was closed go with its tab,
// and nothing of theirs reaches a connection opened after it (which may well
// be made at the same address).
TEST_F(FrameDataTest, PagesOfAClosedConnectionSendNothingToALaterOne)
{
    const std::string table = TestServerParams().db + ".customers";
    const std::string nameBefore = QueryValue(other(), "select name from " + table + " where id = 1");
    TableDataView* view = OpenData("customers");
    ASSERT_NE(view, nullptr);
    view->Grid()->SetCellValue(0, 1, "from a closed page");
    ASSERT_TRUE(view->HasPendingEdits());
    // The Result page's rows of the same connection, changed too.
    frame->CurrentResults()->SetSelection(0);
    frame->RunOnCurrentPage("select id, name from customers order by id", false);
    WaitForRuns();
    ResultGridPane* pane = EditableResultPane();
    ASSERT_NE(pane, nullptr);
    pane->Grid()->SetCellValue(0, 1, "from closed rows");
    ASSERT_TRUE(frame->CurrentResults()->GetResultEdits()->AnyPending());

    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION), wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer());
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    const ConnectionId closed = frame->editNotebook->PageConnection(0)->Id();
    const void* closedAddress = frame->editNotebook->PageConnection(0);

    // Closing asks first: changes are pending on its rows.
    auto closeFirst = [&] {
        frame->schemaTree->SelectItem(ServerNode(), true);
        wxCommandEvent command(wxEVT_MENU, ID_SCHEMA_SERVER_CLOSE);
        frame->HandleWindowEvent(command);
        RunPendingEvents(50);
    };
    const wxString question = "Changes on rows read on this connection have not been applied. Close it anyway?";
    wxTEST_DIALOG(closeFirst(), ExpectBox(question, "Close Connection", wxID_NO));
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    wxWeakRef<TableDataView> viewKept(view);
    wxWeakRef<wxWindow> paneKept(pane);
    wxTEST_DIALOG(closeFirst(), ExpectBox(question, "Close Connection", wxID_YES));
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 1u);
    EXPECT_EQ(ConnectionWithId(closed), nullptr);
    // The closed connection's tab took its data page and Result rows along.
    RunPendingEvents(100);
    EXPECT_EQ(viewKept.get(), nullptr);
    EXPECT_EQ(paneKept.get(), nullptr);

    // A later connection, whatever its address, is sent nothing of theirs.
    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION), wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer());
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    Connection* later = frame->editNotebook->PageConnection(1);
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later->Id(), closed);
    std::printf("the later connection %s the closed one's address\n",
                static_cast<const void*>(later) == closedAddress ? "has" : "does not have");
    auto questions = [&] {
        EXPECT_TRUE(later->WaitIdle(30000));
        return std::stoll(QueryValue(later->Handle(), "select variable_value from information_schema.session_status "
                                                      "where variable_name = 'Questions'"));
    };
    const long long first = questions();
    const long long counting = questions() - first;  // the count's own statement
    const long long before = questions();
    RunPendingEvents(200);
    EXPECT_EQ(questions() - before, counting);
    EXPECT_EQ(QueryValue(other(), "select name from " + table + " where id = 1"), nameBefore);
}

}  // namespace
