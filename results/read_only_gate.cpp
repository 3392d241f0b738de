#include "results/read_only_gate.h"

#include <memory>

#include <wx/msgdlg.h>

#include "db/connection.h"
#include "db/read_only_refusal.h"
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
    const wxString name = wxString::FromUTF8(connection.NameInQuestions());
    return "Make the " + (word.empty() ? wxString() : word + " ") + "connection " + name +
           " writable?\n\nStatements sent through it will be able to change rows, tables, accounts and the "
           "server's settings.";
}

void ToggleReadOnly(Connection* connection, ResultNotebook* resultNotebook)
{
    ToggleReadOnly(std::vector<Connection*>{connection}, resultNotebook);
}

void ToggleReadOnly(const std::vector<Connection*>& sessions, ResultNotebook* resultNotebook)
{
    if (sessions.empty() || !sessions.front())
        return;
    Connection* connection = sessions.front();
    for (Connection* session : sessions)
        if (session && !ConnectionIsFree(session)) {
            TellConnectionBusy();
            return;
        }
    const bool readOnly = !IsReadOnlyConnection(connection);
    if (!readOnly && wxMessageBox(WritableQuestion(*connection), "Read-Only",
                                  wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, nullptr) != wxYES)
        return;
    const wxString name = wxString::FromUTF8(connection->NameInQuestions());
    // One report once every session has answered: the first error, if any.
    struct Tally {
        int left = 0;
        std::string error;
    };
    auto tally = std::make_shared<Tally>();
    for (Connection* session : sessions)
        if (session)
            ++tally->left;
    for (Connection* session : sessions) {
        if (!session)
            continue;
        session->SetBusy(true, false);
        SwitchReadOnly(session, readOnly, [session, tally, resultNotebook, readOnly, name](const std::string& error) {
            session->SetBusy(false);
            if (tally->error.empty())
                tally->error = error;
            if (--tally->left > 0 || !resultNotebook)
                return;
            if (tally->error.empty()) {
                resultNotebook->AppendMessage("\nThe connection " + name +
                                              (readOnly ? " is read-only now.\n" : " is writable now.\n"));
            } else {
                resultNotebook->AppendError("\nThe connection " + name + " could not be made " +
                                            (readOnly ? "read-only" : "writable") + ": " +
                                            wxString::FromUTF8(tally->error) + ".\n");
            }
            resultNotebook->ShowPage(ResultPageName::Message);
        });
    }
}

wxString ReadOnlyRefusalMessage(const std::string& reason)
{
    return "\nNot sent: the connection is read-only, and " + wxString::FromUTF8(reason) + ".\n";
}

bool WhenReadOnlyAllows(Connection* connection, const wxString& sql, std::function<void(Connection*)> proceed,
                        std::function<void(const wxString&)> refused)
{
    if (!IsReadOnlyConnection(connection)) {
        proceed(connection);
        return true;
    }
    std::string utf8 = sql.utf8_string();
    const std::string refusal = ReadOnlyRefusal(utf8);
    if (!refusal.empty()) {
        refused(ReadOnlyRefusalMessage(refusal));
        return false;
    }
    const ConnectionId id = connection->Id();
    connection->SetBusy(true);
    connection->Post([connection, id, utf8 = std::move(utf8), proceed = std::move(proceed),
                      refused = std::move(refused)](MYSQL* handle) mutable {
        std::string stored = StoredCodeRefusal(handle, utf8);
        connection->Deliver([id, stored = std::move(stored), proceed = std::move(proceed),
                             refused = std::move(refused)] {
            // The connection's page owns it: one closed meanwhile is not used.
            Connection* live = ConnectionWithId(id);
            if (!live)
                return;
            live->SetBusy(false);
            if (!stored.empty())
                refused(ReadOnlyRefusalMessage(stored));
            else
                proceed(live);
        });
    });
    return true;
}
