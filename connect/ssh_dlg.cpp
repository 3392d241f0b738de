#include "connect/ssh_dlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "connect/tls_dlg.h"
#include "ui/window_ids.h"

wxIMPLEMENT_CLASS(SshDlg, wxDialog);

// The handlers are found by window ID, so the Browse button has to be created with ID_SSH_BROWSE;
// wxID_OK comes from the standard button row.
wxBEGIN_EVENT_TABLE(SshDlg, wxDialog)
    EVT_BUTTON(ID_SSH_BROWSE, SshDlg::OnBrowse)
    EVT_BUTTON(wxID_OK, SshDlg::OnOk)
wxEND_EVENT_TABLE()

SshDlg::SshDlg(wxWindow* parent, const SshSettings& settings)
    : wxDialog(parent, wxID_ANY, _("SSH"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_STATIC,
                              _("Connect through an SSH tunnel, made by the system's ssh with your "
                                "ssh config, agent and known hosts.\nHost and Port are then the database "
                                "server as the SSH host sees it (often 127.0.0.1).\nLeave the "
                                "destination empty to connect directly.")),
             0, wxALL, 10);

    auto* grid = new wxFlexGridSizer(3, 5, 5);
    grid->AddGrowableCol(1);
    auto label = [this, grid](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_STATIC, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto field = [this, grid](wxWindowID id, const wxString& value, const wxString& hint) {
        auto* text = new wxTextCtrl(this, id, value, wxDefaultPosition, wxSize(300, -1));
        text->SetHint(hint);
        grid->Add(text, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        return text;
    };
    label(_("Destination:"));
    destinationText = field(ID_SSH_DESTINATION, settings.destination, _("host alias, or user@host[:port]"));
    grid->AddSpacer(0);
    label(_("Jump hosts:"));
    jumpHostsText = field(ID_SSH_JUMP_HOSTS, settings.jumpHosts, _("optional: host1,user@host2:2222"));
    grid->AddSpacer(0);
    label(_("Identity file:"));
    identityText = field(ID_SSH_IDENTITY, settings.identityFile, _("optional: your ssh config's or agent's key"));
    browseButton = new wxButton(this, ID_SSH_BROWSE, _("Browse..."));
    grid->Add(browseButton, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    CentreOnParent();
    // Typing goes to the destination (the default button would take the focus).
    destinationText->SetFocus();
}

// A destination of blanks alone becomes empty, which means a direct connection. The file name
// stays as typed, since blanks can be part of one.
SshSettings SshDlg::GetSettings() const
{
    SshSettings settings;
    settings.destination = destinationText->GetValue().Strip(wxString::both);
    settings.jumpHosts = jumpHostsText->GetValue().Strip(wxString::both);
    settings.identityFile = identityText->GetValue();
    return settings;
}

void SshDlg::OnOk(wxCommandEvent& event)
{
    // The check runs on the converted target, the form ssh is given, not on the raw texts.
    const std::string problem = SshTargetProblem(SshTargetOf(GetSettings()));
    if (!problem.empty()) {
        wxMessageBox(wxString::FromUTF8(problem), "SSH", wxOK | wxICON_WARNING | wxCENTRE, this);
        return;
    }
    // Skip hands the click on to wxDialog's own handler, which ends the dialog with wxID_OK. The
    // return above leaves it out, so the dialog stays open with its texts.
    event.Skip();
}

void SshDlg::OnBrowse(wxCommandEvent&)
{
    BrowseForFile(this, identityText, _("Identity file"), _("All files|*"));
}
