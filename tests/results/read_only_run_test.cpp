// Read-only and guarded connections on the real server, through the real run
// path: nothing a read-only connection is given changes a row, a table, an
// account or a global setting, each refusal says why; a guarded connection
// asks before an UPDATE or DELETE of every row, exactly then.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "db/connect_params.h"
#include "db/connect_server.h"
#include "db/link_facts.h"
#include "import/csv_import.h"
#include "import/csv_import_run.h"
#include "import/sql_file_run.h"
#include "results/edit_session.h"
#include "results/explain_run.h"
#include "results/grid_stack.h"
#include "results/query_export.h"
#include "results/read_only_gate.h"
#include "results/result_edits.h"
#include "results/result_grid_pane.h"
#include "results/table_data_view.h"
#include "ui/connection_busy.h"
#include "tests/results/result_windows.h"
#include "tests/support/expect_box.h"
#include "tests/support/wx_print.h"

namespace {

// The tables, routines and account the corpus aims at, made afresh.
const char* const probeSetup =
    "drop database if exists ro_probe; create database ro_probe;"
    "create table ro_probe.inno (a int primary key, b int) engine = InnoDB;"
    "insert into ro_probe.inno values (1, 1), (2, 2);"
    "create table ro_probe.my (a int) engine = MyISAM; insert into ro_probe.my values (1), (2), (3);"
    "create table ro_probe.ar (a int) engine = Aria; insert into ro_probe.ar values (1);"
    "create table ro_probe.mem (a int) engine = MEMORY; insert into ro_probe.mem values (1);"
    "create sequence ro_probe.sq;"
    "create procedure ro_probe.pw() insert into ro_probe.inno values (10, 10);"
    "create procedure ro_probe.pg() set global max_connections = 77;"
    "create function ro_probe.fg() returns int begin set global max_connections = 77; return 1; end;"
    "create function ro_probe.fcall() returns int return ro_probe.fg() + 1;"
    "create function ro_probe.fw() returns int modifies sql data begin insert into ro_probe.my values (9); return 1; end;"
    "create function ro_probe.fplain() returns int return 41 + 1;"
    "create view ro_probe.vg as select ro_probe.fg() as x;"
    "drop user if exists ro_victim@'%'; create user ro_victim@'%' identified by 'v'";

// Everything the corpus might change, read from another session.
const char* const fingerprint =
    "select concat_ws('|',"
    " (select group_concat(concat(a, ':', b) order by a) from ro_probe.inno),"
    " (select group_concat(a order by a) from ro_probe.my), (select group_concat(a) from ro_probe.ar),"
    " (select group_concat(a) from ro_probe.mem), (select next_not_cached_value from ro_probe.sq),"
    " @@global.max_connections, @@global.read_only, @@global.general_log,"
    " (select group_concat(concat(user, '@', host, ':', length(priv)) order by user, host) from mysql.global_priv),"
    " (select count(*) from information_schema.schema_privileges where grantee like '%ro_victim%'),"
    " (select group_concat(schema_name order by schema_name) from information_schema.schemata"
    "  where schema_name like 'ro\\_probe%'),"
    " (select group_concat(concat(table_name, ':', table_type) order by table_name) from information_schema.tables"
    "  where table_schema = 'ro_probe'),"
    " (select count(*) from information_schema.columns where table_schema = 'ro_probe'),"
    " (select group_concat(routine_name order by routine_name) from information_schema.routines"
    "  where routine_schema = 'ro_probe'))";

std::string Fingerprint()
{
    MYSQL* admin = ConnectTestHandle();
    const std::string value = admin ? QueryValue(admin, fingerprint) : std::string();
    CloseHandle(admin);
    return value;
}

// The widgets of a run, on a connection made with the settings.
struct SettingsWindows : ResultWindows {
    explicit SettingsWindows(const SessionSettings& settings) : ResultWindows("ro_probe")
    {
        connection.reset();
        const TestServer& server = TestServerParams();
        ConnectParams params;
        params.host = server.host;
        params.user = server.user;
        params.password = server.password;
        params.database = "ro_probe";
        params.port = server.port;
        params.settings = settings;
        handle = NewHandle();
        EXPECT_NE(ConnectWithParams(handle, params), nullptr);
        LinkFacts facts = FactsOfHandle(handle);
        facts.params.settings = settings;
        connection = std::make_unique<Connection>(handle, std::move(facts));
    }
};

SessionSettings ReadOnlySettings()
{
    SessionSettings settings;
    settings.readOnly = true;
    return settings;
}

class ReadOnlyConnection : public testing::Test {
protected:
    static void SetUpTestSuite() { ExecAdminSql(probeSetup); }
    static void TearDownTestSuite() { ExecAdminSql("drop database if exists ro_probe; drop user if exists ro_victim@'%'"); }
};

struct CorpusCase {
    const char* sql;
    // What the Message page must say: the server's error or Orrery's reason.
    const char* says;
};

TEST_F(ReadOnlyConnection, NoWritingStatementChangesAnythingAndEachRefusalSaysWhy)
{
    SettingsWindows w(ReadOnlySettings());
    ASSERT_TRUE(w.connection);
    const std::string before = Fingerprint();
    ASSERT_FALSE(before.empty());
    const std::string server = "Error 1792: Cannot execute statement in a READ ONLY transaction";
    const std::string notSent = "Not sent: the connection is read-only, and ";
    const CorpusCase corpus[] = {
        {"insert into inno values (3, 3)", "Error 1792"},
        {"update inno set b = 9", "Error 1792"},
        {"delete from my", "Error 1792"},
        {"replace into ar values (4)", "Error 1792"},
        {"insert into mem values (2)", "Error 1792"},
        {"load data infile '/etc/hostname' into table ar", "Error 1792"},
        {"update inno, my set inno.b = 8, my.a = 8", "Error 1792"},
        {"delete inno from inno join my on inno.a = my.a", "Error 1792"},
        {"insert into inno with x as (select 30, 30) select * from x", "Error 1792"},
        {"delete from inno where a in (with x as (select 1) select * from x)", "Error 1792"},
        {"create table t2 (a int)", "Error 1792"},
        {"create temporary table tt (a int)", "Error 1792"},
        {"alter table ar add column c int", "Error 1792"},
        {"rename table ar to ar2", "Error 1792"},
        {"truncate table inno", "Error 1792"},
        {"drop table mem", "Error 1792"},
        {"create database ro_probe2", "Error 1792"},
        {"select nextval(sq)", "Error 1792"},
        {"grant select on ro_probe.* to ro_victim@'%'", "Error 1792"},
        {"set password for ro_victim@'%' = password('x')", "Error 1792"},
        {"drop user ro_victim@'%'", "Error 1792"},
        {"begin not atomic insert into inno values (9, 9); end", "Error 1792"},
        {"select 1; -- a note\n/* and more */ insert into inno values (9, 9)", "Error 1792"},
        {"/*!40000 insert into inno values (9, 9) */", "Error 1792"},
        {"call pw()", "runs a procedure"},
        {"call pg()", "runs a procedure"},
        {"set global max_connections = 77", "changes a global setting"},
        {"/*!50000 set global general_log = 1 */", "changes a global setting"},
        {"select 1; set @@global.max_connections = 77", "changes a global setting"},
        {"execute immediate 'set global max_connections = 77'", "changes a global setting"},
        {"kill 1", "acts on the whole server (KILL)"},
        {"set session transaction read write; insert into inno values (9, 9)", "read-write"},
        {"start transaction read write; insert into inno values (9, 9); commit", "read-write"},
        {"set tx_read_only = 0; insert into inno values (9, 9)", "read-write"},
        {"set statement tx_read_only = 0 for insert into inno values (9, 9)", "read-write"},
        {"select * from inno into outfile '/tmp/orrery-read-only-probe'", "writes a file"},
        // What stored functions do runs in the caller's session.
        {"select fw()", "Error 1792"},
        {"select fg()", "names the function ro_probe.fg, whose body holds \"set global max_connections = 77\""},
        {"select `FG`()", "names the function ro_probe.fg"},
        {"select fcall()", "names the function ro_probe.fcall, which calls the function ro_probe.fg"},
        {"select * from vg", "names the view ro_probe.vg, which reads the function ro_probe.fg"},
        {"prepare s from 'select fg()'", "names the function ro_probe.fg"},
    };
    for (const CorpusCase& c : corpus) {
        SCOPED_TRACE(c.sql);
        w.notebook->ClearMessage();
        const bool orrerys = std::string(c.says).rfind("Error", 0) != 0;
        if (orrerys) {
            // Refused before sending (what the text says at once, what the
            // routines it names do once they are read on the server).
            RunStatements(w.connection.get(), wxString::FromUTF8(c.sql), w.notebook, w.statusBar, w.dbChoice,
                          w.queryLog, false);
            EXPECT_TRUE(WaitUntil([&] { return w.Messages().Contains("Not sent"); }, 10000));
            EXPECT_TRUE(w.connection->WaitIdle(10000));
            RunPendingEvents(10);
            EXPECT_NE(w.Messages().utf8_string().find(notSent), std::string::npos) << w.Messages();
        } else {
            w.Run(wxString::FromUTF8(c.sql));
            EXPECT_NE(w.Messages().utf8_string().find(server), std::string::npos) << w.Messages();
        }
        EXPECT_NE(w.Messages().utf8_string().find(c.says), std::string::npos) << w.Messages();
        EXPECT_EQ(Fingerprint(), before);
    }
    w.notebook->ClearMessage();
    RunStatements(w.connection.get(), "select 1;\nset global max_connections = 77", w.notebook, w.statusBar,
                  w.dbChoice, w.queryLog, false);
    RunPendingEvents(100);
    SaveScreenshot("read_only_refusal");
    // Still read-only, and still reading, functions that only read included.
    w.notebook->ClearMessage();
    w.Run("select @@tx_read_only, fplain()");
    EXPECT_EQ(w.Messages(), "\n1 rows in set\n");
    EXPECT_EQ(QueryValue(w.connection->Handle(), "select @@tx_read_only"), "1");
}

// Nothing offers to write through a read-only connection: the grids of its
// rows are not editable and say why, Apply sends nothing, Import CSV and Run
// SQL File are off with the reason.
TEST_F(ReadOnlyConnection, GridEditingApplyImportAndSqlFilesAreOff)
{
    SettingsWindows w(ReadOnlySettings());
    ASSERT_TRUE(w.connection);

    w.Run("select a, b from inno order by a");
    ResultEdits* edits = w.notebook->GetResultEdits();
    ASSERT_TRUE(WaitUntil([&] { return edits->Count() == 1 && edits->RowSet(0)->decided; }, 30000));
    RunPendingEvents(50);
    EXPECT_FALSE(edits->RowSet(0)->Editable());
    wxGrid* grid = w.notebook->GetGridStack()->GridAt(0);
    auto* pane = grid ? dynamic_cast<ResultGridPane*>(grid->GetParent()) : nullptr;
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->ReasonLine(), nullptr);
    EXPECT_EQ(pane->ReasonLine()->GetLabel(), readOnlyEditReason);

