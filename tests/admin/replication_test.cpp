// The replication page on a real primary and replica: two private servers
// started for these tests on 127.0.0.1 (GTID replication), stopped by pid.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "admin/replication_state.h"
#include "admin/processes_view.h"
#include "admin/replication_view.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "tests/support/expect_box.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_server.h"
#include "tests/admin/private_server.h"
#include "tests/admin/replication_page.h"

TEST(ReplicationState, ThreadStatementsAndGaleraNodes)
{
    const LiteralStyle plain;
    EXPECT_EQ(ReplicaThreadStatement(false, "", 0, true, plain), "STOP REPLICA");
    EXPECT_EQ(ReplicaThreadStatement(true, "", 2, true, plain), "START REPLICA SQL_THREAD");
    EXPECT_EQ(ReplicaThreadStatement(false, "east's", 1, false, plain), "STOP SLAVE 'east\\'s' IO_THREAD");
    EXPECT_EQ(GaleraNodes({{"wsrep_cluster_size", "3"}, {"wsrep_incoming_addresses", "127.0.0.1:1,127.0.0.1:2,,h:3"}}),
              (std::vector<std::string>{"127.0.0.1:1", "127.0.0.1:2", "h:3"}));
    EXPECT_TRUE(GaleraNodes({}).empty());
}

namespace {

std::unique_ptr<Connection> ConnectTo(const PrivateServer& server)
{
    ConnectParams params;
    params.host = "127.0.0.1";
    params.port = server.port;
    params.user = "orrery";
    params.password = "pw";
    MYSQL* handle = ConnectWithParams(NewHandle(), params);
    if (!handle)
        return nullptr;
    return std::make_unique<Connection>(handle);
}

class ReplicationTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempDir;
        primary = new PrivateServer;
        replica = new PrivateServer;
        const std::string users = "SET sql_log_bin = 0; CREATE USER orrery@'127.0.0.1' IDENTIFIED BY 'pw'; "
                                  "GRANT ALL ON *.* TO orrery@'127.0.0.1' WITH GRANT OPTION";
        ready = primary->Start(folder->path + "/primary", 1, {"--log-bin=bin", "--binlog-format=ROW"}) &&
                primary->Sql(users) &&
                primary->Sql("SET sql_log_bin = 0; CREATE USER repl@'127.0.0.1' IDENTIFIED BY 'r'; "
                             "GRANT REPLICATION SLAVE ON *.* TO repl@'127.0.0.1'") &&
                replica->Start(folder->path + "/replica", 2, {"--report-host=127.0.0.1"}) && replica->Sql(users) &&
                replica->Sql("CHANGE MASTER TO MASTER_HOST='127.0.0.1', MASTER_PORT=" + std::to_string(primary->port) +
                             ", MASTER_USER='repl', MASTER_PASSWORD='r', MASTER_USE_GTID=slave_pos; START SLAVE");
    }
    static void TearDownTestSuite()
    {
        delete replica;
        delete primary;
        delete folder;
    }

    void SetUp() override
    {
        ASSERT_TRUE(ready) << "the private primary and replica did not start (see " << folder->path << ")";
        frame = new wxFrame(nullptr, wxID_ANY, "replication", wxDefaultPosition, wxSize(1100, 500));
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(50);
    }

    ReplicationView* Open(const Connection& model) { return OpenReplicationView(frame, model, "replica"); }
    static bool Shows(ReplicationView* view, const wxString& text) { return ReplicationShows(view, text, 20000); }

    static TempDir* folder;
    static PrivateServer* primary;
    static PrivateServer* replica;
    static bool ready;
    wxFrame* frame = nullptr;
};

TempDir* ReplicationTest::folder = nullptr;
PrivateServer* ReplicationTest::primary = nullptr;
PrivateServer* ReplicationTest::replica = nullptr;
bool ReplicationTest::ready = false;

}  // namespace

