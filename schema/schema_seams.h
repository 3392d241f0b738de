#pragma once

#include <wx/string.h>

#include "db/mysql_fwd.h"

class Connection;

// The schema browser branches on the server version and reads routine
// parameters from mysql.proc. Tests replace both to take the branches of
// servers that do not run here; an empty text ends the override.
void SetServerVersionOverride(const wxString& versionText);
void SetProcTableOverride(const wxString& table);

// The server version number and text the schema browser works with: the
// override when one is set, otherwise the handle's.
double SchemaServerVersion(MYSQL* handle);
wxString SchemaServerVersionText(MYSQL* handle);
// The same for a connection, from the version it reported when it connected.
double SchemaServerVersion(const Connection* connection);
wxString SchemaServerVersionText(const Connection* connection);

// The table the routine parameters are read from ("mysql.proc").
wxString ProcTable();
