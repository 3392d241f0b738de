// The tree's schema-editing items as the frame runs them: Alter Table...
// opens a designer page beside the results, Edit puts a routine's replacing
// definition into the connection's editor page.
#include <wx/choicdlg.h>
#include <wx/testing.h>

#include <mysql.h>

#include "designer/table_designer.h"
#include "schema/database_dialogs.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "schema/schema_tree.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/menu_picker.h"

// The drop question answered: the name typed, then the answer.
struct DropAnswer {
    wxString typed;
    int answer = wxID_CANCEL;
    wxString statement;
    bool shown = false;
};

template <>
class wxExpectModal<DropDatabaseDlg> : public wxExpectModalBase<DropDatabaseDlg> {
public:
    explicit wxExpectModal(DropAnswer* answer) : answer(answer) {}

protected:
    int OnInvoked(DropDatabaseDlg* dialog) const override
    {
        answer->shown = true;
        answer->statement = dialog->StatementBox()->GetValue();
        dialog->NameBox()->SetValue(answer->typed);
        return answer->answer;
    }

private:
    DropAnswer* answer;
};

// A choice answered with its first entry.
template <>
class wxExpectModal<wxSingleChoiceDialog> : public wxExpectModalBase<wxSingleChoiceDialog> {
protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        dialog->SetSelection(0);
        return wxID_OK;
    }
};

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
    PickFromMenu(table, 10);  // Alter Table...
    TableDesigner* page = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        page = dynamic_cast<TableDesigner*>(frame->CurrentResults()->GetCurrentPage());
        return page && !page->Busy() && page->ColumnsGrid()->GetNumberRows() > 0;
    }));
    EXPECT_EQ(page->Design().name, "customers");
    EXPECT_EQ(page->StatementPane()->GetValue(), "");
}

TEST_F(FrameDesignerTest, EditOpensTheReplacingDefinitionInANewTab)
{
    const wxTreeItemId procedures = Child(OpenedDatabase(), "Stored Procedure");
    ASSERT_TRUE(procedures.IsOk());
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, procedures);
    frame->schemaTree->HandleWindowEvent(activate);
    WaitForRuns();
    const wxTreeItemId procedure = Child(procedures, "orders_between");
    ASSERT_TRUE(procedure.IsOk());
    PickFromMenu(procedure, 1);  // Edit
    // The definition comes in a new tab of the connection, which is then shown.
    const size_t tabs = frame->editNotebook->GetPageCount();
    auto editor = [&] { return frame->editNotebook->CurrentEditor(); };
    const wxString start = "USE `" + wxString::FromUTF8(TestServerParams().db) + "`;\nCREATE OR REPLACE ";
    EXPECT_TRUE(WaitUntil([&] { return editor()->GetText().StartsWith(start); })) << editor()->GetText();
    EXPECT_EQ(frame->editNotebook->GetPageCount(), tabs + 1);
    EXPECT_NE(editor()->GetText().Find("PROCEDURE `orders_between`"), wxNOT_FOUND);
}

TEST_F(FrameDesignerTest, EditTriggerChoosesAmongTheTablesTriggers)
{
    ExecAdminSql("USE `" + TestServerParams().db + "`; DROP TABLE IF EXISTS with_trigger;"
                 " CREATE TABLE with_trigger (n INT);"
                 " CREATE TRIGGER with_trigger_bi BEFORE INSERT ON with_trigger FOR EACH ROW SET NEW.n = NEW.n + 1");
    const wxTreeItemId table = Child(OpenedDatabase(), "with_trigger");
    ASSERT_TRUE(table.IsOk());
    // The definition comes in a new tab of the connection, which is then shown.
    const size_t tabs = frame->editNotebook->GetPageCount();
    auto editor = [&] { return frame->editNotebook->CurrentEditor(); };
    // The choice comes once the names have been read.
    auto editTrigger = [&] {
        PickFromMenu(table, 12);  // Edit Trigger...
        EXPECT_TRUE(WaitUntil([&] { return editor()->GetText().Contains("TRIGGER with_trigger_bi BEFORE INSERT"); }))
            << editor()->GetText();
    };
    wxTEST_DIALOG(editTrigger(), wxExpectModal<wxSingleChoiceDialog>());
    EXPECT_NE(editor()->GetText().Find("CREATE OR REPLACE DEFINER="), wxNOT_FOUND) << editor()->GetText();
    ExecAdminSql("DROP TABLE IF EXISTS `" + TestServerParams().db + "`.with_trigger");
}

TEST_F(FrameDesignerTest, DropTableIsSentOnlyOnceTheNameIsTyped)
{
    const std::string db = TestServerParams().db;
    ExecAdminSql("DROP TABLE IF EXISTS `" + db + "`.`drop me`; CREATE TABLE `" + db + "`.`drop me` (n INT)");
    const wxTreeItemId dbItem = OpenedDatabase();
    struct Case {
        const char* what;
        const char* typed;
        int answer;
        bool dropped;
    };
    const Case cases[] = {
        {"cancelled", "drop me", wxID_CANCEL, false},
        {"another name", "drop_me", wxID_OK, false},
        {"the name typed", "drop me", wxID_OK, true},
    };
    MYSQL* other = ConnectTestHandle(db);
    ASSERT_NE(other, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxTreeItemId table = Child(dbItem, "drop me");
        ASSERT_TRUE(table.IsOk());
        DropAnswer answer;
        answer.typed = c.typed;
        answer.answer = c.answer;
        wxTEST_DIALOG(PickFromMenu(table, 14), wxExpectModal<DropDatabaseDlg>(&answer));  // Drop Table...
        WaitForRuns();
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(answer.statement, "DROP TABLE `" + wxString::FromUTF8(db) + "`.`drop me`");
        EXPECT_EQ(QueryValue(other, "SELECT COUNT(*) FROM information_schema.TABLES WHERE table_name = 'drop me'"),
                  c.dropped ? "0" : "1");
    }
    // The tree lists the database's objects afresh.
    EXPECT_TRUE(WaitUntil([&] { return !Child(dbItem, "drop me").IsOk() && Child(dbItem, "customers").IsOk(); }));
    mysql_close(other);
}

}  // namespace
