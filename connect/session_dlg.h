#pragma once

#include <wx/dialog.h>

#include "db/session_settings.h"

class wxCheckBox;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxCommandEvent;

// The session settings of a connection besides its environment (which the
// connection dialog shows itself): the environment's colour, read-only,
// the UPDATE/DELETE guard, safe updates, manual commit and one session for
// all tabs. Opened from the connection dialog's "Session..." button; ends
// with wxID_OK or wxID_CANCEL.
class SessionDlg : public wxDialog {
public:
    SessionDlg(wxWindow* parent, const SessionSettings& settings);

    // The settings as the dialog shows them (the environment as it was given).
    SessionSettings GetSettings() const;

    wxColourPickerCtrl* colourPicker = nullptr;
    wxCheckBox* readOnlyBox = nullptr;
    wxCheckBox* guardBox = nullptr;
    wxCheckBox* safeUpdatesBox = nullptr;
    wxCheckBox* manualCommitBox = nullptr;
    wxCheckBox* oneSessionBox = nullptr;

private:
    void OnColourChanged(wxColourPickerEvent& event);
    void OnDefaultColour(wxCommandEvent& event);

    SessionSettings settings;
};

// The connection dialog's tooltip for its "Session..." button: what is on.
wxString SessionSummary(const SessionSettings& settings);