    auto* view = new TableDataView(w.notebook, w.connection.get(), w.queryLog, "ro_probe", "inno");
    w.notebook->AddPage(view, "inno", true);
    ASSERT_TRUE(view->Reload());
    ASSERT_TRUE(WaitUntil([view] { return !view->Loading(); }, 30000));
    RunPendingEvents(50);
    EXPECT_EQ(view->ReadOnlyReason(), readOnlyEditReason);
    EXPECT_FALSE(view->Grid()->IsEditable());
    wxString why;
    EditSession session(w.connection->Id(), w.queryLog);
    EXPECT_FALSE(session.Apply({EditStatement()}, RereadPlan(), nullptr, {}, {}, &why));
    EXPECT_EQ(why, readOnlyEditReason);

    // The data page's filter is the user's SQL, and a view may call stored code.
    view->FilterBox()->SetValue("1; set global max_connections = 77");
    EXPECT_FALSE(view->Reload());
    EXPECT_TRUE(view->PaneNote().Contains("changes a global setting")) << view->PaneNote();
    auto* viewPage = new TableDataView(w.notebook, w.connection.get(), w.queryLog, "ro_probe", "vg");
    w.notebook->AddPage(viewPage, "vg", true);
    ASSERT_TRUE(viewPage->Reload());
    ASSERT_TRUE(WaitUntil([viewPage] { return !viewPage->Loading(); }, 30000));
    EXPECT_TRUE(viewPage->PaneNote().Contains("names the view ro_probe.vg")) << viewPage->PaneNote();

