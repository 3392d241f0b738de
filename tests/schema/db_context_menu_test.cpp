// The tree's context menu for every item kind, on a tree filled from the
// demo database, and a look at it popped up over a table.
#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "schema/db_context_menu.h"
#include "tests/schema/schema_window.h"

namespace {

// One menu entry as the user sees it, with the ampersand of its access key kept in the label.
struct Expected {
    int id;
    wxString label;
};

// One item of each kind: the database, a table, each folder, a routine of
// each kind with a parameter, and a view.
std::vector<wxTreeItemId> OneItemOfEachKind(SchemaWindow& window)
{
    // The result is indexed by item kind, so its order must follow the kind values from KindServer
    // to KindView. The menu test asserts each item's image against its index, which catches a kind
    // inserted in between.
    const wxTreeItemId server = window.Server(0);
    const wxTreeItemId db = window.OpenDatabase(0, wxString::FromUTF8(TestServerParams().db));
    const wxTreeItemId procedures = window.Child(db, "Stored Procedure");
    const wxTreeItemId functions = window.Child(db, "Function");
    const wxTreeItemId views = window.Child(db, "View");
    // The folders, and after them the two routines, are activated before their children are looked
    // up, because activation is what fills them.
    for (wxTreeItemId folder : {procedures, functions, views})
        window.Activate(folder);
    const wxTreeItemId procedure = window.Child(procedures, "orders_between");
    const wxTreeItemId function = window.Child(functions, "order_total");
    window.Activate(procedure);
    window.Activate(function);
    return {server,
            db,
            window.Child(db, "customers"),
            procedures,
            procedure,
            window.Children(procedure).front(),
            functions,
            function,
            window.Children(function).front(),
            views,
            window.Child(views, "customer_totals")};
}

}  // namespace

TEST(DbContextMenu, ItemsPerKind)
{
    const std::vector<Expected> server = {
        {ID_SCHEMA_SERVER_REFRESH, "Refresh"},
        {ID_SCHEMA_SERVER_RECONNECT, "Reconnect"},
        {ID_SCHEMA_SERVER_CLOSE, "Close Connection"},
        {ID_SCHEMA_SERVER_USERS, "Users"},
        {ID_SCHEMA_SERVER_REPLICATION, "Replication"}};
    const std::vector<Expected> database = {
        {ID_SCHEMA_DB_DELETE, "&Drop Database..."},
        {ID_SCHEMA_DB_REFRESH, "&Refresh"},
        {ID_SCHEMA_DB_PROPERTY, "&Property"},
        {ID_SCHEMA_DB_DUMP, "Dump to SQL File..."},
        {ID_SCHEMA_DB_COPY, "Copy to..."},
        {ID_SCHEMA_NEW_TABLE, "New Table..."},
        {ID_SCHEMA_NEW_PROCEDURE, "New Procedure..."},
        {ID_SCHEMA_NEW_FUNCTION, "New Function..."},
        {ID_SCHEMA_NEW_VIEW, "New View..."},
                {ID_SCHEMA_EDIT_EVENT, "Edit Event..."},
        {ID_SCHEMA_DB_FIND, "Find in Database..."}};
    const std::vector<Expected> table = {
        {ID_SCHEMA_TABLE_PREVIEW, "Preview"},
        {ID_SCHEMA_TABLE_CREATE, "Show create table"},
        {ID_SCHEMA_TABLE_STRUCTURE, "Show table structure"},
        {ID_SCHEMA_TABLE_INDEX, "Show table index"},
        {ID_SCHEMA_TABLE_PROPERTY, "Property"},
        {ID_SCHEMA_TABLE_OPEN_DATA, "Open Data"},
        {ID_SCHEMA_TABLE_IMPORT_CSV, "Import CSV..."},
        {ID_SCHEMA_TABLE_DUMP, "Dump to SQL File..."},
        {ID_SCHEMA_TABLE_COPY, "Copy to..."},
        {ID_SCHEMA_ALTER_TABLE, "Alter Table..."},
        {ID_SCHEMA_NEW_TRIGGER, "New Trigger..."},
                {ID_SCHEMA_EDIT_TRIGGER, "Edit Trigger..."},
        {ID_SCHEMA_RENAME_OBJECT, "Rename Table..."},
        {ID_SCHEMA_DROP_OBJECT, "Drop Table..."}};
    const std::vector<Expected> routine = {{ID_SCHEMA_EDIT_OBJECT, "Edit"}, {ID_SCHEMA_DROP_OBJECT, "Drop..."}};
    const std::vector<Expected> view = {
        {ID_SCHEMA_EDIT_OBJECT, "Edit"}, {ID_SCHEMA_RENAME_OBJECT, "Rename View..."}, {ID_SCHEMA_DROP_OBJECT, "Drop..."}};

    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const std::vector<wxTreeItemId> items = OneItemOfEachKind(window);
    for (int kind = KindServer; kind <= KindView; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(items[kind].IsOk());
        ASSERT_EQ(window.tree->GetItemImage(items[kind]), kind);
        const std::vector<Expected> none;
        const std::vector<Expected>& expected =
            kind == KindServer     ? server
            : kind == KindDatabase ? database
            : kind == KindTable    ? table
            : kind == KindProcedure || kind == KindFunction ? routine
            : kind == KindView                              ? view
                                                            : none;

        DbContextMenu menu(window.tree, items[kind]);
        EXPECT_EQ(menu.GetTitle(), wxString());
        ASSERT_EQ(menu.GetMenuItemCount(), expected.size());
        const wxMenuItemList& menuItems = menu.GetMenuItems();
        std::size_t i = 0;
        for (const wxMenuItem* item : menuItems) {
            EXPECT_EQ(item->GetId(), expected[i].id);
            EXPECT_EQ(item->GetItemLabel(), expected[i].label);
            EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
            EXPECT_EQ(item->GetHelp(), wxString());
            ++i;
        }
    }
}

TEST(DbContextMenu, PoppedUpOverATable)
{
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const wxTreeItemId db = window.OpenDatabase(0, wxString::FromUTF8(TestServerParams().db));
    // An item inside a collapsed parent has no rectangle on screen, and GetBoundingRect would
    // return false for it. Expanding, selecting and running the pending events come first so that
    // the picture shows the finished tree.
    window.tree->Expand(db);
    const wxTreeItemId table = window.Child(db, "orders");
    window.tree->SelectItem(table, true);
    RunPendingEvents(100);

    wxRect rect;
    ASSERT_TRUE(window.tree->GetBoundingRect(table, rect, true));
    DbContextMenu menu(window.tree, table);
    // The popup runs its own loop: a timer inside it takes the picture and
    // closes the menu with Escape.
    wxTimer timer;
    bool shot = false;
    // The timer repeats, so Escape is sent again on every tick until the menu is gone; a single
    // key press that got lost would otherwise leave PopupMenu blocking the test. The flag keeps
    // the later ticks from taking the picture again.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!shot) {
            shot = true;
            SaveScreenshot("table_context_menu");
        }
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    timer.Start(400);
    // Opens a little to the right of the label's left edge and at its lower edge, which keeps the
    // table's name visible in the picture. The call returns once the menu has closed.
    window.tree->PopupMenu(&menu, rect.GetLeft() + 20, rect.GetBottom());
    timer.Stop();
    // Proves that the timer fired while the popup was open, as it is started just before the call
    // and stopped straight after it.
    EXPECT_TRUE(shot);
}
