// A selection stays on the rows it was made on when they are sorted,
// filtered or read again in another order; Ctrl+A and a click on a row label.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include "results/grid_editing.h"
#include "results/grid_selection.h"
#include "results/grid_stack.h"
#include "results/result_edits.h"
#include "results/result_grid_pane.h"
#include "results/table_data_view.h"
#include "tests/results/result_windows.h"
#include "tests/support/grid_keys.h"
#include "tests/support/wx_print.h"

namespace {

using Names = std::set<wxString>;

class GridSelectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        other = ConnectTestHandle(TestServerParams().db);
        ASSERT_NE(other, nullptr);
        ExecSql(other, "drop table if exists sel_rows");
        ExecSql(other, "create table sel_rows (id int primary key, name varchar(20))");
        ExecSql(other, "insert into sel_rows values (1, 'fig'), (2, 'apple'), (3, 'pear'), (4, 'banana'), "
                       "(5, 'cherry'), (6, 'date')");
    }
    void TearDown() override
    {
        ExecSql(other, "drop table if exists sel_rows");
        CloseHandle(other);
    }

    // A grid run; with keys read, its rows can be edited.
    ResultGridPane* RunQuery(bool readKeys)
    {
        w.Run("select id, name from sel_rows order by id");
        ResultEdits* edits = w.notebook->GetResultEdits();
        if (readKeys) {
            // The run reads the keys itself.
            EXPECT_TRUE(WaitUntil([&] { return edits->Count() == 1 && edits->RowSet(0)->decided; }, 30000));
            RunPendingEvents(50);
        }
        wxGrid* grid = w.notebook->GetGridStack()->GridAt(0);
        return grid ? dynamic_cast<ResultGridPane*>(grid->GetParent()) : nullptr;
    }

    static void Wait(ResultGridPane* pane)
    {
        EXPECT_TRUE(WaitUntil([pane] { return !pane->Working(); }, 30000));
        RunPendingEvents(20);
    }

    // The names (column 1) of the rows the selection touches.
    static Names SelectedNames(wxGrid* grid)
    {
        Names names;
        if (!grid->IsSelection())
            return names;
        for (int row : SelectedGridRows(grid))
            names.insert(grid->GetCellValue(row, 1));
        return names;
    }

    static void SelectRowsNamed(wxGrid* grid, const Names& names)
    {
        grid->ClearSelection();
        for (int row = 0; row < grid->GetNumberRows(); ++row)
            if (names.count(grid->GetCellValue(row, 1))) {
                grid->SelectRow(row, true);
                grid->SetGridCursor(row, 1);
            }
        ASSERT_EQ(SelectedNames(grid), names);
    }

    ResultWindows w;
    MYSQL* other = nullptr;
};

TEST_F(GridSelectionTest, SortAndFilterKeepTheSelectionOnItsRows)
{
    ResultGridPane* pane = RunQuery(false);
    ASSERT_NE(pane, nullptr);
    wxGrid* grid = pane->Grid();
    SelectRowsNamed(grid, {"fig", "pear"});
    // A block of cells in one row follows it too.
    grid->SelectBlock(3, 0, 3, 0, true);  // banana's id

    pane->ClickColumnLabel(1);  // by name
    Wait(pane);
    ASSERT_EQ(grid->GetCellValue(0, 1), "apple");
    EXPECT_EQ(SelectedNames(grid), (Names{"fig", "pear", "banana"}));
    EXPECT_TRUE(grid->IsInSelection(1, 0));   // banana's id, now second
    EXPECT_FALSE(grid->IsInSelection(1, 1));  // not its name
    EXPECT_EQ(grid->GetCellValue(grid->GetGridCursorRow(), 1), "pear");
    SaveScreenshot("result-selection-after-sort");

    pane->ClickColumnLabel(1);  // descending
    Wait(pane);
    EXPECT_EQ(SelectedNames(grid), (Names{"fig", "pear", "banana"}));

    // Rows the filter leaves out drop out of the selection, and stay out.
    pane->FilterBox()->ChangeValue("e");  // apple, cherry, date, pear
    pane->ApplyFilter();
    Wait(pane);
    ASSERT_EQ(grid->GetNumberRows(), 4);
    EXPECT_EQ(SelectedNames(grid), (Names{"pear"}));
    pane->FilterBox()->ChangeValue("");
    pane->ApplyFilter();
    Wait(pane);
    ASSERT_EQ(grid->GetNumberRows(), 6);
    EXPECT_EQ(SelectedNames(grid), (Names{"pear"}));
}

