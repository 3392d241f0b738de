#include "db/ssh_tunnel.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/cancellable_wait.h"
#include "db/ssh_askpass.h"

extern char** environ;

namespace {

// How long ending ssh waits for it to go on its own before it is killed.
constexpr auto endGrace = std::chrono::milliseconds(2000);
// How long a failed connect waits for ssh to say why the forward failed.
constexpr int forwardWordMs = 500;
// How much of ssh's standard error is kept.
constexpr size_t keptErrors = 16 * 1024;
// How long the asker may take to send its question once connected.
constexpr int requestMs = 2000;

// Held just to set or copy the prompter, not while it runs, so a prompter may take its time or set
// another one.
std::mutex prompterMutex;
SshPrompter currentPrompter;

// Every ssh started and not yet waited for, by process id (its process group
// has the same id). Waiting for one happens only under this lock, so a pid
// here is never one the system gave to another process meanwhile.
std::mutex registryMutex;
std::set<pid_t> running;
// An entry stays until the tunnel that owns the pid collects it in CheckEnded or EndProcess.
std::map<pid_t, int> endStatus;  // of those reaped by EndAllSshTunnels

bool HasBadCharacter(const std::string& text)
{
    // Unsigned, so that the bytes of UTF-8 text above 0x7f are not negative and pass the test;
    // blanks, control characters and DEL do not.
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f)
            return true;
    return false;
}

