#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"

// The private test server, as the test script exported it.
struct TestServer {
    std::string host;
    unsigned int port = 0;
    std::string user;
    std::string password;
    std::string db;       // the demo database
    std::string oddDb;    // the demo database whose name holds ` ' and -
};

const TestServer& TestServerParams();

// Connection parameters for the test server and its demo database.
struct ConnectParams;
ConnectParams TestServerConnectParams();

// The second private server, which offers TLS; same user and password.
struct TlsTestServer {
    unsigned int port = 0;
    std::string socket;
    std::string ca;       // signed the server's certificate (for 127.0.0.1)
    std::string wrongCa;  // signed nothing the server has
};

// Null, with a test failure added, when the test script started no TLS server.
const TlsTestServer* TlsTestServerParams();

// A new handle connected to the test server (CLIENT_MULTI_STATEMENTS), with
// the given default database ("" for none). Null on failure, with a test failure added.
MYSQL* ConnectTestHandle(const std::string& db = std::string());

// Runs SQL on the handle and drains every result; adds a test failure on error.
void ExecSql(MYSQL* handle, const std::string& sql);

// The first column of the first row of the first result, "" when none; "<NULL>" for NULL.
std::string QueryValue(MYSQL* handle, const std::string& sql);

// Runs SQL on a fresh admin connection of its own (closed afterwards).
void ExecAdminSql(const std::string& sql);
