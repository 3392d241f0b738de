#include "results/read_only_gate.h"

#include <wx/msgdlg.h>

#include "db/connection.h"
#include "db/read_only_switch.h"
#include "db/table_facts.h"
#include "results/result_notebook.h"
#include "results/update_guard.h"
#include "ui/connection_busy.h"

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

wxString WritableQuestion(const Connection& connection)
{
    const wxString word = EnvironmentWord(connection.Params().settings.environment);
    const wxString name = wxString::FromUTF8(connection.HostShown());
    return "Make the " + (word.empty() ? wxString() : word + " ") + "connection " + name +
           " writable?\n\nStatements sent through it will be able to change rows, tables, accounts and the "
           "server's settings.";
}

void ToggleReadOnly(Connection* connection, ResultNotebook* resultNotebook)
{
    if (!connection)
        return;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return;
    }
    const bool readOnly = !IsReadOnlyConnection(connection);
    if (!readOnly && wxMessageBox(WritableQuestion(*connection), "Read-Only",
                                  wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, nullptr) != wxYES)
        return;
    const wxString name = wxString::FromUTF8(connection->HostShown());
    connection->SetBusy(true, false);
    SwitchReadOnly(connection, readOnly, [connection, resultNotebook, readOnly, name](const std::string& error) {
        connection->SetBusy(false);
        if (!resultNotebook)
            return;
        if (error.empty()) {
            resultNotebook->AppendMessage("\nThe connection " + name +
                                          (readOnly ? " is read-only now.\n" : " is writable now.\n"));
        } else {
            resultNotebook->AppendError("\nThe connection " + name + " could not be made " +
                                        (readOnly ? "read-only" : "writable") + ": " + wxString::FromUTF8(error) +
                                        (readOnly ? "; its session was cut, so nothing runs on it writable.\n"
                                                  : ".\n"));
        }
        resultNotebook->ShowPage(ResultPageName::Message);
    });
}
