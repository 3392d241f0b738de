/*
 * Carries one question from ssh to the process that made the tunnel, and one answer back, over a
 * Unix socket. RunSshAskpassIfAsked is the asking end: it sends the kind byte and the text, shuts
 * its sending side and reads until the peer closes. ReadAskRequest and WriteAskAnswer serve the
 * other end of the same exchange. Messages carry no length, so closing is what ends them: whoever
 * calls WriteAskAnswer must close the socket afterwards, or the asker goes on waiting.
 */
#include "db/ssh_askpass.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

const char* const kAskpassSocketVariable = "ORRERY_SSH_ASKPASS";

namespace {

// A question or answer longer than this is not one.
constexpr size_t maxMessage = 64 * 1024;

// MSG_NOSIGNAL makes a send to a closed peer fail here instead of raising SIGPIPE. A short send
// goes on from where it stopped.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads until the other side closes, waiting at most timeoutMs in all (-1: no limit).
std::optional<std::string> ReadToEnd(int fd, int timeoutMs)
{
    std::string bytes;
    // With -1 this lies in the past, but it is looked at only for a limit of 0 or more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            // Taken anew each round, so a peer that sends a byte now and then cannot stretch the
            // limit.
            wait = static_cast<int>(left.count());
        }
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > maxMessage)
            return std::nullopt;
    }
}

}  // namespace

std::optional<int> RunSshAskpassIfAsked(int argc, const char* const* argv)
{
    const char* path = std::getenv(kAskpassSocketVariable);
    if (!path || !*path)
        return std::nullopt;
    char kind = 'p';
    // Unset or any other value leaves the kind at 'p', a secret.
    if (const char* prompt = std::getenv("SSH_ASKPASS_PROMPT")) {
        if (std::strcmp(prompt, "confirm") == 0)
            kind = 'c';
        else if (std::strcmp(prompt, "none") == 0)
            kind = 'n';
    }
    const std::string text = argc > 1 ? argv[1] : "";

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating zero, hence >= and not >.
    if (fd < 0 || std::strlen(path) >= sizeof address.sun_path)
        return 1;
    std::memcpy(address.sun_path, path, std::strlen(path) + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !WriteAll(fd, std::string(1, kind) + text)) {
        ::close(fd);
        return 1;
    }
    ::shutdown(fd, SHUT_WR);
    const std::optional<std::string> reply = ReadToEnd(fd, -1);
    ::close(fd);
    // "1" alone is a valid empty answer and prints just a newline; an empty reply counts as
    // cancelled.
    if (!reply || reply->empty() || (*reply)[0] != '1')
        return 1;
    // The answer goes to ssh only, through the pipe it reads.
    const std::string answer = reply->substr(1) + "\n";
    return std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() && std::fflush(stdout) == 0
               ? 0
               : 1;
}

std::optional<AskRequest> ReadAskRequest(int fd, int timeoutMs)
{
    const std::optional<std::string> bytes = ReadToEnd(fd, timeoutMs);
    if (!bytes || bytes->empty())
        return std::nullopt;
    AskRequest request;
    request.kind = (*bytes)[0];
    if (request.kind != 'p' && request.kind != 'c' && request.kind != 'n')
        return std::nullopt;
    request.text = bytes->substr(1);
    return request;
}

void WriteAskAnswer(int fd, const std::optional<std::string>& answer)
{
    // An empty answer is sent as "1", nullopt as "0", so the two stay distinct.
    WriteAll(fd, answer ? "1" + *answer : std::string("0"));
}
