#include "db/handle_info.h"

#include <mysql.h>

#include "db/active_conv.h"

wxString HandleHost(MYSQL* handle)
{
    return handle ? FromServerBytes(handle->host) : wxString();
}

wxString HandleUser(MYSQL* handle)
{
    return handle ? FromServerBytes(handle->user) : wxString();
}

wxString HandleDb(MYSQL* handle)
{
    return handle ? FromServerBytes(handle->db) : wxString();
}

wxString HandleServerVersionText(MYSQL* handle)
{
    return handle ? FromServerBytes(handle->server_version) : wxString();
}

std::string HandleHostBytes(MYSQL* handle)
{
    return handle && handle->host ? std::string(handle->host) : std::string();
}

std::string HandleUserBytes(MYSQL* handle)
{
    return handle && handle->user ? std::string(handle->user) : std::string();
}

std::string HandleDbBytes(MYSQL* handle)
{
    return handle && handle->db ? std::string(handle->db) : std::string();
}
