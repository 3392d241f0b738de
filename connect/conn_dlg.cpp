// Placeholder until the connection dialog lands.
#include "connect/conn_dlg.h"

#include "db/db_session.h"

wxIMPLEMENT_DYNAMIC_CLASS(ConnDlg, wxDialog);

ConnDlg::ConnDlg() = default;

ConnDlg::ConnDlg(DbSession* session, wxWindowID id, const wxString& caption, const wxPoint& position,
                 const wxSize&, long style)
    : clientHandle(session->handle), dbSession(session)
{
    Create(nullptr, id, caption, position, wxSize(500, 330), style, "dialog");
}

ConnDlg::~ConnDlg() = default;
