#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "admin/admin_pane.h"
#include "admin/admin_read_only.h"
#include "admin/processes_view.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/link_facts.h"
#include "db/query_batch.h"
#include "tests/support/expect_box.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"

namespace {

std::unique_ptr<Connection> OpenConnection(Environment environment = Environment::None, const std::string& user = "",
                                           const std::string& password = "")
{
    const TestServer& server = TestServerParams();
    ConnectParams params;
    params.host = server.host;
    params.port = server.port;
    params.user = user.empty() ? server.user : user;
    params.password = user.empty() ? server.password : password;
    params.settings.environment = environment;
    MYSQL* handle = ConnectWithParams(NewHandle(), params);
    if (!handle) {
        ADD_FAILURE() << "cannot connect as " << params.user;
        return nullptr;
    }
    LinkFacts facts = FactsOfHandle(handle);
    facts.params.settings = params.settings;
    return std::make_unique<Connection>(handle, std::move(facts));
}

// Runs SELECT SLEEP(60) on a connection of its own; the job ends when the
// statement is killed.
struct Sleeper {
    std::unique_ptr<Connection> connection = OpenConnection();
    std::shared_ptr<std::string> outcome = std::make_shared<std::string>();
    Sleeper()
    {
        auto kept = outcome;
        connection->Post([kept](MYSQL* handle) {
            BatchPtr batch(RunBatch(handle, "SELECT SLEEP(60)"));
            const ResultNode* node = batch->head;
            *kept = node && node->kind == ResultRowSet ? std::string(node->Cell(1) ? node->Cell(1) : "NULL")
                                                       : "error " + std::to_string(node ? node->errorNo : 0);
        });
    }
    unsigned long long Id() const { return connection->ServerThreadId(); }
};

const ProcessRow* Find(const ProcessesView& view, unsigned long long id)
{
    for (const ProcessRow& row : view.Shown())
        if (row.id == id)
            return &row;
    return nullptr;
}

void SetHideSleeping(ProcessesView* view, bool hide)
{
    wxCheckBox* box = view->HideSleepingBox();
    box->SetValue(hide);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(hide ? 1 : 0);
    box->ProcessWindowEvent(event);
}

class ProcessesViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "processes", wxDefaultPosition, wxSize(1100, 500));
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(50);
    }

    ProcessesView* OpenView(const Connection& model)
    {
        auto* view = new ProcessesView(frame, model, "shop");
        frame->SendSizeEvent();
        EXPECT_TRUE(WaitUntil([view] { return view->Refreshes() > 0; })) << "the list was never read";
        return view;
    }

    // Reads again and waits for the list to show it.
    static void Refreshed(ProcessesView* view)
    {
        const unsigned before = view->Refreshes();
        view->RefreshNow();
        ASSERT_TRUE(WaitUntil([&] { return view->Refreshes() > before; }));
    }

    static bool Running(ProcessesView* view, unsigned long long id)
    {
        const ProcessRow* row = Find(*view, id);
        return row && row->command == "Query" && row->statement == "SELECT SLEEP(60)";
    }

    wxFrame* frame = nullptr;
};

}  // namespace

