// The schema tree against the test server: server nodes, databases, folders
// and tables, and the branches for older servers through the version seam.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "db/connection.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "tests/schema/schema_window.h"

namespace {

// What the server lists, read without the tree.
std::vector<wxString> ShowDatabases(MYSQL* handle)
{
    // Stays empty when the first result is not a row set, so a failed query gives no names.
    std::vector<wxString> names;
    BatchPtr batch(RunBatch(handle, "show databases"));
    const ResultNode* node = batch->head;
    // Rows count from 1 because the first cols cells are not data. With one column and three rows,
    // the loop reads cells 1, 2 and 3.
    for (int row = 1; node && node->kind == ResultRowSet && row <= node->rows; ++row)
        names.push_back(wxString::FromUTF8(node->Cell(static_cast<std::size_t>(row) * node->cols)));
    return names;
}

wxString Joined(const std::vector<wxString>& names)
{
    wxString list;
    // Tabs go only between names: "a" and "b" give "a\tb", and an empty list gives an empty
    // string. This is the form in which a page keeps its databases.
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i ? "\t" : "") + names[i];
    return list;
}

const wxString demoDb = wxString::FromUTF8(TestServerParams().db);
const wxString oddDb = wxString::FromUTF8(TestServerParams().oddDb);

}  // namespace

TEST(SchemaTree, FillsOneServerThenASecondAfterIt)
{
    SchemaWindow window;
    MYSQL* first = window.Open("first", TestServerParams().db);
    ASSERT_NE(first, nullptr);
    const std::vector<wxString> databases = ShowDatabases(first);
    ASSERT_TRUE(Contains(databases, demoDb));

    const wxTreeItemId server = window.Server(0);
    ASSERT_TRUE(server.IsOk());
    EXPECT_EQ(window.tree->GetItemText(server),
              "first (MySQL " + HandleServerVersionText(first) + ")");
    EXPECT_EQ(window.tree->GetItemImage(server), KindServer);
    EXPECT_TRUE(window.tree->IsExpanded(server));
    EXPECT_EQ(window.Labels(server), databases);
    for (wxTreeItemId db : window.Children(server))
        EXPECT_EQ(window.tree->GetItemImage(db), KindDatabase);
    ASSERT_NE(window.tree->GetImageList(), nullptr);
    EXPECT_EQ(window.tree->GetImageList()->GetImageCount(), 11);
    EXPECT_EQ(window.ChoiceItems(), databases);
    EXPECT_EQ(window.dbChoice->GetStringSelection(), demoDb);
    EXPECT_EQ(window.editNotebook->GetServerDatabases(0), Joined(databases));

    // Opened with its folders loaded, the first server's database must stay
    // as it is when the second server is filled.
    const wxTreeItemId demo = window.OpenDatabase(0, demoDb);
    const std::vector<wxString> demoChildren = window.Labels(demo);
    ASSERT_FALSE(demoChildren.empty());

    MYSQL* second = window.Open("second");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(window.Children(window.tree->GetRootItem()).size(), 2u);
    EXPECT_EQ(window.Server(0), server);
    EXPECT_TRUE(window.tree->GetItemText(window.Server(0)).StartsWith("first (MySQL "));
    EXPECT_TRUE(window.tree->GetItemText(window.Server(1)).StartsWith("second (MySQL "));
    EXPECT_EQ(window.Labels(server), databases);
    EXPECT_EQ(window.Labels(demo), demoChildren);
    EXPECT_EQ(window.Labels(window.Server(1)), ShowDatabases(second));
    // The choice belongs to the selected page, which is still the first.
    EXPECT_EQ(window.ChoiceItems(), databases);
    EXPECT_EQ(window.dbChoice->GetStringSelection(), demoDb);
    ASSERT_EQ(window.editNotebook->ServerCount(), 2);
    EXPECT_EQ(window.editNotebook->GetServerDatabases(1), Joined(ShowDatabases(second)));
    EXPECT_EQ(ConnectionOf(window.Server(1), window.tree, window.editNotebook), second);
    EXPECT_EQ(ConnectionOf(window.Server(0), window.tree, window.editNotebook), first);
}

