#pragma once

#include <ostream>

#include <wx/colour.h>
#include <wx/string.h>

// gtest prints wxString as bytes otherwise.
inline void PrintTo(const wxString& text, std::ostream* out)
{
    *out << '"' << text.utf8_string() << '"';
}

// A colour as its HTML text (#RRGGBB) rather than its address.
inline void PrintTo(const wxColour& colour, std::ostream* out)
{
    *out << colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}
