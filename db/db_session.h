#pragma once

#include <wx/string.h>

#include "db/mysql_fwd.h"

// One connection when it is opened. The handle is made here, connected by the
// connection dialog, and then belongs to the editor page opened for it.
struct DbSession {
    DbSession();

    wxString name;
    MYSQL* handle = nullptr;
};
