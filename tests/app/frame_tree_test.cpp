// The schema tree's events as the frame handles them: the context menu after
// selecting the clicked item, activation that still expands, and drags that
// end in the current editor page.
#include <wx/uiaction.h>

#include "schema/schema_tree.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/menu_picker.h"
#include "ui/window_ids.h"

namespace {

// Drives the frame's schema tree with synthetic tree events and real pointer input, then checks
// the selection, the result page and the editor text that follow. SendTreeEvent hands an event to
// the tree's own handlers and runs the pending events, so direct effects can be checked as soon as
// it returns. Answers from the server arrive later, so the tests poll for them with WaitUntil.
// Most steps start from the node DemoDatabase finds under the server node.
class FrameTreeTest : public FrameTest {
protected:
    wxTreeItemId DemoDatabase() const { return Child(ServerNode(), TestServerParams().db); }

    void SendTreeEvent(wxEventType type, wxTreeItemId item)
    {
        wxTreeEvent event(type, frame->schemaTree, item);
        // An invalid item has no rectangle to ask for, so its event keeps the default point; the
        // "outside any item" drag takes this path.
        if (item.IsOk()) {
            wxRect rect;
            frame->schemaTree->GetBoundingRect(item, rect, true);
            event.SetPoint(rect.GetPosition());
        }
        frame->schemaTree->HandleWindowEvent(event);
        RunPendingEvents(20);
    }

    // Double-clicks the item with the real pointer.
    void DoubleClick(wxTreeItemId item)
    {
        // An item scrolled out of view has no bounding rectangle, and the pointer can only hit
        // what is on screen.
        frame->schemaTree->ScrollTo(item);
        wxRect rect;
        ASSERT_TRUE(frame->schemaTree->GetBoundingRect(item, rect, true));
        wxUIActionSimulator pointer;
        // The rectangle covers only the label, in the tree's client coordinates, while the
        // simulator wants screen ones. Five pixels in and half way down lands on the text, not on
        // the expander.
        pointer.MouseMove(frame->schemaTree->ClientToScreen(rect.GetPosition() + wxPoint(5, rect.height / 2)));
        RunPendingEvents(50);
        pointer.MouseDblClick();
    }
};

TEST_F(FrameTreeTest, ActivatingADatabaseLoadsAndExpandsIt)
{
    const wxTreeItemId db = DemoDatabase();
    ASSERT_TRUE(db.IsOk());
    EXPECT_FALSE(frame->schemaTree->IsExpanded(db));
    DoubleClick(db);
    EXPECT_TRUE(WaitUntil([&] { return frame->schemaTree->IsExpanded(db); }));
    EXPECT_TRUE(Child(db, "customers").IsOk());
}

// What the session's database is, as the status bar, the database choice and
// the server itself tell it, once the connection is idle.
class CurrentDatabaseTest : public FrameTreeTest {
protected:
    void ExpectCurrent(const std::string& db)
    {
        const wxString name = wxString::FromUTF8(db);
        EXPECT_TRUE(WaitUntil([&] { return Status(3) == name; })) << "field 3: " << Status(3);
        WaitForRuns();
        EXPECT_EQ(frame->dbChoice->GetStringSelection(), name);
        EXPECT_EQ(QueryValue(PageHandle(), "select database()"), db);
    }

    // The middle of the item's expander, found by asking the tree what lies
    // left of the label; (-1, -1) when it has none.
    wxPoint ExpanderPoint(wxTreeItemId item) const
    {
        wxRect rect;
        if (!frame->schemaTree->GetBoundingRect(item, rect, true))
            return wxPoint(-1, -1);
        const int y = rect.y + rect.height / 2;
        int first = -1;
        int last = -1;
        for (int x = 0; x < rect.x; ++x) {
            int flags = 0;
            if (frame->schemaTree->HitTest(wxPoint(x, y), flags) == item &&
                (flags & wxTREE_HITTEST_ONITEMBUTTON)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return first < 0 ? wxPoint(-1, -1) : wxPoint((first + last) / 2, y);
    }

    void ClickExpander(wxTreeItemId item, bool twice)
    {
        const wxPoint point = ExpanderPoint(item);
        ASSERT_NE(point, wxPoint(-1, -1));
        wxUIActionSimulator pointer;
        pointer.MouseMove(frame->schemaTree->ClientToScreen(point));
        RunPendingEvents(50);
        if (twice)
            pointer.MouseDblClick();
        else
            pointer.MouseClick();
        RunPendingEvents(300);
    }
};

TEST_F(CurrentDatabaseTest, ActivatingAnOpenedDatabaseMakesItCurrentFoldingDoesNot)
{
    const std::string demoName = TestServerParams().db;
    const std::string oddName = TestServerParams().oddDb;
    const wxTreeItemId demo = DemoDatabase();
    const wxTreeItemId odd = Child(ServerNode(), wxString::FromUTF8(oddName));
    ASSERT_TRUE(demo.IsOk());
    ASSERT_TRUE(odd.IsOk());
    wxTreeCtrl* tree = frame->schemaTree;

    // Opened for the first time, each becomes current.
    SendTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, odd);
    ExpectCurrent(oddName);
    SendTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, demo);
    ExpectCurrent(demoName);
    ASSERT_TRUE(tree->IsExpanded(odd));
    const size_t oddChildren = tree->GetChildrenCount(odd, false);

