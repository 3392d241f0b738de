// Encrypted connections against two real servers: the test server, which
// offers no TLS, and the TLS test server with a certificate for 127.0.0.1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "db/connect_params.h"
#include "db/connect_server.h"
#include "db/query_batch.h"
#include "db/tls_settings.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"

namespace {

using HandlePtr = std::unique_ptr<MYSQL, void (*)(MYSQL*)>;

HandlePtr FreshHandle()
{
    return HandlePtr(NewHandle(), CloseHandle);
}

wxString Wide(const std::string& text)
{
    return wxString(text.c_str(), wxConvLibc);
}

// The cipher the server sees on the handle's own session ("" in clear text).
std::string ServerSideCipher(MYSQL* handle)
{
    BatchPtr batch(RunBatch(handle, "SHOW STATUS LIKE 'Ssl_cipher'"));
    const ResultNode* node = batch->head;
    if (!node || node->kind != ResultRowSet || node->rows != 1 || node->cols != 2)
        return "<no answer>";
    const char* value = node->Cell(3);
    return value ? value : "<NULL>";
}

// Sessions of the test user that the server has open, seen from a new one.
int OpenSessions()
{
    HandlePtr admin(ConnectTestHandle(), CloseHandle);
    return std::stoi(QueryValue(admin.get(), "select count(*) from information_schema.processlist "
                                             "where user = '" + TestServerParams().user + "'")) - 1;
}

// The server ends a closed session a moment after the client has gone.
bool SessionsBecome(int expected)
{
    for (int i = 0; i < 200; ++i) {
        if (OpenSessions() == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// The test server's general log, switched on for the life of the object by
// root over the server's socket (root's own sessions never show as TCP logins).
class GeneralLog {
public:
    GeneralLog() : path(testing::TempDir() + "orrery-general-" + std::to_string(::getpid()) + ".log")
    {
        const char* socket = std::getenv("ORRERY_TEST_SOCKET");
        ConnectParams params;
        params.host = "localhost";
        params.unixSocket = socket ? socket : "";
        params.user = "root";
        if (params.unixSocket.empty() || !ConnectWithParams(root.get(), params)) {
            ADD_FAILURE() << "no root session over the test server's socket: " << StatusText(root.get());
            return;
        }
        before = QueryValue(root.get(), "select @@general_log_file");
        std::remove(path.c_str());
        ExecSql(root.get(), "set global general_log_file = '" + path + "'");
        ExecSql(root.get(), "set global general_log = 1");
    }

    ~GeneralLog()
    {
        ExecSql(root.get(), "set global general_log = 0");
        if (!before.empty())
            ExecSql(root.get(), "set global general_log_file = '" + before + "'");
        std::remove(path.c_str());
    }

    // The session ids of the logins the log shows for the user over TCP.
    std::set<std::string> TcpLogins(const std::string& user) const
    {
        std::set<std::string> ids;
        std::ifstream file(path);
        const std::string mark = " Connect\t" + user + "@127.0.0.1 ";
        for (std::string line; std::getline(file, line);) {
            const size_t at = line.find(mark);
            if (at == std::string::npos)
                continue;
            const size_t start = line.find_last_of(" \t", at - 1) + 1;
            ids.insert(line.substr(start, at - start));
        }
        return ids;
    }

    void Kill(const std::string& id) { ExecSql(root.get(), "kill " + id); }

private:
    HandlePtr root = FreshHandle();
    std::string path;
    std::string before;
};

class TlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        tls = TlsTestServerParams();
        if (!tls)
            GTEST_SKIP();
    }

    MYSQL* Connect(MYSQL* handle, bool tlsServer, TlsMode mode, const std::string& ca)
    {
        const TestServer& server = TestServerParams();
        const unsigned int port = tlsServer ? tls->port : server.port;
        return ConnectServer(handle, Wide(server.host), Wide(server.user), Wide(server.password),
                             "", wxString::Format("%u", port), mode, Wide(ca));
    }

    const TlsTestServer* tls = nullptr;
};

TEST_F(TlsTest, EachModeAgainstAServerWithAndWithoutTls)
{
    const std::string missing = tls->ca + ".missing";
    const std::string folder = tls->ca.substr(0, tls->ca.rfind('/'));
    const std::string notOffered = "TLS/SSL error: SSL is required, but the server does not support it";
    struct Case {
        TlsMode mode;
        std::string ca;
        bool tlsServer;
        bool connects;
        bool encrypted;
        std::string error;  // the start of the client's error when refused
    };
    const std::vector<Case> cases = {
        {TlsMode::Off, "", false, true, false, ""},
        {TlsMode::Off, "", true, true, false, ""},
        {TlsMode::Preferred, "", false, true, false, ""},
        {TlsMode::Preferred, "", true, true, true, ""},
        {TlsMode::Required, "", false, false, false, notOffered},
        {TlsMode::Required, "", true, true, true, ""},
        {TlsMode::Verified, tls->ca, false, false, false, notOffered},
        {TlsMode::Verified, tls->ca, true, true, true, ""},
        // A CA that did not sign the server's certificate, and the system's CAs.
        {TlsMode::Verified, tls->wrongCa, true, false, false, "TLS/SSL error: "},
        {TlsMode::Verified, "", true, false, false, "TLS/SSL error: "},
        {TlsMode::Verified, missing, true, false, false,
         "TLS/SSL error: cannot read the CA file " + missing + ": No such file or directory"},
        {TlsMode::Verified, folder, true, false, false,
         "TLS/SSL error: cannot read the CA file " + folder + ": not a file"},
        // The CA file plays no part unless the certificate is checked.
        {TlsMode::Required, tls->wrongCa, true, true, true, ""},
    };
    const int sessions = OpenSessions();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TlsModeName(c.mode)) + " ca=" + c.ca +
                     (c.tlsServer ? " to the TLS server" : " to the plain server"));
        HandlePtr handle = FreshHandle();
        MYSQL* connected = Connect(handle.get(), c.tlsServer, c.mode, c.ca);
        ASSERT_EQ(connected != nullptr, c.connects) << StatusText(handle.get());
        if (c.connects) {
            EXPECT_EQ(TlsCipher(handle.get()).empty(), !c.encrypted);
            EXPECT_EQ(ServerSideCipher(handle.get()), TlsCipher(handle.get()).utf8_string());
            EXPECT_EQ(QueryValue(handle.get(), "select 5"), "5");
            continue;
        }
        EXPECT_EQ(NodePtr(MakeStatusNode(handle.get(), nullptr))->errorNo, 2026);
        EXPECT_TRUE(StatusText(handle.get()).StartsWith(Wide(c.error))) << StatusText(handle.get());
        // Nothing stays connected, on either side, and the handle can try again.
        EXPECT_EQ(QueryValue(handle.get(), "select 1"), "");
        EXPECT_TRUE(SessionsBecome(sessions));
        EXPECT_EQ(Connect(handle.get(), false, TlsMode::Off, ""), handle.get()) << StatusText(handle.get());
        EXPECT_EQ(QueryValue(handle.get(), "select 6"), "6");
    }
}

