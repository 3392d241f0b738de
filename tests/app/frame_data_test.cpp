// A table's data page as the frame opens it from the tree, and Exit while it
// holds changes.
#include <wx/grid.h>
#include <wx/testing.h>

#include "app/window_ids.h"
#include "results/result_notebook.h"
#include "results/table_data_view.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/menu_picker.h"

namespace {

class FrameDataTest : public FrameTest {};

TEST_F(FrameDataTest, OpenDataShowsTheTableAndExitAsksAboutChangesNotApplied)
{
    const wxTreeItemId db = Child(ServerNode(), TestServerParams().db);
    ASSERT_TRUE(db.IsOk());
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, db);
    frame->schemaTree->HandleWindowEvent(activate);
    WaitForRuns();
    const wxTreeItemId customers = Child(db, "customers");
    ASSERT_TRUE(customers.IsOk());

    // "Open Data" is the sixth item of a table's menu.
    MenuPicker picker(6);
    wxTreeEvent menu(wxEVT_TREE_ITEM_MENU, frame->schemaTree, customers);
    frame->schemaTree->HandleWindowEvent(menu);
    ASSERT_TRUE(picker.opened);
    TableDataView* view = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        view = dynamic_cast<TableDataView*>(frame->resultNotebook->GetCurrentPage());
        return view && !view->Loading();
    }));
    WaitForRuns();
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

}  // namespace
