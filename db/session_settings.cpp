#include "db/session_settings.h"

#include <cstring>

#include <mysql.h>

#include "db/window_thread.h"

namespace {

bool Run(MYSQL* handle, const char* statement)
{
    return mysql_real_query(handle, statement, static_cast<unsigned long>(strlen(statement))) == 0;
}

}  // namespace

bool ApplySessionSettings(MYSQL* handle, const SessionSettings& settings)
{
    CheckNotWindowThread("ApplySessionSettings");
    if (settings.readOnly && !Run(handle, "SET SESSION TRANSACTION READ ONLY"))
        return false;
    if (settings.safeUpdates && !Run(handle, "SET SESSION sql_safe_updates = 1"))
        return false;
    if (settings.manualCommit && !Run(handle, "SET SESSION autocommit = 0"))
        return false;
    return true;
}
