#include "admin/replication_state.h"

#include <map>

#include "db/query_batch.h"

namespace {

// The first row set's rows as maps from column name to value.
std::vector<std::map<std::string, std::string>> NamedRows(MYSQL* handle, const std::string& sql, std::string* error)
{
    std::vector<std::map<std::string, std::string>> rows;
    const StreamedRowSet set = StreamFirstRowSet(handle, sql);
    if (!set.store) {
        if (error)
            *error = set.error.empty() ? sql + " gave no rows" : set.error;
        return rows;
    }
    const CellStore& store = *set.store;
    for (int r = 0; r < store.Rows(); ++r) {
        std::map<std::string, std::string> row;
        for (int c = 0; c < store.Cols(); ++c) {
            const CellBytes name = store.Bytes(static_cast<std::size_t>(c));
            const CellBytes value = store.Bytes(static_cast<std::size_t>(r + 1) * store.Cols() + c);
            row[std::string(name.data, name.size)] = value.IsNull() ? std::string() : std::string(value.data, value.size);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Field(const std::map<std::string, std::string>& row, const char* name, const char* other = nullptr)
{
    auto found = row.find(name);
    if (found == row.end() && other)
        found = row.find(other);
    return found == row.end() ? std::string() : found->second;
}

}  // namespace

ReplicationSnapshot ReadReplication(MYSQL* handle)
{
    ReplicationSnapshot snapshot;
    std::string error;
    // The statement's name changed in 10.5; an older server knows only the first.
    auto channels = NamedRows(handle, "SHOW ALL REPLICAS STATUS", &error);
    if (!error.empty()) {
        error.clear();
        snapshot.replicaWords = false;
        channels = NamedRows(handle, "SHOW ALL SLAVES STATUS", &error);
    }
    if (!error.empty()) {
        snapshot.error = error;
        return snapshot;
    }
    for (const auto& row : channels) {
        ReplicaChannel channel;
        channel.name = Field(row, "Connection_name");
        channel.source = Field(row, "Master_Host", "Source_Host") + ":" + Field(row, "Master_Port", "Source_Port");
        channel.ioRunning = Field(row, "Slave_IO_Running", "Replica_IO_Running");
        channel.sqlRunning = Field(row, "Slave_SQL_Running", "Replica_SQL_Running");
        channel.secondsBehind = Field(row, "Seconds_Behind_Master", "Seconds_Behind_Source");
        channel.lastIoError = Field(row, "Last_IO_Error");
        channel.lastSqlError = Field(row, "Last_SQL_Error");
        channel.gtidIoPos = Field(row, "Gtid_IO_Pos");
        channel.gtidSlavePos = Field(row, "Gtid_Slave_Pos");
        channel.state = Field(row, "Slave_IO_State", "Replica_IO_State");
        snapshot.channels.push_back(std::move(channel));
    }
    std::string hostsError;
    auto hosts = NamedRows(handle, snapshot.replicaWords ? "SHOW REPLICA HOSTS" : "SHOW SLAVE HOSTS", &hostsError);
    for (const auto& row : hosts) {
        ReplicaHost host;
        host.serverId = Field(row, "Server_id");
        host.host = Field(row, "Host");
        host.port = Field(row, "Port");
        snapshot.replicas.push_back(std::move(host));
    }
    // A replica that does not report its host shows only as its dump thread.
    const auto dumps = NamedRows(handle,
                                 "SELECT ID, HOST, TIME, STATE FROM information_schema.PROCESSLIST WHERE COMMAND "
                                 "LIKE 'Binlog Dump%' ORDER BY ID",
                                 nullptr);
    for (const auto& row : dumps) {
        ReplicaHost host;
        host.host = Field(row, "HOST");
        host.dumpThread = "thread " + Field(row, "ID") + ", " + Field(row, "TIME") + " s: " + Field(row, "STATE");
        snapshot.replicas.push_back(std::move(host));
    }
    const auto wsrep = NamedRows(handle, "SHOW GLOBAL STATUS LIKE 'wsrep%'", nullptr);
    std::map<std::string, std::string> values;
    for (const auto& row : wsrep)
        values[Field(row, "Variable_name")] = Field(row, "Value");
    // The status values exist wherever the provider is built in; the node
    // takes part in a cluster only with wsrep_on.
    const auto wsrepOn = NamedRows(handle, "SHOW GLOBAL VARIABLES LIKE 'wsrep_on'", nullptr);
    const bool galeraNode = !wsrepOn.empty() && Field(wsrepOn.front(), "Value") == "ON";
    if (galeraNode && values.count("wsrep_cluster_status"))
        for (const char* name : {"wsrep_cluster_status", "wsrep_cluster_size", "wsrep_local_state_comment",
                                 "wsrep_ready", "wsrep_connected", "wsrep_flow_control_paused",
                                 "wsrep_local_recv_queue", "wsrep_incoming_addresses", "wsrep_node_name",
                                 "wsrep_cluster_state_uuid"})
            if (values.count(name))
                snapshot.galera.emplace_back(name, values[name]);
    return snapshot;
}

std::vector<std::string> GaleraNodes(const std::vector<NamedValue>& galera)
{
    std::vector<std::string> nodes;
    for (const NamedValue& value : galera)
        if (value.first == "wsrep_incoming_addresses") {
            std::size_t start = 0;
            while (start <= value.second.size()) {
                const std::size_t comma = value.second.find(',', start);
                const std::string node =
                    value.second.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!node.empty())
                    nodes.push_back(node);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        }
    return nodes;
}

std::string ReplicaThreadStatement(bool start, const std::string& connectionName, int which, bool replicaWords,
                                   const LiteralStyle& style)
{
    std::string statement = std::string(start ? "START " : "STOP ") + (replicaWords ? "REPLICA" : "SLAVE");
    if (!connectionName.empty())
        statement += " " + StringLiteral(connectionName, style);
    if (which == 1)
        statement += " IO_THREAD";
    else if (which == 2)
        statement += " SQL_THREAD";
    return statement;
}