TEST_F(GridSelectionTest, CtrlASelectsEveryRowAndARowLabelClickTakesTheFocus)
{
    ResultGridPane* pane = RunQuery(false);
    ASSERT_NE(pane, nullptr);
    wxGrid* grid = pane->Grid();
    pane->FilterBox()->SetFocus();
    RunPendingEvents(50);

    // Clicked as a person does: the row is selected and the keys go to the grid.
    const wxRect cell = grid->CellToRect(2, 0);
    const wxPoint label(grid->GetRowLabelSize() / 2, cell.GetTop() + cell.GetHeight() / 2);
    wxUIActionSimulator pointer;
    pointer.MouseMove(grid->GetGridRowLabelWindow()->ClientToScreen(label));
    RunPendingEvents(50);
    pointer.MouseClick();
    EXPECT_TRUE(WaitUntil([grid] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == grid || focus->GetParent() == grid);
    })) << "the focus stayed in the filter box";
    EXPECT_EQ(SelectedNames(grid), (Names{"pear"}));

    PressGridKey('A', wxMOD_CONTROL, [grid] { return SelectedGridRows(grid).size() == 6u; });
    EXPECT_EQ(SelectedNames(grid).size(), 6u);
    pane->ClickColumnLabel(1);
    Wait(pane);
    EXPECT_EQ(SelectedNames(grid).size(), 6u);
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        EXPECT_TRUE(grid->IsInSelection(row, 0) && grid->IsInSelection(row, 1)) << row;

    // Every row of a filtered view is those rows: the rows the filter hid
    // are not selected when it is cleared.
    pane->FilterBox()->ChangeValue("e");  // apple, cherry, date, pear
    pane->ApplyFilter();
    Wait(pane);
    EXPECT_EQ(SelectedNames(grid), (Names{"apple", "cherry", "date", "pear"}));
    pane->FilterBox()->ChangeValue("");
    pane->ApplyFilter();
    Wait(pane);
    ASSERT_EQ(grid->GetNumberRows(), 6);
    EXPECT_EQ(SelectedNames(grid), (Names{"apple", "cherry", "date", "pear"}));
}

TEST_F(GridSelectionTest, DeleteAfterASortMarksTheRowsChosenOnTheResultPage)
{
    ResultGridPane* pane = RunQuery(true);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Editable());
    wxGrid* grid = pane->Grid();
    SelectRowsNamed(grid, {"fig", "pear"});
    pane->ClickColumnLabel(1);
    Wait(pane);
    ASSERT_EQ(grid->GetCellValue(0, 1), "apple");
    pane->DeleteSelectedRows();
    const wxString pending = pane->PendingPane()->GetValue();
    EXPECT_NE(pending.find("`id` <=> '1'"), wxString::npos) << pending;
    EXPECT_NE(pending.find("`id` <=> '3'"), wxString::npos) << pending;
    EXPECT_EQ(pending.Freq('\n'), 2) << pending;
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        const bool chosen = grid->GetCellValue(row, 1) == "fig" || grid->GetCellValue(row, 1) == "pear";
        EXPECT_EQ(grid->GetRowLabelValue(row).Contains("DEL"), chosen) << grid->GetCellValue(row, 1);
    }
}

TEST_F(GridSelectionTest, TheDataPageFollowsTheSelectedRowsByKeyWhenReadInAnotherOrder)
{
    auto* view = new TableDataView(w.notebook, w.connection.get(), w.queryLog,
                                   wxString::FromUTF8(TestServerParams().db), "sel_rows");
    w.notebook->AddPage(view, "sel_rows", true);
    auto read = [view](const std::function<void()>& start) {
        start();
        EXPECT_TRUE(WaitUntil([view] { return !view->Loading(); }, 30000));
        RunPendingEvents(50);
    };
    read([view] { EXPECT_TRUE(view->Reload()); });
    wxGrid* grid = view->Grid();
    ASSERT_EQ(grid->GetNumberRows(), 6);
    SelectRowsNamed(grid, {"fig", "pear"});

    read([view] { view->SortBy(1); });  // read again ORDER BY name
    ASSERT_EQ(grid->GetCellValue(0, 1), "apple");
    EXPECT_EQ(SelectedNames(grid), (Names{"fig", "pear"}));
    EXPECT_EQ(grid->GetCellValue(grid->GetGridCursorRow(), 1), "pear");
    view->DeleteSelectedRows();
    const wxString pending = view->PendingPane()->GetValue();
    EXPECT_NE(pending.find("`id` <=> '1'"), wxString::npos) << pending;
    EXPECT_NE(pending.find("`id` <=> '3'"), wxString::npos) << pending;
    EXPECT_EQ(pending.Freq('\n'), 2) << pending;
    view->Discard();

    // A filter the server applies: the rows it leaves out drop out.
    view->FilterBox()->ChangeValue("name <> 'fig'");
    read([view] { EXPECT_TRUE(view->Reload()); });
    ASSERT_EQ(grid->GetNumberRows(), 5);
    EXPECT_EQ(SelectedNames(grid), (Names{"pear"}));
}

}  // namespace