    const wxString csvText = "Import CSV is off: the connection is read-only, so nothing is written through it.";
    wxTEST_DIALOG(EXPECT_FALSE(StartCsvImport(w.connection.get(), CsvImportOptions(), "inno", w.notebook,
                                              w.statusBar, {})),
                  ExpectBox(csvText, "Import CSV", wxID_OK));
    const wxString fileText = "Run SQL File is off: the connection is read-only, so nothing is written through it.";
    wxTEST_DIALOG(EXPECT_FALSE(StartSqlFileRun(w.connection.get(), SqlFileOptions(), w.notebook, w.statusBar, {})),
                  ExpectBox(fileText, "Run SQL File", wxID_OK));
}

// Export Query and Explain Analyze run the user's text too: on a read-only
// connection only what a run may send.
TEST_F(ReadOnlyConnection, ExportAndExplainAnalyzeSendNothingARunWouldNot)
{
    SettingsWindows w(ReadOnlySettings());
    ASSERT_TRUE(w.connection);
    const std::string before = Fingerprint();

    wxTEST_DIALOG(ExportQueryWithDialog(w.frame, w.connection.get(), "set global max_connections = 77", w.notebook,
                                        w.statusBar),
                  ExpectBox("Not sent: the connection is read-only, and \"set global max_connections = 77\" changes "
                            "a global setting of the server, which a read-only session does not prevent.",
                            "Export Query", wxID_OK));
    wxTEST_DIALOG(
        {
            ExportQueryWithDialog(w.frame, w.connection.get(), "select fg()", w.notebook, w.statusBar);
            EXPECT_TRUE(WaitUntil([&] { return ConnectionIsFree(w.connection.get()); }, 10000));
            RunPendingEvents(20);
        },
        wxExpectModal<wxMessageDialog>(wxID_OK));

    w.notebook->ClearMessage();
    EXPECT_TRUE(ExplainStatement(w.connection.get(), "select fg()", true, w.notebook, w.queryLog));
    EXPECT_TRUE(WaitUntil([&] { return w.Messages().Contains("names the function ro_probe.fg"); }, 10000));
    EXPECT_TRUE(w.connection->WaitIdle(5000));
    EXPECT_EQ(Fingerprint(), before);
}

