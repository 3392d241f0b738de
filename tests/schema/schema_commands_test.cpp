// Activation and the context-menu commands on real windows against the test
// server: what each sends, and what the user then sees.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "db/window_thread.h"
#include "results/result_page.h"
#include "results/statement_runner.h"
#include "schema/database_dialogs.h"
#include "schema/schema_statements.h"
#include "tests/schema/schema_window.h"
#include "tests/support/message_page.h"

// What the Drop Database dialog showed, and what the test typed into it.
struct DropDialogSeen {
    wxString typed;
    int answer = wxID_CANCEL;
    bool shown = false;
    wxString statement;
    bool dropOfferedAtFirst = true;
    bool dropOfferedAfterTyping = false;
};

template <>
class wxExpectModal<DropDatabaseDlg> : public wxExpectModalBase<DropDatabaseDlg> {
public:
    explicit wxExpectModal(DropDialogSeen* seen) : seen(seen) {}

protected:
    int OnInvoked(DropDatabaseDlg* dialog) const override
    {
        seen->shown = true;
        seen->statement = dialog->StatementBox()->GetValue();
        seen->dropOfferedAtFirst = dialog->DropButton()->IsEnabled();
        // As typed: each key sends its text event.
        dialog->NameBox()->SetValue(seen->typed);
        seen->dropOfferedAfterTyping = dialog->DropButton()->IsEnabled();
        return seen->answer;
    }

private:
    DropDialogSeen* seen;
};

template <>
class wxExpectModal<DatabasePropertiesDlg> : public wxExpectModalBase<DatabasePropertiesDlg> {
public:
    explicit wxExpectModal(std::map<wxString, wxString>* seen) : seen(seen) {}

protected:
    int OnInvoked(DatabasePropertiesDlg* dialog) const override
    {
        for (const char* label :
             {"Database:", "Default character set:", "Default collation:", "Tables:", "Views:", "Size:"})
            (*seen)[label] = dialog->Value(label);
        return wxID_OK;
    }

private:
    std::map<wxString, wxString>* seen;
};

namespace {

const wxString demoDb = wxString::FromUTF8(TestServerParams().db);
const wxString oddDb = wxString::FromUTF8(TestServerParams().oddDb);

// The column of the first row of "show create ..." that holds the CREATE text,
// asked in the object's own database as the tree asks it.
wxString CreateText(const std::string& db, const std::string& statement, const char* column)
{
    // Uses a connection of its own, so asking for the expected text does not disturb the window's
    // connection or its default database. A failed connection, an error or a result without rows
    // gives an empty string.
    MYSQL* handle = ConnectTestHandle(db);
    wxString text;
    if (!handle)
        return text;
    {
        // The inner block ends the batch before the handle is closed. The text found is held in a
        // wxString by then and does not depend on the batch.
        BatchPtr batch(RunBatch(handle, statement.c_str()));
        const ResultNode* node = batch->head;
        // The names are the first cols cells and the first data row follows them. In a result of 6
        // columns where the name matches at column 2, the text is cell 6 + 2 = 8.
        for (int col = 0; node && node->kind == ResultRowSet && node->rows > 0 && col < node->cols; ++col)
            if (std::string(node->Cell(col)) == column)
                text = wxString::FromUTF8(node->Cell(node->cols + col));
    }
    CloseHandle(handle);
    return text;
}

wxString TextPage(SchemaWindow& window)
{
    return window.resultNotebook->GetTextCtrl()->GetText();
}

// The odd database gets a routine and a view whose names need quoting too.
class SchemaCommands : public testing::Test {
protected:
    // Created once for all tests of the suite. Inside backticks a doubled backtick stands for one,
    // so the database is called odd`name'-db; the semicolon in the routine's name would also cut
    // the statement in two if it were split without regard to quoting.
    static void SetUpTestSuite()
    {
        ExecAdminSql("CREATE PROCEDURE `odd``name'-db`.`it's;proc`(IN x INT, OUT y VARCHAR(10), INOUT z DECIMAL(10,2)) "
                     "BEGIN SET y = 'x'; END");
        ExecAdminSql("CREATE VIEW `odd``name'-db`.`v'iew` AS SELECT id FROM `odd``name'-db`.plain");
    }
    static void TearDownTestSuite()
    {
        ExecAdminSql("DROP PROCEDURE IF EXISTS `odd``name'-db`.`it's;proc`");
        ExecAdminSql("DROP VIEW IF EXISTS `odd``name'-db`.`v'iew`");
    }

