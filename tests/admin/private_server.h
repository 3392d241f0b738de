#pragma once

// Private servers of the admin tests' own (a primary and replica, the nodes
// of a cluster) on 127.0.0.1, root over each one's socket, stopped by pid.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline unsigned FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    unsigned port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

struct PrivateServer {
    std::string dir;
    std::string socket;
    unsigned port = 0;
    int serverId = 0;
    pid_t pid = 0;

    // Makes the data folder and picks the port.
    bool Install(const std::string& folder, int id)
    {
        dir = folder;
        serverId = id;
        socket = dir + "/sock";
        std::filesystem::create_directories(dir);
        const std::string install = "mariadb-install-db --no-defaults --user=root --datadir=" + dir +
                                    "/data --skip-test-db --auth-root-authentication-method=socket "
                                    "--skip-name-resolve >" + dir + "/install.log 2>&1";
        // Two installs in the same second may clash: a second try on a clean folder works.
        if (std::system(install.c_str()) != 0) {
            std::filesystem::remove_all(dir + "/data");
            if (std::system(install.c_str()) != 0)
                return false;
        }
        port = FreePort();
        return port != 0;
    }

    // Starts the server on the installed folder without waiting for it.
    bool Launch(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args = {"mariadbd", "--no-defaults", "--user=root", "--datadir=" + dir + "/data",
                                         "--socket=" + socket, "--pid-file=" + dir + "/pid",
                                         "--port=" + std::to_string(port), "--bind-address=127.0.0.1",
                                         "--skip-name-resolve", "--log-error=" + dir + "/error.log",
                                         "--server-id=" + std::to_string(serverId)};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        extern char** environ;
        return posix_spawnp(&pid, "mariadbd", nullptr, nullptr, argv.data(), environ) == 0;
    }

    // Waits until the server answers over its socket.
    bool WaitReady(int seconds = 10)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            if (Sql("SELECT 1"))
                return true;
            if (pid <= 0)
                return false;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = 0;  // it ended (see its error.log)
                return false;
            }
            usleep(50000);
        }
        return false;
    }

    bool Start(const std::string& folder, int id, const std::vector<std::string>& extra)
    {
        return Install(folder, id) && Launch(extra) && WaitReady();
    }

    bool Sql(const std::string& sql) const
    {
        const std::string command =
            "mariadb --no-defaults --socket=" + socket + " -uroot -e \"" + sql + "\" >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // The first column of the statement's first row, "" when it fails.
    std::string Value(const std::string& sql) const
    {
        const std::string command =
            "mariadb --no-defaults --socket=" + socket + " -uroot -N -e \"" + sql + "\" 2>/dev/null";
        std::string text;
        if (FILE* out = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, out))
                text += buffer;
            pclose(out);
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const size_t tab = text.find('\t');
        return tab == std::string::npos ? text : text.substr(tab + 1);
    }

    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = 0;
        }
    }
    ~PrivateServer() { Stop(); }
};
