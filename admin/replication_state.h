#pragma once

#include <string>
#include <vector>

#include "admin/server_status.h"
#include "db/mysql_fwd.h"
#include "db/sql_quote.h"

// One replication connection of this server as a replica (one row of SHOW
// ALL REPLICAS STATUS), in the server's bytes.
struct ReplicaChannel {
    std::string name;  // the connection name, "" for the default one
    std::string source;  // host:port of the primary
    std::string ioRunning;
    std::string sqlRunning;
    std::string secondsBehind;  // "" (NULL) when the SQL thread is not running
    std::string lastIoError;
    std::string lastSqlError;
    std::string gtidIoPos;
    std::string gtidSlavePos;
    std::string state;  // Slave_IO_State
};

// A replica of this server: as it registered (SHOW REPLICA HOSTS) or as its
// binlog dump thread shows it.
struct ReplicaHost {
    std::string serverId;
    std::string host;
    std::string port;
    std::string dumpThread;  // the dump thread's id, state and time
};

struct ReplicationSnapshot {
    std::vector<ReplicaChannel> channels;
    std::vector<ReplicaHost> replicas;
    // The wsrep_ status values that say how a Galera node stands, in order;
    // empty when the server is no Galera node.
    std::vector<NamedValue> galera;
    // The server speaks of replicas (10.5 and later) rather than slaves.
    bool replicaWords = true;
    std::string error;
};

ReplicationSnapshot ReadReplication(MYSQL* handle);

// The cluster's other nodes, from wsrep_incoming_addresses (this node's own
// address left out when it is known).
std::vector<std::string> GaleraNodes(const std::vector<NamedValue>& galera);

// Stops or starts a replica connection's threads: which is 0 both, 1 the I/O
// thread, 2 the SQL thread.
std::string ReplicaThreadStatement(bool start, const std::string& connectionName, int which, bool replicaWords,
                                   const LiteralStyle& style);
