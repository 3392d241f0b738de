#include "admin/admin_read_only.h"

#include "db/connection.h"
#include "db/read_only_refusal.h"

wxString AdminReadOnlyRefusal(const Connection& session, const std::string& statement)
{
    if (!session.Params().settings.readOnly)
        return wxString();
    const std::string reason = ReadOnlyRefusal(statement);
    if (reason.empty())
        return wxString();
    return "Not sent: the connection is read-only, and " + wxString::FromUTF8(reason) + ".";
}
