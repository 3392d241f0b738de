// Transactions on the real main window and the real server: whether one is
// open after each run, with its statement count, in the status bar and on
// the tab; Commit and Rollback; and every way of leaving a connection with
// one open asks first, each answer checked from another session.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <mysql.h>
#include <wx/aui/auibook.h>
#include <wx/toolbar.h>

#include "app/end_on_signal.h"
#include "db/connect_params.h"
#include "db/connection.h"
#include "results/result_edits.h"
#include "results/result_grid_pane.h"
#include "schema/schema_tree.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/message_page.h"
#include "ui/environment_marks.h"
#include "ui/status_fields.h"
#include "ui/transaction_end.h"
#include "ui/window_ids.h"

// A message box whose text starts as given (the rest is the client's own).
class ExpectBoxStarting : public wxExpectModalBase<wxMessageDialog, ExpectBoxStarting> {
public:
    ExpectBoxStarting(const wxString& start, const wxString& caption) : start(start), caption(caption) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_TRUE(dialog->GetMessage().StartsWith(start)) << dialog->GetMessage();
        EXPECT_EQ(dialog->GetTitle(), caption);
        return wxID_OK;
    }

private:
    wxString start;
    wxString caption;
};

namespace {

const char* const table = "orrery_demo.transaction_marks";

class FrameTransactionTest : public FrameTest {
protected:
    void SetUp() override
    {
        const TestServer& server = TestServerParams();
        observer = NewHandle();
        ASSERT_NE(ConnectServer(observer, wxString(server.host), wxString(server.user), wxString(server.password),
                                wxString::FromUTF8(server.db), wxString::Format("%u", server.port)),
                  nullptr);
        Exec(std::string("drop table if exists ") + table);
        Exec(std::string("create table ") + table + " (n int primary key) engine=InnoDB");

        OpenShop();
    }

    // A main window whose one page is a Production connection in manual
    // commit, made the way the connection dialog makes it.
    void OpenShop()
    {
        ConnectParams params = TestServerConnectParams();
        params.settings.environment = Environment::Production;
        params.settings.manualCommit = true;
        session = std::make_unique<DbSession>();
        session->name = "shop";
        session->handle = NewHandle();
        ASSERT_NE(ConnectWithParams(session->handle, params), nullptr);
        session->facts = FactsOfHandle(session->handle);
        session->facts.params.settings = params.settings;
        frame = static_cast<Orrery*>(CreateMainFrame(session.get()));
        RunPendingEvents();
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        Exec(std::string("drop table if exists ") + table);
        CloseHandle(observer);
    }

    void Exec(const std::string& sql) { EXPECT_EQ(mysql_query(observer, sql.c_str()), 0) << mysql_error(observer); }
    // The rows another session sees: only what was committed.
    std::string CommittedRows() { return QueryValue(observer, std::string("select count(*) from ") + table); }

    void Run(const wxString& sql)
    {
        frame->RunOnCurrentPage(sql, false);
        WaitForRuns();
    }
    wxString TransactionField() const { return Status(static_cast<int>(StatusField::Transaction)); }

    void ServerCommand(int id)
    {
        frame->schemaTree->SelectItem(ServerNode(), true);
        wxCommandEvent command(wxEVT_MENU, id);
        frame->HandleWindowEvent(command);
        RunPendingEvents(50);
    }
    // Waits for what an answer sent (the COMMIT or ROLLBACK and the step after it).
    void Settle()
    {
        EXPECT_TRUE(WaitUntil([this] {
            return !frame || !frame->editNotebook->AnyRunInFlight();
        }, 10000));
        RunPendingEvents(100);
    }

