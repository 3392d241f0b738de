#include "tests/support/test_server.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "db/connect_params.h"
#include "db/connect_server.h"
#include "db/query_batch.h"

namespace {

std::string EnvOr(const char* name, const char* fallback)
{
    // A variable set to nothing counts as unset: an empty ORRERY_TEST_PORT still gives 3306.
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

const TestServer& TestServerParams()
{
    static const TestServer server = [] {
        TestServer s;
        s.host = EnvOr("ORRERY_TEST_HOST", "127.0.0.1");
        s.port = static_cast<unsigned int>(std::atoi(EnvOr("ORRERY_TEST_PORT", "3306").c_str()));
        s.user = EnvOr("ORRERY_TEST_USER", "orrery");
        s.password = EnvOr("ORRERY_TEST_PASSWORD", "");
        s.db = EnvOr("ORRERY_TEST_DB", "orrery_demo");
        s.oddDb = EnvOr("ORRERY_TEST_ODD_DB", "odd`name'-db");
        return s;
    }();
    return server;
}

const TlsTestServer* TlsTestServerParams()
{
    static const TlsTestServer server = [] {
        TlsTestServer s;
        s.port = static_cast<unsigned int>(std::atoi(EnvOr("ORRERY_TLS_PORT", "0").c_str()));
        s.socket = EnvOr("ORRERY_TLS_SOCKET", "");
        s.ca = EnvOr("ORRERY_TLS_CA", "");
        s.wrongCa = EnvOr("ORRERY_TLS_WRONG_CA", "");
        return s;
    }();
    // Port 0 stands for an unset or non-numeric ORRERY_TLS_PORT. The check is outside the
    // initializer, so each call adds its own failure.
    if (server.port == 0 || server.ca.empty()) {
        ADD_FAILURE() << "no TLS test server: run the tests through scripts/test.sh";
        return nullptr;
    }
    return &server;
}

MYSQL* ConnectTestHandle(const std::string& db)
{
    const TestServer& server = TestServerParams();
    MYSQL* handle = NewHandle();
    if (!RealConnect(handle, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                     db.empty() ? nullptr : db.c_str(), server.port)) {
        ADD_FAILURE() << "cannot connect to the test server on port " << server.port;
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

void ExecSql(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    for (ResultNode* node = batch->head; node; node = node->next)
        if (node->kind == ResultError)
            ADD_FAILURE() << "SQL failed: " << sql << ": " << node->text.value_or("");
    // Asks the handle itself once more after the batch, so an error it still reports fails the
    // test too.
    NodePtr late(MakeStatusNode(handle, nullptr));
    if (late->kind == ResultError)
        ADD_FAILURE() << "SQL failed: " << sql << ": " << late->text.value_or("");
}

std::string QueryValue(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    const ResultNode* node = batch->head;
    if (!node || node->kind != ResultRowSet || node->rows < 1 || node->cols < 1)
        return std::string();
    // Skips one row's worth of cells: with 3 columns the first value is at index 3.
    const char* cell = node->Cell(node->cols);
    return cell ? cell : "<NULL>";
}

void ExecAdminSql(const std::string& sql)
{
    MYSQL* handle = ConnectTestHandle();
    if (!handle)
        return;
    ExecSql(handle, sql);
    CloseHandle(handle);
}

ConnectParams TestServerConnectParams()
{
    const TestServer& server = TestServerParams();
    ConnectParams params;
    params.host = server.host;
    params.user = server.user;
    params.password = server.password;
    params.database = server.db;
    params.port = server.port;
    return params;
}