std::vector<std::string> Lines(const std::string& text)
{
    // Empty lines are kept, and so is a last line without a newline: "a\r\n\nb" gives "a", "" and
    // "b".
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool AuthenticationFailed(const std::string& sshErrors)
{
    return Contains(sshErrors, "Permission denied") || Contains(sshErrors, "Too many authentication failures") ||
           Contains(sshErrors, "No more authentication methods");
}

// Sends the signal to ssh's process group (ssh, and a ProxyJump or
// ProxyCommand it started).
void SignalGroup(pid_t pid, int signal)
{
    ::kill(-pid, signal);
}

// Under registryMutex: whether ssh has ended; reaps it when it has.
bool Ended(pid_t pid, int* status)
{
    // A pid no longer registered was reaped earlier. *status is then set only when
    // EndAllSshTunnels left one, so callers start it at 0.
    if (running.count(pid) == 0) {
        const auto found = endStatus.find(pid);
        if (found != endStatus.end())
            *status = found->second;
        return true;
    }
    int result = 0;
    pid_t done;
    do
        done = ::waitpid(pid, &result, WNOHANG);
    while (done < 0 && errno == EINTR);
    // Zero means still running. A failed waitpid falls through and counts as ended, with status 0,
    // so that no caller waits forever for a process that is not there.
    if (done == 0)
        return false;
    running.erase(pid);
    *status = result;
    return true;
}

// Under registryMutex: ends ssh's group and waits for ssh, unless it was
// waited for already.
void EndLocked(pid_t pid, int* status)
{
    // Nothing is signalled once ssh was reaped: its id may by then belong to another process.
    if (running.count(pid) == 0 || Ended(pid, status))
        return;
    SignalGroup(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + endGrace;
    // Looks every 5 ms until the grace is over. registryMutex stays held meanwhile, so checks on
    // other tunnels can wait up to about 2 seconds here.
    while (!Ended(pid, status)) {
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking wait that follows is expected
            // to be short.
            SignalGroup(pid, SIGKILL);
            int result = 0;
            while (::waitpid(pid, &result, 0) < 0 && errno == EINTR) {
            }
            running.erase(pid);
            *status = result;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What ssh started and left behind goes too (the group's id stays taken
    // while any of it lives).
    SignalGroup(pid, SIGKILL);
}

std::string ProgramPath()
{
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string.
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// A private folder for the sockets: under $XDG_RUNTIME_DIR (the user's own),
// or the system's temporary folder; mode 700 either way. The socket's path
// must fit a socket address.
std::string MakePrivateFolder(std::string* error)
{
    std::vector<std::string> bases;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        bases.push_back(runtime);
    const char* tmp = std::getenv("TMPDIR");
    bases.push_back(tmp && *tmp == '/' ? tmp : "/tmp");
    bases.push_back("/tmp");
    std::string lastError;
    for (const std::string& base : bases) {
        std::string pattern = base + "/orrery-ssh-XXXXXX";
        // The 16 leaves room for "/ask.sock", the longer of the two socket names with 9
        // characters, and the terminating zero. ListenAt copies the path without checking its
        // length and relies on this. With a sun_path of 108 bytes the pattern may have at most 91
        // characters.
        if (pattern.size() + 16 >= sizeof(sockaddr_un::sun_path))
            continue;
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (::mkdtemp(pattern.data())) {
            ::chmod(pattern.c_str(), 0700);
            return pattern;
        }
        lastError = base + ": " + std::strerror(errno);
    }
    *error = "No private folder for the SSH tunnel could be made (" + lastError + ").";
    return std::string();
}

int ListenAt(const std::string& path)
{
    // Non-blocking, so that accept4 returns at once when an asker has gone between poll and
    // accept.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    // The mode is set between bind and listen: connects are refused until listen, so none is
    // accepted under the wider mode.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SocketExists(const std::string& path)
{
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a socket does not count.
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether a socket bound at the path listens: ssh binds the forward's socket
// and only then listens on it, and a connect in between is refused. The
// kernel's table of Unix sockets tells (flag __SO_ACCEPTCON); where it cannot
// be read, a socket that exists is taken as ready.
bool SocketListening(const std::string& path)
{
    std::ifstream table("/proc/net/unix");
    if (!table)
        return true;
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        // The path is the last field. The blank before it rules out a longer path that merely ends
        // the same way: for "/x/db.sock", a line ending in "/tmp/x/db.sock" does not match.
        if (line.size() < path.size() || line.compare(line.size() - path.size(), path.size(), path) != 0 ||
            line[line.size() - path.size() - 1] != ' ')
            continue;
        // "Num: RefCount Protocol Flags Type St Inode Path"
        std::istringstream fields(line);
        std::string num, refCount, protocol, flags;
        fields >> num >> refCount >> protocol >> flags;
        // Flags are printed in hex, such as 00010000 for a listener. A match without the flag does
        // not end the search, since sockets accepted from a listener appear under the same path.
        if (std::strtoul(flags.c_str(), nullptr, 16) & 0x10000)
            return true;
    }
    return false;
}

std::string StatusText(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        return "ssh was ended by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
    }
    // ssh -N never finishes on its own with success: it ends so when it is
    // sent SIGTERM (it catches it), and says nothing.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "ssh was ended by a signal";
    if (WIFEXITED(status))
        return "ssh exited with status " + std::to_string(WEXITSTATUS(status));
    return "ssh ended";
}

// Where a prompt's answer arrives from any thread; the tunnel's wait wakes on
// its event.
struct AnswerSlot {
    std::mutex mutex;
    bool answered = false;
    std::optional<std::string> answer;
    SshVerdict verdict;
    int eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~AnswerSlot()
    {
        if (eventFd >= 0)
            ::close(eventFd);
    }
};

// Closes its descriptor when it goes. Setting fd to -1 directly hands the descriptor on without
// closing it, while Reset closes the old one first.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void Reset(int other = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = other;
    }
};

}  // namespace

// An empty result means no problem. That includes a target with nothing filled in, which Open has
// to refuse by itself.
std::string SshTargetProblem(const SshTarget& target)
{
    if (target.destination.empty())
        return target.jumpHosts.empty() && target.identityFile.empty()
                   ? std::string()
                   : "Jump hosts and an identity file need an SSH destination.";
    // ssh would read a leading "-" as an option.
    if (target.destination[0] == '-' || HasBadCharacter(target.destination))
        return "The SSH destination must not start with \"-\" or hold blanks.";
    std::string hop;
    // Goes one step past the end so that the last hop is checked like those before a comma. "a,,b"
    // and "a," are refused for their empty hop; with no jump hosts at all the check is skipped.
    for (size_t i = 0; i <= target.jumpHosts.size(); ++i) {
        if (i < target.jumpHosts.size() && target.jumpHosts[i] != ',') {
            hop += target.jumpHosts[i];
            continue;
        }
        if (!target.jumpHosts.empty() && (hop.empty() || hop[0] == '-' || HasBadCharacter(hop)))
            return "Each jump host must be a host or user@host[:port], separated by commas, without "
                   "blanks, and must not start with \"-\".";
        hop.clear();
    }
    return std::string();
}

// Splits off a trailing port and returns the text unchanged when there is none. "user@host:2222"
// gives "user@host" and "2222"; "[::1]:22" gives "::1" and "22". "::1" stays whole, because the
// part before its last colon is itself a colon. "host:" stays whole too. The port is checked for
// digits, not for its range.
SshDestination SplitSshDestination(const std::string& destination)
{
    SshDestination split{destination, std::string()};
    const size_t colon = destination.rfind(':');
    if (colon == std::string::npos || colon + 1 == destination.size())
        return split;
    const std::string port = destination.substr(colon + 1);
    for (char c : port)
        if (c < '0' || c > '9')
            return split;
    std::string host = destination.substr(0, colon);
    const size_t at = host.rfind('@');
    // Keeps the "@", so that user + name below joins up again; empty when no user is given.
    const std::string user = at == std::string::npos ? std::string() : host.substr(0, at + 1);
    std::string name = at == std::string::npos ? host : host.substr(at + 1);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    else if (name.find(':') != std::string::npos || name.find('[') != std::string::npos)
        return split;  // an IPv6 address without brackets: no port in it
    if (name.empty())
        return split;
    return SshDestination{user + name, port};
}

// Builds the arguments after the program name; Start puts "ssh" in front. ExitOnForwardFailure
// makes ssh end when it cannot set up the forward, which Start notices as an ended process instead
// of waiting on.
std::vector<std::string> SshArguments(const SshTarget& target, const std::string& dbHost,
                                      unsigned int dbPort, const std::string& socketPath)
{
    std::vector<std::string> args = {
        "-N",
        "-o", "ExitOnForwardFailure=yes",
        "-o", "ConnectTimeout=10",
        "-o", "ServerAliveInterval=15",
        "-o", "ServerAliveCountMax=3",
        // The tunnel is this process's own: not a forward added to a shared
        // master connection that would outlive it, nor an ssh gone to the
        // background.
        "-o", "ControlMaster=no",
        "-o", "ControlPath=none",
        "-o", "ForkAfterAuthentication=no",
        "-o", "StreamLocalBindMask=0177",
        "-o", "StreamLocalBindUnlink=yes",
    };
    if (!target.jumpHosts.empty()) {
        args.push_back("-J");
        args.push_back(target.jumpHosts);
    }
    if (!target.identityFile.empty()) {
        args.push_back("-i");
        args.push_back(target.identityFile);
    }
    const SshDestination destination = SplitSshDestination(target.destination);
    if (!destination.port.empty()) {
        args.push_back("-p");
        args.push_back(destination.port);
    }
    std::string host = dbHost.empty() ? std::string("localhost") : dbHost;
    // Colons separate the parts of -L, so an IPv6 address needs brackets: "::1" with port 0 gives
    // socketPath:[::1]:3306.
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    args.push_back("-L");
    args.push_back(socketPath + ":" + host + ":" + std::to_string(dbPort == 0 ? 3306 : dbPort));
    // Ends the options, so the destination cannot be taken for one.
    args.push_back("--");
    args.push_back(destination.host);
    return args;
}

std::string LastSshMessage(const std::string& sshErrors)
{
    const std::vector<std::string> lines = Lines(sshErrors);
    // Searches from the end, because the reason for a failure tends to be ssh's last line. Blank
    // lines, debug output and the note about a newly added host key are passed over; if nothing
    // else is there, the result is empty.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->find_first_not_of(" \t") == std::string::npos)
            continue;
        if (line->rfind("Warning: Permanently added", 0) == 0 || line->rfind("debug", 0) == 0)
            continue;
        return *line;
    }
    return std::string();
}

namespace {

// A refused login as ssh told it: the line with its reason, and which host
// refused. Through jump hosts every ssh of the chain shares the standard
// error: the one that was refused says why, and each ssh beyond it then
// finds the connection through its proxy closed ("Connection closed by
// UNKNOWN port 65535": the proxy has no address). The number of those
// closings tells how far along the chain the refusal was.
std::string AuthenticationFailureText(const std::string& destination, const std::string& jumpHosts,
                                      const std::string& sshErrors)
{
    const std::vector<std::string> lines = Lines(sshErrors);
    std::size_t denied = lines.size();
    for (std::size_t i = lines.size(); i-- > 0;)
        if (AuthenticationFailed(lines[i])) {
            denied = i;
            break;
        }
    const std::string reason = denied < lines.size() ? lines[denied] : LastSshMessage(sshErrors);
    std::size_t closings = 0;
    for (std::size_t i = denied + 1; i < lines.size(); ++i)
        if (Contains(lines[i], "by UNKNOWN port"))
            ++closings;
    if (closings == 0)
        return "SSH authentication to " + destination + " failed: " + reason;
    std::vector<std::string> jumps;
    std::string jump;
    for (char c : jumpHosts + ",") {
        if (c != ',') {
            jump += c;
        } else if (!jump.empty()) {
            jumps.push_back(jump);
            jump.clear();
        }
    }
    std::string refused;
    if (closings <= jumps.size()) {
        refused = jumps[jumps.size() - closings];
    } else {
        // A jump host of the ssh config: named as ssh names it ("user@host: ...").
        const std::size_t colon = reason.find(": ");
        refused = colon != std::string::npos && reason.find('@') < colon ? reason.substr(0, colon) : std::string();
    }
    return "SSH authentication to the jump host " + (refused.empty() ? std::string() : refused + " ") +
           "on the way to " + destination + " failed: " + reason;
}

}  // namespace

std::string SshFailureText(const std::string& destination, const std::string& sshErrors,
                           const std::string& jumpHosts)
{
    std::string last = LastSshMessage(sshErrors);
    const std::string on = " " + destination;
    if (Contains(sshErrors, "REMOTE HOST IDENTIFICATION HAS CHANGED")) {
        // ssh's whole warning: it names the key, its fingerprint and the
        // known_hosts line to look at.
        std::string text;
        for (const std::string& line : Lines(sshErrors))
            if (line.rfind("Warning: Permanently added", 0) != 0)
                text += line + "\n";
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return "The host key of the SSH host" + on + " has changed, so the tunnel was refused:\n" + text;
    }
    if (Contains(sshErrors, "Host key verification failed"))
        return "The host key of the SSH host" + on + " was not accepted: " + last;
    if (AuthenticationFailed(sshErrors))
        return AuthenticationFailureText(destination, jumpHosts, sshErrors);
    for (const char* unreachable :
         {"Could not resolve hostname", "Connection refused", "Connection timed out", "No route to host",
          "Network is unreachable", "kex_exchange_identification", "Connection closed by",
          "Connection reset by"})
        if (Contains(sshErrors, unreachable))
            return "The SSH host" + on + " cannot be reached: " + last;
    if (Contains(sshErrors, "forwarding") || Contains(sshErrors, "forward"))
        return "The SSH client could not set up the forward through" + on + ": " + last;
    if (last.empty())
        last = "ssh ended without a message";
    return "The SSH tunnel to" + on + " could not be made: " + last;
}

// Looks for the first "open failed" line, which ssh prints when a connection through a working
// tunnel cannot be passed on. "channel 2: open failed: connect failed: Connection refused" becomes
// a database server that cannot be reached. Empty when ssh has said nothing of the kind.
std::string ForwardFailureText(const std::string& destination, const std::string& dbHost,
                               unsigned int dbPort, const std::string& sshErrors)
{
    const std::string server = (dbHost.empty() ? std::string("localhost") : dbHost) + ":" +
                               std::to_string(dbPort == 0 ? 3306 : dbPort);
    for (const std::string& line : Lines(sshErrors)) {
        if (!Contains(line, "open failed"))
            continue;
        if (Contains(line, "administratively prohibited"))
            return "The SSH host " + destination + " refused to forward to " + server + ": " + line;
        if (Contains(line, "connect failed"))
            return "The database server " + server + " cannot be reached from the SSH host " + destination +
                   ": " + line;
        return "The SSH host " + destination + " could not open the forward to " + server + ": " + line;
    }
    return std::string();
}

void SetSshPrompter(SshPrompter prompter)
{
    std::lock_guard<std::mutex> lock(prompterMutex);
    currentPrompter = std::move(prompter);
}

// When a step fails after the tunnel object is made, its destructor ends any process and removes
// the folder. *error is set on each path that returns null.
std::unique_ptr<SshTunnel> SshTunnel::Open(const SshTarget& target, const std::string& dbHost,
                                           unsigned int dbPort, std::string* error)
{
    const std::string problem = SshTargetProblem(target);
    if (!problem.empty() || target.empty()) {
        *error = problem.empty() ? "No SSH destination was given." : problem;
        return nullptr;
    }
    std::unique_ptr<SshTunnel> tunnel(new SshTunnel);
    tunnel->target = target;
    tunnel->dbHost = dbHost;
    tunnel->dbPort = dbPort;
    tunnel->folder = MakePrivateFolder(error);
    if (tunnel->folder.empty())
        return nullptr;
    tunnel->socketPath = tunnel->folder + "/db.sock";
    tunnel->askSocketPath = tunnel->folder + "/ask.sock";
    if (!tunnel->Start(error))
        return nullptr;
    return tunnel;
}

SshTunnel::~SshTunnel()
{
    // Before the lock, since EndProcess takes the same mutex, which is not recursive. Also before
    // the folder goes, so that ssh no longer uses the sockets in it.
    EndProcess();
    std::lock_guard<std::mutex> lock(mutex);
    if (errorsFd >= 0)
        ::close(errorsFd);
    if (!folder.empty()) {
        ::unlink(socketPath.c_str());
        ::unlink(askSocketPath.c_str());
        ::rmdir(folder.c_str());
    }
}

pid_t SshTunnel::ProcessId() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Tells what was last noticed; it does not look at the process itself.
    return reaped ? -1 : pid;
}