TEST_F(ProcessesViewTest, KillQueryKeepsTheSessionsAndKillConnectionEndsThemSeveralAtOnce)
{
    std::unique_ptr<Connection> model = OpenConnection(Environment::Production);
    ProcessesView* view = OpenView(*model);
    view->SetInterval(3);  // paused: the test reads when it wants
    Sleeper sleepers[4];
    ASSERT_TRUE(WaitUntil([&] {
        Refreshed(view);
        for (const Sleeper& s : sleepers)
            if (!Running(view, s.Id()))
                return false;
        return true;
    }));
    // The program's own sessions are marked, the list's own apart.
    EXPECT_EQ(view->MarkOf(model->ServerThreadId()), "Orrery");
    EXPECT_EQ(view->MarkOf(sleepers[0].Id()), "Orrery");
    EXPECT_EQ(std::count_if(view->Shown().begin(), view->Shown().end(),
                            [&](const ProcessRow& row) { return view->MarkOf(row.id) == "this list"; }),
              1);

    view->SelectIds({sleepers[0].Id(), sleepers[1].Id()});
    ASSERT_EQ(view->SelectedIds().size(), 2u);
    SaveScreenshot("processes_selected");
    wxTEST_DIALOG(view->Kill(true),
                  ExpectBox("Kill the statements running in 2 sessions on the Production connection \"shop\"? "
                            "The sessions stay connected.",
                            "Kill Query", wxID_YES));
    ASSERT_TRUE(WaitUntil([&] { return view->Notice()->GetLabel().Contains("ended; the session"); }))
        << view->Notice()->GetLabel();
    // The statements end without losing their sessions, which stay, idle.
    ASSERT_TRUE(sleepers[0].connection->WaitIdle(10000));
    ASSERT_TRUE(sleepers[1].connection->WaitIdle(10000));
    EXPECT_EQ(sleepers[0].outcome->rfind("error", 0), std::string::npos) << *sleepers[0].outcome;
    EXPECT_EQ(sleepers[1].outcome->rfind("error", 0), std::string::npos) << *sleepers[1].outcome;
    Refreshed(view);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(Find(*view, sleepers[i].Id()), nullptr);
        EXPECT_EQ(Find(*view, sleepers[i].Id())->command, "Sleep");
    }
    EXPECT_TRUE(Running(view, sleepers[2].Id()));
    EXPECT_TRUE(Running(view, sleepers[3].Id()));

    // Answering No kills nothing.
    view->SelectIds({sleepers[2].Id(), sleepers[3].Id()});
    wxTEST_DIALOG(view->Kill(false),
                  ExpectBox("Kill 2 sessions on the Production connection \"shop\"? Their clients lose the "
                            "connection.",
                            "Kill Connection", wxID_NO));
    Refreshed(view);
    EXPECT_TRUE(Running(view, sleepers[2].Id()));

    wxTEST_DIALOG(view->Kill(false),
                  ExpectBox("Kill 2 sessions on the Production connection \"shop\"? Their clients lose the "
                            "connection.",
                            "Kill Connection", wxID_YES));
    ASSERT_TRUE(WaitUntil([&] { return view->Notice()->GetLabel().Contains("are gone."); }))
        << view->Notice()->GetLabel();
    EXPECT_EQ(Find(*view, sleepers[2].Id()), nullptr);
    EXPECT_EQ(Find(*view, sleepers[3].Id()), nullptr);
    EXPECT_NE(Find(*view, sleepers[0].Id()), nullptr);
    ASSERT_TRUE(sleepers[2].connection->WaitIdle(10000));
    EXPECT_EQ(sleepers[2].outcome->rfind("error", 0), 0u) << *sleepers[2].outcome;
}

TEST_F(ProcessesViewTest, HideSleepingFilterAndSortKeepTheSelectionOnTheSameSessions)
{
    std::unique_ptr<Connection> model = OpenConnection();
    ProcessesView* view = OpenView(*model);
    view->SetInterval(3);
    Sleeper running[2];
    std::unique_ptr<Connection> idle = OpenConnection();
    ASSERT_TRUE(WaitUntil([&] {
        Refreshed(view);
        return Running(view, running[0].Id()) && Running(view, running[1].Id()) && Find(*view, idle->ServerThreadId());
    }));
    EXPECT_EQ(Find(*view, idle->ServerThreadId())->command, "Sleep");

    SetHideSleeping(view, true);
    RunPendingEvents(20);
    EXPECT_EQ(Find(*view, idle->ServerThreadId()), nullptr);
    EXPECT_NE(Find(*view, running[0].Id()), nullptr);
    for (const ProcessRow& row : view->Shown())
        EXPECT_NE(row.command, "Sleep");

    view->FilterBox()->SetValue("sleep(60");
    RunPendingEvents(20);
    ASSERT_EQ(view->Shown().size(), 2u);
    view->FilterBox()->SetValue(wxString());
    SetHideSleeping(view, false);
    RunPendingEvents(20);

    // Selected sessions stay selected however the list is ordered and read again.
    const std::set<unsigned long long> chosen = {running[1].Id(), idle->ServerThreadId()};
    view->SelectIds(chosen);
    for (int column : {ColTime, ColCommand, ColStatement, ColId}) {
        for (bool ascending : {false, true}) {
            view->SortBy(column, ascending);
            Refreshed(view);
            const std::vector<unsigned long long> selected = view->SelectedIds();
            EXPECT_EQ(std::set<unsigned long long>(selected.begin(), selected.end()), chosen)
                << ProcessColumnLabel(column) << (ascending ? " ascending" : " descending");
        }
    }
    // The detail pane shows the whole statement of the cursor's session.
    for (int r = 0; r < view->Grid()->GetNumberRows(); ++r)
        if (view->Shown()[static_cast<std::size_t>(r)].id == running[0].Id())
            view->Grid()->SetGridCursor(r, 0);
    RunPendingEvents(20);
    EXPECT_TRUE(view->Detail()->GetValue().Contains("SELECT SLEEP(60)")) << view->Detail()->GetValue();

    for (Sleeper& s : running) {
        const std::string kill = "KILL QUERY " + std::to_string(s.Id());
        ExecAdminSql(kill);
        EXPECT_TRUE(s.connection->WaitIdle(10000));
    }
}