    MYSQL* observer = nullptr;
};

TEST_F(FrameTransactionTest, RunsShowWhetherATransactionIsOpenAndHowManyStatementsItHolds)
{
    struct Step {
        const char* sql;
        const char* shown;  // the status bar's transaction field after it
    };
    const Step steps[] = {
        {"select 1", ""},  // nothing read from a table: nothing begun
        {"insert into orrery_demo.transaction_marks values (1)", "Transaction open (1 statement)"},
        {"insert into orrery_demo.transaction_marks values (2); select * from orrery_demo.transaction_marks",
         "Transaction open (3 statements)"},
        {"commit", ""},
        {"start transaction; insert into orrery_demo.transaction_marks values (3)", "Transaction open (1 statement)"},
        // A failed statement leaves the transaction open, and is counted.
        {"insert into orrery_demo.transaction_marks values (3)", "Transaction open (2 statements)"},
        {"rollback; insert into orrery_demo.transaction_marks values (4); commit; "
         "update orrery_demo.transaction_marks set n = n + 10 where n = 4",
         "Transaction open (1 statement)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sql);
        Run(step.sql);
        EXPECT_EQ(TransactionField(), step.shown);
        const Connection* connection = frame->editNotebook->CurrentConnection();
        EXPECT_EQ(TransactionText(connection->TransactionOpen(), connection->TransactionStatements()), step.shown);
    }
    EXPECT_EQ(CommittedRows(), "3");  // 1, 2 and 4; 14 not yet

    // The tab says so too: it is wider by the mark, which reads on it.
    auto tabWidth = [this] {
        for (wxWindow* child : frame->editNotebook->GetChildren())
            if (auto* tabs = wxDynamicCast(child, wxAuiTabCtrl)) {
                tabs->Refresh();
                tabs->Update();
                RunPendingEvents(20);
                return tabs->GetPage(0).rect.width;
            }
        return 0;
    };
    const int open = tabWidth();
    SaveScreenshot("transaction-open");

    // Commit and Rollback are enabled only with a transaction open.
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(frame->GetToolBar()->GetToolEnabled(ID_TOOL_COMMIT));
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(ID_MENU_ROLLBACK));
    Menu(ID_MENU_COMMIT);
    Settle();
    EXPECT_EQ(TransactionField(), "");
    EXPECT_EQ(QueryValue(observer, "select max(n) from orrery_demo.transaction_marks"), "14");
    EXPECT_LT(tabWidth(), open);
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(frame->GetToolBar()->GetToolEnabled(ID_TOOL_COMMIT));
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_MENU_ROLLBACK));

    Run("delete from orrery_demo.transaction_marks");
    EXPECT_EQ(TransactionField(), "Transaction open (1 statement)");
    Tool(ID_TOOL_ROLLBACK);
    Settle();
    EXPECT_EQ(TransactionField(), "");
    EXPECT_EQ(CommittedRows(), "3");
    EXPECT_NE(MessageText(frame->CurrentResults()).Find("Rolled back."), wxNOT_FOUND);
}

// Close Connection, Reconnect and Exit with a transaction open: each answer
// does what it says, and Cancel changes nothing.
TEST_F(FrameTransactionTest, LeavingAConnectionWithAnOpenTransactionAsksCommitRollBackOrCancel)
{
    struct Case {
        const char* way;
        int answer;
    };
    const Case cases[] = {
        {"Close Connection", wxID_CANCEL}, {"Close Connection", wxID_NO}, {"Reconnect", wxID_CANCEL},
        {"Reconnect", wxID_YES},           {"Reconnect", wxID_NO},        {"Exit", wxID_CANCEL},
        {"Exit", wxID_NO},                 {"Close Connection", wxID_YES},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string way = c.way;
        SCOPED_TRACE(way + " " + std::to_string(c.answer));
        // Each case on a window of its own.
        if (n > 0) {
            if (frame)
                frame->Destroy();
            RunPendingEvents(50);
            OpenShop();
        }
        ASSERT_TRUE(frame);
        ++n;
        Run(wxString::Format("insert into orrery_demo.transaction_marks values (%d)", n));
        ASSERT_EQ(TransactionField(), "Transaction open (1 statement)");
        const std::string before = CommittedRows();
        const wxString question =
            "The Production connection \"shop\" has a transaction open (1 statement).\n\nCommit it or roll it back "
            "before " +
            wxString(way == "Exit" ? "exiting" : way == "Reconnect" ? "reconnecting" : "closing it") + "?";
        if (way == "Exit") {
            wxTEST_DIALOG(Menu(ID_MENU_EXIT), ExpectBox(question, "Exit", c.answer));
        } else {
            wxTEST_DIALOG(ServerCommand(way == "Reconnect" ? ID_SCHEMA_SERVER_RECONNECT : ID_SCHEMA_SERVER_CLOSE),
                          ExpectBox(question, way, c.answer));
        }
        Settle();

        const std::string committed = std::to_string(std::stoi(before) + 1);
        if (c.answer == wxID_CANCEL) {
            // Nothing sent, nothing left: the transaction is still open.
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->editNotebook->GetPageCount(), 1u);
            EXPECT_EQ(frame->queryLog->GetText().Find("# Reconnect to Server"), wxNOT_FOUND);
            EXPECT_EQ(TransactionField(), "Transaction open (1 statement)");
            EXPECT_EQ(CommittedRows(), before);
            Menu(ID_MENU_ROLLBACK);
            Settle();
            continue;
        }
        EXPECT_EQ(CommittedRows(), c.answer == wxID_YES ? committed : before);
        if (way == "Exit") {
            EXPECT_TRUE(WaitUntil([this] { return !frame; }, 5000));
            continue;
        }
        if (way == "Close Connection") {
            EXPECT_EQ(frame->editNotebook->GetPageCount(), 0u);
            continue;
        }
        // Reconnected, nothing open, and the new session in manual commit again.
        EXPECT_NE(frame->queryLog->GetText().Find("# Reconnect to Server"), wxNOT_FOUND);
        Run("insert into orrery_demo.transaction_marks values (100)");
        EXPECT_EQ(TransactionField(), "Transaction open (1 statement)");
        Menu(ID_MENU_ROLLBACK);
        Settle();
        EXPECT_EQ(TransactionField(), "");
    }
}

