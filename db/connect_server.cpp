#include "db/connect_server.h"

#include <cstdlib>
#include <string>

#include <mysql.h>

MYSQL* NewHandle()
{
    return mysql_init(nullptr);
}

void CloseHandle(MYSQL* handle)
{
    if (handle)
        mysql_close(handle);
}

MYSQL* RealConnect(MYSQL* handle, const char* host, const char* user, const char* password,
                   const char* database, unsigned int port)
{
    return mysql_real_connect(handle, host, user, password, database, port, nullptr,
                              CLIENT_MULTI_STATEMENTS);
}

MYSQL* ConnectServer(MYSQL* handle, const wxString& host, wxString user, wxString password,
                     wxString database, wxString port)
{
    const wxScopedCharBuffer hostBytes = host.mb_str(wxConvLibc);
    const wxScopedCharBuffer userBytes = user.mb_str(wxConvLibc);
    const wxScopedCharBuffer passwordBytes = password.mb_str(wxConvLibc);
    const wxScopedCharBuffer databaseBytes = database.mb_str(wxConvLibc);
    const wxScopedCharBuffer portBytes = port.mb_str(wxConvLibc);
    const int portNumber = std::atoi(portBytes.data() ? portBytes.data() : "");
    return RealConnect(handle, hostBytes.data(), userBytes.data(), passwordBytes.data(),
                       databaseBytes.data(), static_cast<unsigned int>(portNumber < 0 ? 0 : portNumber));
}

MYSQL* ReconnectHandle(MYSQL* handle)
{
    if (!handle)
        return nullptr;
    // The handle keeps host, user, password, db and port from its last
    // connect; copy them, since connecting again rewrites those members.
    const std::string host = handle->host ? handle->host : "";
    const std::string user = handle->user ? handle->user : "";
    const std::string password = handle->passwd ? handle->passwd : "";
    const bool hasDb = handle->db != nullptr;
    const std::string db = hasDb ? handle->db : "";
    const unsigned int port = handle->port;

    // A live link needs nothing: the library would refuse a second connect.
    // A failed ping makes the library notice a broken link, after which the
    // same handle connects again.
    if (mysql_ping(handle) == 0)
        return handle;
    MYSQL* connected = RealConnect(handle, host.empty() ? nullptr : host.c_str(), user.c_str(),
                                   password.c_str(), hasDb ? db.c_str() : nullptr, port);
    return connected;
}
