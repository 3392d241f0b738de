#pragma once

#include <wx/string.h>

#include "db/mysql_fwd.h"

// The handle's connection data as wide text through ActiveConv; a null member
// gives "".
wxString HandleHost(MYSQL* handle);
wxString HandleUser(MYSQL* handle);
wxString HandleDb(MYSQL* handle);
wxString HandleServerVersionText(MYSQL* handle);