// The caller holds mutex. Once ssh has been reaped the answer comes from the flag, without another
// look at a pid the system may have reused. A tunnel without a process counts as ended.
bool SshTunnel::CheckEnded()
{
    if (pid < 0 || reaped)
        return true;
    std::lock_guard<std::mutex> registry(registryMutex);
    int status = 0;
    if (!Ended(pid, &status))
        return false;
    reaped = true;
    exitStatus = status;
    // The status now lives in exitStatus; left here, it could be taken for that of a later ssh
    // with the same pid.
    endStatus.erase(pid);
    return true;
}

// Leaves pid at -1, so a second call does nothing and Start can set a new process.
void SshTunnel::EndProcess()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (pid < 0)
        return;
    // A reaped pid must not be signalled, so the registry is left alone then.
    if (!reaped) {
        std::lock_guard<std::mutex> registry(registryMutex);
        int status = 0;
        EndLocked(pid, &status);
        endStatus.erase(pid);
    }
    pid = -1;
    reaped = false;
}

// The caller holds mutex. Takes what is there now and does not wait: the descriptor is
// non-blocking, so an empty pipe gives EAGAIN and ends the loop.
void SshTunnel::ReadErrors()
{
    if (errorsFd < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(errorsFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero means that every writer has closed the pipe. Left open, it would make each
            // later poll return at once.
            if (n == 0) {
                ::close(errorsFd);
                errorsFd = -1;
            }
            break;
        }
        errors.append(buffer, static_cast<size_t>(n));
    }
    // The oldest text goes first: with 100 bytes too many, the first 100 are dropped, because the
    // messages are looked for near the end.
    if (errors.size() > keptErrors)
        errors.erase(0, errors.size() - keptErrors);
}

