#pragma once

#include <wx/string.h>

#include "db/mysql_fwd.h"

// One connection when it is opened. The handle is made here, connected by the
// connection dialog, and then belongs to the editor page opened for it.
struct DbSession {
    DbSession();
    // Without a handle yet; the connection dialog makes it when it connects.
    // Start-up uses this: making a handle loads and sets up the client
    // library, which the dialog does not need before it shows.
    struct NoHandleYet {};
    explicit DbSession(NoHandleYet) {}

    wxString name;
    MYSQL* handle = nullptr;
};