TEST_F(ProcessesViewTest, AnAccountWithoutProcessIsToldWhatItCannotSee)
{
    struct Case {
        const char* user;
        bool grantProcess;
    };
    const Case cases[] = {{"orrery_noproc", false}, {"orrery_proc", true}};
    std::unique_ptr<Connection> other = OpenConnection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const std::string account = std::string("'") + c.user + "'@'127.0.0.1'";
        ExecAdminSql("DROP USER IF EXISTS " + account + "; CREATE USER " + account + " IDENTIFIED BY 'pw-" + c.user +
                     "'" + (c.grantProcess ? "; GRANT PROCESS ON *.* TO " + account : std::string()));
        {
            std::unique_ptr<Connection> model = OpenConnection(Environment::None, c.user, std::string("pw-") + c.user);
            ASSERT_NE(model, nullptr);
            ProcessesView* view = OpenView(*model);
            const bool seesOther = Find(*view, other->ServerThreadId()) != nullptr;
            EXPECT_EQ(seesOther, c.grantProcess);
            EXPECT_EQ(view->PrivilegeNote()->GetLabel().empty(), c.grantProcess) << view->PrivilegeNote()->GetLabel();
            if (!c.grantProcess) {
                EXPECT_TRUE(view->PrivilegeNote()->GetLabel().Contains("PROCESS"));
                for (const ProcessRow& row : view->Shown())
                    EXPECT_EQ(row.user, c.user);
            }
            view->Destroy();
            RunPendingEvents(20);
        }
        ExecAdminSql("DROP USER " + account);
    }
}

TEST_F(ProcessesViewTest, EachConnectionHasItsOwnPageAndClosingItClosesThePage)
{
    // The connections by key: 1 and 2 while open.
    std::set<unsigned long> open{1, 2};
    auto* pane = new AdminPane(
        frame, "process list",
        [](wxWindow* parent, const Connection& model, const wxString& name) -> wxWindow* {
            return new ProcessesView(parent, model, name);
        },
        [&open](unsigned long key) { return open.count(key) > 0; });
    frame->SendSizeEvent();
    std::unique_ptr<Connection> first = OpenConnection();
    std::unique_ptr<Connection> second = OpenConnection();
    pane->Open(1, *first, "first");
    pane->Open(2, *second, "second");
    auto* firstView = static_cast<ProcessesView*>(pane->PageOf(1));
    auto* secondView = static_cast<ProcessesView*>(pane->PageOf(2));
    ASSERT_NE(firstView, nullptr);
    ASSERT_NE(secondView, nullptr);
    EXPECT_NE(firstView, secondView);
    EXPECT_EQ(pane->ShownName(), "second");
    // Opening again shows the page already open.
    pane->Open(1, *first, "first");
    EXPECT_EQ(pane->PageOf(1), firstView);
    EXPECT_EQ(pane->ShownName(), "first");
    ASSERT_TRUE(WaitUntil([&] { return firstView->Refreshes() > 0 && secondView->Refreshes() > 0; }));

    // The page's own session goes with it.
    const unsigned long long ownSession = [&] {
        for (const ProcessRow& row : firstView->Shown())
            if (firstView->MarkOf(row.id) == "this list")
                return row.id;
        return 0ull;
    }();
    ASSERT_NE(ownSession, 0u);
    open.erase(1);
    first.reset();
    ASSERT_TRUE(WaitUntil([&] { return pane->PageOf(1) == nullptr; }));
    EXPECT_TRUE(pane->ShownName().empty());
    pane->Follow(2);
    EXPECT_EQ(pane->ShownName(), "second");
    EXPECT_EQ(pane->PageOf(2), secondView);
    ASSERT_TRUE(WaitUntil([&] {
        Refreshed(secondView);
        return Find(*secondView, ownSession) == nullptr;
    })) << "the closed page's session is still on the server";
    pane->Follow(0);
    EXPECT_TRUE(pane->ShownName().empty());
}

TEST(AdminReadOnly, AReadOnlyConnectionsPagesSendNothingTheServerWouldStillRun)
{
    std::unique_ptr<Connection> writable = OpenConnection();
    ASSERT_NE(writable, nullptr);
    LinkFacts facts;
    {
        // The same server, with the read-only setting the profile gives.
        const TestServer& server = TestServerParams();
        ConnectParams params;
        params.host = server.host;
        params.port = server.port;
        params.user = server.user;
        params.password = server.password;
        params.settings.readOnly = true;
        MYSQL* handle = ConnectWithParams(NewHandle(), params);
        ASSERT_NE(handle, nullptr);
        facts = FactsOfHandle(handle);
        facts.params.settings = params.settings;
        Connection readOnly(handle, std::move(facts));
        struct Case {
            std::string statement;
            bool refused;
        };
        const Case cases[] = {
            {"KILL QUERY 12345", true},
            {"KILL CONNECTION 12345", true},
            {"SET GLOBAL max_connections = 200", true},
            {"SET SESSION sql_mode = ''", false},
            {"STOP SLAVE 'a' SQL_THREAD", true},
            {"START REPLICA", true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.statement);
            EXPECT_EQ(!AdminReadOnlyRefusal(readOnly, c.statement).empty(), c.refused)
                << AdminReadOnlyRefusal(readOnly, c.statement);
            EXPECT_TRUE(AdminReadOnlyRefusal(*writable, c.statement).empty());
        }
    }
}