bool SshTunnel::Alive()
{
    std::lock_guard<std::mutex> lock(mutex);
    return !CheckEnded();
}

// Empty while ssh runs. ReadErrors comes after the check, so it also picks up what ssh wrote just
// before it ended.
std::string SshTunnel::EndedText()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!CheckEnded())
        return std::string();
    ReadErrors();
    std::string last = LastSshMessage(errors);
    if (last.empty())
        last = reaped ? StatusText(exitStatus) : "ssh was ended";
    return "The SSH tunnel to " + target.destination + " ended: " + last;
}

bool SshTunnel::Restart(std::string* error)
{
    if (Alive())
        return true;
    // Needed even though ssh has ended: it clears pid and reaped for the next process.
    EndProcess();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Otherwise the old ssh's messages would be taken as the reason if the new one fails.
        errors.clear();
    }
    return Start(error);
}

// For a client whose connect through the tunnel has failed: ssh may report the cause a moment
// later than the client sees the failure. Returns ssh's explanation as soon as there is one, else
// clientError unchanged.
std::string SshTunnel::ExplainConnectFailure(const std::string& clientError)
{
    std::unique_lock<std::mutex> lock(mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forwardWordMs);
    for (;;) {
        ReadErrors();
        const std::string text = ForwardFailureText(target.destination, dbHost, dbPort, errors);
        if (!text.empty())
            return text;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With the pipe closed nothing more can arrive, so the rest of the time is not waited out.
        if (errorsFd < 0 || left.count() <= 0)
            break;
        pollfd pfd{errorsFd, POLLIN, 0};
        // Released during the wait so that Alive or Errors on another thread is not held up.
        lock.unlock();
        ::poll(&pfd, 1, static_cast<int>(left.count()));
        lock.lock();
    }
    return clientError;
}

