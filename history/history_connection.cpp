/*
 * Copies host, port and user out of a connection in the same way for a new entry and for a filter,
 * so that entries made here match the filter made from the same connection; a new entry also takes
 * the current UTC time in milliseconds as its start.
 */
#include "history/history_connection.h"

#include <wx/time.h>

#include "db/connection.h"

long long HistoryNowMs()
{
    return wxGetUTCTimeMillis().GetValue();
}

HistoryEntry NewHistoryEntry(const Connection& connection, const wxString& sql)
{
    const ConnectParams params = connection.Params();
    HistoryEntry entry;
    entry.sql = sql.utf8_string();
    entry.host = params.host;
    entry.port = params.port;
    entry.user = params.user;
    entry.database = connection.CurrentDatabase();
    entry.startedMs = HistoryNowMs();
    return entry;
}

HistoryFilter ConnectionFilter(const Connection& connection)
{
    const ConnectParams params = connection.Params();
    HistoryFilter filter;
    filter.allConnections = false;
    filter.host = params.host;
    filter.port = params.port;
    filter.user = params.user;
    return filter;
}
