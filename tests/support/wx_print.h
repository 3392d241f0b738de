#pragma once

#include <ostream>

#include <wx/string.h>

// gtest prints wxString as bytes otherwise.
inline void PrintTo(const wxString& text, std::ostream* out)
{
    *out << '"' << text.utf8_string() << '"';
}
