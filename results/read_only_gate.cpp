#include "results/read_only_gate.h"

#include <wx/msgdlg.h>

#include "db/connection.h"
#include "db/table_facts.h"

const char* const readOnlyEditReason = "Read-only: the connection is read-only";

bool IsReadOnlyConnection(const Connection* connection)
{
    return connection && connection->Params().settings.readOnly;
}

void LimitToReadOnly(EditEligibility& eligibility, const Connection* connection)
{
    if (!IsReadOnlyConnection(connection))
        return;
    eligibility.editable = false;
    eligibility.reason = readOnlyEditReason;
}

bool RefusedOnReadOnly(const Connection* connection, const wxString& command)
{
    if (!IsReadOnlyConnection(connection))
        return false;
    wxMessageBox(command + " is off: the connection is read-only, so nothing is written through it.", command,
                 wxOK | wxICON_INFORMATION, nullptr);
    return true;
}
