/*
 * Finds a language entry by file name or by exact language name, by searching the language table
 * from its start so that the first match wins.
 */
#include "editor/language_lookup.h"

#include <wx/tokenzr.h>

#include "editor/language_table.h"

bool FilePatternMatches(const wxString& pattern, const wxString& fileName)
{
    if (pattern == fileName)
        return true;
    // Without a dot the whole name is both the base ("makefile.*" matches
    // "makefile") and the extension.
    const bool hasDot = fileName.Find('.', true) != wxNOT_FOUND;
    const wxString base = hasDot ? fileName.BeforeLast('.') : fileName;
    const wxString extension = hasDot ? fileName.AfterLast('.') : fileName;
    // "archive.tar.gz" splits at its last dot into "archive.tar" and "gz", so "*.gz" matches it
    // and "*.tar" does not.
    return pattern == base + ".*" || pattern == "*." + extension;
}

wxString LanguageNameForFile(const wxString& fileName)
{
    const LanguageInfo* table = LanguageTable();
    for (int i = 0; i < LANGUAGE_COUNT; ++i) {
        wxStringTokenizer patterns(wxString(table[i].filePattern).Lower(), ";");
        while (patterns.HasMoreTokens()) {
            if (FilePatternMatches(patterns.GetNextToken(), fileName))
                return table[i].name;
        }
    }
    // The last entry's "*.*" is compared as text, not as a wildcard, so an ordinary unknown name
    // such as "notes.txt" ends here.
    return wxString();
}

const LanguageInfo* FindLanguage(const wxString& name)
{
    const LanguageInfo* table = LanguageTable();
    for (int i = 0; i < LANGUAGE_COUNT; ++i) {
        if (table[i].name == name)
            return &table[i];
    }
    return nullptr;
}
