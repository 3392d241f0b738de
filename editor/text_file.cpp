#include "editor/text_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/strconv.h>

FileStamp FileStamp::Of(const struct stat& info)
{
    FileStamp stamp;
    stamp.known = true;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const
{
    return known == other.known && size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && device == other.device && inode == other.inode;
}

FileStamp StampOfFile(const wxString& path, bool& present)
{
    present = false;
    const wxScopedCharBuffer name = path.fn_str();
    struct stat info {};
    if (!name.data() || !*name.data() || ::stat(name.data(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileStamp();
    present = true;
    return FileStamp::Of(info);
}

bool ReadTextFile(const wxString& path, std::string& bytes, wxString& reason, FileStamp* stamp)
{
    bytes.clear();
    const wxScopedCharBuffer name = path.fn_str();
    if (!name.data() || !*name.data()) {
        reason = "no file name";
        return false;
    }
    // Without O_NONBLOCK opening a pipe waits for a writer.
    const int fd = ::open(name.data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = wxString(std::strerror(errno), wxConvLibc);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        reason = wxString(std::strerror(errno), wxConvLibc);
    else if (S_ISDIR(info.st_mode))
        reason = "it is a folder", ok = false;
    else if (!S_ISREG(info.st_mode))
        reason = "it is not a regular file", ok = false;
    if (ok && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = wxString(std::strerror(errno), wxConvLibc);
            ok = false;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    else if (stamp)
        *stamp = FileStamp::Of(info);
    return ok;
}

wxFontEncoding DecodeText(const std::string& bytes, wxString& text)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Empty input also ends here, so below this point an empty text can only mean a failed
    // conversion.
    if (ascii) {
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
        return wxFONTENCODING_SYSTEM;
    }
    text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (!text.empty())
        return wxFONTENCODING_UTF8;
    text = wxString(bytes.data(), wxConvLibc, bytes.size());
    if (!text.empty())
        return wxFONTENCODING_SYSTEM;
    // Latin-1 comes last because it accepts every byte. A lone E9 followed by a space is invalid
    // UTF-8 and, in a UTF-8 locale, fails the second try too, so it becomes U+00E9 here.
    text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return wxFONTENCODING_ISO8859_1;
}

bool EncodeText(const wxString& text, wxFontEncoding encoding, std::string& bytes)
{
    bytes.clear();
    // Answered first, since an empty buffer counts as failure below.
    if (text.empty())
        return true;
    wxCharBuffer encoded;
    switch (encoding) {
    case wxFONTENCODING_UTF8:
        encoded = text.utf8_str();
        break;
    case wxFONTENCODING_ISO8859_1:
        // A character above U+00FF, such as U+20AC, makes the whole conversion fail.
        encoded = text.mb_str(wxConvISO8859_1);
        break;
    default:
        encoded = text.mb_str(wxConvLibc);
        break;
    }
    // A failed conversion gives an empty buffer.
    if (encoded.length() == 0)
        return false;
    bytes.assign(encoded.data(), encoded.length());
    return true;
}

wxString EncodingName(wxFontEncoding encoding)
{
    switch (encoding) {
    case wxFONTENCODING_UTF8:
        return "UTF-8";
    case wxFONTENCODING_ISO8859_1:
        return "ISO-8859-1 (Latin-1)";
    default:
        return "the system's encoding";
    }
}