    // Opens the database if it has no children yet, then activates the folder and returns it
    // filled. Skipping the first activation for a database already open keeps its items from being
    // loaded a second time.
    wxTreeItemId Folder(SchemaWindow& window, const wxString& db, const wxString& folder)
    {
        wxTreeItemId dbItem = window.Child(window.Server(0), db);
        if (!window.tree->ItemHasChildren(dbItem))
            window.Activate(dbItem);
        const wxTreeItemId item = window.Child(dbItem, folder);
        window.Activate(item);
        return item;
    }
};

TEST_F(SchemaCommands, TableActivationAndTableCommands)
{
    struct Case {
        wxString db;
        wxString table;
        int id;  // 0: activation
        wxString statement;
        bool asText;
    };
    const Case cases[] = {
        {demoDb, "customers", 0, "desc `orrery_demo`.`customers`", false},
        {demoDb, "orders", ID_SCHEMA_TABLE_PREVIEW, "SELECT * FROM `orrery_demo`.`orders` limit 30", false},
        {demoDb, "customers", ID_SCHEMA_TABLE_CREATE, "SHOW CREATE TABLE `orrery_demo`.`customers`", true},
        {demoDb, "customers", ID_SCHEMA_TABLE_STRUCTURE, "desc `orrery_demo`.`customers`", false},
        {demoDb, "orders", ID_SCHEMA_TABLE_INDEX, "SHOW INDEX FROM `orrery_demo`.`orders`", false},
        {demoDb, "products", ID_SCHEMA_TABLE_PROPERTY,
         "SHOW TABLE STATUS FROM `orrery_demo` LIKE 'products'", true},
        {oddDb, "it's;here", 0, "desc `odd``name'-db`.`it's;here`", false},
        {oddDb, "it's;here", ID_SCHEMA_TABLE_PREVIEW,
         "SELECT * FROM `odd``name'-db`.`it's;here` limit 30", false},
        {oddDb, "it's;here", ID_SCHEMA_TABLE_CREATE, "SHOW CREATE TABLE `odd``name'-db`.`it's;here`", true},
        {oddDb, "it's;here", ID_SCHEMA_TABLE_STRUCTURE, "desc `odd``name'-db`.`it's;here`", false},
        {oddDb, "it's;here", ID_SCHEMA_TABLE_INDEX, "SHOW INDEX FROM `odd``name'-db`.`it's;here`", false},
        {oddDb, "it's;here", ID_SCHEMA_TABLE_PROPERTY,
         "SHOW TABLE STATUS FROM `odd``name'-db` LIKE 'it\\'s;here'", true},
    };
    SchemaWindow window;
    // Opened on the demo database, so the odd database's commands must name theirs.
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.statement).utf8_string());
        wxTreeItemId db = window.Child(window.Server(0), c.db);
        if (!window.tree->ItemHasChildren(db))
            window.Activate(db);
        const wxTreeItemId table = window.Child(db, c.table);
        window.resultNotebook->ShowPage(ResultPageName::Message);
        if (c.id == 0)
            window.Activate(table);
        else
            window.Command(c.id, table);

        EXPECT_TRUE(window.queryLog->GetText().EndsWith(c.statement + "\n"));
        EXPECT_EQ(MessageText(window.resultNotebook).Find("Error"), wxNOT_FOUND)
            << MessageText(window.resultNotebook).utf8_string();
        if (c.asText) {
            EXPECT_EQ(window.resultNotebook->GetSelection(), 2);
            EXPECT_NE(TextPage(window).Find("1. row"), wxNOT_FOUND);
            EXPECT_NE(TextPage(window).Find(c.table), wxNOT_FOUND);
        } else {
            EXPECT_EQ(window.resultNotebook->GetSelection(), 0);
            const ResultPageArray pages = window.resultNotebook->GetPages();
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages[0]->kind, 0);
            EXPECT_GT(pages[0]->cols, 0);
            if (c.id == ID_SCHEMA_TABLE_PREVIEW) {
                const int all = std::atoi(QueryValue(window.handles[0], "select count(*) from " +
                                                     QualifiedName(c.db, c.table).utf8_string())
                                              .c_str());
                EXPECT_EQ(pages[0]->rows, std::min(all, 30));
            }
            else
                EXPECT_GT(pages[0]->rows, 0);
        }
    }
}