TEST(SchemaTree, ShowDatabasesFailureSaysWhyAndKeepsTheOldLists)
{
    SchemaWindow window;
    MYSQL* handle = window.Open("lost", TestServerParams().db);
    ASSERT_NE(handle, nullptr);
    const wxTreeItemId server = window.Server(0);
    const wxString label = window.tree->GetItemText(server);
    const std::vector<wxString> before = window.Labels(server);
    const wxString pageList = window.editNotebook->GetServerDatabases(0);
    const unsigned int choiceCount = window.dbChoice->GetCount();
    ASSERT_FALSE(before.empty());
    // The tab's session and the tree's own.
    ASSERT_TRUE(WaitUntil([&] { return window.editNotebook->CatalogueSession(0) != nullptr; }));
    KillConnection(handle);
    KillConnection(window.editNotebook->CatalogueSession(0)->Handle());

    // The server node's Refresh fills it again in place; its "show databases" fails.
    wxTEST_DIALOG(window.Command(ID_SCHEMA_SERVER_REFRESH, server), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(window.tree->GetItemText(window.Server(0)), label);
    EXPECT_EQ(window.Labels(server), before);
    EXPECT_EQ(window.dbChoice->GetCount(), choiceCount);
    EXPECT_EQ(window.editNotebook->GetServerDatabases(0), pageList);
}

TEST(SchemaTree, DatabaseShowsFoldersThenTablesAndLoadsOnce)
{
    struct Case {
        wxString db;
        std::vector<wxString> tables;
    };
    const Case cases[] = {
        {demoDb, {"customers", "orders", "products"}},
        {oddDb, {"it's;here", "plain"}},
    };
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db.utf8_string());
        const wxTreeItemId db = window.OpenDatabase(0, c.db);
        const std::vector<wxTreeItemId> children = window.Children(db);
        // Three folders plus the tables: six children for the demo database, five for the odd one.
        // The demo database also has the view customer_totals, which would make seven if views
        // were listed among the tables.
        ASSERT_EQ(children.size(), 3 + c.tables.size());
        const wxString folders[] = {"Stored Procedure", "Function", "View"};
        const int folderKinds[] = {KindProcedureGroup, KindFunctionGroup, KindViewGroup};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(window.tree->GetItemText(children[i]), folders[i]);
            EXPECT_EQ(window.tree->GetItemImage(children[i]), folderKinds[i]);
            // Opening a database only creates its folders; they get children when they are
            // activated themselves.
            EXPECT_FALSE(window.tree->ItemHasChildren(children[i]));
        }
        std::vector<wxString> tables;
        for (std::size_t i = 3; i < children.size(); ++i) {
            EXPECT_EQ(window.tree->GetItemImage(children[i]), KindTable);
            tables.push_back(window.tree->GetItemText(children[i]));
        }
        // The order in which the server lists tables is not part of the check, so the names are
        // sorted to match the expected lists.
        std::sort(tables.begin(), tables.end());
        EXPECT_EQ(tables, c.tables);
        // The database becomes the connection's current one.
        EXPECT_EQ(window.statusBar->GetStatusText(3), c.db);
        EXPECT_EQ(window.dbChoice->GetStringSelection(), c.db);

        // A second activation keeps the very items it has.
        window.Activate(db);
        // Item ids are compared, so children deleted and added again under the same labels would
        // fail.
        EXPECT_EQ(window.Children(db), children);
    }
}

TEST(SchemaTree, FoldersListTheirObjectsAfreshOnEveryActivation)
{
    struct Case {
        wxString db;
        wxString folder;
        int childKind;
        std::vector<wxString> objects;
    };
    // The last two cases have no objects: activating such a folder must leave it empty.
    const Case cases[] = {
        {demoDb, "Stored Procedure", KindProcedure, {"customer_count", "orders_between"}},
        {demoDb, "Function", KindFunction, {"order_total"}},
        {demoDb, "View", KindView, {"customer_totals"}},
        {oddDb, "Stored Procedure", KindProcedure, {}},
        {oddDb, "View", KindView, {}},
    };
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.db + " " + c.folder).utf8_string());
        wxTreeItemId db = window.Child(window.Server(0), c.db);
        // Several cases share the demo database, so it is activated only while it has no children
        // yet.
        if (!window.tree->ItemHasChildren(db))
            window.Activate(db);
        const wxTreeItemId folder = window.Child(db, c.folder);
        // The second round shows that a folder is emptied before it is filled: if the names were
        // appended, two procedures would become four.
        for (int round = 0; round < 2; ++round) {
            window.Activate(folder);
            std::vector<wxString> objects = window.Labels(folder);
            std::sort(objects.begin(), objects.end());
            EXPECT_EQ(objects, c.objects);
            for (wxTreeItemId child : window.Children(folder))
                EXPECT_EQ(window.tree->GetItemImage(child), c.childKind);
        }
    }
}