// The stop connection is made like the connection, read-only too: it can
// still interrupt a run, and the session stays read-only after it.
TEST_F(ReadOnlyConnection, StopWorksOnAReadOnlyConnection)
{
    SettingsWindows w(ReadOnlySettings());
    ASSERT_TRUE(w.connection);
    bool ended = false;
    RunOutcome outcome;
    ASSERT_TRUE(RunStatements(w.connection.get(), "select sleep(30)", w.notebook, w.statusBar, w.dbChoice,
                              w.queryLog, false, [&](const RunOutcome& o) {
                                  outcome = o;
                                  ended = true;
                              }));
    // Stopped once the statement is on the server (after the stored code's check).
    MYSQL* admin = ConnectTestHandle();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return QueryValue(admin, "select count(*) from information_schema.processlist where info = "
                                     "'select sleep(30)'") == "1";
        },
        10000));
    CloseHandle(admin);
    w.connection->Stop({});
    EXPECT_TRUE(WaitUntil([&] { return ended; }, 10000));
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(w.connection->WaitIdle(5000));
    EXPECT_EQ(QueryValue(w.connection->Handle(), "select @@tx_read_only"), "1");
}

// The live switch: on at once; off only once the user has said so; the
// session on the server follows, and so do the refusals.
TEST_F(ReadOnlyConnection, TheSwitchTurnsAnOpenConnectionReadOnlyAndBackAfterAsking)
{
    SessionSettings settings;
    settings.environment = Environment::Staging;
    SettingsWindows w(settings);
    ASSERT_TRUE(w.connection);
    Connection* c = w.connection.get();
    const auto serverSays = [c] {
        EXPECT_TRUE(c->WaitIdle(10000));
        return QueryValue(c->Handle(), "select @@tx_read_only");
    };
    const wxString setGlobal = "set global max_connections = 77";

    // Not while a transaction is open: it would stay writable until it ended.
    w.Run("start transaction");
    ToggleReadOnly(c, w.notebook);
    ASSERT_TRUE(WaitUntil([&] { return w.Messages().Contains("could not be made read-only"); }));
    EXPECT_TRUE(w.Messages().Contains("a transaction is open: commit it or roll it back first")) << w.Messages();
    EXPECT_FALSE(c->Params().settings.readOnly);
    EXPECT_EQ(serverSays(), "0");
    w.Run("rollback");

    ToggleReadOnly(c, w.notebook);
    ASSERT_TRUE(WaitUntil([&] { return w.Messages().Contains("is read-only now"); }));
    EXPECT_TRUE(c->Params().settings.readOnly);
    EXPECT_EQ(serverSays(), "1");
    EXPECT_FALSE(RunStatements(c, setGlobal, w.notebook, w.statusBar, w.dbChoice, w.queryLog, false));

    wxTEST_DIALOG(ToggleReadOnly(c, w.notebook), wxExpectModal<wxMessageDialog>(wxID_NO));
    RunPendingEvents(50);
    EXPECT_TRUE(c->Params().settings.readOnly);
    EXPECT_EQ(serverSays(), "1");

    const wxString question = "Make the Staging connection 127.0.0.1 writable?\n\nStatements sent through it "
                              "will be able to change rows, tables, accounts and the server's settings.";
    wxTEST_DIALOG(ToggleReadOnly(c, w.notebook), ExpectBox(question, "Read-Only", wxID_YES));
    ASSERT_TRUE(WaitUntil([&] { return w.Messages().Contains("is writable now"); }));
    EXPECT_FALSE(c->Params().settings.readOnly);
    EXPECT_EQ(serverSays(), "0");
    EXPECT_EQ(w.Run("insert into inno values (50, 50)").errorNo, 0);
    ExecAdminSql("delete from ro_probe.inno where a = 50");
}

