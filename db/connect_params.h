#pragma once

#include <string>

#include "db/mysql_fwd.h"
#include "db/session_settings.h"
#include "db/ssh_tunnel.h"
#include "db/tls_settings.h"

// What it takes to open another connection like an existing one: the stop
// connection that interrupts a run, and reconnecting, use these.
struct ConnectParams {
    std::string host;
    std::string user;
    std::string password;
    std::string database;
    std::string unixSocket;
    unsigned int port = 0;
    TlsMode tlsMode = TlsMode::Off;
    std::string tlsCa;  // the CA file of Verified mode, "" for the system's
    // The name the server's certificate must be valid for when the connect
    // goes through a Unix socket that stands for another host (a tunnel's
    // forward): the host the user typed. "" checks what the client library
    // checks.
    std::string tlsName;
    // When set, the connect goes through an SSH tunnel to host and port as
    // the SSH host sees them (ConnectAttempt makes it; ConnectWithParams
    // itself never does).
    SshTarget ssh;
    // The user's choices for the connection's sessions (the handle knows
    // nothing of them).
    SessionSettings settings;
    // The host field as the user typed it when it names several servers
    // ("db1, db2:3307"; db/host_list.h), "" for one: host and port are then
    // those of the server that answered, and reconnects try the list again.
    std::string hostList;
};

// The parameters the handle keeps from its last connect. Read them while no
// other thread uses the handle (before its worker starts, or from a job).
ConnectParams ParamsOfHandle(MYSQL* handle);

// Connects the fresh handle with the parameters (TLS settings included) and the
// program's client flags, then applies the session settings
// (ApplySessionSettings). Returns the handle, or null on failure (the error
// stays in the handle).
MYSQL* ConnectWithParams(MYSQL* handle, const ConnectParams& params);
