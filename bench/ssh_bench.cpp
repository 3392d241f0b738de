// SSH tunnels beside the same steps done by hand, in the same run, pair by
// pair in alternating order:
//   ssh-connect, ssh-connect-jump: the program's connect through a tunnel
//     (the tunnel made as the connection dialog's attempt makes it, then the
//     client library's connect through its socket) against `ssh -N` with the
//     same forward started by hand, timed until its socket exists, plus a
//     connect through that socket. Directly to the SSH host, and through one
//     jump host.
//   ssh-select-1m: a 1,000,000-row SELECT read whole through a tunnel against
//     the same SELECT on a direct connection.
//
// Usage: ssh_bench [--pairs N] [CASE...]   (scripts/bench.sh ssh runs it; it
// needs the SSH servers of scripts/lib/services.sh)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <mysql.h>

#include "bench/bench_support.h"
#include "db/connect_params.h"
#include "db/connect_server.h"
#include "db/query_batch.h"
#include "db/ssh_askpass.h"
#include "db/ssh_tunnel.h"

extern char** environ;

namespace bench {
namespace {

const char* const rowsTable = "orrery_bench.rows_1000000";

// How long the last run took to have its tunnel (its socket ready), of its
// whole time; 0 for runs without one.
double lastTunnelSeconds = 0;

// For the host name localhost the client library uses a Unix socket instead of TCP, so the connect
// goes to the tunnel's socket.
ConnectParams ThroughSocket(const Server& server, const std::string& socket)
{
    ConnectParams params;
    params.host = "localhost";
    params.user = server.user;
    params.password = server.password;
    params.unixSocket = socket;
    return params;
}

// The program's way: the tunnel, then the connect through it.
double ProgramConnect(const Server& server, const std::string& destination)
{
    const double start = Now();
    std::string error;
    SshTarget target;
    target.destination = destination;
    std::unique_ptr<SshTunnel> tunnel = SshTunnel::Open(target, server.host, server.port, &error);
    if (!tunnel) {
        std::fprintf(stderr, "tunnel failed: %s\n", error.c_str());
        return -1;
    }
    lastTunnelSeconds = Now() - start;
    MYSQL* handle = NewHandle();
    const bool ok = ConnectWithParams(handle, ThroughSocket(server, tunnel->SocketPath())) != nullptr;
    const double seconds = Now() - start;
    if (!ok)
        std::fprintf(stderr, "program: %s\n", mysql_error(handle));
    CloseHandle(handle);
    return ok ? seconds : -1;
}

// By hand: ssh -N with the forward, until its socket exists, then the connect.
double HandConnect(const Server& server, const std::string& destination, const std::string& folder)
{
    const std::string socket = folder + "/hand.sock";
    ::unlink(socket.c_str());
    const double start = Now();
    std::vector<std::string> args = {"ssh", "-N", "-o", "ExitOnForwardFailure=yes", "-L",
                                     socket + ":" + server.host + ":" + std::to_string(server.port),
                                     destination};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "ssh", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "by hand: ssh could not be started\n");
        return -1;
    }
    struct stat info {};
    bool ready = false;
    while (!(ready = ::lstat(socket.c_str(), &info) == 0)) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "by hand: ssh ended\n");
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    lastTunnelSeconds = Now() - start;
    // ssh binds the socket before it listens on it: a connect in between is
    // refused, and a person would simply try again.
    MYSQL* handle = nullptr;
    bool ok = false;
    for (int attempt = 0; attempt < 200 && !ok; ++attempt) {
        CloseHandle(handle);
        handle = NewHandle();
        ok = ConnectWithParams(handle, ThroughSocket(server, socket)) != nullptr;
        if (!ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = Now() - start;
    if (!ok)
        std::fprintf(stderr, "by hand: %s\n", mysql_error(handle));
    CloseHandle(handle);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::unlink(socket.c_str());
    return ok ? seconds : -1;
}

double SelectAll(MYSQL* handle)
{
    lastTunnelSeconds = 0;
    const double start = Now();
    BatchPtr batch(RunBatch(handle, (std::string("select * from ") + rowsTable).c_str()));
    const double seconds = Now() - start;
    if (!batch->head || batch->head->kind != ResultRowSet || batch->head->rows != 1000000) {
        std::fprintf(stderr, "the select failed\n");
        return -1;
    }
    return seconds;
}

bool EnsureRows(const Server& server)
{
    MYSQL* handle = Connect(server, nullptr);
    if (!handle)
        return false;
    // The database is selected because the insert below names its sequence table without one.
    bool ok = Exec(handle, "create database if not exists orrery_bench") && Exec(handle, "use orrery_bench");
    BatchPtr count(RunBatch(handle, (std::string("select count(*) from ") + rowsTable).c_str()));
    if (ok && !(count->head->kind == ResultRowSet && count->head->Cell(1) &&
                std::atoll(count->head->Cell(1)) == 1000000)) {
        std::printf("creating %s...\n", rowsTable);
        std::string columns, values;
        for (int c = 0; c < 10; ++c) {
            columns += (c ? ", c" : "c") + std::to_string(c) + " varchar(16) not null";
            // One letter and nine digits: for c = 2 and seq = 7 the value is c000000007.
            values += std::string(c ? ", " : "") + "concat('" + char('a' + c) + "', lpad(seq, 9, '0'))";
        }
        ok = Exec(handle, std::string("drop table if exists ") + rowsTable) &&
             Exec(handle, std::string("create table ") + rowsTable + " (" + columns + ")") &&
             Exec(handle, std::string("insert into ") + rowsTable + " select " + values +
                              " from seq_1_to_1000000");
    }
    CloseHandle(handle);
    return ok;
}

struct Pair {
    double program = 0, reference = 0, load = 0;
    double programTunnel = 0, referenceTunnel = 0;  // of the times before
};

void Report(const char* name, const char* reference, double target, const std::vector<Pair>& pairs)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        if (p.programTunnel > 0)
            std::printf("  %s pair %zu: program %.3f s (tunnel %.3f + connect %.3f), %s %.3f s (tunnel %.3f + "
                        "connect %.3f), ratio %.3f, load %.2f\n",
                        name, i + 1, p.program, p.programTunnel, p.program - p.programTunnel, reference,
                        p.reference, p.referenceTunnel, p.reference - p.referenceTunnel, p.program / p.reference,
                        p.load);
        else
            std::printf("  %s pair %zu: program %.3f s, %s %.3f s, ratio %.3f, load %.2f\n", name, i + 1,
                        p.program, reference, p.reference, p.program / p.reference, p.load);
        ratios.push_back(p.program / p.reference);
    }
    std::sort(ratios.begin(), ratios.end());
    if (ratios.empty())
        return;
    const double median = ratios.size() % 2 ? ratios[ratios.size() / 2]
                                            : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    std::printf("%-18s median ratio %.3f (lowest %.3f, highest %.3f), target at most %.1fx: %s\n", name, median,
                ratios.front(), ratios.back(), target, median <= target ? "met" : "NOT MET");
}