// A table's Property statement is built on the window's thread from what
// the connection's thread last read of the session, never from the handle:
// after a run that set NO_BACKSLASH_ESCAPES its literal doubles the quote.
TEST_F(SchemaCommands, PropertyFollowsTheSessionAsItsThreadLastReadIt)
{
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const wxTreeItemId db = window.OpenDatabase(0, oddDb);
    const wxTreeItemId table = window.Child(db, "it's;here");
    RunStatements(window.editNotebook->PageConnection(0), "set session sql_mode = 'NO_BACKSLASH_ESCAPES'",
                  window.resultNotebook, window.statusBar, window.dbChoice, window.queryLog, false);
    RunPendingEvents(20);
    window.WaitForAnswers();
    {
        // A read of the handle on this thread would end the program.
        WindowThreadCheck check;
        window.Command(ID_SCHEMA_TABLE_PROPERTY, table);
    }
    EXPECT_TRUE(window.queryLog->GetText().EndsWith("SHOW TABLE STATUS FROM `odd``name'-db` LIKE 'it''s;here'\n"))
        << window.queryLog->GetText().utf8_string();
    EXPECT_EQ(MessageText(window.resultNotebook).Find("Error"), wxNOT_FOUND)
        << MessageText(window.resultNotebook).utf8_string();
    EXPECT_NE(TextPage(window).Find("it's;here"), wxNOT_FOUND);
}

TEST_F(SchemaCommands, RoutinesShowTheirParametersOrTheirDefinition)
{
    struct Case {
        wxString db;
        wxString folder;
        wxString routine;
        std::vector<wxString> params;
        int paramKind;
        std::string showCreate;
        const char* column;
    };
    const Case cases[] = {
        {demoDb, "Stored Procedure", "orders_between", {"IN first_day DATE", "IN last_day DATE"},
         KindProcedureParam, "show create procedure `orrery_demo`.`orders_between`", "Create Procedure"},
        {demoDb, "Stored Procedure", "customer_count", {}, KindProcedureParam,
         "show create procedure `orrery_demo`.`customer_count`", "Create Procedure"},
        {demoDb, "Function", "order_total", {"customer INT"}, KindFunctionParam,
         "show create function `orrery_demo`.`order_total`", "Create Function"},
        {oddDb, "Stored Procedure", "it's;proc", {"IN x INT", "OUT y VARCHAR(10)", "INOUT z DECIMAL(10,2)"}, KindProcedureParam,
         "show create procedure `odd``name'-db`.`it's;proc`", "Create Procedure"},
    };
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine.utf8_string());
        const wxString definition = CreateText(c.db.utf8_string(), c.showCreate, c.column);
        ASSERT_FALSE(definition.empty());
        const wxTreeItemId routine = window.Child(Folder(window, c.db, c.folder), c.routine);
        window.resultNotebook->GetTextCtrl()->SetText("what was there before");
        window.resultNotebook->ShowPage(ResultPageName::Result);

        // Twice: the children are replaced, not added to.
        window.Activate(routine);
        window.Activate(routine);
        EXPECT_EQ(window.Labels(routine), c.params);
        for (wxTreeItemId param : window.Children(routine))
            EXPECT_EQ(window.tree->GetItemImage(param), c.paramKind);

        if (!c.params.empty()) {
            EXPECT_EQ(TextPage(window), "what was there before");
            EXPECT_EQ(window.resultNotebook->GetSelection(), 0);
            window.Activate(window.Children(routine).back());
        }
        EXPECT_EQ(TextPage(window), definition + " ");
        EXPECT_EQ(window.resultNotebook->GetSelection(), 2);
    }

    // A picture of a definition on the Text page, with every kind in the tree.
    const wxTreeItemId db = window.Child(window.Server(0), demoDb);
    const wxTreeItemId views = window.Child(db, "View");
    window.Activate(views);
    const wxTreeItemId routine = window.Child(window.Child(db, "Stored Procedure"), "orders_between");
    window.Activate(routine);
    window.Activate(window.Child(window.Child(db, "Function"), "order_total"));
    ASSERT_EQ(window.Children(routine).size(), 2u);
    for (wxTreeItemId item : {db, window.Child(db, "Stored Procedure"), routine,
                              window.Child(db, "Function"),
                              window.Child(window.Child(db, "Function"), "order_total"), views})
        window.tree->Expand(item);
    window.Activate(window.Children(routine).front());
    window.tree->SelectItem(window.Children(routine).front());
    SaveScreenshot("routine_definition");
}

