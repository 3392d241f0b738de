// Stop while the session runs code that another account defined: the server
// refuses to interrupt it, which must never go unsaid.
#include <gtest/gtest.h>
#include <mysql.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>

#include "db/connect_server.h"
#include "db/connection.h"
#include "results/run_stop.h"
#include "results/table_data_view.h"
#include "tests/results/result_windows.h"
#include "tests/support/wx_print.h"

namespace {

// The question after a refused stop, checked before it is answered.
class ExpectEndSession : public wxExpectModalBase<wxMessageDialog, ExpectEndSession> {
public:
    explicit ExpectEndSession(int answer) : answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "Stop");
        const wxString text = dialog->GetMessage();
        EXPECT_NE(text.find("You are not owner of thread"), wxString::npos) << text;
        EXPECT_NE(text.find("End the session?"), wxString::npos) << text;
        EXPECT_NE(text.find("may still finish the statement on its own"), wxString::npos) << text;
        return answer;
    }

private:
    int answer;
};

// An account that may run the demo database's procedures but stop no one
// else's statements, and a procedure that runs with root's rights.
const char* const plainUser = "orrery_stopper";
const char* const plainPassword = "stop-me-not";

class RunStopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string db = TestServerParams().db;
        ExecAdminSql(std::string("DROP USER IF EXISTS '") + plainUser + "'@'127.0.0.1'");
        ExecAdminSql(std::string("CREATE USER '") + plainUser + "'@'127.0.0.1' IDENTIFIED BY '" + plainPassword +
                     "'");
        ExecAdminSql(std::string("GRANT SELECT, UPDATE, EXECUTE ON `") + db + "`.* TO '" + plainUser +
                     "'@'127.0.0.1'");
        ExecAdminSql("DROP PROCEDURE IF EXISTS `" + db + "`.root_sleep");
        ExecAdminSql("CREATE DEFINER = 'root'@'localhost' PROCEDURE `" + db +
                     "`.root_sleep(seconds INT) SQL SECURITY DEFINER SELECT SLEEP(seconds) AS slept");
        ExecAdminSql("DROP TABLE IF EXISTS `" + db + "`.stop_rows");
        ExecAdminSql("CREATE TABLE `" + db + "`.stop_rows (id INT PRIMARY KEY, name VARCHAR(20))");
        ExecAdminSql("INSERT INTO `" + db + "`.stop_rows VALUES (1, 'one')");
        ExecAdminSql("CREATE DEFINER = 'root'@'localhost' TRIGGER `" + db +
                     "`.stop_rows_slow BEFORE UPDATE ON stop_rows FOR EACH ROW SET @slept = SLEEP(20)");
    }

    static void TearDownTestSuite()
    {
        ExecAdminSql("DROP TABLE IF EXISTS `" + TestServerParams().db + "`.stop_rows");
        ExecAdminSql("DROP PROCEDURE IF EXISTS `" + TestServerParams().db + "`.root_sleep");
        ExecAdminSql(std::string("DROP USER IF EXISTS '") + plainUser + "'@'127.0.0.1'");
    }

    void SetUp() override
    {
        const TestServer& server = TestServerParams();
        MYSQL* handle = NewHandle();
        ASSERT_TRUE(RealConnect(handle, server.host.c_str(), plainUser, plainPassword, server.db.c_str(),
                                server.port))
            << StatusText(handle);
        w.connection = std::make_unique<Connection>(handle);
    }

    void Start(const wxString& sql)
    {
        ended = false;
        ASSERT_TRUE(RunStatements(w.connection.get(), sql, w.notebook, w.statusBar, w.dbChoice, w.queryLog, false,
                                  [this](const RunOutcome& result) {
                                      outcome = result;
                                      ended = true;
                                  }));
        // The session is inside root's procedure by then.
        RunPendingEvents(1000);
        ASSERT_FALSE(ended);
    }

    // The session that was ended sleeps on at the server; it goes now.
    static void KillSession(unsigned long id)
    {
        ExecAdminSql("KILL " + std::to_string(id));
    }

    static std::string StatusText(MYSQL* handle)
    {
        return handle ? mysql_error(handle) : "no handle";
    }

    ResultWindows w;
    RunOutcome outcome;
    bool ended = false;
};

