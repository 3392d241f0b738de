// The replication page and listed hosts on a real three-node Galera cluster:
// private nodes on 127.0.0.1 started once for these tests, state transfer by
// mariabackup, stopped by pid.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mysql.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "admin/replication_state.h"
#include "admin/replication_view.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "tests/admin/private_server.h"
#include "tests/admin/replication_page.h"
#include "tests/support/attempt_connect.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_server.h"

namespace {

constexpr int nodeCount = 3;

struct Node {
    PrivateServer server;
    unsigned gcomm = 0;
    unsigned ist = 0;
    unsigned sst = 0;

    std::string Address() const { return "127.0.0.1:" + std::to_string(server.port); }
};

class GaleraTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempDir;
        nodes = new Node[nodeCount];
        for (int i = 0; i < nodeCount; ++i) {
            Node& node = nodes[i];
            if (!node.server.Install(folder->path + "/n" + std::to_string(i + 1), i + 1))
                return;
            node.gcomm = FreePort();
            node.ist = FreePort();
            node.sst = FreePort();
        }
        // The first node makes the cluster; the others join it one after the
        // other (two joining at once leave one's address out of the other's
        // wsrep_incoming_addresses until the next change of members).
        ready = Launch(0, true) && nodes[0].server.WaitReady(30) && Synced(0, 1) &&
                nodes[0].server.Sql("CREATE USER orrery@'127.0.0.1' IDENTIFIED BY 'pw'; "
                                    "GRANT ALL ON *.* TO orrery@'127.0.0.1' WITH GRANT OPTION") &&
                Launch(1, false) && Joined(1, 2) && Launch(2, false) && Joined(2, 3);
    }
    static void TearDownTestSuite()
    {
        delete[] nodes;
        delete folder;
    }

    static bool Launch(int i, bool newCluster)
    {
        const Node& node = nodes[i];
        std::string members;
        for (int j = 0; j < nodeCount; ++j)
            members += (j ? "," : "") + std::string("127.0.0.1:") + std::to_string(nodes[j].gcomm);
        std::vector<std::string> args = {
            "--binlog-format=ROW", "--innodb-autoinc-lock-mode=2", "--wsrep-on=ON",
            "--wsrep-provider=/usr/lib/galera/libgalera_smm.so", "--wsrep-cluster-name=orrery-three",
            "--wsrep-node-name=n" + std::to_string(i + 1),
            "--wsrep-node-address=127.0.0.1:" + std::to_string(node.gcomm),
            "--wsrep-node-incoming-address=" + node.Address(),
            "--wsrep-provider-options=gmcast.listen_addr=tcp://127.0.0.1:" + std::to_string(node.gcomm) +
                ";ist.recv_addr=127.0.0.1:" + std::to_string(node.ist),
            "--wsrep-sst-receive-address=127.0.0.1:" + std::to_string(node.sst), "--wsrep-sst-method=mariabackup",
            "--wsrep-sst-auth=root:",
            newCluster ? "--wsrep-cluster-address=gcomm://" : "--wsrep-cluster-address=gcomm://" + members};
        if (newCluster)
            args.push_back("--wsrep-new-cluster");
        return nodes[i].server.Launch(args);
    }

    // Until the node is "Synced" in a cluster of the size.
    static bool Synced(int i, int size, int seconds = 30)
    {
        const PrivateServer& server = nodes[i].server;
        for (int tries = 0; tries < seconds * 10; ++tries) {
            if (server.Value("SHOW STATUS LIKE 'wsrep_local_state_comment'") == "Synced" &&
                server.Value("SHOW STATUS LIKE 'wsrep_cluster_size'") == std::to_string(size))
                return true;
            usleep(100000);
        }
        return false;
    }

    // A joiner answers once its state transfer is done.
    static bool Joined(int i, int size = nodeCount) { return nodes[i].server.WaitReady(90) && Synced(i, size, 60); }

    void SetUp() override
    {
        ASSERT_TRUE(ready) << "the private Galera cluster did not start (see " << folder->path << ")";
        frame = new wxFrame(nullptr, wxID_ANY, "galera", wxDefaultPosition, wxSize(1100, 500));
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(50);
    }

    static ConnectParams ParamsFor(const std::string& hosts)
    {
        ConnectParams params;
        params.host = hosts;
        params.user = "orrery";
        params.password = "pw";
        return params;
    }

    static std::unique_ptr<Connection> ConnectTo(int i)
    {
        ConnectParams params = ParamsFor("127.0.0.1");
        params.port = nodes[i].server.port;
        MYSQL* handle = ConnectWithParams(NewHandle(), params);
        return handle ? std::make_unique<Connection>(handle) : nullptr;
    }

    ReplicationView* Open(const Connection& model) { return OpenReplicationView(frame, model, "node"); }

    static std::string GaleraValue(ReplicationView* view, const std::string& name)
    {
        for (const NamedValue& value : view->Last().galera)
            if (value.first == name)
                return value.second;
        return "";
    }

    // The addresses of the running nodes other than the i-th missing from
    // the page's list.
    static std::vector<std::string> OthersMissing(ReplicationView* view, int i)
    {
        const std::vector<std::string> listed = GaleraNodes(view->Last().galera);
        std::vector<std::string> missing;
        for (int j = 0; j < nodeCount; ++j)
            if (j != i && nodes[j].server.pid > 0 &&
                std::find(listed.begin(), listed.end(), nodes[j].Address()) == listed.end())
                missing.push_back(nodes[j].Address());
        return missing;
    }

    // The node's state on its page, with the cluster's other nodes listed
    // (the list follows the size a moment later).
    void ExpectNodeShown(ReplicationView* view, int i, int size)
    {
        SCOPED_TRACE("node " + std::to_string(i + 1));
        const wxString summary = "Galera node: Synced in a Primary cluster of " + std::to_string(size) + " nodes.";
        RefreshedUntil(
            view, [&] { return view->Summary()->GetLabel().Contains(summary) && OthersMissing(view, i).empty(); },
            30000);
        EXPECT_TRUE(view->Summary()->GetLabel().Contains(summary)) << view->Summary()->GetLabel();
        EXPECT_EQ(GaleraValue(view, "wsrep_ready"), "ON");
        EXPECT_EQ(OthersMissing(view, i), std::vector<std::string>())
            << "listed: " << GaleraValue(view, "wsrep_incoming_addresses");
    }

    static TempDir* folder;
    static Node* nodes;
    static bool ready;
    wxFrame* frame = nullptr;
};