TEST_F(SchemaCommands, ViewsShowTheirDefinition)
{
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const std::pair<wxString, std::string> views[] = {
        {demoDb, "show create view `customer_totals`"},
        {oddDb, "show create view `v'iew`"},
    };
    for (const auto& [db, showCreate] : views) {
        SCOPED_TRACE(showCreate);
        const std::vector<wxTreeItemId> items = window.Children(Folder(window, db, "View"));
        ASSERT_EQ(items.size(), 1u);
        window.resultNotebook->GetTextCtrl()->SetText("old");
        window.resultNotebook->ShowPage(ResultPageName::Result);
        window.Activate(items[0]);
        EXPECT_EQ(TextPage(window), CreateText(db.utf8_string(), showCreate, "Create View") + " ");
        EXPECT_EQ(window.resultNotebook->GetSelection(), 2);
    }
}

// With the routine table out of reach the parameters must still be listed, with the same names and
// directions. Their types then appear in the server's own spelling: "IN x INT" from the routine's
// source becomes "IN x int(11)".
TEST_F(SchemaCommands, ParametersWithoutTheRoutineTable)
{
    SeamReset reset;
    // A server without mysql.proc answers error 1146 for it.
    SetProcTableOverride("mysql.no_such_proc");
    struct Case {
        wxString db;
        wxString folder;
        wxString routine;
        std::vector<wxString> params;
    };
    const Case cases[] = {
        {demoDb, "Stored Procedure", "orders_between", {"IN first_day date", "IN last_day date"}},
        {demoDb, "Function", "order_total", {"customer int(11)"}},
        {oddDb, "Stored Procedure", "it's;proc", {"IN x int(11)", "OUT y varchar(10)", "INOUT z decimal(10,2)"}},
        {demoDb, "Stored Procedure", "customer_count", {}},
    };
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine.utf8_string());
        const wxTreeItemId routine = window.Child(Folder(window, c.db, c.folder), c.routine);
        // Emptied for each case, so that a definition found at the end was put there by this
        // activation.
        window.resultNotebook->GetTextCtrl()->SetText("");
        window.Activate(routine);
        EXPECT_EQ(window.Labels(routine), c.params);
        // Having no parameters must be told apart from failing to read them: the routine still
        // goes on to show its definition.
        if (c.params.empty()) {
            EXPECT_TRUE(TextPage(window).StartsWith("CREATE"));
        }
    }
}

