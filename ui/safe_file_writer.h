#pragma once

// Writing a file of ours (an editor page's text, the profile file, an export)
// so that a failure never leaves it half written, and so that the file the
// user meant is the one that changes:
// - a symbolic link is followed and its target written;
// - a file the user may not write (no write permission, or read-only for
//   everyone) is refused with the reason, never replaced;
// - the new content goes to a temporary file beside the target, which takes
//   the old file's mode and owner and is then renamed over it;
// - where renaming would split hard links, or no such temporary file can be
//   made (a folder the user may not write, an owner that cannot be kept), the
//   new content still goes to a temporary file first (beside the target, or
//   in the folder of our temporary files), and only once it is complete are
//   its bytes copied into the target, so every name of the file sees the new
//   content only at the end; space for it is claimed before the first byte
//   is copied, so a full disk refuses the copy rather than cutting it short.
//   Until Commit, the target is never written: a stop or a failure leaves it
//   as it was;
// - a new file gets the usual permissions (read and write for everyone less
//   the process's file-creation mask, which is never changed).

#include <cstddef>
#include <string>

#include <sys/stat.h>

#include <wx/string.h>

class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Gets ready to replace the file at path. False, with Error(), when it may
    // not be written or nothing can be written there.
    bool Open(const wxString& path);
    // Appends bytes. After a failure, further writes do nothing and Commit fails.
    bool Write(const void* data, std::size_t size);
    // Puts the new content in place of the old. False, with Error(), when
    // anything failed; the old content is then kept, unless Damaged() says
    // that copying into the target had begun.
    bool Commit();
    // Drops what was written; the old file stays as it was.
    void Discard();

    // Why the last operation failed, as a short phrase ("Permission denied",
    // "the file is read-only", ...).
    const wxString& Error() const { return error; }
    // Whether a failed Commit had already written into the target, which then
    // holds neither its old content nor the new one whole.
    bool Damaged() const { return damaged; }

private:
    bool Fail(const wxString& reason);
    bool FailWithErrno();
    bool OpenRenamed(bool exists, const struct stat& old);
    bool OpenCopied(bool exists);
    bool CopyIntoTarget();

    std::string target;     // the file written, symbolic links resolved
    std::string temporary;  // the named temporary file renamed over it; empty when copied
    int fd = -1;            // where the new content is written
    int targetFd = -1;      // the target, when the new content is copied into it
    std::size_t written = 0;
    bool createdTarget = false;  // made empty by Open for copying into; removed unless committed
    bool failed = false;
    bool damaged = false;
    wxString error;
};

// The whole content at once. Empty on success, else why it failed.
wxString WriteFileSafely(const wxString& path, const std::string& bytes);
