#include "db/connect_server.h"

#include <cstdlib>

#include <mysql.h>

MYSQL* NewHandle()
{
    MYSQL* handle = mysql_init(nullptr);
    // A server that accepts the connection but never answers would otherwise
    // hold a connect for minutes.
    if (handle) {
        const unsigned int seconds = connectTimeoutSeconds;
        mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    }
    return handle;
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
    // Connecting the same handle again by hand leaks the connection texts the
    // library kept from the first connect, and is refused ("already
    // connected") while the library has not noticed the broken link. The
    // library's own reconnect (a ping with reconnection allowed) does it
    // cleanly, with the host, user, password, database, port and client flags
    // of the last connect. Automatic reconnection is switched off again so no
    // later statement silently runs on a new session.
    my_bool reconnect = 1;
    mysql_optionsv(handle, MYSQL_OPT_RECONNECT, &reconnect);
    const int failed = mysql_ping(handle);
    reconnect = 0;
    mysql_optionsv(handle, MYSQL_OPT_RECONNECT, &reconnect);
    return failed ? nullptr : handle;
}
