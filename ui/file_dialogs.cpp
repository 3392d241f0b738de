#include "ui/file_dialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

namespace {

FileChoice Ask(wxWindow* parent, const wxString& title, const wxString& wildcard, const wxString& folder,
               const wxString& name, long style)
{
    wxFileDialog dialog(parent, title, folder, name, wildcard, style, wxDefaultPosition, wxDefaultSize, "filedlg");
    FileChoice choice;
    if (dialog.ShowModal() != wxID_OK)
        return choice;
    // GetPath is empty on GTK when the dialog was answered without being
    // shown (as a test answers it): folder and name stand in for it then.
    choice.path = dialog.GetPath();
    if (choice.path.empty())
        choice.path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    choice.type = dialog.GetFilterIndex();
    return choice;
}

}  // namespace

FileChoice AskFileToOpen(wxWindow* parent, const wxString& title, const wxString& wildcard,
                         const wxString& startFolder, const wxString& startName, bool changeFolder)
{
    return Ask(parent, title, wildcard, startFolder, startName,
               wxFD_OPEN | wxFD_FILE_MUST_EXIST | (changeFolder ? wxFD_CHANGE_DIR : 0));
}

FileChoice AskFileToSave(wxWindow* parent, const wxString& title, const wxString& wildcard,
                         const wxString& startName)
{
    return Ask(parent, title, wildcard, wxString(), startName, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}
