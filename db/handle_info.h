#pragma once

#include <string>

#include <wx/string.h>

#include "db/mysql_fwd.h"

// The handle's connection data as wide text through ActiveConv; a null member
// gives "".
wxString HandleHost(MYSQL* handle);
wxString HandleUser(MYSQL* handle);
wxString HandleDb(MYSQL* handle);
wxString HandleServerVersionText(MYSQL* handle);

// The same as the server's bytes, for a thread that converts them elsewhere.
std::string HandleHostBytes(MYSQL* handle);
std::string HandleUserBytes(MYSQL* handle);
std::string HandleDbBytes(MYSQL* handle);
