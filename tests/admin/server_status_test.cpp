#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "admin/server_status.h"
#include "admin/server_status_view.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/link_facts.h"
#include "tests/admin/admin_expect.h"
#include "tests/support/expect_box.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"

namespace {

ServerStatusSnapshot StatusAt(std::vector<NamedValue> status, int milliseconds)
{
    ServerStatusSnapshot snapshot;
    snapshot.status = std::move(status);
    snapshot.readAt = std::chrono::steady_clock::time_point(std::chrono::milliseconds(milliseconds));
    return snapshot;
}

}  // namespace

TEST(ServerStatus, ChangePerSecondOfNumbersSinceTheLastRead)
{
    const ServerStatusSnapshot before = StatusAt({{"Questions", "100"}, {"Uptime", "10"}, {"Ssl_cipher", ""},
                                                  {"Threads_connected", "9"}},
                                                 1000);
    const ServerStatusSnapshot after = StatusAt({{"Questions", "125"}, {"Uptime", "12"}, {"Ssl_cipher", "AES"},
                                                 {"Threads_connected", "4"}, {"Com_new", "3"}},
                                                3000);
    const std::map<std::string, double> rates = StatusRates(before, after);
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"Questions", "12.5/s"}, {"Uptime", "1/s"}, {"Threads_connected", "-2.5/s"},
        // Not a number, or not there before: no change shown.
        {"Ssl_cipher", ""}, {"Com_new", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RateText(rates, c.name), c.shown) << c.name;
    // The first read has nothing to compare with.
    EXPECT_TRUE(StatusRates(ServerStatusSnapshot(), after).empty());
}

TEST(ServerStatus, SetStatementsQuoteNamesAndTextButNotNumbersOrDefault)
{
    LiteralStyle plain;
    LiteralStyle noBackslash;
    noBackslash.noBackslashEscapes = true;
    struct Case {
        const char* name;
        const char* value;
        bool global;
        const LiteralStyle& style;
        const char* statement;
    };
    const Case cases[] = {
        {"max_connections", "200", true, plain, "SET GLOBAL `max_connections` = 200"},
        {"long_query_time", "0.5", false, plain, "SET SESSION `long_query_time` = 0.5"},
        {"sql_mode", "default", false, plain, "SET SESSION `sql_mode` = DEFAULT"},
        {"init_connect", "SET @a='x'", true, plain, "SET GLOBAL `init_connect` = 'SET @a=\\'x\\''"},
        {"init_connect", "a\\b'c", true, noBackslash, "SET GLOBAL `init_connect` = 'a\\b''c'"},
        {"odd`name", "ON", true, plain, "SET GLOBAL `odd``name` = 'ON'"},
        // A value that only starts like a number is text.
        {"max_connections", "200; DROP TABLE t", true, plain, "SET GLOBAL `max_connections` = '200; DROP TABLE t'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetVariableStatement(c.name, c.value, c.global, c.style), c.statement) << c.value;
}

TEST(ServerStatus, WhatKeepsAVariableFromBeingSet)
{
    const std::map<std::string, VariableFacts> facts = {
        {"version", {"GLOBAL", true}},
        {"max_connections", {"GLOBAL", false}},
        {"timestamp", {"SESSION ONLY", false}},
        {"wait_timeout", {"SESSION", false}},
    };
    EXPECT_EQ(VariableMark(facts, "VERSION", true), "read-only");
    EXPECT_EQ(VariableMark(facts, "max_connections", false), "global only");
    EXPECT_EQ(VariableMark(facts, "max_connections", true), "");
    EXPECT_EQ(VariableMark(facts, "timestamp", true), "session only");
    EXPECT_EQ(VariableMark(facts, "wait_timeout", false), "");
    EXPECT_EQ(VariableMark(facts, "unknown", false), "");
    EXPECT_TRUE(NameMatches("Innodb_buffer_pool_reads", "POOL_R"));
    EXPECT_FALSE(NameMatches("Questions", "pool"));
}

namespace {

class ServerStatusViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "status", wxDefaultPosition, wxSize(1000, 500));
        frame->Show();
        model = std::make_unique<Connection>(ConnectTestHandle());
        view = new ServerStatusView(frame, *model, "shop");
        frame->SendSizeEvent();
        ASSERT_TRUE(WaitUntil([this] { return view->Refreshes() > 0; }));
        view->SetInterval(3);
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(50);
        model.reset();
    }

    void Refreshed()
    {
        const unsigned before = view->Refreshes();
        view->RefreshNow();
        ASSERT_TRUE(WaitUntil([&] { return view->Refreshes() > before; }));
    }

    const std::vector<std::string>* Row(ServerStatusView::Page page, const std::string& name) const
    {
        for (const std::vector<std::string>& row : view->RowsOf(page))
            if (row[0] == name)
                return &row;
        return nullptr;
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<Connection> model;
    ServerStatusView* view = nullptr;
};

}  // namespace

