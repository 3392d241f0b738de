#pragma once

#include <wx/stc/stc.h>

struct LanguageInfo;

// The SQL editor: editor pages, the result notebook's Text page, the query log.
class Edit : public wxStyledTextCtrl {
public:
    Edit(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
         bool runKeys);

    using wxStyledTextCtrl::LoadFile;
    using wxStyledTextCtrl::SaveFile;
    bool LoadFile(const wxString& path);
    bool SaveFile();
    bool SaveFile(const wxString& path);
    bool Modified();
    static wxString LanguageForFile(const wxString& fileName);
    bool ApplyLanguage(const wxString& name);

    wxString fileName;
    const LanguageInfo* language = nullptr;
};
