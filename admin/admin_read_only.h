#pragma once

#include <string>

#include <wx/string.h>

class Connection;

// Why an administration page must not send the statement through its
// session: the connection is read-only and the server would still run it
// (KILL, SET GLOBAL, STOP REPLICA: what the read-only check refuses for any
// text). "" when it may be sent.
wxString AdminReadOnlyRefusal(const Connection& session, const std::string& statement);
