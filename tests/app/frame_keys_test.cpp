// Keyboard and focus in the main frame with real keys: Escape from every
// part of the frame, where the focus goes after connecting and after a tree
// command, Return in the tree, and the Build menu's key hints.
#include <gtk/gtk.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include "connect/conn_dlg.h"
#include "schema/schema_tree.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/menu_picker.h"
#include "tests/support/conn_dlg_expect.h"
#include "ui/window_ids.h"

namespace {

// Adds a polled focus check to the frame fixture. The tests send simulated keys and clicks, whose
// effects arrive later through the event loop, so outcomes are awaited with WaitUntil instead of
// being read at once. The fixture's frame is a weak reference that turns null once the window is
// destroyed, which is how a test sees that Escape has ended the frame.
class FrameKeysTest : public FrameTest {
protected:
    static bool Focused(wxWindow* window)
    {
        // Compares the exact window: focus in a child of it does not count.
        return WaitUntil([window] { return wxWindow::FindFocus() == window; });
    }
};

TEST_F(FrameKeysTest, EscapeInAResultGridIsExit)
{
    Editor()->SetText("select 1 as a");
    Editor()->SetSavePoint();
    Menu(ID_MENU_RUN_ALL);
    ASSERT_EQ(frame->CurrentResults()->GetGrids().size(), 1u);
    wxGrid* grid = frame->CurrentResults()->GetGrids()[0];
    // Clicked, as a person gives it the focus.
    const wxRect cell = grid->CellToRect(0, 0);
    wxUIActionSimulator pointer;
    pointer.MouseMove(grid->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(5, 5)));
    RunPendingEvents(50);
    pointer.MouseClick();
    ASSERT_TRUE(WaitUntil([grid] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == grid)
                return true;
        return false;
    }));
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([this] { return !frame; }));
}

TEST_F(FrameKeysTest, EscapeWithTheKeywordListOpenOnlyClosesIt)
{
    Edit* editor = Editor();
    editor->SetFocus();
    ASSERT_TRUE(Focused(editor));
    // The 0 says that no characters of the word have been typed yet; the entries are separated by
    // spaces.
    editor->AutoCompShow(0, "select update delete");
    ASSERT_TRUE(editor->AutoCompActive());
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([editor] { return !editor->AutoCompActive(); }));
    // An Exit set off by the same key could arrive late; without this pause the two checks below
    // could pass before it does.
    RunPendingEvents(100);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsBeingDeleted());

    // With the list closed, Escape is Exit again.
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([this] { return !frame; }));
}

TEST_F(FrameKeysTest, TheEditorPageHasTheFocusAfterConnecting)
{
    EXPECT_TRUE(Focused(Editor())) << "focus in the query log: " << (wxWindow::FindFocus() == frame->queryLog);

    wxTEST_DIALOG(Tool(ID_TOOL_NEW_CONNECTION),
                  wxExpectModal<ConnDlg>(ConnDlgAction::Connect).TestServer().SaveAs("second"));
    ASSERT_EQ(frame->editNotebook->GetPageCount(), 2u);
    // Pages count from 0, so 1 is the new page, and Editor() now returns that page's editor, not
    // the first one's.
    EXPECT_EQ(frame->editNotebook->GetSelection(), 1);
    EXPECT_TRUE(Focused(Editor()));
}

TEST_F(FrameKeysTest, TheEditorPageHasTheFocusAfterATreeCommand)
{
    const wxTreeItemId db = Child(ServerNode(), TestServerParams().db);
    ASSERT_TRUE(db.IsOk());
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, frame->schemaTree, db);
    frame->schemaTree->HandleWindowEvent(activate);
    // The tree's answer arrives after the event.
    WaitForRuns();
    const wxTreeItemId customers = Child(db, "customers");
    ASSERT_TRUE(customers.IsOk());

    frame->schemaTree->SetFocus();
    ASSERT_TRUE(Focused(frame->schemaTree));
    // The first item of a table's menu is "Preview".
    MenuPicker picker(1);
    wxTreeEvent menu(wxEVT_TREE_ITEM_MENU, frame->schemaTree, customers);
    frame->schemaTree->HandleWindowEvent(menu);
    ASSERT_TRUE(picker.opened);
    WaitForRuns();
    ASSERT_FALSE(frame->CurrentResults()->GetPages().empty());
    EXPECT_TRUE(Focused(Editor()));

    // F5 now runs the page's text.
    Editor()->SetText("select 'typed after the command' as t");
    wxUIActionSimulator().Char(WXK_F5);
    EXPECT_TRUE(WaitUntil([this] {
        const auto pages = frame->CurrentResults()->GetPages();
        return !pages.empty() && pages[0]->Cell(0) == "t";
    }));
}

