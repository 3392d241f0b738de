#pragma once

#include <wx/stc/stc.h>

struct LanguageInfo;

// The SQL editor: editor pages, the result notebook's Text page, the query log.
// With runKeys, F5/F6/F7 run the selection, text or caret line through the
// RunTargets found among the parent windows, and letters open keyword completion.
class Edit : public wxStyledTextCtrl {
public:
    Edit(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
         bool runKeys);

    // Loads path (or fileName when path is empty) and picks the language from
    // its name. A file that cannot be read, or is no regular file, changes
    // nothing: false, with the reason in whyNot.
    bool LoadFile(const wxString& path, wxString* whyNot = nullptr);
    // Saves to fileName, asking for one first when it is empty.
    bool SaveFile();
    // Saves in the encoding the file was read in (asking before UTF-8 takes
    // its place); a failure is told in a "Save file" box.
    bool SaveFile(const wxString& path);
    bool Modified();
    static wxString LanguageForFile(const wxString& fileName);
    bool ApplyLanguage(const wxString& name);

    wxString fileName;
    const LanguageInfo* language = nullptr;
    // The encoding fileName was read in, and is written back in.
    wxFontEncoding fileEncoding = wxFONTENCODING_SYSTEM;

private:
    void OnSize(wxSizeEvent& event);
    void OnMarginClick(wxStyledTextEvent& event);
    void OnCharAdded(wxStyledTextEvent& event);
    void OnEditorKeyDown(wxKeyEvent& event);

    int lineNumberMargin = 0;
    int lineNumberWidth = 0;
    int foldingMargin = 2;
    int foldingWidth = 16;
    int dividerMargin = 1;

    wxDECLARE_EVENT_TABLE();
};
