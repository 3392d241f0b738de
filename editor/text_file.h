#pragma once

// Reading and writing the text files the user opens in an editor page, in the
// encoding they were written in.

#include <string>

#include <wx/fontenc.h>
#include <wx/string.h>

// The whole file at path. False, with the reason, when it cannot be read or is
// not a regular file (a pipe or a device would hold the window).
bool ReadTextFile(const wxString& path, std::string& bytes, wxString& reason);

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

