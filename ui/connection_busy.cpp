#include "ui/connection_busy.h"

#include <wx/msgdlg.h>

#include "db/connection.h"

bool ConnectionIsFree(const Connection* connection)
{
    return !connection || !connection->Busy();
}

void TellConnectionBusy()
{
    wxMessageBox("A statement is still running on this connection.", "Message", wxOK | wxCENTRE);
}
