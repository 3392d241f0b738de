// The tree's schema-editing items as the frame runs them: Alter Table...
// opens a designer page beside the results, Edit puts a routine's replacing
// definition into the connection's editor page.
#include "designer/table_designer.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "schema/schema_tree.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/menu_picker.h"

namespace {

class FrameDesignerTest : public FrameTest {
protected:
    wxTreeItemId OpenedDatabase()
    {
        const wxTreeItemId db = Child(ServerNode(), TestServerParams().db);
        EXPECT_TRUE(db.IsOk());
        wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, db);
        frame->schemaTree->HandleWindowEvent(activate);
        WaitForRuns();
        return db;
    }

    // Picks the item'th entry (from 1) of the item's context menu.
    void PickFromMenu(wxTreeItemId item, int entry)
    {
        MenuPicker picker(entry);
        wxTreeEvent menu(wxEVT_TREE_ITEM_MENU, frame->schemaTree, item);
        frame->schemaTree->HandleWindowEvent(menu);
        EXPECT_TRUE(picker.opened);
    }
};

TEST_F(FrameDesignerTest, AlterTableOpensTheDesignerWithNothingToSend)
{
    const wxTreeItemId table = Child(OpenedDatabase(), "customers");
    ASSERT_TRUE(table.IsOk());
    PickFromMenu(table, 8);  // Alter Table...
    TableDesigner* page = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        page = dynamic_cast<TableDesigner*>(frame->resultNotebook->GetCurrentPage());
        return page && !page->Busy() && page->ColumnsGrid()->GetNumberRows() > 0;
    }));
    EXPECT_EQ(page->Design().name, "customers");
    EXPECT_EQ(page->StatementPane()->GetValue(), "");
}

TEST_F(FrameDesignerTest, EditPutsTheReplacingDefinitionIntoTheEditorPage)
{
    const wxTreeItemId procedures = Child(OpenedDatabase(), "Stored Procedure");
    ASSERT_TRUE(procedures.IsOk());
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, procedures);
    frame->schemaTree->HandleWindowEvent(activate);
    WaitForRuns();
    const wxTreeItemId procedure = Child(procedures, "orders_between");
    ASSERT_TRUE(procedure.IsOk());
    PickFromMenu(procedure, 1);  // Edit
    Edit* editor = frame->editNotebook->CurrentEditor();
    const wxString start = "USE `" + wxString::FromUTF8(TestServerParams().db) + "`;\nCREATE OR REPLACE ";
    EXPECT_TRUE(WaitUntil([&] { return editor->GetText().StartsWith(start); })) << editor->GetText();
    EXPECT_NE(editor->GetText().Find("PROCEDURE `orders_between`"), wxNOT_FOUND);
}

}  // namespace
