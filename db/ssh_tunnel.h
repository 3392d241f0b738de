#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A connection through SSH: the system's OpenSSH client runs `ssh -N` with a
// local forward from a Unix socket in a private folder to the database
// server's host and port as seen from the SSH host, and the client library
// connects through that socket. Everything the user's own ssh reads (its
// config, agent, known hosts, keys) applies.

// Where the tunnel goes, as the user gave it.
struct SshTarget {
    std::string destination;   // a host alias of the ssh config, or user@host[:port]
    std::string jumpHosts;     // comma-separated, as ProxyJump takes them; may be empty
    std::string identityFile;  // may be empty
    bool empty() const { return destination.empty(); }
    bool operator==(const SshTarget& other) const
    {
        return destination == other.destination && jumpHosts == other.jumpHosts &&
               identityFile == other.identityFile;
    }
};

// Why the texts cannot name a tunnel ("" when they can): a destination or
// jump host that is empty where one is needed, starts with "-" (ssh would read
// it as an option) or holds blanks or control characters.
std::string SshTargetProblem(const SshTarget& target);

// The destination split for ssh: "user@host:port" gives "user@host" and
// "port"; a bracketed address keeps no brackets ("[::1]:22" gives "::1").
// Anything else (an alias, "user@host") stays whole with no port.
struct SshDestination {
    std::string host;  // what follows "--" on the command line
    std::string port;  // "" for the config's or the default port
};
SshDestination SplitSshDestination(const std::string& destination);

// The arguments after the program name for a tunnel from socketPath to
// dbHost:dbPort as the SSH host sees them (an empty host is "localhost", port
// 0 is 3306).
std::vector<std::string> SshArguments(const SshTarget& target, const std::string& dbHost,
                                      unsigned int dbPort, const std::string& socketPath);

// The message for a tunnel that could not be made, naming the step that
// failed, from what ssh wrote to its standard error; a login refused by a
// jump host (of jumpHosts, or of the ssh config) names that host.
std::string SshFailureText(const std::string& destination, const std::string& sshErrors,
                           const std::string& jumpHosts = std::string());

// The message for a database connect through a working tunnel that failed,
// when ssh's standard error tells why (the SSH host refused the forward or
// could not reach the server); "" when it does not.
std::string ForwardFailureText(const std::string& destination, const std::string& dbHost,
                               unsigned int dbPort, const std::string& sshErrors);

// The last line of ssh's standard error worth showing ("" for none).
std::string LastSshMessage(const std::string& sshErrors);

// A question ssh asks through SSH_ASKPASS, and its answer.
struct SshPrompt {
    enum Kind {
        Secret,   // a password or passphrase: typed, not shown
        Confirm,  // yes or no (a host key never seen before)
        Notice,   // something to show, no answer (touch the hardware key)
    };
    Kind kind = Secret;
    std::string text;         // ssh's own words
    std::string destination;  // the tunnel's destination, for the title
    int repeat = 0;           // times this same text was asked in this tunnel before
};
// What ssh made of an answer, told once it is known (on the thread that makes
// the tunnel): true when the tunnel came up after it, false when ssh asked the
// same question again or the login failed. An attempt that ends another way
// (cancelled, failed at another step) tells nothing.
using SshVerdict = std::function<void(bool accepted)>;
// Called once, from any thread; nullopt cancels. The verdict may be empty.
using SshReply = std::function<void(std::optional<std::string> answer, SshVerdict verdict)>;
// Called on the thread that makes the tunnel; must not wait for the answer.
using SshPrompter = std::function<void(const SshPrompt& prompt, SshReply reply)>;

// Who answers ssh's questions, for every tunnel made from now on. Without one
// every question is answered as cancelled.
void SetSshPrompter(SshPrompter prompter);

// One tunnel: a private folder holding the forward's socket, and the ssh
// process that serves it. Destroying it ends ssh (and what it started) and
// waits for it, and removes the folder.
class SshTunnel {
public:
    // Makes the folder and starts ssh, waiting until the socket exists, ssh
    // has ended, or the calling thread's wait canceller fired. On failure
    // returns null with the message in *error.
    static std::unique_ptr<SshTunnel> Open(const SshTarget& target, const std::string& dbHost,
                                           unsigned int dbPort, std::string* error);
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    const SshTarget& Target() const { return target; }
    const std::string& SocketPath() const { return socketPath; }
    const std::string& Folder() const { return folder; }
    pid_t ProcessId() const;

    // Whether ssh still runs (from any thread).
    bool Alive();
    // "The SSH tunnel to X ended: <ssh's last message>" once ssh has ended,
    // "" while it runs.
    std::string EndedText();

    // Starts ssh again at the same socket when it has ended (a Reconnect), as
    // Open does. True when the tunnel runs.
    bool Restart(std::string* error);

    // The connect's error, with the reason ssh gives for a refused or
    // unreachable forward when it gives one (waits a moment for ssh's word).
    std::string ExplainConnectFailure(const std::string& clientError);

private:
    SshTunnel() = default;
    bool Start(std::string* error);
    void ReadErrors();
    void EndProcess();
    // Under the mutex: whether ssh has ended (noting how).
    bool CheckEnded();

    SshTarget target;
    std::string dbHost;
    unsigned int dbPort = 0;
    std::string folder;
    std::string socketPath;
    std::string askSocketPath;

    mutable std::mutex mutex;  // guards what follows
    pid_t pid = -1;
    bool reaped = false;  // ssh was waited for; pid names it no more
    int exitStatus = 0;
    int errorsFd = -1;
    std::string errors;
};

// Ends every tunnel's ssh still running and waits for them (at exit).
void EndAllSshTunnels();

// The ssh processes of tunnels still running (for tests).
std::vector<pid_t> RunningSshProcesses();
