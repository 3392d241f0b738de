#pragma once

#include <wx/string.h>

#include "db/link_facts.h"
#include "db/mysql_fwd.h"

// One connection when it is opened: the connection dialog connects it (the
// handle stays null until then) and names it; then the handle belongs to the
// editor page opened for it.
struct DbSession {
    wxString name;
    MYSQL* handle = nullptr;
    LinkFacts facts;
};
