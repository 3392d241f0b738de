#pragma once

#include <wx/string.h>

// One lexer style of a language: the StyleTable row that gives its look
// (STYLE_TYPE_NONE for a slot the language leaves alone) and the keyword list
// it installs, if any.
struct LanguageStyle {
    int type = -1;
    const char* words = nullptr;
};

enum FoldFlag {
    FOLD_COMMENT = 1,
    FOLD_COMPACT = 2,
    FOLD_PREPROCESSOR = 4,
    FOLD_HTML = 16,
    FOLD_HTML_PREPROCESSOR = 32,
    FOLD_COMMENT_PYTHON = 64,
    FOLD_QUOTES_PYTHON = 128,
};

struct LanguageInfo {
    wxString name;
    const char* filePattern;  // ";"-separated "*.ext" or "base.*" patterns
    int lexer;                // Scintilla lexer number
    LanguageStyle styles[32]; // slot n is style n of the lexer
    int folds;                // sum of FoldFlag values
};

enum { LANGUAGE_COUNT = 4 };

// The languages in the order they are searched. The last entry's name is
// translated once, on first use.
const LanguageInfo* LanguageTable();
