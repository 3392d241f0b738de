#pragma once

#include <wx/string.h>

struct LanguageInfo;

// Whether one file pattern ("*.ext", "base.*" or a whole name) matches a bare
// file name. Case-sensitive: callers lower the pattern, never the name.
bool FilePatternMatches(const wxString& pattern, const wxString& fileName);

// The name of the first language whose lowered patterns match the bare file
// name, or "" when none does.
wxString LanguageNameForFile(const wxString& fileName);

// The language entry of exactly this name, or null.
const LanguageInfo* FindLanguage(const wxString& name);