TEST_F(ServerStatusViewTest, StatusRatesSearchAndReadOnlyMarks)
{
    Refreshed();
    const std::vector<std::string>* questions = Row(ServerStatusView::StatusPage, "Questions");
    ASSERT_NE(questions, nullptr);
    EXPECT_NE((*questions)[2].find("/s"), std::string::npos) << (*questions)[2];

    ASSERT_NE(Row(ServerStatusView::GlobalPage, "version"), nullptr);
    EXPECT_EQ((*Row(ServerStatusView::GlobalPage, "version"))[2], "read-only");
    EXPECT_EQ((*Row(ServerStatusView::SessionPage, "max_connections"))[2], "global only");
    EXPECT_EQ((*Row(ServerStatusView::GlobalPage, "max_connections"))[2], "yes");

    view->SearchBox()->SetValue("MAX_CONNECT");
    RunPendingEvents(20);
    for (ServerStatusView::Page page :
         {ServerStatusView::StatusPage, ServerStatusView::SessionPage, ServerStatusView::GlobalPage}) {
        for (const std::vector<std::string>& row : view->RowsOf(page))
            EXPECT_NE(wxString(row[0]).Lower().Find("max_connect"), wxNOT_FOUND) << row[0];
    }
    EXPECT_NE(Row(ServerStatusView::GlobalPage, "max_connections"), nullptr);
    EXPECT_EQ(Row(ServerStatusView::GlobalPage, "version"), nullptr);
    view->SearchBox()->SetValue("com_s");
    Refreshed();
    SaveScreenshot("server_status");
}

TEST_F(ServerStatusViewTest, ASetShowsItsStatementFirstAndReportsTheServersAnswer)
{
    const std::string before = QueryValue(model->Handle(), "SELECT @@global.max_connections");
    // Cancelling at the statement sends nothing.
    wxTEST_DIALOG(view->SetVariable("max_connections", true),
                  ExpectTextEntry("Set Variable", before, "321"),
                  ExpectBox("This statement will be sent:\n\nSET GLOBAL `max_connections` = 321", "Set Variable",
                            wxID_CANCEL));
    RunPendingEvents(50);
    EXPECT_EQ(QueryValue(model->Handle(), "SELECT @@global.max_connections"), before);

    wxTEST_DIALOG(view->SetVariable("max_connections", true),
                  ExpectTextEntry("Set Variable", before, "321"),
                  ExpectBox("This statement will be sent:\n\nSET GLOBAL `max_connections` = 321", "Set Variable",
                            wxID_OK));
    ASSERT_TRUE(WaitUntil([&] { return view->Notice()->GetLabel().StartsWith("Done"); }))
        << view->Notice()->GetLabel();
    EXPECT_EQ(QueryValue(model->Handle(), "SELECT @@global.max_connections"), "321");
    ASSERT_TRUE(WaitUntil([&] {
        const auto* row = Row(ServerStatusView::GlobalPage, "max_connections");
        return row && (*row)[1] == "321";
    }));

    // The server's refusal is shown with the statement.
    wxTEST_DIALOG(view->SetVariable("max_connections", true),
                  ExpectTextEntry("Set Variable", "321", "many"),
                  ExpectBox("This statement will be sent:\n\nSET GLOBAL `max_connections` = 'many'", "Set Variable",
                            wxID_OK));
    ASSERT_TRUE(WaitUntil([&] { return view->Notice()->GetLabel().StartsWith("SET GLOBAL `max_connections` = 'many': "); }))
        << view->Notice()->GetLabel();
    ExecAdminSql("SET GLOBAL max_connections = " + before);

    // A session value is set on the page's own session without a tab to send it to.
    wxTEST_DIALOG(view->SetVariable("sql_mode", false),
                  ExpectTextEntry("Set Variable", "", "ANSI_QUOTES"),
                  ExpectBox("This statement will be sent:\n\nSET SESSION `sql_mode` = 'ANSI_QUOTES'", "Set Variable",
                            wxID_OK));
    ASSERT_TRUE(WaitUntil([&] {
        const auto* row = Row(ServerStatusView::SessionPage, "sql_mode");
        return row && (*row)[1] == "ANSI_QUOTES";
    }));

    // A read-only variable is refused here, with no question asked.
    view->SetVariable("version", true);
    EXPECT_EQ(view->Notice()->GetLabel(), "version cannot be set globally: it is read-only.");
}