TEST_F(FrameKeysTest, ReturnOnADatabaseOrFolderLoadsAndExpandsIt)
{
    const wxTreeItemId db = Child(ServerNode(), TestServerParams().db);
    ASSERT_TRUE(db.IsOk());
    frame->schemaTree->SetFocus();
    frame->schemaTree->SelectItem(db);
    ASSERT_TRUE(Focused(frame->schemaTree));
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    // The children are loaded from the server, so the expansion is awaited before a child is
    // looked up.
    EXPECT_TRUE(WaitUntil([&] { return frame->schemaTree->IsExpanded(db); }));
    EXPECT_TRUE(Child(db, "customers").IsOk());

    const wxTreeItemId views = Child(db, "View");
    ASSERT_TRUE(views.IsOk());
    frame->schemaTree->SelectItem(views);
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return frame->schemaTree->IsExpanded(views); }));
    // With false only direct children are counted, not deeper levels.
    EXPECT_GT(frame->schemaTree->GetChildrenCount(views, false), 0u);

    // Return again folds it, as a double click does.
    frame->schemaTree->SelectItem(db);
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return !frame->schemaTree->IsExpanded(db); }));
    // The selection is still on the database, so the same key now opens it again.
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return frame->schemaTree->IsExpanded(db); }));
    SaveScreenshot("frame-tree-after-return");
}

TEST_F(FrameKeysTest, BuildItemsShowTheirKeys)
{
    struct Hint {
        int id;
        guint key;
    };
    const Hint hints[] = {{ID_MENU_RUN_ALL, GDK_KEY_F5},
                          {ID_MENU_RUN_SELECTED, GDK_KEY_F5},
                          {ID_MENU_RUN_LINE, GDK_KEY_F6},
                          {ID_MENU_RUN_LINE_IN_TEXT, GDK_KEY_F7}};
    wxMenuBar* bar = frame->GetMenuBar();
    for (const Hint& hint : hints) {
        SCOPED_TRACE(hint.id);
        wxMenuItem* item = bar->FindItem(hint.id);
        ASSERT_NE(item, nullptr);
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(item->GetMenuItem()));
        ASSERT_TRUE(GTK_IS_ACCEL_LABEL(label));
        guint key = 0;
        // Starts as a non-zero value so that the comparison with 0 below shows the call has really
        // written it.
        GdkModifierType modifiers = GDK_SHIFT_MASK;
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
        EXPECT_EQ(key, hint.key);
        EXPECT_EQ(modifiers, 0);
        // Shown only: the key is no accelerator of the frame.
        EXPECT_EQ(std::unique_ptr<wxAcceleratorEntry>(item->GetAccel()), nullptr);
    }

    // The Build menu opened with the pointer, for a look at the hints.
    GList* titles = gtk_container_get_children(GTK_CONTAINER(bar->GetHandle()));
    // Index 2 is the third title, after File and View; past the end of the list the result would
    // be null.
    GtkWidget* build = GTK_WIDGET(g_list_nth_data(titles, 2));
    // Frees the list alone. The widgets belong to the menu bar, so the pointer taken from the list
    // stays usable.
    g_list_free(titles);
    ASSERT_NE(build, nullptr);
    GtkAllocation place;
    gtk_widget_get_allocation(build, &place);
    bool open = false;
    // Skip() lets the frame's own handling of the event go on; the flag only observes it.
    frame->Bind(wxEVT_MENU_OPEN, [&open](wxMenuEvent& event) { open = true; event.Skip(); });
    frame->Bind(wxEVT_MENU_CLOSE, [&open](wxMenuEvent& event) { open = false; event.Skip(); });
    wxUIActionSimulator pointer;
    // Aims at the middle of the title: with x 80 and width 50 the pointer goes 105 pixels right of
    // the bar's left edge.
    pointer.MouseMove(bar->GetScreenPosition() + wxPoint(place.x + place.width / 2, place.y + place.height / 2));
    pointer.MouseClick();
    ASSERT_TRUE(WaitUntil([&open] { return open; }));
    SaveScreenshot("frame-build-menu");
    // With the menu open, Escape goes to the menu and closes it.
    pointer.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&open] { return !open; }));
}

}  // namespace
