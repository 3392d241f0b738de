#pragma once

#include <memory>

#include <wx/buffer.h>
#include <wx/strconv.h>
#include <wx/string.h>

// The process-wide converter between wide text and the bytes the client library
// sends and receives. It starts as the system's default encoding; the toolbar's
// "Font Encoding" choice replaces it. Read it at every use, never cache it:
// pages that must keep converting with the converter they were built with hold
// the shared pointer instead.
const wxMBConv& ActiveConv();
std::shared_ptr<const wxMBConv> ActiveConvShared();
void SetActiveConv(std::unique_ptr<wxMBConv> conv, const wxString& name = "System Default");
// The name of the active converter's encoding as the user chose it.
wxString ActiveConvName();
// The first character of text that conv cannot write, described as
// "\"X\" (U+XXXX)"; "" when it writes them all.
wxString UnwritableCharacter(const wxString& text, const wxMBConv& conv);

// Bytes from the server to wide text through ActiveConv; null gives "".
// Bytes the converter cannot convert give "" (the toolkit's behaviour).
wxString FromServerBytes(const char* bytes);
wxString FromServerBytes(const char* bytes, const wxMBConv& conv);

// Wide text to bytes for the server through ActiveConv. Text that the
// converter cannot represent gives an empty byte string.
std::string ToServerBytes(const wxString& text);
