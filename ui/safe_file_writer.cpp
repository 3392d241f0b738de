#include "ui/safe_file_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/spill_file.h"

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
    damaged = false;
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
    // old text: their content is copied in at the end instead.
    if ((!exists || old.st_nlink <= 1) && OpenRenamed(exists, old))
        return true;
    return OpenCopied(exists);
}

// A named temporary file beside the target with its mode and owner, to be
// renamed over it. False (nothing left behind) when none can be made.
bool SafeFileWriter::OpenRenamed(bool exists, const struct stat& old)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TemporaryNameBeside(target);
        // A new file gets 0666 less the creation mask from the system itself.
        const int opened =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (opened < 0) {
            if (errno == EEXIST)
                continue;
            return false;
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
            return false;
        }
        fd = opened;
        temporary = candidate;
        return true;
    }
    return false;
}

// An unnamed temporary file whose bytes are copied into the target once
// complete: beside it, or in the folder of our temporary files when its own
// folder may not be written. The target is opened now, so a file that cannot
// be written is refused before anything is done, and kept open, untouched.
bool SafeFileWriter::OpenCopied(bool exists)
{
    if (!exists) {
        // No temporary file can be made beside it; the file itself cannot be
        // made there either. Say why.
        const int made = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made < 0)
            return FailWithErrno();
        // Made after all (a name too long for a temporary one beside it): the
        // new file takes the new content by copying, and goes if it never does.
        targetFd = made;
        createdTarget = true;
    } else {
        targetFd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (targetFd < 0)
            return FailWithErrno();
    }
    fd = MakeUnnamedFile(FolderOf(target));
    if (fd < 0)
        fd = MakeUnnamedFile(SpillFolder());
    if (fd < 0) {
        FailWithErrno();
        Discard();
        return false;
    }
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

// The complete temporary file's bytes into the target, then the target cut
// to their length. The space is claimed first: a disk that cannot hold the
// new content refuses it while the old content is still whole.
bool SafeFileWriter::CopyIntoTarget()
{
    const auto length = static_cast<off_t>(written);
    if (length > 0 && ::fallocate(targetFd, FALLOC_FL_KEEP_SIZE, 0, length) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return FailWithErrno();
    off_t from = 0;
    bool inKernel = true;
    std::vector<char> buffer;
    while (from < length) {
        const std::size_t step = static_cast<std::size_t>(std::min<off_t>(length - from, 8 << 20));
        ssize_t n = -1;
        if (inKernel) {
            off_t in = from, out = from;
            n = ::copy_file_range(fd, &in, targetFd, &out, step, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
                from == 0) {
                inKernel = false;
                continue;
            }
        } else {
            buffer.resize(1 << 20);
            n = ::pread(fd, buffer.data(), std::min(step, buffer.size()), from);
            if (n > 0) {
                damaged = true;
                ssize_t put = 0;
                while (put < n) {
                    const ssize_t m = ::pwrite(targetFd, buffer.data() + put, static_cast<std::size_t>(n - put),
                                               from + put);
                    if (m < 0 && errno == EINTR)
                        continue;
                    if (m <= 0)
                        return m < 0 ? FailWithErrno() : Fail(ErrnoText(ENOSPC));
                    put += m;
                }
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FailWithErrno();
        if (n == 0)
            return Fail("the temporary file ended early");
        damaged = true;
        from += n;
    }
    if (::ftruncate(targetFd, length) != 0) {
        damaged = true;
        return FailWithErrno();
    }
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
    if (targetFd >= 0) {
        ok = CopyIntoTarget();
        if (ok && ::fsync(targetFd) != 0)
            ok = FailWithErrno();
        const int closed = ::close(targetFd);
        targetFd = -1;
        if (ok && closed != 0)
            ok = FailWithErrno();
        if (!ok && damaged)
            error += "; the file was partly overwritten";
        if (ok) {
            createdTarget = false;
            damaged = false;
        }
        Discard();
        return ok;
    }
    if (::fsync(fd) != 0)
        ok = FailWithErrno();
    const int closed = ::close(fd);
    fd = -1;
    if (ok && closed != 0)
        ok = FailWithErrno();
    if (ok) {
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
    if (targetFd >= 0) {
        ::close(targetFd);
        targetFd = -1;
    }
    if (createdTarget) {
        ::unlink(target.c_str());
        createdTarget = false;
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
