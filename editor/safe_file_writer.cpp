#include "editor/safe_file_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

wxString ErrnoText(int error)
{
    return wxString(std::strerror(error), wxConvLibc);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every symbolic link along the last component followed, also
// when the final target does not exist yet (it is then created). Empty, with
// errno set, on a loop or an unreadable link.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0)
            return std::string();
        if (static_cast<std::size_t>(length) >= link.size()) {
            // The link changed under us; read it again with more room.
            --hops;
            continue;
        }
        const std::string to(link.data(), static_cast<std::size_t>(length));
        path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
    errno = ELOOP;
    return std::string();
}

std::string TemporaryNameBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    static std::random_device random;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%08x", static_cast<long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned>(random()));
    return FolderOf(target) + "/." + NameOf(target) + suffix;
}

}  // namespace

SafeFileWriter::~SafeFileWriter()
{
    Discard();
}

bool SafeFileWriter::Fail(const wxString& reason)
{
    failed = true;
    error = reason;
    return false;
}

bool SafeFileWriter::FailWithErrno()
{
    return Fail(ErrnoText(errno));
}

bool SafeFileWriter::Open(const wxString& path)
{
    Discard();
    failed = false;
    written = 0;
    error.clear();

    const wxScopedCharBuffer name = path.fn_str();
    if (!name.data() || !*name.data())
        return Fail("no file name");
    target = FollowLinks(name.data());
    if (target.empty())
        return FailWithErrno();

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return FailWithErrno();
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return Fail("it is a folder");
        if (!S_ISREG(old.st_mode))
            return Fail("it is not a regular file");
        if (::access(target.c_str(), W_OK) != 0)
            return FailWithErrno();
        // The superuser passes the test above for any file; a file that nobody
        // may write is still not one to replace.
        if ((old.st_mode & 0222) == 0)
            return Fail("the file is read-only");
    }

    // Renaming over a file with several names would leave the others with the
    // old text; those are written in place, like files whose folder is closed.
    if (!exists || old.st_nlink <= 1) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const std::string candidate = TemporaryNameBeside(target);
            // A new file gets 0666 less the creation mask from the system itself.
            const int opened = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                      exists ? 0600 : 0666);
            if (opened < 0) {
                if (errno == EEXIST)
                    continue;
                break;
            }
            bool kept = true;
            if (exists) {
                struct stat made {};
                kept = ::fstat(opened, &made) == 0;
                if (kept && (made.st_uid != old.st_uid || made.st_gid != old.st_gid))
                    kept = ::fchown(opened, old.st_uid, old.st_gid) == 0;
                // After the owner: changing it clears the set-id bits.
                kept = kept && ::fchmod(opened, old.st_mode & 07777) == 0;
            }
            if (!kept) {
                ::close(opened);
                ::unlink(candidate.c_str());
                break;
            }
            fd = opened;
            temporary = candidate;
        }
        if (fd >= 0)
            return true;
    }

    // In place: the old bytes stay until they are written over, and the file
    // is cut to the new length only when everything is written.
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return FailWithErrno();
    return true;
}

bool SafeFileWriter::Write(const void* data, std::size_t size)
{
    if (failed || fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FailWithErrno();
        }
        done += static_cast<std::size_t>(n);
    }
    written += size;
    return true;
}

bool SafeFileWriter::Commit()
{
    if (failed || fd < 0) {
        Discard();
        if (error.empty())
            error = "nothing was opened";
        return false;
    }
    bool ok = true;
    if (temporary.empty() && ::ftruncate(fd, static_cast<off_t>(written)) != 0)
        ok = FailWithErrno();
    if (ok && ::fsync(fd) != 0)
        ok = FailWithErrno();
    const int closed = ::close(fd);
    fd = -1;
    if (ok && closed != 0)
        ok = FailWithErrno();
    if (ok && !temporary.empty()) {
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            ok = FailWithErrno();
        else
            temporary.clear();
    }
    if (!ok)
        Discard();
    return ok;
}

void SafeFileWriter::Discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}

wxString WriteFileSafely(const wxString& path, const std::string& bytes)
{
    SafeFileWriter file;
    if (file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit())
        return wxString();
    return file.Error();
}
