#include "db/spill_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex folderMutex;
std::string chosenFolder;

std::uint64_t PageSize()
{
    static const std::uint64_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::uint64_t>(page) : 4096u;
    }();
    return size;
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// Makes path (and its parent) as folders of the user alone when missing.
bool MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat facts {};
        return stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
    }
    if (errno != ENOENT)
        return false;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    if (!MakeFolder(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string DefaultFolder()
{
    if (std::string cache = CacheFolder(); !cache.empty())
        return cache;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
        return tmp;
    return "/tmp";
}

}  // namespace

std::string CacheFolder()
{
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        cache = std::string(home) + "/.cache";
    if (!cache.empty() && MakeFolder(cache + "/orrery"))
        return cache + "/orrery";
    return std::string();
}

int MakeUnnamedFile(const std::string& folder)
{
    // An unnamed file where the file system allows it; otherwise a named one,
    // unlinked before anything is written to it.
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = folder + "/orrery-temporary-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            unlink(name.c_str());
    }
    return fd;
}

std::string SpillFolder()
{
    {
        std::lock_guard<std::mutex> lock(folderMutex);
        if (!chosenFolder.empty())
            return chosenFolder;
    }
    return DefaultFolder();
}

void SetSpillFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(folderMutex);
    chosenFolder = folder;
}

std::unique_ptr<SpillFile> SpillFile::Create(const std::string& folder, std::string* error)
{
    // Past a file-size limit a write would end the process with SIGXFSZ;
    // ignored, the write fails with EFBIG, which every writer handles.
    static const bool sizeSignalIgnored = [] { return signal(SIGXFSZ, SIG_IGN) != SIG_ERR; }();
    (void)sizeSignalIgnored;
    const int fd = MakeUnnamedFile(folder);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<SpillFile>(new SpillFile(fd));
}

SpillFile::~SpillFile()
{
    // The maps hold the file open on their own.
    close(fd);
}

bool SpillFile::WriteAll(const void* bytes, std::size_t size, std::uint64_t offset, int* error)
{
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t done = pwrite(fd, p, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            *error = done < 0 ? errno : ENOSPC;
            return false;
        }
        p += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

std::shared_ptr<const RowChunk> SpillFile::Write(const RowChunk& chunk, int* error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    // The cells, padded to a 4-byte boundary, then the row starts.
    const std::uint64_t cellBytes = chunk.Bytes();
    const std::uint64_t startsOffset = RoundUp(cellBytes, sizeof(std::uint32_t));
    const std::uint64_t length = startsOffset + static_cast<std::uint64_t>(chunk.Rows()) * sizeof(std::uint32_t);
    if (length == 0)
        return nullptr;
    // A file past the size limit is not written at all (no signal); a
    // partial write counts as a failure too.
    if (!WriteAll(chunk.CellData(), cellBytes, end, error) ||
        !WriteAll(chunk.RowStarts(), static_cast<std::size_t>(length - startsOffset), end + startsOffset, error))
        return nullptr;
    void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(end));
    if (map == MAP_FAILED) {
        *error = errno;
        return nullptr;
    }
    end = RoundUp(end + length, PageSize());
    std::shared_ptr<const void> keeper(map, [length](const void* p) { munmap(const_cast<void*>(p), length); });
    const char* base = static_cast<const char*>(map);
    return std::make_shared<const RowChunk>(chunk.Cols(), chunk.Rows(), base, static_cast<std::size_t>(cellBytes),
                                            reinterpret_cast<const std::uint32_t*>(base + startsOffset),
                                            std::move(keeper));
}