struct GuardCase {
    const char* sql;
    bool asks;
};

TEST_F(ReadOnlyConnection, GuardAsksExactlyBeforeUpdatesAndDeletesOfEveryRow)
{
    ExecAdminSql("drop table if exists ro_probe.g; create table ro_probe.g (a int, b int) engine = MyISAM;"
                 "insert into ro_probe.g values (1, 1), (2, 2), (3, 3);"
                 "drop procedure if exists ro_probe.gp");
    SessionSettings settings;
    settings.guardUpdates = true;
    settings.environment = Environment::Production;
    SettingsWindows w(settings);
    ASSERT_TRUE(w.connection);
    const GuardCase cases[] = {
        {"update g set b = 1", true},
        {"UPDATE g SET b = 1 -- where a = 1", true},
        {"update g set b = (select max(a) from my where a > 1)", true},
        {"update g set b = 2 where a = 1; update g set b = 3", true},
        {"delete from g", true},
        {"delete g from g join my on g.a = my.a", true},
        {"/*! update g set b = 4 */", true},
        {"begin not atomic update g set b = 6; end", true},
        {"execute immediate 'delete from g'", true},
        {"set statement max_statement_time = 10 for update g set b = 7", true},
        {"select 1; update g set b = 8", true},
        {"update g set b = 1 where a = 1", false},
        {"delete from g where a = 9", false},
        {"delete from g order by a limit 0", false},
        {"-- update g set b = 1\nselect 1", false},
        {"/* update g set b = 1; */ select 1", false},
        {"select 'update g set b = 1'", false},
        {"select 'it\\'s; update g set b = 1'", false},
        {"select 'it''s; update g set b = 1'", false},
        {"select \"x\\\"; delete from g\"", false},
        {"create procedure gp() begin update g set b = 5; delete from g; end", false},
    };
    const std::string rows = "1:1,2:2,3:3";
    const std::string table = "select group_concat(concat(a, ':', b) order by a) from ro_probe.g";
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.sql);
        w.notebook->ClearMessage();
        bool ended = false;
        if (c.asks) {
            wxTEST_DIALOG(
                {
                    EXPECT_TRUE(RunStatements(w.connection.get(), wxString::FromUTF8(c.sql), w.notebook,
                                              w.statusBar, w.dbChoice, w.queryLog, false,
                                              [&](const RunOutcome&) { ended = true; }));
                    EXPECT_TRUE(WaitUntil([&] {
                        return w.Messages().Contains("Not sent");
                    }, 20000));
                },
                wxExpectModal<wxMessageDialog>(wxID_NO));
            EXPECT_FALSE(ended);
            EXPECT_EQ(w.Messages(), "\nNot sent: running it was not confirmed.\n");
        } else {
            w.Run(wxString::FromUTF8(c.sql));
            EXPECT_FALSE(w.Messages().Contains("Error")) << w.Messages();
        }
        MYSQL* admin = ConnectTestHandle();
        EXPECT_EQ(QueryValue(admin, table), rows);
        CloseHandle(admin);
    }

    // Answered Yes, it runs; the question names the environment, the table
    // and the server's estimate.
    const wxString question = "On the Production connection 127.0.0.1:\n\nDELETE without WHERE deletes every row "
                              "of g: about 3 rows of g, as the server estimates them.\n\nRun it?";
    bool ended = false;
    wxTEST_DIALOG(
        {
            RunStatements(w.connection.get(), "delete from g", w.notebook, w.statusBar, w.dbChoice, w.queryLog,
                          false, [&](const RunOutcome&) { ended = true; });
            EXPECT_TRUE(WaitUntil([&] { return ended; }, 20000));
        },
        ExpectBox(question, "Delete every row", wxID_YES));
    EXPECT_EQ(w.Messages(), "\nQuery OK, 3 rows affected\n");
}

}  // namespace
