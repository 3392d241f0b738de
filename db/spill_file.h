#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/row_chunk.h"

// Where the rows of a result go once they pass the memory budget: a file
// made in the spill folder and unlinked at once, so that nothing is left
// behind whatever becomes of the process. Each chunk is appended at a page
// boundary and read back through a read-only map of its own: the kernel
// keeps in memory only the pages being read, and the file's space is given
// back when the last chunk that reads it goes.
class SpillFile {
public:
    // Null, with the reason in *error, when no file can be made in folder.
    static std::unique_ptr<SpillFile> Create(const std::string& folder, std::string* error);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // The chunk's rows written to the file and handed back as a chunk that
    // reads them there. Null, with the system's error number in *error, when
    // they could not be written or mapped (ENOSPC for a full disk, EFBIG past
    // the process's file-size limit); the file is then of no further use.
    std::shared_ptr<const RowChunk> Write(const RowChunk& chunk, int* error);
    // Bytes the file holds (page padding included).
    std::uint64_t Size() const { return end; }

private:
    explicit SpillFile(int fd) : fd(fd) {}
    bool WriteAll(const void* bytes, std::size_t size, std::uint64_t offset, int* error);

    int fd;
    std::uint64_t end = 0;
};

// A file open for reading and writing in folder that has no name there (or
// whose name is gone before anything is written to it): nothing of it is
// left behind whatever becomes of the process. -1, with errno set, when none
// can be made there.
int MakeUnnamedFile(const std::string& folder);

// The folder spill files (and other temporary files of ours) are made in: $XDG_CACHE_HOME/orrery
// (~/.cache/orrery), made readable by the user alone when missing, or the
// system's temporary folder ($TMPDIR, else /tmp) when that cannot be made.
// A folder set with SetSpillFolder (tests) comes first; "" goes back to the default.
std::string SpillFolder();
// $XDG_CACHE_HOME/orrery (~/.cache/orrery), made readable by the user alone
// when missing; "" when it cannot be made.
std::string CacheFolder();
void SetSpillFolder(const std::string& folder);
