#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "connect/profile_file.h"
#include "db/mysql_fwd.h"

struct DbSession;
class wxChoice;
class wxTextCtrl;

// The connection dialog: connects the DbSession's handle and names it.
class ConnDlg : public wxDialog {
public:
    ConnDlg();
    ConnDlg(DbSession* dbSession, wxWindowID id, const wxString& caption, const wxPoint& position,
            const wxSize& size, long style);
    ~ConnDlg() override;

    MYSQL* clientHandle = nullptr;
    wxChoice* savedChoice = nullptr;
    wxTextCtrl* hostText = nullptr;
    wxTextCtrl* userText = nullptr;
    wxTextCtrl* pwdText = nullptr;
    wxTextCtrl* portText = nullptr;
    wxTextCtrl* dbText = nullptr;
    wxTextCtrl* saveAsText = nullptr;
    DbSession* dbSession = nullptr;
    ProfileList profiles;

private:
    wxDECLARE_DYNAMIC_CLASS(ConnDlg);
};