bool SshTunnel::Start(std::string* error)
{
    ::unlink(socketPath.c_str());
    Fd listener(ListenAt(askSocketPath));
    if (listener.fd < 0) {
        *error = "The SSH tunnel's private socket could not be made in " + folder + ": " + std::strerror(errno);
        return false;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::string("The SSH client could not be started: ") + std::strerror(errno);
        return false;
    }
    Fd errorsRead(pipeFds[0]);
    Fd errorsWrite(pipeFds[1]);

    std::vector<std::string> args = SshArguments(target, dbHost, dbPort, socketPath);
    args.insert(args.begin(), "ssh");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string item = *entry;
        if (item.rfind("SSH_ASKPASS=", 0) == 0 || item.rfind("SSH_ASKPASS_REQUIRE=", 0) == 0 ||
            item.rfind(std::string(kAskpassSocketVariable) + "=", 0) == 0)
            continue;
        env.push_back(item);
    }
    env.push_back("SSH_ASKPASS=" + ProgramPath());
    env.push_back("SSH_ASKPASS_REQUIRE=force");
    env.push_back(std::string(kAskpassSocketVariable) + "=" + askSocketPath);
    std::vector<char*> envp;
    for (std::string& item : env)
        envp.push_back(item.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorsWrite.fd, 2);
    // Nothing else of this process's (sockets to servers, the window
    // system's) goes to ssh.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A group of its own, so that ending it also ends the ssh of a ProxyJump.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t child = -1;
    int spawned;
    {
        // Registered before anything can wait for it.
        std::lock_guard<std::mutex> registry(registryMutex);
        spawned = ::posix_spawnp(&child, "ssh", &actions, &attr, argv.data(), envp.data());
        if (spawned == 0)
            running.insert(child);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        *error = spawned == ENOENT
                     ? "The SSH client (ssh) is not installed, so the tunnel to " + target.destination +
                           " cannot be made. Install OpenSSH's client (Debian's package openssh-client)."
                     : std::string("The SSH client could not be started: ") + std::strerror(spawned);
        return false;
    }
    errorsWrite.Reset();
    {
        std::lock_guard<std::mutex> lock(mutex);
        pid = child;
        errorsFd = errorsRead.fd;
        errorsRead.fd = -1;
        ::fcntl(errorsFd, F_SETFL, ::fcntl(errorsFd, F_GETFL) | O_NONBLOCK);
    }

    std::map<std::string, int> asked;
    Fd asker;  // the askpass waiting for its answer
    std::shared_ptr<AnswerSlot> slot;
    SshPrompt::Kind pendingKind = SshPrompt::Secret;
    std::string pendingText;
    // Answers given whose verdict is still to come, by question.
    std::vector<std::pair<std::string, SshVerdict>> given;
    auto tell = [&](bool accepted, const std::string* question) {
        for (auto it = given.begin(); it != given.end();) {
            if (question && it->first != *question) {
                ++it;
                continue;
            }
            const SshVerdict verdict = std::move(it->second);
            it = given.erase(it);
            verdict(accepted);
        }
    };
    const int cancelFd = ArmedCancelFd();
    auto fail = [&](const std::string& message) {
        EndProcess();
        *error = message;
        return false;
    };
    for (;;) {
        // (Bound but not listening yet: looked at again on the next turn.)
        if (SocketExists(socketPath) && SocketListening(socketPath)) {
            tell(true, nullptr);
            return true;
        }
        int status = 0;
        bool ended;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = CheckEnded();
            status = exitStatus;
        }
        if (ended) {
            std::unique_lock<std::mutex> lock(mutex);
            // What ssh wrote last, up to the end of the pipe (a ProxyJump's
            // ssh may hold it a moment longer).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (errorsFd >= 0 && std::chrono::steady_clock::now() < deadline) {
                pollfd pfd{errorsFd, POLLIN, 0};
                ::poll(&pfd, 1, 20);
                ReadErrors();
            }
            const std::string text = SshFailureText(target.destination, errors, target.jumpHosts);
            const bool refused = AuthenticationFailed(errors);
            lock.unlock();
            if (refused)
                tell(false, nullptr);
            return fail(text.empty() ? StatusText(status) : text);
        }

        pollfd fds[6];
        nfds_t count = 0;
        auto add = [&](int fd) {
            if (fd < 0)
                return -1;
            fds[count] = pollfd{fd, POLLIN, 0};
            return static_cast<int>(count++);
        };
        int errorsIndex;
        {
            std::lock_guard<std::mutex> lock(mutex);
            errorsIndex = add(errorsFd);
        }
        const int cancelIndex = add(cancelFd);
        const int listenIndex = asker.fd < 0 ? add(listener.fd) : -1;
        const int answerIndex = slot ? add(slot->eventFd) : -1;
        // The forward's socket is looked for every millisecond: a watch of
        // the folder (inotify) wakes at once, but ending the watch waits for
        // the kernel's grace period, which took 7-16 ms here, more than the
        // looking costs. While ssh waits for the user's answer its socket
        // cannot come.
        const int ready = ::poll(fds, count, slot ? 200 : 1);
        if (ready < 0 && errno != EINTR)
            return fail(std::string("Waiting for the SSH tunnel failed: ") + std::strerror(errno));
        if (ready <= 0)
            continue;
        if (cancelIndex >= 0 && fds[cancelIndex].revents)
            return fail("The SSH tunnel was cancelled.");
        if (errorsIndex >= 0 && fds[errorsIndex].revents) {
            std::lock_guard<std::mutex> lock(mutex);
            ReadErrors();
        }
        if (answerIndex >= 0 && fds[answerIndex].revents) {
            std::optional<std::string> answer;
            SshVerdict verdict;
            bool answered;
            {
                std::lock_guard<std::mutex> lock(slot->mutex);
                answered = slot->answered;
                answer = slot->answer;
                verdict = std::move(slot->verdict);
            }
            if (answered) {
                // Cancelling a password or passphrase ends the login: ssh
                // would otherwise go on with an empty one.
                if (!answer && pendingKind == SshPrompt::Secret)
                    return fail("The SSH login to " + target.destination + " was cancelled.");
                if (answer && verdict)
                    given.emplace_back(pendingText, std::move(verdict));
                WriteAskAnswer(asker.fd, answer);
                asker.Reset();
                slot.reset();
            }
        }
        if (listenIndex >= 0 && fds[listenIndex].revents) {
            Fd client(::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC));
            if (client.fd < 0)
                continue;
            const std::optional<AskRequest> request = ReadAskRequest(client.fd, requestMs);
            if (!request)
                continue;
            SshPrompt prompt;
            prompt.kind = request->kind == 'c' ? SshPrompt::Confirm
                          : request->kind == 'n' ? SshPrompt::Notice
                                                 : SshPrompt::Secret;
            prompt.text = request->text;
            prompt.destination = target.destination;
            prompt.repeat = asked[request->text]++;
            // The same question again: ssh did not take the last answer.
            tell(false, &request->text);
            SshPrompter prompter;
            {
                std::lock_guard<std::mutex> lock(prompterMutex);
                prompter = currentPrompter;
            }
            if (prompt.kind == SshPrompt::Notice || !prompter) {
                if (prompter)
                    prompter(prompt, [](std::optional<std::string>, SshVerdict) {});
                WriteAskAnswer(client.fd, prompt.kind == SshPrompt::Notice
                                              ? std::optional<std::string>(std::string())
                                              : std::nullopt);
                continue;
            }
            slot = std::make_shared<AnswerSlot>();
            pendingKind = prompt.kind;
            pendingText = request->text;
            asker.Reset(client.fd);
            client.fd = -1;
            prompter(prompt, [slot = slot](std::optional<std::string> answer, SshVerdict verdict) {
                {
                    std::lock_guard<std::mutex> lock(slot->mutex);
                    if (slot->answered)
                        return;
                    slot->answered = true;
                    slot->answer = std::move(answer);
                    slot->verdict = std::move(verdict);
                }
                const std::uint64_t one = 1;
                (void)!::write(slot->eventFd, &one, sizeof one);
            });
        }
    }
}

void EndAllSshTunnels()
{
    std::lock_guard<std::mutex> registry(registryMutex);
    // A copy, because EndLocked erases from running during the loop.
    const std::set<pid_t> pids = running;
    for (pid_t pid : pids) {
        int status = 0;
        EndLocked(pid, &status);
        // Kept for the tunnel object, which still has this pid and asks for its status later.
        endStatus[pid] = status;
    }
}

std::vector<pid_t> RunningSshProcesses()
{
    std::lock_guard<std::mutex> registry(registryMutex);
    std::vector<pid_t> pids;
    // Copied for the same reason: Ended removes a process it finds finished.
    const std::set<pid_t> started = running;
    for (pid_t pid : started) {
        int status = 0;
        if (!Ended(pid, &status))
            pids.push_back(pid);
    }
    return pids;
}
