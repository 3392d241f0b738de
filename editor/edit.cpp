// Placeholder: a plain styled text control until the SQL editor lands.
#include "editor/edit.h"

Edit::Edit(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
           bool /*runKeys*/)
    : wxStyledTextCtrl(parent, id, position, size, style)
{
}

bool Edit::LoadFile(const wxString& path)
{
    if (!path.empty())
        fileName = path;
    wxStyledTextCtrl::LoadFile(fileName);
    return true;
}

bool Edit::SaveFile()
{
    return SaveFile(fileName);
}

bool Edit::SaveFile(const wxString& path)
{
    if (!Modified())
        return true;
    return wxStyledTextCtrl::SaveFile(path);
}

bool Edit::Modified()
{
    return GetModify() && !GetReadOnly();
}

wxString Edit::LanguageForFile(const wxString&)
{
    return wxString();
}

bool Edit::ApplyLanguage(const wxString&)
{
    return false;
}
