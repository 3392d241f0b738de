#include "schema/schema_seams.h"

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
    return handle ? ServerVersion(handle) : 0.0;
}

wxString SchemaServerVersionText(MYSQL* handle)
{
    return VersionOverride().empty() ? HandleServerVersionText(handle) : VersionOverride();
}

wxString ProcTable()
{
    return ProcTableOverride().empty() ? wxString("mysql.proc") : ProcTableOverride();
}
