#pragma once

#include <functional>
#include <string>

#include <wx/string.h>

#include "db/mysql_fwd.h"

// How a connection uses TLS.
enum class TlsMode {
    Off,        // never encrypted
    Preferred,  // encrypted when the server offers TLS, else in clear
    Required,   // encrypted or not connected; the server's certificate is not checked
    Verified,   // encrypted, the certificate checked against the CA file and the host name
};

// The mode's name in profile files: "off", "preferred", "required", "verify".
const char* TlsModeName(TlsMode mode);

// The mode a name stands for. An empty name is Off (files from before TLS);
// a name this version does not know is Required, so that it never drops
// encryption a newer version asked for.
TlsMode TlsModeFromName(const wxString& name);

// Sets the handle's TLS options for its next connect, replacing any earlier
// ones. The CA file (bytes of a path) is used in Verified mode only; empty
// there means the system's certificate authorities. A pinned certificate
// (its SHA-1 fingerprint, Verified mode only) stands for the library's own
// check of the name, made already against another name: the library then
// accepts that certificate alone (and checks its chain to a CA file given).
void ApplyTls(MYSQL* handle, TlsMode mode, const std::string& caFile, const std::string& pinned = std::string());

// Leaves the TLS error in the handle for StatusText (the handle unconnected).
void FailTls(MYSQL* handle, const std::string& text);

// What ApplyTls set on the handle; kept across connects and reconnects.
TlsMode HandleTlsMode(MYSQL* handle);
std::string HandleTlsCa(MYSQL* handle);

// The cipher of the handle's link, "" when the link is not encrypted.
wxString TlsCipher(MYSQL* handle);

// True when the handle is connected through a Unix socket.
bool ConnectedThroughSocket(MYSQL* handle);

// Runs connect(handle) under the handle's TLS settings and returns its result.
// Fails without connecting when the CA file cannot be read. In Required and
// Verified mode a server that offers no TLS is refused before any login is
// sent (ApplyTls sets that up); a clear link that came about all the same is
// dropped again. A failure leaves the handle unconnected, its error text
// ready for StatusText.
MYSQL* ConnectUnderTls(MYSQL* handle, const std::function<MYSQL*(MYSQL*)>& connect);

// After the client library reconnected the handle: false, with the link
// dropped and the error in the handle, when the new link is in clear text
// though the handle's mode requires TLS.
bool ReconnectedUnderTls(MYSQL* handle);
