#pragma once

// The OpenSSH servers of the test script (scripts/lib/services.sh,
// start_ssh_servers) and what a test needs to use them: ssh on PATH runs with
// the test's config (ORRERY_SSH_CONFIG), never the user's files; ssh's
// questions are answered by the test.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "db/ssh_tunnel.h"

struct SshTestServers {
    std::string dir;          // keys, configs, logs
    std::string config;       // the ssh config the wrapper passes with -F
    std::string bin;          // holds the wrapper named ssh
    unsigned int port = 0;    // db-bastion
    unsigned int noForwardPort = 0;  // db-noforward: forwarding refused
    unsigned int innerPort = 0;      // db-inner, through db-bastion
    std::string agentSocket;  // an ssh-agent holding agent_key
    std::string passphrase;   // of passphrase_key
};

// Null, with a test failure added, when the test script started no SSH servers.
inline const SshTestServers* SshTestServersParams()
{
    static const SshTestServers servers = [] {
        auto env = [](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value ? value : "");
        };
        SshTestServers s;
        s.dir = env("ORRERY_SSH_DIR");
        s.config = env("ORRERY_SSH_CONFIG");
        s.bin = env("ORRERY_SSH_BIN");
        s.port = static_cast<unsigned int>(std::atoi(env("ORRERY_SSH_PORT").c_str()));
        s.noForwardPort = static_cast<unsigned int>(std::atoi(env("ORRERY_SSH_NOFORWARD_PORT").c_str()));
        s.innerPort = static_cast<unsigned int>(std::atoi(env("ORRERY_SSH_INNER_PORT").c_str()));
        s.agentSocket = env("ORRERY_SSH_AUTH_SOCK");
        s.passphrase = env("ORRERY_SSH_PASSPHRASE");
        return s;
    }();
    if (servers.port == 0 || servers.config.empty()) {
        ADD_FAILURE() << "no SSH test servers: run the tests through scripts/test.sh";
        return nullptr;
    }
    return &servers;
}

// Sets (or with nullptr unsets) an environment variable for the life of the object.
class SshScopedEnv {
public:
    SshScopedEnv(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old, had = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~SshScopedEnv()
    {
        if (had)
            ::setenv(name, previous.c_str(), 1);
        else
            ::unsetenv(name);
    }
    SshScopedEnv(const SshScopedEnv&) = delete;
    SshScopedEnv& operator=(const SshScopedEnv&) = delete;

private:
    const char* name;
    std::string previous;
    bool had = false;
};

// ssh from the wrapper, with the test servers' config (or another given).
class SshTestPath {
public:
    explicit SshTestPath(const SshTestServers& servers, const std::string& config = std::string())
        : path("PATH", (servers.bin + ":" + CurrentPath()).c_str()),
          configVar("ORRERY_SSH_CONFIG", (config.empty() ? servers.config : config).c_str())
    {
    }

private:
    static std::string CurrentPath()
    {
        const char* current = std::getenv("PATH");
        return current ? current : "/usr/bin:/bin";
    }
    SshScopedEnv path;
    SshScopedEnv configVar;
};

inline std::string SshReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void SshWriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file's permission bits, -1 when it does not exist.
inline int SshFileMode(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

inline bool SshProcessGone(pid_t pid)
{
    return pid <= 0 || ::kill(pid, 0) != 0;
}

// A copy of the test config whose known_hosts is another file: `knownHosts`
// is written there. Returns the config's path.
inline std::string SshConfigWithKnownHosts(const SshTestServers& servers, const std::string& name,
                                           const std::string& knownHosts)
{
    const std::string hostsPath = servers.dir + "/" + name + ".known_hosts";
    SshWriteFile(hostsPath, knownHosts);
    std::string config = SshReadFile(servers.config);
    const std::string from = servers.dir + "/known_hosts";
    const size_t at = config.find(from);
    if (at != std::string::npos)
        config.replace(at, from.size(), hostsPath);
    const std::string configPath = servers.dir + "/" + name + ".ssh_config";
    SshWriteFile(configPath, config);
    return configPath;
}

// The base of the tests that make tunnels: the test servers, and the test's
// ssh first on PATH, for each test. A test that holds connections releases
// them in its own TearDown and then calls LeaveNoSsh(): no tunnel's ssh may
// still run then. A subclass's SetUp calls this SetUp first and returns when
// the test was skipped.
class SshServersTest : public testing::Test {
protected:
    void SetUp() override
    {
        servers = SshTestServersParams();
        if (!servers)
            GTEST_SKIP();
        path = std::make_unique<SshTestPath>(*servers);
    }
    void TearDown() override { LeaveNoSsh(); }

    void LeaveNoSsh()
    {
        path.reset();
        EXPECT_TRUE(RunningSshProcesses().empty()) << "an ssh outlived its tunnel";
    }

    const SshTestServers* servers = nullptr;
    std::unique_ptr<SshTestPath> path;
};