TEST_F(TlsTest, ServerWithoutTlsIsRefusedBeforeAnyLogin)
{
    const std::string user = TestServerParams().user;
    GeneralLog log;
    // What a login looks like in the log: a link in clear text, allowed.
    HandlePtr clear = FreshHandle();
    ASSERT_EQ(Connect(clear.get(), false, TlsMode::Preferred, ""), clear.get()) << StatusText(clear.get());
    const std::string clearId = QueryValue(clear.get(), "select connection_id()");
    ASSERT_EQ(log.TcpLogins(user), std::set<std::string>{clearId});

    struct Case {
        TlsMode mode;
        std::string ca;
    };
    const std::vector<Case> cases = {{TlsMode::Required, ""},
                                     {TlsMode::Required, tls->wrongCa},
                                     {TlsMode::Verified, tls->ca},
                                     {TlsMode::Verified, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TlsModeName(c.mode)) + " ca=" + c.ca);
        HandlePtr handle = FreshHandle();
        EXPECT_EQ(Connect(handle.get(), false, c.mode, c.ca), nullptr);
        EXPECT_EQ(StatusText(handle.get()), "TLS/SSL error: SSL is required, but the server does not support it");
    }
    // The library's own reconnect, once the mode asks for TLS, logs in no more.
    ApplyTls(clear.get(), TlsMode::Required, "");
    log.Kill(clearId);
    EXPECT_EQ(ReconnectHandle(clear.get()), nullptr);
    EXPECT_EQ(log.TcpLogins(user), std::set<std::string>{clearId});
}

