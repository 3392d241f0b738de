#pragma once

#include <wx/string.h>

#include "history/history_entry.h"

class Connection;

// An entry for a text about to run on the connection: its host, port and user,
// its current database and the start time (now). Called on the window's
// thread; the caller fills duration, rows and error when the run has ended
// and hands the entry to RecordHistory.
HistoryEntry NewHistoryEntry(const Connection& connection, const wxString& sql);

// The filter that keeps the connection's own entries.
HistoryFilter ConnectionFilter(const Connection& connection);

// Milliseconds since the epoch.
long long HistoryNowMs();
