#include "db/tls_name_check.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "db/cancellable_wait.h"

namespace {

// Capability bits of the client/server protocol.
constexpr std::uint32_t clientLongPassword = 0x1;
constexpr std::uint32_t clientProtocol41 = 0x200;
constexpr std::uint32_t clientSsl = 0x800;
constexpr std::uint32_t clientSecureConnection = 0x8000;

// Longest greeting taken from a server.
constexpr size_t maxGreeting = 64 * 1024;

class Deadline {
public:
    explicit Deadline(int ms) : end(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
    int Left() const
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

private:
    std::chrono::steady_clock::time_point end;
};

struct Socket {
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

enum class Waited { Ready, TimedOut, Cancelled, Failed };

// Waits until the socket can be read (or written), the deadline passes or the
// thread's canceller fires.
Waited WaitFor(int fd, bool forWrite, const Deadline& deadline)
{
    const int cancelFd = ArmedCancelFd();
    for (;;) {
        pollfd fds[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {cancelFd, POLLIN, 0}};
        const int left = deadline.Left();
        if (left == 0)
            return Waited::TimedOut;
        const int ready = ::poll(fds, cancelFd >= 0 ? 2 : 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Waited::Failed;
        if (ready == 0)
            return Waited::TimedOut;
        if (cancelFd >= 0 && fds[1].revents)
            return Waited::Cancelled;
        return Waited::Ready;
    }
}

std::string WaitFailure(Waited waited)
{
    switch (waited) {
    case Waited::TimedOut:
        return "TLS/SSL error: the server did not answer in time";
    case Waited::Cancelled:
        return "The connection was cancelled.";
    default:
        return std::string("TLS/SSL error: ") + std::strerror(errno);
    }
}

// Reads exactly size bytes.
bool ReadAll(int fd, unsigned char* into, size_t size, const Deadline& deadline, std::string* error)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, into + done, size - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) {
            *error = "TLS/SSL error: the server closed the connection before TLS was set up";
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = std::string("TLS/SSL error: ") + std::strerror(errno);
            return false;
        }
        const Waited waited = WaitFor(fd, false, deadline);
        if (waited != Waited::Ready) {
            *error = WaitFailure(waited);
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* bytes, size_t size, const Deadline& deadline, std::string* error)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = std::string("TLS/SSL error: ") + std::strerror(errno);
            return false;
        }
        const Waited waited = WaitFor(fd, true, deadline);
        if (waited != Waited::Ready) {
            *error = WaitFailure(waited);
            return false;
        }
    }
    return true;
}

// The server's capability bits from its greeting; false with the server's
// own error when it sent one instead.
bool ReadGreeting(int fd, const Deadline& deadline, std::uint32_t* capabilities, std::string* error)
{
    unsigned char header[4];
    if (!ReadAll(fd, header, sizeof header, deadline, error))
        return false;
    const size_t length = header[0] | (header[1] << 8) | (header[2] << 16);
    if (length == 0 || length > maxGreeting) {
        *error = "TLS/SSL error: the server's greeting could not be read";
        return false;
    }
    std::unique_ptr<unsigned char[]> payload(new unsigned char[length]);
    if (!ReadAll(fd, payload.get(), length, deadline, error))
        return false;
    if (payload[0] == 0xff) {
        // An error packet: code, "#" and the state, then the message.
        size_t at = 3;
        if (length > at && payload[at] == '#')
            at += 6;
        *error = at < length ? std::string(reinterpret_cast<char*>(payload.get()) + at, length - at)
                             : std::string("the server refused the connection");
        return false;
    }
    // Protocol version, server version up to its NUL, thread id (4), the
    // first part of the scramble (8), a filler, the lower capability bits.
    const unsigned char* end = payload.get() + length;
    const unsigned char* at = static_cast<const unsigned char*>(std::memchr(payload.get() + 1, 0, length - 1));
    if (payload[0] != 10 || !at || end - at < 1 + 4 + 8 + 1 + 2) {
        *error = "TLS/SSL error: the server's greeting could not be read";
        return false;
    }
    at += 1 + 4 + 8 + 1;
    *capabilities = at[0] | (at[1] << 8);
    return true;
}

// The SSL request: the client's capabilities with TLS asked for, no login.
bool SendTlsRequest(int fd, const Deadline& deadline, std::string* error)
{
    unsigned char packet[4 + 32] = {};
    packet[0] = 32;  // length, three bytes
    packet[3] = 1;   // sequence: the answer to the greeting
    const std::uint32_t capabilities = clientLongPassword | clientProtocol41 | clientSsl | clientSecureConnection;
    for (int i = 0; i < 4; ++i)
        packet[4 + i] = static_cast<unsigned char>(capabilities >> (8 * i));
    const std::uint32_t maxPacket = 16 * 1024 * 1024;
    for (int i = 0; i < 4; ++i)
        packet[8 + i] = static_cast<unsigned char>(maxPacket >> (8 * i));
    packet[12] = 45;  // utf8mb4_general_ci
    return WriteAll(fd, packet, sizeof packet, deadline, error);
}