TEST(SchemaTree, OlderServersTakeTheirBranches)
{
    // Declared before any override is set, so its destructor clears the override even when an
    // ASSERT leaves the test early. The windows live in inner blocks and are gone by then.
    SeamReset reset;
    {
        // 4.0: "show tables" and no folders.
        SetServerVersionOverride("4.0.27");
        SchemaWindow window;
        ASSERT_NE(window.Open("old", TestServerParams().db), nullptr);
        EXPECT_EQ(window.tree->GetItemText(window.Server(0)), "old (MySQL 4.0.27)");
        const wxTreeItemId db = window.OpenDatabase(0, demoDb);
        const std::vector<wxString> labels = window.Labels(db);
        // "show tables" names views as well, and the demo database has one, so this looks for a
        // known table and does not compare the whole list.
        EXPECT_TRUE(Contains(labels, "customers"));
        EXPECT_FALSE(Contains(labels, "Stored Procedure"));
        for (wxTreeItemId child : window.Children(db))
            EXPECT_EQ(window.tree->GetItemImage(child), KindTable);
    }
    {
        // 4.1 is above 4.0: the folders come first.
        SetServerVersionOverride("4.1.22");
        // The override is already in place when the window opens, because the server label and the
        // children of a database both depend on the version.
        SchemaWindow window;
        ASSERT_NE(window.Open("older", TestServerParams().db), nullptr);
        const wxTreeItemId db = window.OpenDatabase(0, demoDb);
        const std::vector<wxString> labels = window.Labels(db);
        // Guards the three index accesses below.
        ASSERT_GE(labels.size(), 3u);
        EXPECT_EQ(labels[0], "Stored Procedure");
        EXPECT_EQ(labels[1], "Function");
        EXPECT_EQ(labels[2], "View");
    }
}

TEST(SchemaTree, ServerIndexConnectionAndAncestor)
{
    SchemaWindow window;
    MYSQL* a = window.Open("a", TestServerParams().db);
    MYSQL* b = window.Open("b", TestServerParams().db);
    ASSERT_TRUE(a && b);
    // Uses the second server. Both connections show the same database names, so only the position
    // of the node tells them apart.
    const wxTreeItemId db = window.OpenDatabase(1, demoDb);
    const wxTreeItemId folder = window.Child(db, "Stored Procedure");
    window.Activate(folder);
    const wxTreeItemId routine = window.Child(folder, "orders_between");
    EXPECT_EQ(ServerIndexOf(window.Server(0), window.tree), 0);
    EXPECT_EQ(ServerIndexOf(window.Server(1), window.tree), 1);
    // Three steps up: routine to folder, folder to database, database to server.
    EXPECT_EQ(AncestorOf(routine, window.tree, 3), window.Server(1));
    EXPECT_EQ(AncestorOf(routine, window.tree, 0), routine);
    // Zero or a negative number of steps gives back the item itself.
    EXPECT_EQ(AncestorOf(routine, window.tree, -2), routine);
    // ConnectionOf is given a server node, so the climb from the routine comes first.
    EXPECT_EQ(ConnectionOf(AncestorOf(routine, window.tree, 3), window.tree, window.editNotebook), b);
}

TEST(SchemaTree, ADatabaseDroppedMeanwhileReportsTheErrorAndGetsNoChildren)
{
    // Created before the window opens so that the tree lists it, then dropped over another
    // connection so that the tree still shows a database the server no longer has.
    ExecAdminSql("CREATE DATABASE orrery_schema_gone");
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const wxTreeItemId db = window.Child(window.Server(0), "orrery_schema_gone");
    ExecAdminSql("DROP DATABASE orrery_schema_gone");
    // A marker text: if it is still there at the end, the failed activation did not write the
    // current database into this field.
    window.statusBar->SetStatusText("before", 3);

    // The expectation records the box from a const method, so what it saw is kept in a shared
    // object that the test can read afterwards.
    auto seen = std::make_shared<SeenMessageBox>();
    wxTEST_DIALOG(window.Activate(db), ExpectMessageBox(seen));
    EXPECT_EQ(seen->caption, "Error");
    // 1049 is the server's error number for an unknown database.
    EXPECT_EQ(seen->message, "Error occurs\nError no is 1049");
    EXPECT_FALSE(window.tree->ItemHasChildren(db));
    EXPECT_EQ(window.statusBar->GetStatusText(3), "before");
}

TEST(SchemaTree, AnOpenedDatabaseDroppedMeanwhileReportsTheErrorAndKeepsItsChildren)
{
    ExecAdminSql("CREATE DATABASE orrery_schema_gone_later");
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const wxTreeItemId db = window.OpenDatabase(0, "orrery_schema_gone_later");
    const std::vector<wxTreeItemId> children = window.Children(db);
    // A database without tables has just its three folders.
    ASSERT_EQ(children.size(), 3u);
    // Makes the demo database current, so activating the other one must switch databases again,
    // and a failed switch can be told from the status text.
    window.OpenDatabase(0, demoDb);
    ExecAdminSql("DROP DATABASE orrery_schema_gone_later");

    auto seen = std::make_shared<SeenMessageBox>();
    wxTEST_DIALOG(window.Activate(db), ExpectMessageBox(seen));
    EXPECT_EQ(seen->message, "Error occurs\nError no is 1049");
    // The same item ids must remain: the error must neither clear the node nor load it again.
    EXPECT_EQ(window.Children(db), children);
    // The demo database is still shown as current because the switch failed.
    EXPECT_EQ(window.statusBar->GetStatusText(3), demoDb);
}
