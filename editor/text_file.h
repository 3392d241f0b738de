#pragma once

// Reading and writing the text files the user opens in an editor page, in the
// encoding they were written in.

#include <string>

#include <sys/stat.h>

#include <wx/fontenc.h>
#include <wx/string.h>

// What a page knows of the file it read or wrote, to tell whether another
// program has changed it since: size, modification time to the nanosecond,
// and which file it is (device and inode: a file renamed over it is another).
struct FileStamp {
    bool known = false;  // false: no file read or written yet
    off_t size = 0;
    timespec modified{};
    dev_t device = 0;
    ino_t inode = 0;

    static FileStamp Of(const struct stat& info);
    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// What is at path now: a stat, the file is not read. Sets present to whether
// a regular file is there (false when it was deleted, renamed away or
// replaced by a folder); the stamp is unknown then.
FileStamp StampOfFile(const wxString& path, bool& present);

// The whole file at path. False, with the reason, when it cannot be read or is
// not a regular file (a pipe or a device would hold the window). With stamp,
// the file as it was read.
bool ReadTextFile(const wxString& path, std::string& bytes, wxString& reason,
                  FileStamp* stamp = nullptr);

// The text of a file's bytes and the encoding they were read in: the
// system's encoding for plain ASCII (and an empty file), UTF-8 for valid
// UTF-8, else the system's encoding when it reads them, else ISO-8859-1,
// which reads any bytes and writes them back unchanged.
wxFontEncoding DecodeText(const std::string& bytes, wxString& text);

// The text in one of the encodings DecodeText gives. False when the encoding
// cannot hold every character of the text.
bool EncodeText(const wxString& text, wxFontEncoding encoding, std::string& bytes);

// How an encoding is named to the user.
wxString EncodingName(wxFontEncoding encoding);

