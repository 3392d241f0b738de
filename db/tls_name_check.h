#pragma once

#include <string>

// A server reached through a Unix socket that stands for another host (the
// forward of an SSH tunnel): the client library would check its certificate
// against the name "localhost". This checks it against the host the user
// typed instead, over a short connection of its own: the server's greeting,
// a TLS request, the handshake with the certificate verified against the CA
// file (the system's authorities when it is "") and the name (a host name or
// an IP address). It sends no login and ends there.
//
// Returns the certificate's SHA-1 fingerprint as hex, for the client
// library to pin the real connect to that same certificate; "" with the
// reason in *error (a text like the library's, starting "TLS/SSL error: ")
// when the server offers no TLS, the certificate is not valid for the name,
// or the socket cannot be used. Waits at most timeoutMs in all, and ends at
// once when the calling thread's wait canceller fires.
std::string VerifiedCertificateFingerprint(const std::string& socketPath, const std::string& name,
                                           const std::string& caFile, int timeoutMs, std::string* error);
