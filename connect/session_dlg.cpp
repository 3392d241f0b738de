#include "connect/session_dlg.h"

#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/environment_colours.h"
#include "ui/window_ids.h"

namespace {

std::string ColourText(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_HTML_SYNTAX).Lower().utf8_string();
}

}  // namespace

SessionDlg::SessionDlg(wxWindow* parent, const SessionSettings& given)
    : wxDialog(parent, wxID_ANY, _("Session"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL),
      settings(given)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    const bool hasEnvironment = settings.environment != Environment::None;
    auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString environmentLabel =
        hasEnvironment ? wxString::Format(_("%s colour:"), wxString::FromUTF8(EnvironmentWord(settings)))
                       : _("Environment colour (no environment chosen):");
    colourRow->Add(new wxStaticText(this, wxID_STATIC, environmentLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   5);
    const wxColour shown = hasEnvironment ? EnvironmentChosenColour(settings) : *wxLIGHT_GREY;
    colourPicker = new wxColourPickerCtrl(this, ID_SESSION_COLOUR, shown);
    colourPicker->Enable(hasEnvironment);
    colourRow->Add(colourPicker, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    auto* defaultColour = new wxButton(this, ID_SESSION_DEFAULT_COLOUR, _("Default colour"));
    defaultColour->Enable(hasEnvironment);
    colourRow->Add(defaultColour, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(colourRow, 0, wxALL, 10);

    auto box = [this, top](wxWindowID id, const wxString& label, bool value) {
        auto* check = new wxCheckBox(this, id, label);
        check->SetValue(value);
        top->Add(check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        return check;
    };
    readOnlyBox = box(ID_SESSION_READ_ONLY, _("Read-only: the server refuses every write"), settings.readOnly);
    guardBox = box(ID_SESSION_GUARD, _("Ask before an UPDATE or DELETE without WHERE"), settings.guardUpdates);
    safeUpdatesBox = box(ID_SESSION_SAFE_UPDATES, _("Safe updates on the server (sql_safe_updates)"),
                         settings.safeUpdates);
    manualCommitBox = box(ID_SESSION_MANUAL_COMMIT, _("Manual commit: Commit and Rollback are yours"),
                          settings.manualCommit);
    oneSessionBox = box(ID_SESSION_ONE_SESSION, _("One session for all query tabs"), settings.oneSession);

    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    colourPicker->Bind(wxEVT_COLOURPICKER_CHANGED, &SessionDlg::OnColourChanged, this);
    defaultColour->Bind(wxEVT_BUTTON, &SessionDlg::OnDefaultColour, this);
    CentreOnParent();
}

void SessionDlg::OnColourChanged(wxColourPickerEvent& event)
{
    const std::string chosen = ColourText(event.GetColour());
    // The environment's own colour is kept as no choice, so it follows the
    // program's default.
    settings.environmentColour =
        chosen == ColourText(EnvironmentDefaultColour(settings.environment)) ? std::string() : chosen;
}

void SessionDlg::OnDefaultColour(wxCommandEvent&)
{
    settings.environmentColour.clear();
    colourPicker->SetColour(EnvironmentDefaultColour(settings.environment));
}

SessionSettings SessionDlg::GetSettings() const
{
    SessionSettings result = settings;
    result.readOnly = readOnlyBox->GetValue();
    result.guardUpdates = guardBox->GetValue();
    result.safeUpdates = safeUpdatesBox->GetValue();
    result.manualCommit = manualCommitBox->GetValue();
    result.oneSession = oneSessionBox->GetValue();
    return result;
}

wxString SessionSummary(const SessionSettings& settings)
{
    std::vector<wxString> on;
    if (settings.readOnly)
        on.push_back(_("read-only"));
    if (settings.guardUpdates)
        on.push_back(_("UPDATE/DELETE guard"));
    if (settings.safeUpdates)
        on.push_back(_("safe updates"));
    if (settings.manualCommit)
        on.push_back(_("manual commit"));
    if (settings.oneSession)
        on.push_back(_("one session"));
    if (on.empty())
        return _("Session: default settings");
    wxString text = _("Session: ");
    for (size_t i = 0; i < on.size(); ++i)
        text << (i ? ", " : "") << on[i];
    return text;
}