// The tree goes on showing a routine that another client has dropped. Activating it must give an
// error that names the routine and must not clear the parameters listed before. This is checked
// for both ways of reading them, the second round naming a table the server does not have.
TEST_F(SchemaCommands, ARoutineDroppedMeanwhileSaysSoAndKeepsTheTree)
{
    SeamReset reset;
    for (const wxString& procTable : {wxString(), wxString("mysql.no_such_proc")}) {
        SCOPED_TRACE(procTable.utf8_string());
        SetProcTableOverride(procTable);
        // Created before the window loads the folder, since the tree lists what exists at that
        // moment. Each round makes the routine again because the previous one dropped it.
        ExecAdminSql("CREATE PROCEDURE `orrery_demo`.`schema_doomed`(IN a INT) BEGIN END");
        SchemaWindow window;
        ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
        const wxTreeItemId routine =
            window.Child(Folder(window, demoDb, "Stored Procedure"), "schema_doomed");
        window.Activate(routine);
        const std::vector<wxTreeItemId> params = window.Children(routine);
        ASSERT_EQ(params.size(), 1u);

        ExecAdminSql("DROP PROCEDURE `orrery_demo`.`schema_doomed`");
        auto seen = std::make_shared<SeenMessageBox>();
        wxTEST_DIALOG(window.Activate(routine), ExpectMessageBox(seen));
        EXPECT_EQ(seen->caption, "Error");
        EXPECT_NE(seen->message.Find("schema_doomed"), wxNOT_FOUND);
        // Compares item ids and not labels, so removing the parameter and adding an equal one
        // would fail as well.
        EXPECT_EQ(window.Children(routine), params);
    }
    ExecAdminSql("DROP PROCEDURE IF EXISTS `orrery_demo`.`schema_doomed`");
}

TEST_F(SchemaCommands, DefinitionsOnServersTooOldToGiveOne)
{
    SeamReset reset;
    // Set before the connection is opened, so that whatever the window learns about the server
    // while opening is already based on this version.
    SetServerVersionOverride("4.1.22");
    SchemaWindow window;
    ASSERT_NE(window.Open("old", TestServerParams().db), nullptr);
    const wxTreeItemId routine =
        window.Child(Folder(window, demoDb, "Stored Procedure"), "customer_count");
    window.resultNotebook->GetTextCtrl()->SetText("kept");
    window.Activate(routine);
    // With no definition to show, the page keeps its text and gains just the trailing space that
    // follows a definition elsewhere, and it is still brought to the front.
    EXPECT_EQ(TextPage(window), "kept ");
    EXPECT_EQ(window.resultNotebook->GetSelection(), 2);
}

TEST_F(SchemaCommands, DatabaseCommands)
{
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const wxTreeItemId db = window.OpenDatabase(0, demoDb);
    const std::vector<wxTreeItemId> before = window.Children(db);

    // No item carries these.
    for (int id : {int(ID_SCHEMA_FIRST), 14010, int(ID_SCHEMA_LAST)})
        window.Command(id, db);
    EXPECT_EQ(window.Children(db), before);

    // "&Refresh" loads the database again, with a table created meanwhile.
    ExecAdminSql("CREATE TABLE `orrery_demo`.`schema_fresh` (id INT)");
    window.Command(ID_SCHEMA_DB_REFRESH, db);
    const std::vector<wxString> labels = window.Labels(db);
    ExecAdminSql("DROP TABLE `orrery_demo`.`schema_fresh`");
    EXPECT_EQ(labels.size(), before.size() + 1);
    EXPECT_TRUE(Contains(labels, "schema_fresh"));
    EXPECT_EQ(labels[0], "Stored Procedure");
}