    // Folding and unfolding the opened one leaves the session where it is:
    // the arrow keys, the expander, and a double click on the expander.
    tree->SetFocus();
    tree->SelectItem(odd);
    wxUIActionSimulator keys;
    keys.Char(WXK_LEFT);
    EXPECT_TRUE(WaitUntil([&] { return !tree->IsExpanded(odd); }));
    keys.Char(WXK_RIGHT);
    EXPECT_TRUE(WaitUntil([&] { return tree->IsExpanded(odd); }));
    ClickExpander(odd, false);
    EXPECT_FALSE(tree->IsExpanded(odd));
    ClickExpander(odd, false);
    EXPECT_TRUE(tree->IsExpanded(odd));
    // How often a double click there toggles is the toolkit's affair.
    ClickExpander(odd, true);
    RunPendingEvents(300);
    ExpectCurrent(demoName);
    tree->Expand(odd);

    // A double click on the opened item makes it current again, keeps its
    // children and folds it, as the tree does with a double click.
    DoubleClick(odd);
    ExpectCurrent(oddName);
    EXPECT_EQ(tree->GetChildrenCount(odd, false), oddChildren);
    EXPECT_FALSE(tree->IsExpanded(odd));

    // So does Return, on the other one.
    tree->SelectItem(demo);
    tree->SetFocus();
    keys.Char(WXK_RETURN);
    ExpectCurrent(demoName);
    EXPECT_FALSE(tree->IsExpanded(demo));
    SaveScreenshot("frame-tree-current-database");
}

TEST_F(FrameTreeTest, RightClickSelectsTheItemBeforeTheMenu)
{
    const wxTreeItemId db = DemoDatabase();
    ASSERT_TRUE(db.IsOk());
    SendTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, db);
    // The tables come from the server in the background.
    EXPECT_TRUE(WaitUntil([&] { return Child(db, "orders").IsOk(); }));
    const wxTreeItemId customers = Child(db, "customers");
    const wxTreeItemId orders = Child(db, "orders");
    ASSERT_TRUE(customers.IsOk());
    ASSERT_TRUE(orders.IsOk());
    frame->schemaTree->SelectItem(orders);

    // The first item of a table's menu is "Preview".
    MenuPicker picker(1);
    SendTreeEvent(wxEVT_TREE_ITEM_MENU, customers);
    RunPendingEvents(100);

    EXPECT_TRUE(picker.opened);
    EXPECT_EQ(frame->schemaTree->GetSelection(), customers);
    // The preview ran on the clicked table, not on the one selected before.
    const auto pages = frame->CurrentResults()->GetPages();
    ASSERT_FALSE(pages.empty());
    const int expectedColumns = std::stoi(QueryValue(
        PageHandle(), "select count(*) from information_schema.columns where table_schema = '" +
                          TestServerParams().db + "' and table_name = 'customers'"));
    EXPECT_EQ(pages[0]->cols, expectedColumns);
    SaveScreenshot("frame-after-context-preview");
}

TEST_F(FrameTreeTest, DragEndAppendsTheLabelUnderThePointer)
{
    const wxTreeItemId server = ServerNode();
    const wxTreeItemId db = DemoDatabase();
    ASSERT_TRUE(db.IsOk());
    Editor()->SetText("select * from");
    // With the caret at the start, text inserted at the caret would differ from text appended at
    // the end; the caret must also stay there.
    Editor()->GotoPos(0);
    struct DragCase {
        const char* what;
        wxTreeItemId from;
        wxTreeItemId to;
        wxString appended;
    };
    const DragCase cases[] = {
        {"onto the same item", db, db, " " + wxString(TestServerParams().db)},
        {"onto another item", db, server, " " + frame->schemaTree->GetItemText(server)},
        {"outside any item", db, wxTreeItemId(), " "},
    };
    for (const DragCase& drag : cases) {
        SCOPED_TRACE(drag.what);
        // The text is not reset between cases, so each one is measured against what the case
        // before it left.
        const wxString before = Editor()->GetText();
        SendTreeEvent(wxEVT_TREE_BEGIN_DRAG, drag.from);
        SendTreeEvent(wxEVT_TREE_END_DRAG, drag.to);
        EXPECT_EQ(Editor()->GetText(), before + drag.appended);
        EXPECT_EQ(Editor()->GetCurrentPos(), 0);
    }
    // The label dropped in the second case went in whole, spaces and bracket included, without
    // quotes.
    EXPECT_TRUE(frame->schemaTree->GetItemText(server).Contains(" (MySQL "));

    // A name that is not a plain word goes in backquoted.
    wxTreeItemIdValue cookie;
    wxTreeItemId odd;
    for (wxTreeItemId child = frame->schemaTree->GetFirstChild(server, cookie); child.IsOk();
         child = frame->schemaTree->GetNextChild(server, cookie))
        if (frame->schemaTree->GetItemText(child) == wxString::FromUTF8(TestServerParams().oddDb))
            odd = child;
    ASSERT_TRUE(odd.IsOk());
    const wxString before = Editor()->GetText();
    SendTreeEvent(wxEVT_TREE_BEGIN_DRAG, odd);
    SendTreeEvent(wxEVT_TREE_END_DRAG, odd);
    // A backquote inside the name is doubled, so odd`name'-db becomes `odd``name'-db`; the
    // apostrophe stays as it is.
    EXPECT_EQ(Editor()->GetText(), before + " `odd``name'-db`");
}

}  // namespace
