// SSH tunnels: the command line and messages (tables of cases), and real
// tunnels through the test script's OpenSSH servers to the test server.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>

#include "db/cancellable_wait.h"
#include "db/connect_params.h"
#include "db/connect_server.h"
#include "db/query_batch.h"
#include "db/ssh_tunnel.h"
#include "tests/support/ssh_test_env.h"
#include "tests/support/test_server.h"

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(SshCommandLine, DestinationsSplitIntoHostAndPort)
{
    struct Case {
        const char* destination;
        const char* host;
        const char* port;
    };
    // A port is split off only when digits follow the last colon and the host is not empty. An
    // address with several colons needs brackets for this: "[::1]:2222" gives "::1" and "2222",
    // while "fe80::1:22" stays whole because its end could be part of the address.
    const std::vector<Case> cases = {
        {"myhost", "myhost", ""},
        {"me@db.example.com", "me@db.example.com", ""},
        {"me@db.example.com:2222", "me@db.example.com", "2222"},
        {"db.example.com:22", "db.example.com", "22"},
        {"[::1]:2222", "::1", "2222"},
        {"me@[fe80::1]:22", "me@fe80::1", "22"},
        {"::1", "::1", ""},
        {"fe80::1:22", "fe80::1:22", ""},
        {"host:", "host:", ""},
        {"host:ssh", "host:ssh", ""},
        {"me@:22", "me@:22", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const SshDestination split = SplitSshDestination(c.destination);
        EXPECT_EQ(split.host, c.host);
        EXPECT_EQ(split.port, c.port);
    }
}

TEST(SshCommandLine, ArgumentsForwardTheSocketAndEndOptionsBeforeTheDestination)
{
    struct Case {
        SshTarget target;
        std::string dbHost;
        unsigned int dbPort;
        std::vector<std::string> tail;  // what follows the fixed options
    };
    // An empty database host and port 0 become localhost:3306, and an IPv6 host gets brackets so
    // that its colons do not mix with those of the -L value. The port of "me@h:2200" moves to -p,
    // while jump hosts keep theirs inside the -J list.
    const std::vector<Case> cases = {
        {{"db-bastion", "", ""}, "127.0.0.1", 3307, {"-L", "/s/db.sock:127.0.0.1:3307", "--", "db-bastion"}},
        {{"me@h:2200", "j1,me@j2:23", "/k/id"}, "", 0,
         {"-J", "j1,me@j2:23", "-i", "/k/id", "-p", "2200", "-L", "/s/db.sock:localhost:3306", "--", "me@h"}},
        {{"h", "", ""}, "::1", 3306, {"-L", "/s/db.sock:[::1]:3306", "--", "h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.destination);
        const std::vector<std::string> args = SshArguments(c.target, c.dbHost, c.dbPort, "/s/db.sock");
        // Guards the next step, which counts back from the end and would otherwise start before
        // the first argument.
        ASSERT_GE(args.size(), c.tail.size());
        // Only the end is compared, so the fixed options in front may grow without changing the
        // cases. The cast makes the size signed, as iterator arithmetic is.
        EXPECT_EQ(std::vector<std::string>(args.end() - static_cast<long>(c.tail.size()), args.end()), c.tail);
        EXPECT_EQ(args.front(), "-N");
        for (const char* option : {"ExitOnForwardFailure=yes", "ConnectTimeout=10", "ServerAliveInterval=15",
                                   "ControlPath=none", "ForkAfterAuthentication=no"})
            EXPECT_NE(std::find(args.begin(), args.end(), option), args.end()) << option;
        // Host key checking is left to the user's own ssh configuration, so no argument may
        // override it.
        for (const std::string& arg : args)
            EXPECT_FALSE(Has(arg, "StrictHostKeyChecking")) << arg;
    }
}

TEST(SshCommandLine, TargetsThatSshWouldReadAsOptionsAreRefused)
{
    struct Case {
        SshTarget target;
        bool accepted;
    };
    // All three fields empty is accepted. A jump host or key without a destination is refused, as
    // is a leading dash, white space inside a name or an empty entry in the jump list, as in
    // "a,,b".
    const std::vector<Case> cases = {
        {{"", "", ""}, true},
        {{"myhost", "", ""}, true},
        {{"me@h:22", "a,b@c:2", "/k"}, true},
        {{"-oProxyCommand=touch /tmp/x", "", ""}, false},
        {{"my host", "", ""}, false},
        {{"h", "-oProxyCommand=x", ""}, false},
        {{"h", "a,,b", ""}, false},
        {{"h", "a, b", ""}, false},
        {{"h", "a\tb", ""}, false},
        {{"", "jump", ""}, false},
        {{"", "", "/k"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.destination + " | " + c.target.jumpHosts);
        // An empty problem text means the target is accepted; a refused one must come with some
        // text.
        EXPECT_EQ(SshTargetProblem(c.target).empty(), c.accepted) << SshTargetProblem(c.target);
    }
}

TEST(SshMessages, FailuresNameTheStep)
{
    struct Case {
        const char* errors;
        const char* start;
    };
    const std::vector<Case> cases = {
        {"Warning: Permanently added '[127.0.0.1]:2' (ED25519) to the list of known hosts.\r\n"
         "me@h: Permission denied (publickey,password).\r\n",
         "SSH authentication to h failed: me@h: Permission denied (publickey,password)."},
        {"Host key verification failed.\n", "The host key of the SSH host h was not accepted: Host key verification failed."},
        {"@@@\n@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n@@@\nHost key verification failed.\n",
         "The host key of the SSH host h has changed, so the tunnel was refused:\n@@@\n@    WARNING: REMOTE HOST"},
        {"ssh: connect to host 127.0.0.1 port 1: Connection refused\n",
         "The SSH host h cannot be reached: ssh: connect to host 127.0.0.1 port 1: Connection refused"},
        {"ssh: Could not resolve hostname nowhere: Name or service not known\n", "The SSH host h cannot be reached: "},
        {"Could not request local forwarding.\n", "The SSH client could not set up the forward through h: "},
        {"", "The SSH tunnel to h could not be made: ssh ended without a message"},
        // Through the jump hosts "j1,j2": the second refuses, then the first.
        {"me@10.0.0.2: Permission denied (publickey).\r\nConnection closed by UNKNOWN port 65535\r\n",
         "SSH authentication to the jump host j2 on the way to h failed: me@10.0.0.2: Permission denied (publickey)."},
        {"me@10.0.0.1: Permission denied (publickey).\nConnection closed by UNKNOWN port 65535\n"
         "Connection closed by UNKNOWN port 65535\n",
         "SSH authentication to the jump host j1 on the way to h failed: me@10.0.0.1: Permission denied (publickey)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        const std::string text = SshFailureText("h", c.errors, "j1,j2");
        EXPECT_EQ(text.substr(0, std::string(c.start).size()), c.start) << text;
    }

    // A jump host of the ssh config (ProxyJump): named as ssh names it.
    EXPECT_EQ(SshFailureText("db-inner", "me@10.0.0.1: Permission denied (publickey).\n"
                                         "Connection closed by UNKNOWN port 65535\n"),
              "SSH authentication to the jump host me@10.0.0.1 on the way to db-inner failed: me@10.0.0.1: "
              "Permission denied (publickey).");

    EXPECT_EQ(ForwardFailureText("h", "127.0.0.1", 3306,
                                 "channel 1: open failed: administratively prohibited: open failed\n"),
              "The SSH host h refused to forward to 127.0.0.1:3306: channel 1: open failed: administratively "
              "prohibited: open failed");
    EXPECT_EQ(ForwardFailureText("h", "", 0, "channel 2: open failed: connect failed: Connection refused\n"),
              "The database server localhost:3306 cannot be reached from the SSH host h: channel 2: open "
              "failed: connect failed: Connection refused");
    EXPECT_EQ(ForwardFailureText("h", "db", 1, "Warning: Permanently added 'x'\n"), "");
    EXPECT_EQ(LastSshMessage("first\nlast\r\n\nWarning: Permanently added 'x'\n"), "last");
}

// Answers ssh's questions from the tunnel's thread and keeps them.
class ScriptedPrompts {
public:
    using Answerer = std::function<std::optional<std::string>(const SshPrompt&)>;
    explicit ScriptedPrompts(Answerer answerer) : answerer(std::move(answerer))
    {
        SetSshPrompter([this](const SshPrompt& prompt, SshReply reply) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                asked.push_back(prompt);
            }
            if (this->answerer)
                reply(this->answerer(prompt), nullptr);
        });
    }
    ~ScriptedPrompts() { SetSshPrompter(nullptr); }
    std::vector<SshPrompt> Asked()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return asked;
    }

private:
    Answerer answerer;
    std::mutex mutex;
    std::vector<SshPrompt> asked;
};

class SshTunnelTest : public SshServersTest {
protected:
    // A dbPort of 0 stands for the test server's own port; other values let a test aim the forward
    // at a port of its choice.
    std::unique_ptr<SshTunnel> Open(const SshTarget& target, std::string* error, unsigned int dbPort = 0)
    {
        const TestServer& db = TestServerParams();
        return SshTunnel::Open(target, db.host, dbPort ? dbPort : db.port, error);
    }

    // Connects to the test server through the tunnel's socket and asks it something.
    std::string AskThrough(SshTunnel& tunnel)
    {
        const TestServer& db = TestServerParams();
        ConnectParams params;
        params.host = "localhost";
        params.user = db.user;
        params.password = db.password;
        params.unixSocket = tunnel.SocketPath();
        MYSQL* handle = NewHandle();
        std::string answer;
        // A failed connection is returned as text starting with "error: ", so callers can tell it
        // from an answer by its first seven characters. The text is taken before the handle is
        // closed, because it is read from that handle.
        if (ConnectWithParams(handle, params))
            answer = QueryValue(handle, "SELECT 40 + 2");
        else
            answer = "error: " + StatusText(handle).utf8_string();
        CloseHandle(handle);
        return answer;
    }
};

TEST_F(SshTunnelTest, TunnelsReachTheServerDirectThroughJumpHostsAndByAlias)
{
    const std::string inner = "127.0.0.1:" + std::to_string(servers->innerPort);
    struct Case {
        const char* name;
        SshTarget target;
        bool agent;
        bool jumped;  // the bastion forwarded to the inner server
    };
    // Together the cases cover a config alias, a destination with port and key file, both ways of
    // naming a jump host, and a key held by an agent. The two jumped cases end at the inner
    // server, which is reached through the bastion.
    const std::vector<Case> cases = {
        {"alias", {"db-bastion", "", ""}, false, false},
        {"user@host:port", {"root@127.0.0.1:" + std::to_string(servers->port), "", servers->dir + "/client_key"},
         false, false},
        {"alias with ProxyJump in the config", {"db-inner", "", ""}, false, true},
        {"jump host given", {inner, "db-bastion", ""}, false, true},
        {"agent", {"db-agent", "", ""}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the agent case is given the test agent's socket; the others pass null, so their
        // logins have to work without it.
        SshScopedEnv agent("SSH_AUTH_SOCK", c.agent ? servers->agentSocket.c_str() : nullptr);
        // The bastion's log is shared by all cases and keeps growing. Remembering its length lets
        // the check below look only at what this case added; otherwise the forward of an earlier
        // jumped case would still be found in a later direct one.
        const size_t logBefore = SshReadFile(servers->dir + "/bastion_sshd.log").size();
        std::string error;
        std::unique_ptr<SshTunnel> tunnel = Open(c.target, &error);
        ASSERT_TRUE(tunnel) << error;
        EXPECT_TRUE(tunnel->Alive());
        // Only the owner may enter the folder or use the socket, since anyone who can open the
        // socket can reach the database server through it.
        EXPECT_EQ(SshFileMode(tunnel->Folder()), 0700);
        EXPECT_EQ(SshFileMode(tunnel->SocketPath()), 0600);
        EXPECT_EQ(AskThrough(*tunnel), "42");
        const std::string log = SshReadFile(servers->dir + "/bastion_sshd.log").substr(logBefore);
        // Compared in both directions: a direct tunnel must not have forwarded to the inner server
        // either.
        EXPECT_EQ(Has(log, "target 127.0.0.1 port " + std::to_string(servers->innerPort)), c.jumped);

        // The process id and folder are copied now because the tunnel object is gone once it is
        // reset, and the checks afterwards are about what it leaves behind.
        const pid_t pid = tunnel->ProcessId();
        const std::string folder = tunnel->Folder();
        tunnel.reset();
        EXPECT_TRUE(SshProcessGone(pid));
        EXPECT_EQ(SshFileMode(folder), -1) << "the private folder stays";
    }
}

TEST_F(SshTunnelTest, QuestionsGoToThePrompterInSshsOwnWords)
{
    // A passphrase: asked once; the answer opens the key.
    {
        // Each case has its own block, so its prompter is removed before the next is set. The
        // tunnel is declared after the prompts and is therefore destroyed first.
        ScriptedPrompts prompts([this](const SshPrompt&) { return servers->passphrase; });
        std::string error;
        std::unique_ptr<SshTunnel> tunnel = Open({"db-passphrase", "", ""}, &error);
        ASSERT_TRUE(tunnel) << error;
        const std::vector<SshPrompt> asked = prompts.Asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, SshPrompt::Secret);
        EXPECT_EQ(asked[0].destination, "db-passphrase");
        EXPECT_TRUE(Has(asked[0].text, "Enter passphrase for key '" + servers->dir + "/passphrase_key'"))
            << asked[0].text;
    }
    // A cancelled question ends the tunnel at once.
    {
        // No value means that the question was cancelled, which is not the same as a given but
        // wrong answer: it has its own message, not an authentication failure.
        ScriptedPrompts prompts([](const SshPrompt&) { return std::nullopt; });
        std::string error;
        EXPECT_FALSE(Open({"db-passphrase", "", ""}, &error));
        EXPECT_EQ(error, "The SSH login to db-passphrase was cancelled.");
    }
    // A wrong password.
    {
        ScriptedPrompts prompts([](const SshPrompt&) { return std::string("not the password"); });
        std::string error;
        EXPECT_FALSE(Open({"db-password", "", ""}, &error));
        // One question only: after a wrong password the login fails instead of asking again.
        ASSERT_EQ(prompts.Asked().size(), 1u);
        EXPECT_TRUE(Has(prompts.Asked()[0].text, "'s password:")) << prompts.Asked()[0].text;
        EXPECT_TRUE(Has(error, "SSH authentication to db-password failed: ")) << error;
        EXPECT_TRUE(Has(error, "Permission denied")) << error;
    }
}

TEST_F(SshTunnelTest, HostKeysUnknownAcceptedOrRejectedAndChangedRefused)
{
    // A real key, but of the other server. Listed under the bastion's address it makes ssh see a
    // changed key, not a malformed entry.
    const std::string innerKey = SshReadFile(servers->dir + "/inner_host_key.pub");
    // A known_hosts line is the host followed by its key; the brackets are needed because the port
    // is not 22.
    const std::string bastionLine = "[127.0.0.1]:" + std::to_string(servers->port) + " " +
                                    SshReadFile(servers->dir + "/bastion_host_key.pub");
    struct Case {
        const char* name;
        std::string knownHosts;
        const char* answer;  // to the host key question, "" when none may come
        bool connects;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"unknown, accepted", "", "yes", true, ""},
        {"unknown, rejected", "", "no", false,
         "The host key of the SSH host db-bastion was not accepted: Host key verification failed."},
        {"changed", "[127.0.0.1]:" + std::to_string(servers->port) + " " + innerKey, "", false,
         "The host key of the SSH host db-bastion has changed, so the tunnel was refused:\n"},
        {"known", bastionLine, "", true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own config and known hosts. With a shared file, the key accepted in
        // the first case would be known in the second, and its question would not come.
        const std::string config =
            SshConfigWithKnownHosts(*servers, "hostkey" + std::to_string(++n), c.knownHosts);
        SshTestPath withConfig(*servers, config);
        // Capturing c by reference works because the prompts end with the loop pass, before c
        // moves on.
        ScriptedPrompts prompts([&c](const SshPrompt&) { return std::string(c.answer); });
        std::string error;
        std::unique_ptr<SshTunnel> tunnel = Open({"db-bastion", "", ""}, &error);
        EXPECT_EQ(static_cast<bool>(tunnel), c.connects) << error;
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
        const std::vector<SshPrompt> asked = prompts.Asked();
        // An empty answer marks the cases in which ssh must decide alone: a known key connects
        // without a question, and a changed one is refused without offering a choice.
        if (*c.answer) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_TRUE(Has(asked[0].text, "The authenticity of host '[127.0.0.1]:")) << asked[0].text;
            EXPECT_TRUE(Has(asked[0].text, "ED25519 key fingerprint is SHA256:")) << asked[0].text;
            EXPECT_TRUE(Has(asked[0].text, "(yes/no/[fingerprint])?")) << asked[0].text;
        } else {
            EXPECT_TRUE(asked.empty());
        }
        if (std::string(c.name) == "changed") {
            EXPECT_TRUE(Has(error, "WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!")) << error;
        }
        // The accepted key must have been written down, so that the next connection does not ask
        // again. The name hostkey1 comes from the counter, so this case has to stay first in the
        // table.
        if (std::string(c.name) == "unknown, accepted") {
            EXPECT_TRUE(Has(SshReadFile(servers->dir + "/hostkey1.known_hosts"),
                            "[127.0.0.1]:" + std::to_string(servers->port)));
        }
    }
}

TEST_F(SshTunnelTest, ForwardsTheServerRefusesOrCannotReachAreNamed)
{
    struct Case {
        const char* destination;
        unsigned int dbPort;  // 0: the test server's
        std::string error;
    };
    // A port nothing listens on: a free one the bastion's second port is not.
    const unsigned int closedPort = 1;
    const std::vector<Case> cases = {
        {"db-noforward", 0,
         "The SSH host db-noforward refused to forward to 127.0.0.1:" +
             std::to_string(TestServerParams().port) + ": "},
        {"db-bastion", closedPort, "The database server 127.0.0.1:1 cannot be reached from the SSH host db-bastion: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        std::string error;
        std::unique_ptr<SshTunnel> tunnel = Open({c.destination, "", ""}, &error, c.dbPort);
        // The tunnel opens even though the forward cannot work, because ssh contacts the far end
        // only when a client connects to the local socket.
        ASSERT_TRUE(tunnel) << error;
        const std::string answer = AskThrough(*tunnel);
        EXPECT_EQ(answer.substr(0, 7), "error: ");
        // Has to follow the failed attempt above, since that is what makes ssh report the failed
        // channel. The result must start with that explanation, not with the client's text passed
        // in.
        const std::string explained = tunnel->ExplainConnectFailure("client error");
        EXPECT_EQ(explained.substr(0, c.error.size()), c.error) << explained;
    }
}

TEST_F(SshTunnelTest, NoSshInstalledIsSaid)
{
    // A folder without programs used as the whole PATH, so that no ssh can be found. The result of
    // creating it is not checked, and a folder that already exists serves as well.
    const std::string empty = servers->dir + "/no-bin";
    ::mkdir(empty.c_str(), 0700);
    SshScopedEnv noSsh("PATH", empty.c_str());
    std::string error;
    EXPECT_FALSE(Open({"db-bastion", "", ""}, &error));
    // 34 is the exact length of the expected start.
    EXPECT_EQ(error.substr(0, 34), "The SSH client (ssh) is not instal") << error;
}

TEST_F(SshTunnelTest, CancellingEndsTheTunnelAtOnceAndLeavesNoSsh)
{
    // A question nobody answers holds the tunnel until it is cancelled.
    ScriptedPrompts prompts(nullptr);
    WaitCanceller canceller;
    std::string error;
    // Starts as true, so a false afterwards can only come from the Open call in the thread. Both
    // this and error are read only after the join.
    bool opened = true;
    std::thread maker([&] {
        // Armed on the thread that does the waiting and before Open starts, so that Fire, called
        // from the other thread, reaches the wait inside it.
        WaitCanceller::Arm arm(canceller);
        opened = static_cast<bool>(Open({"db-passphrase", "", ""}, &error));
    });
    const auto start = std::chrono::steady_clock::now();
    // Waits for the question, at most 20 seconds, so that the cancel arrives while ssh is running
    // and the tunnel is held by an open prompt.
    while (prompts.Asked().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(prompts.Asked().size(), 1u);
    // The process id is taken while ssh still runs, because the failed Open leaves no tunnel
    // object to ask for it.
    const std::vector<pid_t> running = RunningSshProcesses();
    ASSERT_EQ(running.size(), 1u);
    const auto cancelled = std::chrono::steady_clock::now();
    canceller.Fire();
    maker.join();
    // The prompt is never answered, so a quick return can only be due to the cancel.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(2));
    EXPECT_FALSE(opened);
    // Differs from the text for a cancelled question, which names the login and the destination.
    EXPECT_EQ(error, "The SSH tunnel was cancelled.");
    EXPECT_TRUE(SshProcessGone(running[0]));
}

TEST_F(SshTunnelTest, AnEndedTunnelSaysWhyAndStartsAgainAtTheSameSocket)
{
    std::string error;
    std::unique_ptr<SshTunnel> tunnel = Open({"db-inner", "", ""}, &error);
    ASSERT_TRUE(tunnel) << error;
    EXPECT_EQ(tunnel->EndedText(), "");
    const std::string socket = tunnel->SocketPath();
    ::kill(tunnel->ProcessId(), SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    while (tunnel->Alive() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(tunnel->EndedText(), "The SSH tunnel to db-inner ended: ssh was ended by signal 9 (Killed)");
    EXPECT_EQ(AskThrough(*tunnel).substr(0, 7), "error: ");

    ASSERT_TRUE(tunnel->Restart(&error)) << error;
    EXPECT_EQ(tunnel->SocketPath(), socket);
    EXPECT_EQ(tunnel->EndedText(), "");
    EXPECT_EQ(AskThrough(*tunnel), "42");
}

// ssh ended from outside (a user's kill, a logout): the text says it was
// ended, and by which signal when its status tells (ssh catches SIGTERM and
// then exits with status 0).
TEST_F(SshTunnelTest, AnSshEndedBySignalSaysSo)
{
    struct Case {
        int signal;
        const char* text;
    };
    for (const Case& c : {Case{SIGTERM, "ssh was ended by a signal"}, Case{SIGKILL, "ssh was ended by signal 9 (Killed)"}}) {
        SCOPED_TRACE(c.signal);
        std::string error;
        std::unique_ptr<SshTunnel> tunnel = Open({"db-bastion", "", ""}, &error);
        ASSERT_TRUE(tunnel) << error;
        ::kill(tunnel->ProcessId(), c.signal);
        const auto start = std::chrono::steady_clock::now();
        while (tunnel->Alive() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(tunnel->EndedText(), std::string("The SSH tunnel to db-bastion ended: ") + c.text);
    }
}

// A jump host that refuses the login is named, with ssh's own reason, not
// the destination with the closed connection ssh saw after it.
TEST_F(SshTunnelTest, AJumpHostThatRefusesTheLoginIsNamed)
{
    // The inner server takes keys only, and knows no such user.
    const std::string jump = "nosuchuser@127.0.0.1:" + std::to_string(servers->innerPort);
    std::string error;
    std::unique_ptr<SshTunnel> tunnel = Open({"db-bastion", jump, ""}, &error);
    EXPECT_FALSE(tunnel);
    EXPECT_EQ(error, "SSH authentication to the jump host " + jump +
                         " on the way to db-bastion failed: nosuchuser@127.0.0.1: Permission denied (publickey).");
}

TEST_F(SshTunnelTest, EndingAllTunnelsLeavesNoSsh)
{
    std::string error;
    std::unique_ptr<SshTunnel> first = Open({"db-bastion", "", ""}, &error);
    ASSERT_TRUE(first) << error;
    std::unique_ptr<SshTunnel> second = Open({"db-inner", "", ""}, &error);
    ASSERT_TRUE(second) << error;
    // Collected before the call, since the processes are to be gone after it while both tunnel
    // objects still exist.
    const std::vector<pid_t> pids = {first->ProcessId(), second->ProcessId()};
    EndAllSshTunnels();
    for (pid_t pid : pids)
        EXPECT_TRUE(SshProcessGone(pid));
    // The object itself must notice that its process was ended from outside it.
    EXPECT_FALSE(first->Alive());
    EXPECT_TRUE(RunningSshProcesses().empty());
}

}  // namespace