// "Drop Database..." shows the statement and sends it only once the name is
// typed exactly; the tree then lists the databases without it.
TEST_F(SchemaCommands, DropDatabaseAsksForTheNameTyped)
{
    const wxString name = "orrery drop`me";
    ExecAdminSql("CREATE DATABASE IF NOT EXISTS `orrery drop``me`");
    ExecAdminSql("CREATE TABLE IF NOT EXISTS `orrery drop``me`.t (id INT)");
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    struct Case {
        const char* what;
        wxString typed;
        int answer;
        bool dropped;
    };
    const Case cases[] = {
        {"cancelled", name, wxID_CANCEL, false},
        {"another case of the name", "ORRERY DROP`ME", wxID_OK, false},
        {"the name typed", name, wxID_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxTreeItemId db = window.Child(window.Server(0), name);
        ASSERT_TRUE(db.IsOk());
        DropDialogSeen seen;
        seen.typed = c.typed;
        seen.answer = c.answer;
        wxTEST_DIALOG(window.Command(ID_SCHEMA_DB_DELETE, db), wxExpectModal<DropDatabaseDlg>(&seen));
        window.WaitForAnswers();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.statement, "DROP DATABASE `orrery drop``me`");
        EXPECT_FALSE(seen.dropOfferedAtFirst);
        EXPECT_EQ(seen.dropOfferedAfterTyping, c.typed == name);
        EXPECT_EQ(QueryValue(window.handles[0], "select count(*) from information_schema.SCHEMATA "
                                                "where SCHEMA_NAME='orrery drop`me'"),
                  c.dropped ? "0" : "1");
        EXPECT_EQ(Contains(window.Labels(window.Server(0)), name), !c.dropped);
    }
    EXPECT_TRUE(window.queryLog->GetText().Contains("DROP DATABASE `orrery drop``me`"));
    ExecAdminSql("DROP DATABASE IF EXISTS `orrery drop``me`");
}

// "&Property" of a database: its defaults, what it holds and its size.
TEST_F(SchemaCommands, DatabasePropertiesFromInformationSchema)
{
    ExecAdminSql("DROP DATABASE IF EXISTS orrery_props");
    ExecAdminSql("CREATE DATABASE orrery_props CHARACTER SET latin1 COLLATE latin1_general_ci");
    ExecAdminSql("CREATE TABLE orrery_props.a (id INT PRIMARY KEY, t TEXT) ENGINE=InnoDB");
    ExecAdminSql("CREATE TABLE orrery_props.b (id INT) ENGINE=InnoDB");
    ExecAdminSql("CREATE VIEW orrery_props.v AS SELECT id FROM orrery_props.a");
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const wxTreeItemId db = window.Child(window.Server(0), "orrery_props");
    ASSERT_TRUE(db.IsOk());
    std::map<wxString, wxString> seen;
    wxTEST_DIALOG(window.Command(ID_SCHEMA_DB_PROPERTY, db), wxExpectModal<DatabasePropertiesDlg>(&seen));
    EXPECT_EQ(seen["Database:"], "orrery_props");
    EXPECT_EQ(seen["Default character set:"], "latin1");
    EXPECT_EQ(seen["Default collation:"], "latin1_general_ci");
    EXPECT_EQ(seen["Tables:"], "2");
    EXPECT_EQ(seen["Views:"], "1");
    // Two InnoDB tables of one page each at least.
    EXPECT_TRUE(seen["Size:"].EndsWith(" bytes)")) << seen["Size:"];

    // Dropped behind the tree's back: said so, no dialog.
    ExecAdminSql("DROP DATABASE orrery_props");
    auto box = std::make_shared<SeenMessageBox>();
    wxTEST_DIALOG(window.Command(ID_SCHEMA_DB_PROPERTY, db), ExpectMessageBox(box));
    EXPECT_EQ(box->message, "The database orrery_props is not on the server any more.");
}