std::string OpenSslErrors()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

bool IsAddress(const std::string& name)
{
    unsigned char bytes[16];
    return ::inet_pton(AF_INET, name.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, name.c_str(), bytes) == 1;
}

struct SslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

std::string CheckCertificate(const std::string& socketPath, const std::string& name, const std::string& caFile,
                             int timeoutMs, std::string* error)
{
    const Deadline deadline(timeoutMs);
    Socket socket;
    socket.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.fd < 0 || socketPath.size() >= sizeof address.sun_path) {
        *error = "TLS/SSL error: the tunnel's socket cannot be used";
        return std::string();
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EAGAIN &&
        errno != EINPROGRESS) {
        *error = "Can't connect to the server through " + socketPath + ": " + std::strerror(errno);
        return std::string();
    }

    std::uint32_t capabilities = 0;
    if (!ReadGreeting(socket.fd, deadline, &capabilities, error))
        return std::string();
    if (!(capabilities & clientSsl)) {
        *error = "TLS/SSL error: SSL is required, but the server does not support it";
        return std::string();
    }
    if (!SendTlsRequest(socket.fd, deadline, error))
        return std::string();

    std::unique_ptr<SSL_CTX, SslContextFree> context(SSL_CTX_new(TLS_client_method()));
    if (!context) {
        *error = "TLS/SSL error: " + OpenSslErrors();
        return std::string();
    }
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    const int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(context.get())
                                      : SSL_CTX_load_verify_locations(context.get(), caFile.c_str(), nullptr);
    if (loaded != 1) {
        *error = "TLS/SSL error: cannot read the CA file " + caFile + ": " + OpenSslErrors();
        return std::string();
    }
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(context.get()));
    if (!ssl) {
        *error = "TLS/SSL error: " + OpenSslErrors();
        return std::string();
    }
    X509_VERIFY_PARAM* check = SSL_get0_param(ssl.get());
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool isAddress = IsAddress(name);
    if (isAddress ? X509_VERIFY_PARAM_set1_ip_asc(check, name.c_str()) != 1
                : X509_VERIFY_PARAM_set1_host(check, name.c_str(), name.size()) != 1) {
        *error = "TLS/SSL error: " + name + " cannot be checked against a certificate";
        return std::string();
    }
    if (!isAddress)
        SSL_set_tlsext_host_name(ssl.get(), name.c_str());
    SSL_set_fd(ssl.get(), socket.fd);
    ERR_clear_error();
    for (;;) {
        const int done = SSL_connect(ssl.get());
        if (done == 1)
            break;
        const int why = SSL_get_error(ssl.get(), done);
        if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
            const Waited waited = WaitFor(socket.fd, why == SSL_ERROR_WANT_WRITE, deadline);
            if (waited != Waited::Ready) {
                *error = WaitFailure(waited);
                return std::string();
            }
            continue;
        }
        const long verified = SSL_get_verify_result(ssl.get());
        if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH)
            *error = "TLS/SSL error: the server's certificate is not valid for " + name;
        else if (verified != X509_V_OK)
            *error = std::string("TLS/SSL error: ") + X509_verify_cert_error_string(verified);
        else
            *error = "TLS/SSL error: " + OpenSslErrors();
        return std::string();
    }
    // Verified during the handshake; checked again, as a handshake without a
    // certificate would not have been.
    std::unique_ptr<X509, X509Free> certificate(SSL_get1_peer_certificate(ssl.get()));
    if (!certificate || SSL_get_verify_result(ssl.get()) != X509_V_OK) {
        *error = "TLS/SSL error: the server showed no valid certificate";
        return std::string();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (X509_digest(certificate.get(), EVP_sha1(), digest, &size) != 1) {
        *error = "TLS/SSL error: " + OpenSslErrors();
        return std::string();
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string fingerprint;
    for (unsigned int i = 0; i < size; ++i) {
        fingerprint += hex[digest[i] >> 4];
        fingerprint += hex[digest[i] & 15];
    }
    // Said goodbye politely; the server sees a connection that never logged in.
    SSL_shutdown(ssl.get());
    return fingerprint;
}

}  // namespace

std::string VerifiedCertificateFingerprint(const std::string& socketPath, const std::string& name,
                                           const std::string& caFile, int timeoutMs, std::string* error)
{
    const std::string fingerprint = CheckCertificate(socketPath, name, caFile, timeoutMs, error);
    // Nothing of this check is left for the client library's own TLS on this thread.
    ERR_clear_error();
    return fingerprint;
}
