#include "db/connect_server.h"

#include <cstdlib>

#include <mysql.h>

#include "db/cancellable_wait.h"
#include "db/local_infile.h"
#include "db/window_thread.h"

namespace {

void SetHandleDefaults(MYSQL* handle)
{
    // A server that accepts the connection but never answers would otherwise
    // hold a connect for minutes.
    const unsigned int seconds = connectTimeoutSeconds;
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    InstallCancellableWait(handle);
    RefuseLocalFiles(handle);
}

}  // namespace

MYSQL* NewHandle()
{
    CheckNotWindowThread("NewHandle");
    MYSQL* handle = mysql_init(nullptr);
    if (handle)
        SetHandleDefaults(handle);
    return handle;
}

void ResetHandle(MYSQL* handle)
{
    CheckNotWindowThread("ResetHandle");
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
    CheckNotWindowThread("CloseHandle");
    if (handle)
        mysql_close(handle);
}

MYSQL* RealConnect(MYSQL* handle, const char* host, const char* user, const char* password,
                   const char* database, unsigned int port)
{
    CheckNotWindowThread("RealConnect");
    return mysql_real_connect(handle, host, user, password, database, port, nullptr,
                              CLIENT_MULTI_STATEMENTS);
}

ConnectParams TypedConnectParams(const wxString& host, const wxString& user, const wxString& password,
                                 const wxString& database, const wxString& port, TlsMode tlsMode,
                                 const wxString& tlsCa)
{
    auto bytes = [](const wxString& text) {
        const wxScopedCharBuffer buffer = text.mb_str(wxConvLibc);
        return std::string(buffer.data() ? buffer.data() : "");
    };
    ConnectParams params;
    params.host = bytes(host);
    params.user = bytes(user);
    params.password = bytes(password);
    params.database = bytes(database);
    const int portNumber = std::atoi(bytes(port).c_str());
    params.port = static_cast<unsigned int>(portNumber < 0 ? 0 : portNumber);
    params.tlsMode = tlsMode;
    // A CA name the system's encoding cannot hold must not turn into "" (the
    // system's authorities); its UTF-8 bytes name no file and fail the connect.
    params.tlsCa = bytes(tlsCa);
    if (!tlsCa.empty() && params.tlsCa.empty())
        params.tlsCa = tlsCa.utf8_string();
    return params;
}

MYSQL* ConnectServer(MYSQL* handle, const wxString& host, wxString user, wxString password,
                     wxString database, wxString port, TlsMode tlsMode, const wxString& tlsCa)
{
    CheckNotWindowThread("ConnectServer");
    return ConnectWithParams(handle, TypedConnectParams(host, user, password, database, port, tlsMode, tlsCa));
}

MYSQL* ReconnectHandle(MYSQL* handle)
{
    CheckNotWindowThread("ReconnectHandle");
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