// A look at both dialogs as the user meets them.
TEST(DatabaseDialogs, Screenshots)
{
    auto* drop = new DropDatabaseDlg(nullptr, "shop", "DROP DATABASE `shop`");
    drop->Show();
    drop->NameBox()->SetValue("shop");
    RunPendingEvents(200);
    SaveScreenshot("drop-database-dialog");
    EXPECT_TRUE(drop->DropButton()->IsEnabled());
    drop->Destroy();
    DatabaseFacts facts;
    facts.characterSet = "utf8mb4";
    facts.collation = "utf8mb4_general_ci";
    facts.tables = 16;
    facts.views = 7;
    facts.bytes = 6832128;
    auto* properties = new DatabasePropertiesDlg(nullptr, "sakila", facts);
    properties->Show();
    RunPendingEvents(200);
    SaveScreenshot("database-properties-dialog");
    EXPECT_EQ(properties->Value("Size:"), "6.5 MB (6832128 bytes)");
    properties->Destroy();
    RunPendingEvents(50);
}

TEST_F(SchemaCommands, ServerRefreshListsDatabasesCreatedMeanwhile)
{
    SchemaWindow window;
    ASSERT_NE(window.Open("demo", TestServerParams().db), nullptr);
    const wxTreeItemId server = window.Server(0);
    const wxString label = window.tree->GetItemText(server);
    window.OpenDatabase(0, demoDb);
    ASSERT_FALSE(Contains(window.Labels(server), "orrery_schema_fresh"));

    ExecAdminSql("CREATE DATABASE orrery_schema_fresh");
    window.Command(ID_SCHEMA_SERVER_REFRESH, server);
    const std::vector<wxString> labels = window.Labels(server);
    const std::vector<wxString> choice = window.ChoiceItems();
    const wxString list = window.editNotebook->GetServerDatabases(0);
    ExecAdminSql("DROP DATABASE orrery_schema_fresh");

    EXPECT_EQ(window.tree->GetItemText(server), label);
    EXPECT_TRUE(Contains(labels, "orrery_schema_fresh"));
    EXPECT_EQ(choice, labels);
    EXPECT_NE(list.Find("\torrery_schema_fresh"), wxNOT_FOUND);
    EXPECT_EQ(window.editNotebook->ServerCount(), 1);
    // The databases come back unopened.
    EXPECT_FALSE(window.tree->ItemHasChildren(window.Child(server, demoDb)));
}

// The same MYSQL pointer must work again after the reconnect, since the window and the test both
// go on using it. A different connection id proves that the session is new, and the default
// database must have been chosen again.
TEST_F(SchemaCommands, ReconnectAfterTheConnectionWasKilled)
{
    SchemaWindow window;
    MYSQL* handle = window.Open("demo", TestServerParams().db);
    ASSERT_NE(handle, nullptr);
    const std::string before = QueryValue(handle, "select connection_id()");
    window.OpenDatabase(0, demoDb);
    const std::size_t items = window.Children(window.Server(0)).size();
    KillConnection(handle);

    // The text has no line break at its end, so the comparison shows that the reconnect line is
    // appended directly and that earlier text is kept.
    window.queryLog->SetText("last line");
    window.Command(ID_SCHEMA_SERVER_RECONNECT, window.Server(0));
    EXPECT_EQ(window.queryLog->GetText(),
              "last line# Reconnect to Server " + wxString::FromUTF8(TestServerParams().host) + "\n");
    const std::string after = QueryValue(handle, "select connection_id()");
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);
    EXPECT_EQ(QueryValue(handle, "select database()"), TestServerParams().db);
    EXPECT_EQ(window.Children(window.Server(0)).size(), items);
}

