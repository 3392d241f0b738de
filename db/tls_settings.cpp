#include "db/tls_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>

#include <errmsg.h>
#include <mysql.h>
#include <ma_pvio.h>

#include "db/connect_server.h"
#include "db/window_thread.h"

namespace {

// The mode travels with the handle as user data of the client library, so
// that it survives the library's own reconnect and can be read back for a
// second connection: the library's options cannot tell Preferred from
// Required (both only ask for TLS).
const char* const kModeKey = "orrery.tls_mode";

const char* const kNotOffered = "TLS/SSL error: SSL is required, but the server does not support it";

// What the library's SET_CLIENT_ERROR does (the macro names a table the
// shared library does not export): mysql_errno and mysql_error read these.
void SetTlsError(MYSQL* handle, const std::string& text)
{
    handle->net.last_errno = CR_SSL_CONNECTION_ERROR;
    std::snprintf(handle->net.sqlstate, sizeof handle->net.sqlstate, "%s", "HY000");
    std::snprintf(handle->net.last_error, sizeof handle->net.last_error, "%s", text.c_str());
}

bool LinkMeetsMode(MYSQL* handle)
{
    const TlsMode mode = HandleTlsMode(handle);
    if (mode != TlsMode::Required && mode != TlsMode::Verified)
        return true;
    return mysql_get_ssl_cipher(handle) != nullptr;
}

// The library says only "certificate verify failed" when the CA file is
// missing, which reads as if the server's certificate were wrong.
bool CaFileReadable(MYSQL* handle)
{
    if (HandleTlsMode(handle) != TlsMode::Verified)
        return true;
    const std::string path = HandleTlsCa(handle);
    if (path.empty())
        return true;
    std::string reason;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "not a file";
    else if (FILE* file = std::fopen(path.c_str(), "r"))
        std::fclose(file);
    else
        reason = std::strerror(errno);
    if (reason.empty())
        return true;
    SetTlsError(handle, "TLS/SSL error: cannot read the CA file " + path + ": " + reason);
    return false;
}

}  // namespace

const char* TlsModeName(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Preferred:
        return "preferred";
    case TlsMode::Required:
        return "required";
    case TlsMode::Verified:
        return "verify";
    case TlsMode::Off:
        break;
    }
    return "off";
}

TlsMode TlsModeFromName(const wxString& name)
{
    for (TlsMode mode : {TlsMode::Off, TlsMode::Preferred, TlsMode::Required, TlsMode::Verified})
        if (name == TlsModeName(mode))
            return mode;
    return name.empty() ? TlsMode::Off : TlsMode::Required;
}

void FailTls(MYSQL* handle, const std::string& text)
{
    CheckNotWindowThread("FailTls");
    SetTlsError(handle, text);
}

void ApplyTls(MYSQL* handle, TlsMode mode, const std::string& caFile, const std::string& pinned)
{
    CheckNotWindowThread("ApplyTls");
    if (!handle)
        return;
    // Every option is set, also to "no", so that a handle tried in one mode
    // and connected again in another keeps nothing of the first.
    const bool pin = mode == TlsMode::Verified && !pinned.empty();
    const my_bool useTls = mode != TlsMode::Off;
    // A pinned certificate was checked against the right name already; the
    // library would check it against its own (and fail).
    const my_bool verify = mode == TlsMode::Verified && !pin;
    // Any CA makes the library check the certificate chain, so it is given
    // only where checking was asked for; an empty name would be opened as a file.
    const bool withCa = mode == TlsMode::Verified && !caFile.empty();
    mysql_optionsv(handle, MYSQL_OPT_SSL_CA, withCa ? caFile.c_str() : nullptr);
    mysql_optionsv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    // Asked for TLS alone, the library logs in over a clear link when the
    // server's greeting offers no TLS. It refuses such a server before it
    // sends anything when the certificate is to be checked or a fingerprint
    // is given, and an empty fingerprint is not compared with the
    // certificate: so in Required mode no login goes out unencrypted. (The
    // TLS tests hold the library to both halves, against the server's log.)
    // A fingerprint, like the check of the certificate, has the library
    // refuse a server without TLS before the login, and any other
    // certificate during the handshake.
    mysql_optionsv(handle, MARIADB_OPT_TLS_PEER_FP,
                   pin ? pinned.c_str() : mode == TlsMode::Required ? "" : nullptr);
    // Last: setting a fingerprint, even none, switches TLS on by itself.
    mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &useTls);
    mysql_optionsv(handle, MARIADB_OPT_USERDATA, kModeKey,
                   static_cast<void*>(const_cast<char*>(TlsModeName(mode))));
}

TlsMode HandleTlsMode(MYSQL* handle)
{
    CheckNotWindowThread("HandleTlsMode");
    if (!handle)
        return TlsMode::Off;
    void* name = nullptr;
    if (mysql_get_optionv(handle, MARIADB_OPT_USERDATA, const_cast<char*>(kModeKey), &name) == 0 &&
        name)
        return TlsModeFromName(static_cast<const char*>(name));
    // A handle ApplyTls never saw: what its options ask for.
    my_bool verify = 0;
    my_bool useTls = 0;
    mysql_get_optionv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    mysql_get_optionv(handle, MYSQL_OPT_SSL_ENFORCE, &useTls);
    if (verify)
        return TlsMode::Verified;
    return useTls ? TlsMode::Preferred : TlsMode::Off;
}

std::string HandleTlsCa(MYSQL* handle)
{
    CheckNotWindowThread("HandleTlsCa");
    char* path = nullptr;
    if (!handle || mysql_get_optionv(handle, MYSQL_OPT_SSL_CA, &path) != 0 || !path)
        return std::string();
    return path;
}

wxString TlsCipher(MYSQL* handle)
{
    CheckNotWindowThread("TlsCipher");
    const char* cipher = handle ? mysql_get_ssl_cipher(handle) : nullptr;
    return cipher ? wxString::FromUTF8(cipher) : wxString();
}

bool ConnectedThroughSocket(MYSQL* handle)
{
    CheckNotWindowThread("ConnectedThroughSocket");
    unsigned int type = PVIO_TYPE_SOCKET;
    if (!handle || mariadb_get_infov(handle, MARIADB_CONNECTION_PVIO_TYPE, &type) != 0)
        return false;
    return type == PVIO_TYPE_UNIXSOCKET;
}

MYSQL* ConnectUnderTls(MYSQL* handle, const std::function<MYSQL*(MYSQL*)>& connect)
{
    CheckNotWindowThread("ConnectUnderTls");
    if (!handle)
        return nullptr;
    if (!CaFileReadable(handle))
        return nullptr;
    if (!connect(handle))
        return nullptr;
    if (LinkMeetsMode(handle))
        return handle;
    // Not expected after ApplyTls, which has the library refuse such a
    // server before the login; should it happen, nothing more goes over the
    // clear link.
    ResetHandle(handle);
    SetTlsError(handle, kNotOffered);
    return nullptr;
}

bool ReconnectedUnderTls(MYSQL* handle)
{
    CheckNotWindowThread("ReconnectedUnderTls");
    if (LinkMeetsMode(handle))
        return true;
    // Ending the link at the socket keeps what the handle needs for the next
    // reconnect (host, user, options); a failing ping makes the library notice.
    ::shutdown(mysql_get_socket(handle), SHUT_RDWR);
    mysql_ping(handle);
    SetTlsError(handle, kNotOffered);
    return false;
}