TEST_F(ReplicationTest, ReplicaRunningStoppedAndBrokenAndThePrimarysReplicas)
{
    std::unique_ptr<Connection> onReplica = ConnectTo(*replica);
    std::unique_ptr<Connection> onPrimary = ConnectTo(*primary);
    ASSERT_NE(onReplica, nullptr);
    ASSERT_NE(onPrimary, nullptr);
    ReplicationView* view = Open(*onReplica);
    ASSERT_TRUE(Shows(view, "The replica connection runs, 0 s behind")) << view->Summary()->GetLabel();
    ASSERT_EQ(view->Last().channels.size(), 1u);
    EXPECT_EQ(view->Last().channels[0].source, "127.0.0.1:" + std::to_string(primary->port));

    ReplicationView* primaryView = Open(*onPrimary);
    ASSERT_TRUE(Shows(primaryView, "This server has")) << primaryView->Summary()->GetLabel();
    bool reported = false;
    for (const ReplicaHost& host : primaryView->Last().replicas)
        reported = reported || (host.serverId == "2" && host.host == "127.0.0.1");
    EXPECT_TRUE(reported);

    // The process lists mark the replication threads: the primary's binlog
    // dump, the replica's own threads.
    for (Connection* side : {onPrimary.get(), onReplica.get()}) {
        auto* list = new ProcessesView(frame, *side, "list");
        list->SetInterval(pausedInterval);
        ASSERT_TRUE(WaitUntil([&] { return list->Refreshes() > 0; }));
        int marked = 0;
        for (const ProcessRow& row : list->Shown())
            if (list->MarkOf(row.id) == "replication")
                ++marked;
        EXPECT_GE(marked, side == onPrimary.get() ? 1 : 2);
        list->Destroy();
    }

    // Stopped through the page, after its statement was shown.
    wxTEST_DIALOG(view->SetThreads(false, "", 2),
                  ExpectBox("This statement will be sent:\n\nSTOP REPLICA SQL_THREAD", "Stop Replica", wxID_OK));
    ASSERT_TRUE(Shows(view, "is stopped (I/O thread Yes, SQL thread No)")) << view->Summary()->GetLabel();
    wxTEST_DIALOG(view->SetThreads(true, "", 2),
                  ExpectBox("This statement will be sent:\n\nSTART REPLICA SQL_THREAD", "Start Replica", wxID_OK));
    ASSERT_TRUE(Shows(view, "runs")) << view->Summary()->GetLabel();

    // Broken: a row the replica already has arrives from the primary.
    ASSERT_TRUE(primary->Sql("CREATE DATABASE rt; CREATE TABLE rt.t (id INT PRIMARY KEY)"));
    ASSERT_TRUE(WaitUntil([&] { return replica->Sql("SELECT * FROM rt.t"); }, 10000));
    ASSERT_TRUE(replica->Sql("INSERT INTO rt.t VALUES (1)"));
    ASSERT_TRUE(primary->Sql("INSERT INTO rt.t VALUES (1)"));
    ASSERT_TRUE(Shows(view, "is broken: ")) << view->Summary()->GetLabel();
    EXPECT_NE(view->Last().channels[0].lastSqlError.find("Duplicate entry '1'"), std::string::npos)
        << view->Last().channels[0].lastSqlError;
    // A server with the Galera provider built in but off is no Galera node.
    EXPECT_TRUE(view->Last().galera.empty());
    SaveScreenshot("replication");
}

TEST_F(ReplicationTest, AReplicaHeldBackShowsHowFarBehindItIs)
{
    // Mend what an earlier case may have broken: the replica's own copy of
    // the row goes, so the primary's applies.
    replica->Sql("SET sql_log_bin = 0; DELETE FROM rt.t");
    ASSERT_TRUE(replica->Sql("STOP SLAVE; START SLAVE"));
    std::unique_ptr<Connection> onReplica = ConnectTo(*replica);
    ASSERT_NE(onReplica, nullptr);
    ReplicationView* view = Open(*onReplica);
    ASSERT_TRUE(Shows(view, "runs, 0 s behind")) << view->Summary()->GetLabel();
    ASSERT_TRUE(replica->Sql("STOP SLAVE; CHANGE MASTER TO MASTER_DELAY = 30; START SLAVE"));

    // A change on the primary the replica holds back: the seconds grow.
    ASSERT_TRUE(primary->Sql("CREATE DATABASE IF NOT EXISTS lag; CREATE TABLE lag.t (id INT)"));
    ASSERT_TRUE(RefreshedUntil(view, [&] {
        const auto& channels = view->Last().channels;
        return channels.size() == 1 && std::atoi(channels[0].secondsBehind.c_str()) >= 2;
    }))
        << view->Summary()->GetLabel();
    const std::string behind = view->Last().channels[0].secondsBehind;
    EXPECT_TRUE(view->Summary()->GetLabel().Contains("The replica connection runs, " + behind + " s behind its source."))
        << view->Summary()->GetLabel();
    ASSERT_TRUE(replica->Sql("STOP SLAVE; CHANGE MASTER TO MASTER_DELAY = 0; START SLAVE"));
}