TempDir* GaleraTest::folder = nullptr;
Node* GaleraTest::nodes = nullptr;
bool GaleraTest::ready = false;

}  // namespace

TEST_F(GaleraTest, EachNodeShownSyncedWithTheOthersAndTheSizeFollowsANodeLeavingAndRejoining)
{
    std::vector<std::unique_ptr<Connection>> links;
    std::vector<ReplicationView*> views;
    for (int i = 0; i < nodeCount; ++i) {
        links.push_back(ConnectTo(i));
        ASSERT_NE(links.back(), nullptr) << "node " << i + 1;
        views.push_back(Open(*links.back()));
    }
    for (int i = 0; i < nodeCount; ++i)
        ExpectNodeShown(views[i], i, 3);
    SaveScreenshot("galera-three-nodes");

    // The second node stopped: the others see a cluster of two.
    views[1]->Destroy();
    links[1].reset();
    nodes[1].server.Stop();
    ExpectNodeShown(views[0], 0, 2);
    ExpectNodeShown(views[2], 2, 2);

    // Started again, it rejoins and is synced.
    ASSERT_TRUE(Launch(1, false));
    ASSERT_TRUE(Joined(1)) << "see " << nodes[1].server.dir << "/error.log";
    links[1] = ConnectTo(1);
    ASSERT_NE(links[1], nullptr);
    views[1] = Open(*links[1]);
    for (int i = 0; i < nodeCount; ++i)
        ExpectNodeShown(views[i], i, 3);
}

TEST_F(GaleraTest, ARowWrittenOnTheFirstNodeReadsOnTheThird)
{
    std::unique_ptr<Connection> first = ConnectTo(0);
    std::unique_ptr<Connection> third = ConnectTo(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    first->Post([](MYSQL* handle) {
        ExecSql(handle, "CREATE DATABASE gt");
        ExecSql(handle, "CREATE TABLE gt.t (id INT PRIMARY KEY, note VARCHAR(20))");
        ExecSql(handle, "INSERT INTO gt.t VALUES (1, 'from n1')");
    });
    ASSERT_TRUE(first->WaitIdle(10000));
    std::string read;
    third->Post([&](MYSQL* handle) {
        // The cluster applies it at commit; wait for that before reading.
        ExecSql(handle, "SET SESSION wsrep_sync_wait = 1");
        read = QueryValue(handle, "SELECT note FROM gt.t WHERE id = 1");
    });
    ASSERT_TRUE(third->WaitIdle(10000));
    EXPECT_EQ(read, "from n1");
}

// Last: it leaves the first node stopped.
TEST_F(GaleraTest, AConnectionListingTheNodesMovesToTheNextWhenTheFirstStops)
{
    const std::string list = nodes[0].Address() + ", " + nodes[1].Address() + ", " + nodes[2].Address();
    ConnectOutcome outcome = ConnectThroughAttempt(ParamsFor(list));
    ASSERT_NE(outcome.handle, nullptr) << outcome.error;
    EXPECT_EQ(QueryValue(outcome.handle, "SELECT @@port"), std::to_string(nodes[0].server.port));
    Connection connection(outcome.handle, std::move(outcome.facts));
    EXPECT_EQ(connection.HostShown(), nodes[0].Address());

    nodes[0].server.Stop();
    bool reconnected = false;
    std::string port;
    connection.Post([&](MYSQL* handle) {
        std::string tunnelError;
        std::string notice;
        reconnected = connection.ReconnectFromJob(&tunnelError, &notice);
        port = QueryValue(handle, "SELECT @@port");
    });
    ASSERT_TRUE(connection.WaitIdle(30000));
    EXPECT_TRUE(reconnected);
    EXPECT_EQ(port, std::to_string(nodes[1].server.port));
    EXPECT_EQ(connection.HostShown(), nodes[1].Address());
}
