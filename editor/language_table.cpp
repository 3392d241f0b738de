/*
 * Builds the fixed table of languages, each with its file patterns, lexer, styles, keyword lists
 * and fold switches. One function makes each entry, and LanguageTable gathers them on its first
 * call. Position carries the meaning in a style list: the nth item describes the lexer's style n,
 * so inserting or removing one shifts the looks of all that follow.
 */
#include "editor/language_table.h"

#include <wx/intl.h>
#include <wx/stc/stc.h>

#include "editor/keyword_lists.h"
#include "editor/style_table.h"

namespace {

LanguageInfo MakeCpp()
{
    // Nineteen items fill slots 0 to 18; the rest, up to 31, keep type -1 and no words. The
    // keywords sit in slot 5 and the doc comment commands in slot 17.
    return {"C++",
            "*.c;*.cc;*.cpp;*.cxx;*.cs;*.h;*.hh;*.hpp;*.hxx;*.sma",
            wxSTC_LEX_CPP,
            {{STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_COMMENT},
             {STYLE_TYPE_COMMENT_LINE},
             {STYLE_TYPE_COMMENT_DOC},
             {STYLE_TYPE_NUMBER},
             {STYLE_TYPE_WORD1, CppKeywords},
             {STYLE_TYPE_STRING},
             {STYLE_TYPE_CHARACTER},
             {STYLE_TYPE_UUID},
             {STYLE_TYPE_PREPROCESSOR},
             {STYLE_TYPE_OPERATOR},
             {STYLE_TYPE_IDENTIFIER},
             {STYLE_TYPE_STRING_EOL},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_REGEX},
             {STYLE_TYPE_COMMENT_SPECIAL},
             {STYLE_TYPE_WORD2, CppSecondaryKeywords},
             {STYLE_TYPE_WORD3, CppDocKeywords},
             {STYLE_TYPE_ERROR}},
            FOLD_COMMENT | FOLD_COMPACT | FOLD_PREPROCESSOR};
}

LanguageInfo MakePython()
{
    // The Python lexer has its own numbering: numbers are style 2 here, but style 4 in the C++ and
    // SQL entries.
    return {"Python",
            "*.py;*.pyw",
            wxSTC_LEX_PYTHON,
            {{STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_COMMENT_LINE},
             {STYLE_TYPE_NUMBER},
             {STYLE_TYPE_STRING},
             {STYLE_TYPE_CHARACTER},
             {STYLE_TYPE_WORD1, PythonKeywords},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_DEFAULT, ResourceScriptKeywords},
             {STYLE_TYPE_OPERATOR},
             {STYLE_TYPE_IDENTIFIER},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_STRING_EOL}},
            FOLD_COMMENT_PYTHON | FOLD_QUOTES_PYTHON};
}

// The SQL lexer numbers its styles like the C++ lexer, so the looks are the
// same; only the keyword list differs.
LanguageInfo MakeSql()
{
    return {"SQL",
            "*.sql",
            wxSTC_LEX_SQL,
            {{STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_COMMENT},
             {STYLE_TYPE_COMMENT_LINE},
             {STYLE_TYPE_COMMENT_DOC},
             {STYLE_TYPE_NUMBER},
             {STYLE_TYPE_WORD1, SqlKeywords},
             {STYLE_TYPE_STRING},
             {STYLE_TYPE_CHARACTER},
             {STYLE_TYPE_UUID},
             {STYLE_TYPE_PREPROCESSOR},
             {STYLE_TYPE_OPERATOR},
             {STYLE_TYPE_IDENTIFIER},
             {STYLE_TYPE_STRING_EOL},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_REGEX},
             {STYLE_TYPE_COMMENT_SPECIAL},
             {STYLE_TYPE_WORD2},
             {STYLE_TYPE_WORD3},
             {STYLE_TYPE_ERROR}},
            FOLD_COMMENT | FOLD_COMPACT | FOLD_PREPROCESSOR};
}

LanguageInfo MakeDefault()
{
    // The name is translated when the table is first built, so the locale must be set before that.
    // FindLanguage then matches only the translated text.
    return {wxGetTranslation("<default>"),
            "*.*",
            wxSTC_LEX_PROPERTIES,
            {{STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_DEFAULT},
             {STYLE_TYPE_DEFAULT}},
            0};
}

}  // namespace

const LanguageInfo* LanguageTable()
{
    // Built once, on the first call, and kept until the program ends, so pointers into it stay
    // valid. A new language needs LANGUAGE_COUNT raised too, since more entries than the array
    // holds will not compile.
    static const LanguageInfo table[LANGUAGE_COUNT] = {MakeCpp(), MakePython(), MakeSql(),
                                                       MakeDefault()};
    return table;
}
