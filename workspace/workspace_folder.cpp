#include "workspace/workspace_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "workspace/workspace_file.h"

namespace {

const char* const filePrefix = "workspace-";
const char* const fileSuffix = ".sqlite";

bool IsWorkspaceName(const std::string& name)
{
    const std::size_t prefix = std::strlen(filePrefix), suffix = std::strlen(fileSuffix);
    return name.size() > prefix + suffix && name.compare(0, prefix, filePrefix) == 0 &&
           name.compare(name.size() - suffix, suffix, fileSuffix) == 0;
}

std::string RandomHex()
{
    std::random_device device;
    std::mt19937_64 engine((static_cast<unsigned long long>(device()) << 32) ^ device() ^
                           static_cast<unsigned long long>(::getpid()));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(engine()));
    return text;
}

// A name beside path that no file has: path + ".damaged-<time>[-n]".
std::string AsideName(const std::string& path)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    struct stat info;
    for (int n = 2; ::lstat(name.c_str(), &info) == 0; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

std::string WorkspaceFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::string(state) + "/orrery";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/state/orrery";
}

bool MakeWorkspaceFolder(const std::string& folder, std::string* whyNot)
{
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        ::mkdir(folder.substr(0, at).c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (whyNot)
            *whyNot = folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (whyNot)
            *whyNot = folder + ": not a folder";
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && info.st_uid == ::getuid())
        ::chmod(folder.c_str(), 0700);
    return true;
}

HeldWorkspace::HeldWorkspace(HeldWorkspace&& other) noexcept : path(std::move(other.path)), fd(other.fd)
{
    other.fd = -1;
}

HeldWorkspace& HeldWorkspace::operator=(HeldWorkspace&& other) noexcept
{
    if (this != &other) {
        Release();
        path = std::move(other.path);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

void HeldWorkspace::Release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void HeldWorkspace::Remove()
{
    if (fd >= 0) {
        ::unlink(path.c_str());
        ::unlink((path + "-journal").c_str());
    }
    Release();
}

HeldWorkspace MakeOwnWorkspace(const std::string& folder, std::string* whyNot)
{
    if (!MakeWorkspaceFolder(folder, whyNot))
        return HeldWorkspace();
    const std::string name = std::string(filePrefix) + std::to_string(::getpid()) + "-" + RandomHex();
    const std::string hidden = folder + "/." + name + ".new";
    const std::string path = folder + "/" + name + fileSuffix;
    const int fd = ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (whyNot)
            *whyNot = hidden + ": " + std::strerror(errno);
        return HeldWorkspace();
    }
    // The lock goes with the file through the rename: no other program ever
    // sees the name unheld.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(hidden.c_str(), path.c_str()) != 0) {
        if (whyNot)
            *whyNot = path + ": " + std::strerror(errno);
        ::unlink(hidden.c_str());
        ::close(fd);
        return HeldWorkspace();
    }
    return HeldWorkspace(path, fd);
}

FreeWorkspaces TakeFreeWorkspaces(const std::string& folder)
{
    FreeWorkspaces found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    struct Candidate {
        std::string path;
        long long modified;
    };
    std::vector<Candidate> candidates;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsWorkspaceName(name))
            continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        candidates.push_back({path, static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.modified < b.modified; });

    for (const Candidate& candidate : candidates) {
        const int fd = ::open(candidate.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held: a running program's own.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        HeldWorkspace held(candidate.path, fd);
        struct stat info;
        // A program that ended before its first write leaves an empty file.
        if (::fstat(fd, &info) == 0 && info.st_size == 0) {
            held.Remove();
            continue;
        }
        std::string why;
        const int tabs = CountWorkspaceTabs(candidate.path, &why);
        if (tabs < 0) {
            const std::string aside = AsideName(candidate.path);
            if (::rename(candidate.path.c_str(), aside.c_str()) == 0) {
                ::rename((candidate.path + "-journal").c_str(), (aside + "-journal").c_str());
                found.damaged.push_back(why + "\nIt was kept as " + aside + ".");
            } else {
                found.damaged.push_back(why + "\nIt could not be renamed (" + std::strerror(errno) +
                                        ") and stays as it is.");
            }
            continue;
        }
        if (tabs == 0) {
            held.Remove();
            continue;
        }
        found.tabCount += tabs;
        found.files.push_back(std::move(held));
    }
    return found;
}