// Here the whole server goes away and not just one session. The script is found through
// ORRERY_SOURCE_DIR, so the test fails at once if that variable is not set, and the reconnect is
// tried after the script has reported success.
TEST_F(SchemaCommands, ReconnectAfterTheServerWasRestarted)
{
    const char* source = std::getenv("ORRERY_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    SchemaWindow window;
    MYSQL* handle = window.Open("demo", TestServerParams().db);
    ASSERT_NE(handle, nullptr);
    const std::string restart = std::string(source) + "/scripts/restart-test-server.sh";
    ASSERT_EQ(std::system(restart.c_str()), 0);

    window.Command(ID_SCHEMA_SERVER_RECONNECT, window.Server(0));
    EXPECT_TRUE(window.queryLog->GetText().EndsWith("# Reconnect to Server 127.0.0.1\n"));
    EXPECT_EQ(QueryValue(handle, "select 1"), "1");
    // The tree's commands work on the connection again.
    const wxTreeItemId db = window.OpenDatabase(0, demoDb);
    EXPECT_TRUE(Contains(window.Labels(db), "customers"));
}

TEST_F(SchemaCommands, AFailedReconnectShowsTheClientError)
{
    // An account of its own lets the test make the next login fail without touching the accounts
    // the other tests use.
    ExecAdminSql("CREATE USER 'schema_gone'@'127.0.0.1' IDENTIFIED BY 'pw-gone'");
    MYSQL* handle = NewHandle();
    const TestServer& server = TestServerParams();
    ASSERT_NE(RealConnect(handle, server.host.c_str(), "schema_gone", "pw-gone", nullptr, server.port),
              nullptr);
    SchemaWindow window;
    window.OpenWith(handle, "gone");
    // Both steps are needed: dropping a user does not end a session that is already open, and
    // killing the session alone would let the reconnect log in again. With the account gone the
    // server refuses it.
    KillConnection(handle);
    ExecAdminSql("DROP USER 'schema_gone'@'127.0.0.1'");

    window.queryLog->SetText("log");
    auto seen = std::make_shared<SeenMessageBox>();
    wxTEST_DIALOG(window.Command(ID_SCHEMA_SERVER_RECONNECT, window.Server(0)), ExpectMessageBox(seen));
    EXPECT_EQ(seen->caption, "Message");
    EXPECT_NE(seen->message.Find("schema_gone"), wxNOT_FOUND) << seen->message.utf8_string();
    // A failed attempt writes no reconnect line, and the server's node stays in the tree, so the
    // user can try again.
    EXPECT_EQ(window.queryLog->GetText(), "log");
    EXPECT_TRUE(window.Server(0).IsOk());
}

TEST_F(SchemaCommands, CloseConnectionOfTheFirstOfTwoAndOfTheOnlyOne)
{
    SchemaWindow window;
    MYSQL* first = window.Open("first", TestServerParams().db);
    MYSQL* second = window.Open("second", TestServerParams().oddDb);
    ASSERT_TRUE(first && second);
    // Read while both nodes exist, to recognise the second server after it has moved up to index
    // 0.
    const wxString secondLabel = window.tree->GetItemText(window.Server(1));

    window.Command(ID_SCHEMA_SERVER_CLOSE, window.Server(0));
    window.Forget(first);
    ASSERT_EQ(window.Children(window.tree->GetRootItem()).size(), 1u);
    EXPECT_EQ(window.tree->GetItemText(window.Server(0)), secondLabel);
    ASSERT_EQ(window.editNotebook->GetPageCount(), 1u);
    // Tree nodes and editor pages are matched when a connection is looked up, so closing the first
    // must remove both together. If one were left behind, the remaining node would lead to the
    // wrong handle.
    ASSERT_EQ(ConnectionOf(window.Server(0), window.tree, window.editNotebook), second);
    // Later commands on the remaining node reach its own connection.
    const wxTreeItemId db = window.OpenDatabase(0, demoDb);
    EXPECT_TRUE(Contains(window.Labels(db), "customers"));
    // This connection was opened on the odd database, so seeing the demo database here proves that
    // opening it in the tree went over the second handle.
    EXPECT_EQ(QueryValue(second, "select database()"), "orrery_demo");

    // Closing the last connection must leave an empty tree and no editor page.
    window.Command(ID_SCHEMA_SERVER_CLOSE, window.Server(0));
    window.Forget(second);
    EXPECT_TRUE(window.Children(window.tree->GetRootItem()).empty());
    EXPECT_EQ(window.editNotebook->GetPageCount(), 0u);
}

}  // namespace