// Apply on a Production connection asks first, naming it; in manual commit
// the changes then wait in the open transaction for Commit.
TEST_F(FrameTransactionTest, ApplyAsksOnProductionAndItsChangesWaitForCommit)
{
    Exec("insert into orrery_demo.transaction_marks values (1), (2)");
    Run("select n from orrery_demo.transaction_marks order by n");
    ResultGridPane* pane = EditableResultPane();
    ASSERT_NE(pane, nullptr);
    const wxString question = "Apply 1 change to the Production connection \"shop\"?";

    pane->Grid()->SetCellValue(0, 0, "5");
    wxTEST_DIALOG(pane->ApplyEdits(), ExpectBox(question, "Apply", wxID_NO));
    RunPendingEvents(50);
    EXPECT_TRUE(frame->CurrentResults()->GetResultEdits()->AnyPending());
    EXPECT_EQ(QueryValue(observer, "select min(n) from orrery_demo.transaction_marks"), "1");

    wxTEST_DIALOG(pane->ApplyEdits(), ExpectBox(question, "Apply", wxID_YES));
    ASSERT_TRUE(WaitUntil([&] { return !frame->CurrentResults()->GetResultEdits()->AnyPending(); }, 10000));
    WaitForRuns();
    EXPECT_EQ(QueryValue(observer, "select min(n) from orrery_demo.transaction_marks"), "1");
    Menu(ID_MENU_COMMIT);
    Settle();
    EXPECT_EQ(QueryValue(observer, "select min(n) from orrery_demo.transaction_marks"), "2");
}

// The server ended the session (and its transaction) behind the window's
// back: Commit fails with the lost link, which is told, and Reconnect goes on
// rather than leaving the connection stuck behind a transaction that is gone.
TEST_F(FrameTransactionTest, ALostSessionDoesNotHoldReconnectBehindItsTransaction)
{
    Run("insert into orrery_demo.transaction_marks values (9)");
    ASSERT_EQ(TransactionField(), "Transaction open (1 statement)");
    Exec("kill " + std::to_string(frame->editNotebook->CurrentConnection()->ServerThreadId()));
    const wxString question =
        "The Production connection \"shop\" has a transaction open (1 statement).\n\nCommit it or roll it back "
        "before reconnecting?";
    wxTEST_DIALOG(
        {
            ServerCommand(ID_SCHEMA_SERVER_RECONNECT);
            Settle();
        },
        ExpectBox(question, "Reconnect", wxID_YES),
        ExpectBoxStarting("The transaction could not be committed: Error 20", "Reconnect"));
    Settle();
    EXPECT_TRUE(WaitUntil([this] { return frame->queryLog->GetText().Find("# Reconnect to Server") != wxNOT_FOUND; },
                          10000));
    EXPECT_EQ(TransactionField(), "");
    EXPECT_EQ(CommittedRows(), "0");
    Run("select @@autocommit");
    EXPECT_EQ(frame->CurrentResults()->GetGrids().front()->GetCellValue(0, 0), "0");
}

// Ended by SIGTERM, the program asks nothing: the open transaction is rolled
// back and the log says so.
TEST_F(FrameTransactionTest, ASignalRollsTheOpenTransactionBackAndSaysSo)
{
    Run("insert into orrery_demo.transaction_marks values (7)");
    ASSERT_EQ(TransactionField(), "Transaction open (1 statement)");
    const unsigned long thread = frame->editNotebook->CurrentConnection()->ServerThreadId();

    // The log goes to standard error: read it from a file.
    char path[] = "/tmp/orrery-signal-log.XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file, 2);
    EndOnSignals();
    ::raise(SIGTERM);
    EXPECT_TRUE(WaitUntil([this] { return !frame; }, 10000));
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string log(4096, '\0');
    ::lseek(file, 0, SEEK_SET);
    log.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(file, log.data(), log.size()))));
    ::close(file);
    ::unlink(path);
    FinishEndOnSignals();

    EXPECT_NE(log.find("The program was ended by a signal: the open transaction of the Production connection "
                       "\"shop\" was rolled back."),
              std::string::npos)
        << log;
    EXPECT_EQ(CommittedRows(), "0");
    // The session is gone, not left holding the row's lock.
    EXPECT_TRUE(WaitUntil([&] {
        return QueryValue(observer, "select count(*) from information_schema.processlist where id = " +
                                        std::to_string(thread)) == "0";
    }, 5000));
}

}  // namespace
