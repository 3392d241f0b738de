#include "db/connect_server.h"

#include <cstdlib>

#include <mysql.h>

namespace {

void SetHandleDefaults(MYSQL* handle)
{
    // A server that accepts the connection but never answers would otherwise
    // hold a connect for minutes.
    const unsigned int seconds = connectTimeoutSeconds;
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
}

}  // namespace

MYSQL* NewHandle()
{
    MYSQL* handle = mysql_init(nullptr);
    if (handle)
        SetHandleDefaults(handle);
    return handle;
}

void ResetHandle(MYSQL* handle)
{
    if (!handle)
        return;
    // mysql_close frees a handle it allocated itself (free_me); told otherwise
    // it only ends the connection and releases what hangs off the handle, and
    // mysql_init on the same memory makes it fresh. It is still ours to free.
    handle->free_me = 0;
    mysql_close(handle);
    mysql_init(handle);
    handle->free_me = 1;
    SetHandleDefaults(handle);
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
                     wxString database, wxString port, TlsMode tlsMode, const wxString& tlsCa)
{
    const wxScopedCharBuffer hostBytes = host.mb_str(wxConvLibc);
    const wxScopedCharBuffer userBytes = user.mb_str(wxConvLibc);
    const wxScopedCharBuffer passwordBytes = password.mb_str(wxConvLibc);
    const wxScopedCharBuffer databaseBytes = database.mb_str(wxConvLibc);
    const wxScopedCharBuffer portBytes = port.mb_str(wxConvLibc);
    const int portNumber = std::atoi(portBytes.data() ? portBytes.data() : "");
    // A CA name the system's encoding cannot hold must not turn into "" (the
    // system's authorities); its UTF-8 bytes name no file and fail the connect.
    wxScopedCharBuffer caBytes = tlsCa.mb_str(wxConvLibc);
    if (!tlsCa.empty() && (!caBytes.data() || !*caBytes.data()))
        caBytes = tlsCa.utf8_str();
    ApplyTls(handle, tlsMode, caBytes.data() ? caBytes.data() : "");
    return ConnectUnderTls(handle, [&](MYSQL* h) {
        return RealConnect(h, hostBytes.data(), userBytes.data(), passwordBytes.data(),
                           databaseBytes.data(),
                           static_cast<unsigned int>(portNumber < 0 ? 0 : portNumber));
    });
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
    if (failed || !ReconnectedUnderTls(handle))
        return nullptr;
    return handle;
}
