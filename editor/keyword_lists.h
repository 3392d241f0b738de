#pragma once

// Keyword lists of the editor's languages: single-space separated words, each
// list in its own order (SqlKeywords is also the autocompletion list, shown as
// it stands, so its order is what the user sees).
extern const char* const SqlKeywords;
extern const char* const CppKeywords;
extern const char* const CppSecondaryKeywords;
extern const char* const CppDocKeywords;
extern const char* const PythonKeywords;
extern const char* const ResourceScriptKeywords;
