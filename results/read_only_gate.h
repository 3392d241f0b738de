#pragma once

#include <vector>

// What a read-only connection turns off: grid editing, the data page's and
// the Result page's Apply, Import CSV and Run SQL File. Each says why.
#include <functional>
#include <string>

#include <wx/string.h>

class Connection;
class ResultNotebook;
struct EditEligibility;

// Whether the connection's sessions are read-only (false for none).
bool IsReadOnlyConnection(const Connection* connection);

// Why the rows of a read-only connection are not edited, as a grid shows it.
extern const char* const readOnlyEditReason;

// Rows of a read-only connection are not editable, whatever their table.
void LimitToReadOnly(EditEligibility& eligibility, const Connection* connection);

// Tells the user (a message box captioned with the command) that the command
// is off for a read-only connection, and returns true; false when the
// connection is not read-only.
bool RefusedOnReadOnly(const Connection* connection, const wxString& command);

// What a read-only connection checks before it sends the user's text: the
// text itself (ReadOnlyRefusal), then, on the connection's thread (busy
// meanwhile), the stored functions and views it names (StoredCodeRefusal).
// proceed(connection) comes when the text may be sent, at once for a
// connection that is not read-only; refused(message) when not, with the
// Message page's wording. Returns false when the text was refused at once.
bool WhenReadOnlyAllows(Connection* connection, const wxString& sql, std::function<void(Connection*)> proceed,
                        std::function<void(const wxString&)> refused);

// What the Message page says of a text a read-only connection does not send,
// for a refusal's reason.
wxString ReadOnlyRefusalMessage(const std::string& reason);

// Turns the open connection's read-only mode the other way (the server node's
// "Read-Only" switch) on every session of it given (its tabs', the tree's),
// the first standing for the connection. Making it writable asks first,
// naming its environment; the Message page says how it went, once every
// session has answered. Nothing is done while any of them runs something
// (the user is told).
void ToggleReadOnly(Connection* connection, ResultNotebook* resultNotebook);
void ToggleReadOnly(const std::vector<Connection*>& sessions, ResultNotebook* resultNotebook);

// The question before a read-only connection is made writable.
wxString WritableQuestion(const Connection& connection);
