#pragma once

#include <string>

// One recorded run. Texts are UTF-8.
struct HistoryEntry {
    long long id = 0;            // given by the store
    std::string sql;             // passwords already replaced by '***' when read back
    std::string host;
    unsigned int port = 0;
    std::string user;
    std::string database;        // the current database when the run began
    long long startedMs = 0;     // milliseconds since the epoch
    long long durationMs = 0;
    long long rows = -1;         // rows read or changed; -1 when not known
    std::string error;           // "" when the run succeeded
};

// The connection an entry belongs to, for the "this connection" filter.
struct HistoryFilter {
    bool allConnections = true;
    std::string host;
    unsigned int port = 0;
    std::string user;
};
