#pragma once

#include <memory>
#include <string>

#include "db/connect_params.h"
#include "db/mysql_fwd.h"
#include "db/sql_quote.h"

// What the windows show of a connection and what it takes to open another one
// like it, read once on the thread that connected the handle, so the window's
// thread never reads the handle itself.
struct LinkFacts {
    ConnectParams params;
    unsigned long threadId = 0;    // the server's id of the session
    std::string serverVersion;
    std::string host;              // as the library names the link's host
    std::string user;
    std::string database;          // the session's database when connected
    std::string tlsCipher;         // "" when the link is not encrypted
    bool throughSocket = false;    // a local socket rather than TCP
    LiteralStyle session;          // how the session reads literals
    // Of several listed hosts, those passed over on the way to this one and
    // why; "" when the first answered.
    std::string connectNotice;
    // The SSH tunnel the link goes through, owned with the connection.
    std::shared_ptr<SshTunnel> tunnel;
};

LinkFacts FactsOfHandle(MYSQL* handle);
