/*
 * Works out where the profile file lives and makes the folders leading to it. The path rules take
 * the working folder and environment values as arguments; the parameterless functions read these
 * anew from the process at each call. A file in the working folder wins over the configuration
 * folder.
 */
#include "connect/profile_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kFileName = "Orrery.ini";

std::string Joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string ProfileFilePath(const std::string& workDir, const std::string& xdgConfigHome,
                            const std::string& home)
{
    const std::string local = Joined(workDir.empty() ? std::string(".") : workDir, kFileName);
    struct stat info {};
    // A folder of that name is passed over; stat follows links, so a dangling one does not count.
    if (::stat(local.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return local;
    const std::string folder = ConfigFolder(xdgConfigHome, home);
    // Without a usable base folder the local path is returned even when no file is there.
    return folder.empty() ? local : Joined(folder, kFileName);
}

std::string ConfigFolder(const std::string& xdgConfigHome, const std::string& home)
{
    // A relative value would move with the working folder; the base directory
    // rules say to ignore it.
    if (IsAbsolute(xdgConfigHome))
        return Joined(xdgConfigHome, "orrery");
    // A home of "/home/a" gives "/home/a/.config/orrery".
    if (IsAbsolute(home))
        return Joined(Joined(home, ".config"), "orrery");
    return std::string();
}

namespace {

std::string HomeFolder()
{
    std::string home = EnvValue("HOME");
    // An unset and an empty HOME look alike here; both fall back to the user database.
    if (home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()))
            home = entry->pw_dir ? entry->pw_dir : "";
    }
    return home;
}

}  // namespace

std::string CurrentProfileFilePath()
{
    std::string workDir = ".";
    // Given a null buffer, getcwd allocates the result, hence the free; on failure "." stays.
    if (char* cwd = ::getcwd(nullptr, 0)) {
        workDir = cwd;
        std::free(cwd);
    }
    return ProfileFilePath(workDir, EnvValue("XDG_CONFIG_HOME"), HomeFolder());
}

std::string CurrentConfigFolder()
{
    return ConfigFolder(EnvValue("XDG_CONFIG_HOME"), HomeFolder());
}

std::string MakeProfileFolder(const std::string& profileFile)
{
    const size_t slash = profileFile.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return std::string();
    const std::string folder = profileFile.substr(0, slash);
    // Each missing level from the top down; mkdir's mode is narrowed by the
    // umask, so the mode is set again on the folders made here.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        // For "/a/b" the levels are "/a", then "/a/b", where end is npos and substr takes the
        // whole string.
        const std::string level = folder.substr(0, end);
        struct stat info {};
        if (::stat(level.c_str(), &info) != 0) {
            // EEXIST is accepted: another process may have made the level since the stat, and its
            // mode is then left alone.
            if (::mkdir(level.c_str(), 0700) == 0)
                ::chmod(level.c_str(), 0700);
            else if (errno != EEXIST)
                return "cannot create the folder " + level + ": " + std::strerror(errno);
        } else if (!S_ISDIR(info.st_mode)) {
            return level + " is not a folder";
        }
        if (end == std::string::npos)
            break;
    }
    return std::string();
}
