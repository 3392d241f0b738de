#pragma once

#include <string>

#include <wx/string.h>

#include "db/mysql_fwd.h"

// The server's version as wide text through ActiveConv; "" for a null handle.
wxString HandleServerVersionText(MYSQL* handle);

// The handle's connection data as the server's bytes, for a thread that
// converts them elsewhere; a null member gives "".
std::string HandleHostBytes(MYSQL* handle);
std::string HandleUserBytes(MYSQL* handle);
std::string HandleDbBytes(MYSQL* handle);
