#include "connect/tls_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/file_dialogs.h"
#include "ui/window_ids.h"

wxIMPLEMENT_CLASS(TlsDlg, wxDialog);

wxBEGIN_EVENT_TABLE(TlsDlg, wxDialog)
    EVT_RADIOBOX(ID_TLS_MODE, TlsDlg::OnModeChosen)
    EVT_BUTTON(ID_TLS_BROWSE, TlsDlg::OnBrowse)
wxEND_EVENT_TABLE()

wxArrayString TlsDlg::ModeLabels()
{
    // The position of a label is the number of its mode: a label added or moved here without the
    // same change in TlsMode makes the dialog show one mode and return another.
    wxArrayString labels;
    labels.Add(_("Off: never encrypt"));
    labels.Add(_("Preferred: encrypt when the server offers TLS"));
    labels.Add(_("Required: always encrypt"));
    labels.Add(_("Verified: always encrypt and check the server's certificate"));
    return labels;
}

TlsDlg::TlsDlg(wxWindow* parent, TlsMode mode, const wxString& caFile)
    : wxDialog(parent, wxID_ANY, _("TLS"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    modeBox = new wxRadioBox(this, ID_TLS_MODE, _("Encryption"), wxDefaultPosition, wxDefaultSize,
                             ModeLabels(), 1, wxRA_SPECIFY_COLS);
    // Setting the selection from code sends no radio box event, so OnModeChosen does not run for
    // the initial mode; the constructor calls EnableCaFile itself further down.
    modeBox->SetSelection(static_cast<int>(mode));
    top->Add(modeBox, 0, wxEXPAND | wxALL, 10);

    auto* caRow = new wxBoxSizer(wxHORIZONTAL);
    caRow->Add(new wxStaticText(this, wxID_STATIC, _("CA file:")), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    caText = new wxTextCtrl(this, ID_TLS_CA_FILE, caFile, wxDefaultPosition, wxSize(200, -1));
    caRow->Add(caText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    browseButton = new wxButton(this, ID_TLS_BROWSE, _("Browse..."));
    caRow->Add(browseButton, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(caRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* caNote = new wxStaticText(this, wxID_STATIC,
                                    _("The authority that signed the server's certificate; when empty, "
                                      "the system's authorities."));
    // Wrapped to the radio box's width, so that the dialog is no wider than
    // the connection dialog it opens from.
    caNote->Wrap(std::max(modeBox->GetBestSize().GetWidth(), 300));
    top->Add(caNote, 0, wxALL, 10);

    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    EnableCaFile();
    CentreOnParent();
}

TlsMode TlsDlg::GetMode() const
{
    const int selection = modeBox->GetSelection();
    // A radio box without a selection reports -1, which is no TlsMode value and is read as Off.
    return selection < 0 ? TlsMode::Off : static_cast<TlsMode>(selection);
}

wxString TlsDlg::GetCaFile() const
{
    // The text is returned whatever the mode is: a path typed under Verified is still there,
    // greyed out, after a change to Required.
    return caText->GetValue();
}

void TlsDlg::EnableCaFile()
{
    const bool verified = GetMode() == TlsMode::Verified;
    caText->Enable(verified);
    browseButton->Enable(verified);
}

void TlsDlg::OnModeChosen(wxCommandEvent&)
{
    EnableCaFile();
}

bool BrowseForFile(wxWindow* parent, wxTextCtrl* field, const wxString& title, const wxString& wildcard)
{
    const wxFileName current(field->GetValue());
    const FileChoice choice = AskFileToOpen(parent, title, wildcard, current.GetPath(), current.GetFullName());
    if (!choice.Chosen())
        return false;
    field->ChangeValue(choice.path);
    return true;
}

void TlsDlg::OnBrowse(wxCommandEvent&)
{
    BrowseForFile(this, caText, _("CA file"), _("Certificates (*.pem;*.crt)|*.pem;*.crt|All files|*"));
}