TEST_F(RunStopTest, RefusedStopIsToldAndEndingTheSessionEndsTheWaitAndTheNextRunWorks)
{
    const unsigned long firstSession = w.connection->ServerThreadId();
    Start("CALL root_sleep(20)");
    wxStopWatch watch;
    wxTEST_DIALOG(
        {
            StopConnectionRun(w.connection.get(), w.notebook, w.statusBar);
            EXPECT_TRUE(WaitUntil([&] { return ended; }, 15000)) << "the run still waits";
        },
        ExpectEndSession(wxID_YES));
    EXPECT_LT(watch.Time(), 10000) << "the CALL ran its full time";
    const wxString messages = w.Messages();
    EXPECT_NE(messages.find("The statement could not be stopped"), wxString::npos) << messages;
    EXPECT_NE(messages.find("You are not owner of thread"), wxString::npos) << messages;
    EXPECT_NE(messages.find("another account defined"), wxString::npos) << messages;
    EXPECT_NE(messages.find("The session was ended"), wxString::npos) << messages;
    EXPECT_EQ(outcome.errorNo, 2013) << outcome.errorText;
    SaveScreenshot("stop-refused-session-ended");
    EXPECT_NE(w.statusBar->GetStatusText(0).find("session was ended"), wxString::npos)
        << w.statusBar->GetStatusText(0);

    // The next run has a new session of its own.
    const RunOutcome next = w.Run("SELECT 42 AS answer");
    EXPECT_EQ(next.errorNo, 0) << next.errorText;
    EXPECT_EQ(next.results, 1);
    EXPECT_NE(w.connection->ServerThreadId(), firstSession);
    EXPECT_FALSE(w.connection->StopRefused());
    KillSession(firstSession);
}

TEST_F(RunStopTest, AnApplyThroughAnotherAccountsTriggerIsEndedWhenAskedAndThePageReadsAgain)
{
    const unsigned long firstSession = w.connection->ServerThreadId();
    auto* view = new TableDataView(w.notebook, w.connection.get(), w.queryLog,
                                   wxString::FromUTF8(TestServerParams().db), "stop_rows");
    w.notebook->AddPage(view, "stop_rows", true);
    ASSERT_TRUE(view->Reload());
    ASSERT_TRUE(WaitUntil([view] { return !view->Loading(); }, 30000));
    RunPendingEvents(50);
    view->Grid()->SetCellValue(0, 1, "changed");
    view->Apply();
    RunPendingEvents(1000);
    ASSERT_TRUE(view->Applying());

    wxStopWatch watch;
    wxTEST_DIALOG(
        {
            StopConnectionRun(w.connection.get(), w.notebook, w.statusBar);
            EXPECT_TRUE(WaitUntil([view] { return !view->Applying(); }, 15000)) << "the Apply still waits";
        },
        ExpectEndSession(wxID_YES));
    EXPECT_LT(watch.Time(), 10000) << "the Apply ran its full time";
    EXPECT_NE(view->PaneNote().find("Nothing was applied"), wxString::npos) << view->PaneNote();
    EXPECT_TRUE(view->HasPendingEdits());
    EXPECT_NE(w.Messages().find("You are not owner of thread"), wxString::npos) << w.Messages();

    // The page reads its rows again on the new session.
    view->Discard();
    ASSERT_TRUE(view->Reload());
    ASSERT_TRUE(WaitUntil([view] { return !view->Loading(); }, 30000));
    RunPendingEvents(50);
    ASSERT_EQ(view->Grid()->GetNumberRows(), 1);
    EXPECT_EQ(view->Grid()->GetCellValue(0, 1), "one");
    EXPECT_NE(w.connection->ServerThreadId(), firstSession);
    KillSession(firstSession);
}

TEST_F(RunStopTest, RefusedStopKeepsAskingAndStopsTheStatementOnceTheSessionIsItsOwnAgain)
{
    // root's procedure for two seconds, then a statement of the user's own:
    // the stop asked for during the first must still reach the second.
    Start("CALL root_sleep(2); SELECT SLEEP(30) AS own");
    wxStopWatch watch;
    wxTEST_DIALOG(
        {
            StopConnectionRun(w.connection.get(), w.notebook, w.statusBar);
            EXPECT_TRUE(WaitUntil([&] { return w.connection->StopRefused(); }, 10000));
            RunPendingEvents(200);
        },
        ExpectEndSession(wxID_NO));
    EXPECT_NE(w.statusBar->GetStatusText(0).find("Stop was refused"), wxString::npos) << w.statusBar->GetStatusText(0);
    EXPECT_TRUE(WaitUntil([&] { return ended; }, 25000)) << "the stop gave up";
    EXPECT_LT(watch.Time(), 15000) << "the user's own statement ran its full time";
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(w.connection->SessionEnded());
    // Not ended: the session is the same and goes on.
    const RunOutcome next = w.Run("SELECT 7");
    EXPECT_EQ(next.errorNo, 0) << next.errorText;
}

}  // namespace
