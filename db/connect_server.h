#pragma once

#include <wx/string.h>

#include "db/connect_params.h"
#include "db/mysql_fwd.h"
#include "db/tls_settings.h"

// How long a connect may wait for the server before it fails.
constexpr unsigned int connectTimeoutSeconds = 10;

// A fresh, unconnected client handle (mysql_init) with the connect timeout
// set, and its end (mysql_close).
MYSQL* NewHandle();
void CloseHandle(MYSQL* handle);

// Ends the handle's connection, if any, and makes it again what NewHandle
// makes, at the same address (its options and error are gone).
void ResetHandle(MYSQL* handle);

// The parameters of a connect from the texts the user typed (converted with
// wxConvLibc); an empty or non-numeric port gives 0, the client library's
// default port.
ConnectParams TypedConnectParams(const wxString& host, const wxString& user, const wxString& password,
                                 const wxString& database, const wxString& port, TlsMode tlsMode,
                                 const wxString& tlsCa);

// Connects with the texts the user typed (converted with wxConvLibc); an empty
// or non-numeric port gives 0, the client library's default port. The TLS
// mode and CA file (a path; see ApplyTls) apply to this connect.
// Returns the handle, or null on failure.
MYSQL* ConnectServer(MYSQL* handle, const wxString& host, wxString user, wxString password,
                     wxString database, wxString port, TlsMode tlsMode = TlsMode::Off,
                     const wxString& tlsCa = wxString());

// mysql_real_connect with CLIENT_MULTI_STATEMENTS.
MYSQL* RealConnect(MYSQL* handle, const char* host, const char* user, const char* password,
                   const char* database, unsigned int port);

// Connects the handle again, when its link is broken, with the parameters it
// keeps from its last connect (TLS settings included); a live link is left as
// it is. Returns the handle, or null on failure (the error stays in the handle).
MYSQL* ReconnectHandle(MYSQL* handle);
