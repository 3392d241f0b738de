#include "db/handle_info.h"

#include <mysql.h>

#include "db/active_conv.h"
#include "db/window_thread.h"

wxString HandleServerVersionText(MYSQL* handle)
{
    CheckNotWindowThread("HandleServerVersionText");
    return handle ? FromServerBytes(handle->server_version) : wxString();
}

std::string HandleHostBytes(MYSQL* handle)
{
    CheckNotWindowThread("HandleHostBytes");
    // Constructing a std::string from a null pointer is undefined, so the field is tested as well
    // as the handle.
    return handle && handle->host ? std::string(handle->host) : std::string();
}

std::string HandleUserBytes(MYSQL* handle)
{
    CheckNotWindowThread("HandleUserBytes");
    return handle && handle->user ? std::string(handle->user) : std::string();
}

std::string HandleDbBytes(MYSQL* handle)
{
    CheckNotWindowThread("HandleDbBytes");
    return handle && handle->db ? std::string(handle->db) : std::string();
}