// One warm-up pair (not counted), then `pairs` pairs in alternating order.
std::vector<Pair> RunPairs(int pairs, const std::function<double()>& program, const std::function<double()>& reference)
{
    std::vector<Pair> result;
    for (int i = -1; i < pairs; ++i) {
        Pair p;
        p.load = LoadNow();
        if (i % 2 == 0) {
            p.program = program();
            p.programTunnel = lastTunnelSeconds;
            p.reference = reference();
            p.referenceTunnel = lastTunnelSeconds;
        } else {
            p.reference = reference();
            p.referenceTunnel = lastTunnelSeconds;
            p.program = program();
            p.programTunnel = lastTunnelSeconds;
        }
        if (p.program <= 0 || p.reference <= 0) {
            std::printf("  a run failed\n");
            return {};
        }
        if (i >= 0)
            result.push_back(p);
    }
    return result;
}

}  // namespace
}  // namespace bench

// The askpass check has to come before the arguments are read, because in that role they are ssh's
// and not case names. A missed target is only printed; a nonzero status comes from a failed set-up
// or an unknown case.
int main(int argc, char** argv)
{
    using namespace bench;
    // ssh's askpass, as the program is.
    if (const std::optional<int> status = RunSshAskpassIfAsked(argc, argv))
        return *status;
    int pairs = 5;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        // Five pairs are the least that is run: --pairs 2 still gives five.
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(5, std::atoi(argv[++i]));
        else
            cases.push_back(argv[i]);
    }
    if (cases.empty())
        cases = {"ssh-connect", "ssh-connect-jump", "ssh-select-1m"};
    const Server server = ServerFromEnvironment();
    const char* folderVariable = std::getenv("ORRERY_BENCH_DIR");
    const std::string folder = folderVariable ? folderVariable : "/tmp";
    std::printf("uptime before: %s\n", LoadAverage().c_str());
    for (const std::string& c : cases) {
        if (c == "ssh-connect" || c == "ssh-connect-jump") {
            const std::string destination = c == "ssh-connect" ? "db-bastion" : "db-inner";
            Report(c.c_str(), "by hand", 1.2,
                   RunPairs(
                       pairs, [&] { return ProgramConnect(server, destination); },
                       [&] { return HandConnect(server, destination, folder); }));
        } else if (c == "ssh-select-1m") {
            // The rows are made over a direct connection before either side is timed.
            if (!EnsureRows(server))
                return 1;
            std::string error;
            SshTarget target;
            target.destination = "db-bastion";
            // The tunnel has to live until the last pair is done, since one handle's traffic goes
            // through it.
            std::unique_ptr<SshTunnel> tunnel = SshTunnel::Open(target, server.host, server.port, &error);
            MYSQL* through = NewHandle();
            if (!tunnel || !ConnectWithParams(through, ThroughSocket(server, tunnel->SocketPath()))) {
                std::fprintf(stderr, "no connection through the tunnel: %s\n", error.c_str());
                return 1;
            }
            MYSQL* direct = Connect(server, nullptr);
            // Both connections are open by now, so the pairs compare the reading alone and not the
            // connects.
            Report(c.c_str(), "direct", 1.3,
                   RunPairs(
                       pairs, [&] { return SelectAll(through); }, [&] { return SelectAll(direct); }));
            CloseHandle(through);
            CloseHandle(direct);
        } else {
            std::fprintf(stderr, "unknown case %s\n", c.c_str());
            return 2;
        }
    }
    std::printf("uptime after: %s\n", LoadAverage().c_str());
    EndAllSshTunnels();
    return 0;
}