TEST_F(TlsTest, AHandleTriedWithTlsConnectsInClearWhenSwitchedOff)
{
    struct Case {
        TlsMode mode;
        std::string ca;
        bool tlsServer;  // where the refused try went
    };
    const std::vector<Case> cases = {{TlsMode::Verified, tls->wrongCa, true},
                                     {TlsMode::Required, "", false},
                                     {TlsMode::Verified, tls->ca, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(TlsModeName(c.mode));
        HandlePtr handle = FreshHandle();
        EXPECT_EQ(Connect(handle.get(), c.tlsServer, c.mode, c.ca), nullptr);
        ASSERT_EQ(Connect(handle.get(), true, TlsMode::Off, c.ca), handle.get()) << StatusText(handle.get());
        EXPECT_EQ(ServerSideCipher(handle.get()), "");
    }
}

TEST_F(TlsTest, CertificateForAnotherHostIsRefused)
{
    // The certificate names 127.0.0.1; through the socket the host is "localhost".
    ConnectParams params;
    params.host = "localhost";
    params.unixSocket = tls->socket;
    params.user = TestServerParams().user;
    params.password = TestServerParams().password;
    params.tlsMode = TlsMode::Verified;
    params.tlsCa = tls->ca;
    HandlePtr handle = FreshHandle();
    EXPECT_EQ(ConnectWithParams(handle.get(), params), nullptr);
    EXPECT_EQ(StatusText(handle.get()), "TLS/SSL error: Validation of SSL server certificate failed");
}

TEST_F(TlsTest, ParamsOfHandleCarryTheTlsSettingsToASecondConnection)
{
    struct Case {
        TlsMode mode;
        std::string ca;
    };
    const std::vector<Case> cases = {{TlsMode::Off, ""},
                                     {TlsMode::Preferred, ""},
                                     {TlsMode::Required, ""},
                                     {TlsMode::Verified, tls->ca}};
    for (const Case& c : cases) {
        SCOPED_TRACE(TlsModeName(c.mode));
        HandlePtr first = FreshHandle();
        ASSERT_EQ(Connect(first.get(), true, c.mode, c.ca), first.get()) << StatusText(first.get());
        const ConnectParams params = ParamsOfHandle(first.get());
        EXPECT_EQ(params.tlsMode, c.mode);
        EXPECT_EQ(params.tlsCa, c.ca);

        HandlePtr second = FreshHandle();
        ASSERT_EQ(ConnectWithParams(second.get(), params), second.get()) << StatusText(second.get());
        EXPECT_EQ(ServerSideCipher(second.get()).empty(), c.mode == TlsMode::Off);

        // Sent to a server without TLS, the settings still decide.
        ConnectParams plain = params;
        plain.port = TestServerParams().port;
        HandlePtr third = FreshHandle();
        const bool refused = c.mode == TlsMode::Required || c.mode == TlsMode::Verified;
        EXPECT_EQ(ConnectWithParams(third.get(), plain) == nullptr, refused) << StatusText(third.get());
    }
}

TEST_F(TlsTest, ReconnectKeepsTheTlsSettings)
{
    HandlePtr handle = FreshHandle();
    ASSERT_EQ(Connect(handle.get(), true, TlsMode::Verified, tls->ca), handle.get());
    const std::string before = QueryValue(handle.get(), "select connection_id()");
    // The TLS server has the same user; the admin connection goes to it.
    HandlePtr admin = FreshHandle();
    ASSERT_EQ(Connect(admin.get(), true, TlsMode::Off, ""), admin.get());
    ExecSql(admin.get(), "kill " + before);

    ASSERT_EQ(ReconnectHandle(handle.get()), handle.get()) << StatusText(handle.get());
    EXPECT_NE(QueryValue(handle.get(), "select connection_id()"), before);
    EXPECT_FALSE(ServerSideCipher(handle.get()).empty());
    EXPECT_EQ(HandleTlsMode(handle.get()), TlsMode::Verified);
}

TEST_F(TlsTest, ReconnectInClearIsDroppedWhenTlsIsRequired)
{
    const int sessions = OpenSessions();
    HandlePtr handle = FreshHandle();
    ASSERT_EQ(Connect(handle.get(), false, TlsMode::Preferred, ""), handle.get());
    // As if the server had stopped offering TLS since the connect: the mode
    // for the next connect becomes Required, and the session is killed.
    ApplyTls(handle.get(), TlsMode::Required, "");
    ExecAdminSql("kill " + QueryValue(handle.get(), "select connection_id()"));

    EXPECT_EQ(ReconnectHandle(handle.get()), nullptr);
    EXPECT_EQ(StatusText(handle.get()), "TLS/SSL error: SSL is required, but the server does not support it");
    EXPECT_EQ(QueryValue(handle.get(), "select 1"), "");
    EXPECT_TRUE(SessionsBecome(sessions));

    // The handle keeps what it needs to reconnect once the mode allows it.
    ApplyTls(handle.get(), TlsMode::Off, "");
    EXPECT_EQ(ReconnectHandle(handle.get()), handle.get()) << StatusText(handle.get());
    EXPECT_EQ(QueryValue(handle.get(), "select 8"), "8");
}

TEST(TlsModeNames, NamesReadBackAndUnknownOnesAskForEncryption)
{
    const std::vector<std::pair<wxString, TlsMode>> cases = {
        {"", TlsMode::Off},
        {"off", TlsMode::Off},
        {"preferred", TlsMode::Preferred},
        {"required", TlsMode::Required},
        {"verify", TlsMode::Verified},
        {"Required", TlsMode::Required},
        {"verify_identity", TlsMode::Required},
    };
    for (const auto& [name, mode] : cases)
        EXPECT_EQ(TlsModeFromName(name), mode) << name;
    for (TlsMode mode : {TlsMode::Off, TlsMode::Preferred, TlsMode::Required, TlsMode::Verified})
        EXPECT_EQ(TlsModeFromName(TlsModeName(mode)), mode);
}

}  // namespace
