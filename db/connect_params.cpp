#include "db/connect_params.h"

#include <mysql.h>

#include "db/connect_server.h"
#include "db/tls_name_check.h"
#include "db/window_thread.h"

namespace {

std::string TextOf(const char* bytes)
{
    return bytes ? std::string(bytes) : std::string();
}

// The result points into the text, which must outlive its use.
const char* OrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

ConnectParams ParamsOfHandle(MYSQL* handle)
{
    CheckNotWindowThread("ParamsOfHandle");
    ConnectParams params;
    if (!handle)
        return params;
    params.host = TextOf(handle->host);
    params.user = TextOf(handle->user);
    params.password = TextOf(handle->passwd);
    params.database = TextOf(handle->db);
    params.unixSocket = TextOf(handle->unix_socket);
    params.port = handle->port;
    params.tlsMode = HandleTlsMode(handle);
    params.tlsCa = HandleTlsCa(handle);
    return params;
}

MYSQL* ConnectWithParams(MYSQL* handle, const ConnectParams& params)
{
    CheckNotWindowThread("ConnectWithParams");
    ApplyTls(handle, params.tlsMode, params.tlsCa);
    MYSQL* connected = ConnectUnderTls(handle, [&params](MYSQL* h) -> MYSQL* {
        if (!params.unixSocket.empty()) {
            // Through a socket the library would check the certificate against
            // the name "localhost": it is checked against the typed host here,
            // and the library's connect is pinned to that same certificate.
            if (params.tlsMode == TlsMode::Verified && !params.tlsName.empty()) {
                std::string error;
                const std::string pinned =
                    VerifiedCertificateFingerprint(params.unixSocket, params.tlsName, params.tlsCa,
                                                   static_cast<int>(connectTimeoutSeconds) * 1000, &error);
                if (pinned.empty()) {
                    FailTls(h, error);
                    return nullptr;
                }
                ApplyTls(h, params.tlsMode, params.tlsCa, pinned);
            }
            return mysql_real_connect(h, OrNull(params.host), params.user.c_str(),
                                      params.password.c_str(), OrNull(params.database), params.port,
                                      params.unixSocket.c_str(), CLIENT_MULTI_STATEMENTS);
        }
        return RealConnect(h, OrNull(params.host), params.user.c_str(), params.password.c_str(),
                           OrNull(params.database), params.port);
    });
    // A session the user asked to be read-only (or the like) is not handed out
    // without it.
    if (connected && !ApplySessionSettings(connected, params.settings))
        return nullptr;
    return connected;
}
