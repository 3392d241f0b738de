#pragma once

#include <wx/string.h>

#include "db/mysql_fwd.h"

// How long a connect may wait for the server before it fails.
constexpr unsigned int connectTimeoutSeconds = 10;

// A fresh, unconnected client handle (mysql_init) with the connect timeout
// set, and its end (mysql_close).
MYSQL* NewHandle();
void CloseHandle(MYSQL* handle);

// Connects with the texts the user typed (converted with wxConvLibc); an empty
// or non-numeric port gives 0, the client library's default port.
// Returns the handle, or null on failure.
MYSQL* ConnectServer(MYSQL* handle, const wxString& host, wxString user, wxString password,
                     wxString database, wxString port);

// mysql_real_connect with CLIENT_MULTI_STATEMENTS.
MYSQL* RealConnect(MYSQL* handle, const char* host, const char* user, const char* password,
                   const char* database, unsigned int port);

// Connects the handle again, when its link is broken, with the parameters it
// keeps from its last connect; a live link is left as it is. Returns the
// handle, or null on failure (the error stays in the handle).
MYSQL* ReconnectHandle(MYSQL* handle);
