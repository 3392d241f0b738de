/*
 * Gives the schema code one place to ask for the server version and the routine table. Each getter
 * looks at an override first and falls back to the handle, the connection or the fixed table name.
 * The overrides are process-wide, so a text set once counts for every connection until an empty
 * one is set.
 */
#include "schema/schema_seams.h"

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/handle_info.h"
#include "db/query_batch.h"

namespace {

wxString& VersionOverride()
{
    static wxString text;
    return text;
}

wxString& ProcTableOverride()
{
    static wxString table;
    return table;
}

}  // namespace

void SetServerVersionOverride(const wxString& versionText)
{
    VersionOverride() = versionText;
}

void SetProcTableOverride(const wxString& table)
{
    ProcTableOverride() = table;
}

double SchemaServerVersion(MYSQL* handle)
{
    if (!VersionOverride().empty())
        return ServerVersionFromText(VersionOverride().utf8_str());
    // Without a handle the version is 0.0, which lies below every version a caller compares with.
    return handle ? ServerVersion(handle) : 0.0;
}

wxString SchemaServerVersionText(MYSQL* handle)
{
    return VersionOverride().empty() ? HandleServerVersionText(handle) : VersionOverride();
}

double SchemaServerVersion(const Connection* connection)
{
    if (!VersionOverride().empty())
        return ServerVersionFromText(VersionOverride().utf8_str());
    // Works from the text the connection object holds, so no handle is needed here.
    return connection ? ServerVersionFromText(connection->ServerVersionText().c_str()) : 0.0;
}

wxString SchemaServerVersionText(const Connection* connection)
{
    if (!VersionOverride().empty())
        return VersionOverride();
    return connection ? FromServerBytes(connection->ServerVersionText().c_str()) : wxString();
}

wxString ProcTable()
{
    return ProcTableOverride().empty() ? wxString("mysql.proc") : ProcTableOverride();
}
