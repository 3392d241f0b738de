#pragma once

#include <optional>
#include <string>

// ssh asks its questions through SSH_ASKPASS, a program it runs with the
// question as its argument and whose output is the answer. The program itself
// is that program: started by ssh with ORRERY_SSH_ASKPASS naming a socket in
// the tunnel's private folder, it hands the question to the process that made
// the tunnel through that socket and prints the answer it gets back.

// The environment variable that names the socket.
extern const char* const kAskpassSocketVariable;

// Run first thing in main: when the process was started as ssh's askpass,
// asks through the socket and returns the exit status (0 answered, 1
// cancelled); otherwise nullopt.
std::optional<int> RunSshAskpassIfAsked(int argc, const char* const* argv);

// The other end, in the process that made the tunnel. A request is one byte
// of kind ('p' a secret, 'c' yes or no, 'n' a notice) and the question's
// text, ended by the asker closing its side; the answer is '1' and the
// answer's text, or '0' for cancelled.
struct AskRequest {
    char kind = 'p';
    std::string text;
};
// Reads a request from a connected socket, waiting at most timeoutMs.
std::optional<AskRequest> ReadAskRequest(int fd, int timeoutMs);
void WriteAskAnswer(int fd, const std::optional<std::string>& answer);
