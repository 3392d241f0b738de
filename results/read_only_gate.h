#pragma once

// What a read-only connection turns off: grid editing, the data page's and
// the Result page's Apply, Import CSV and Run SQL File. Each says why.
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

// Turns the open connection's read-only mode the other way (the server node's
// "Read-Only" switch). Making it writable asks first, naming its environment;
// the Message page says how it went. Nothing is done while the connection
// runs something (the user is told).
void ToggleReadOnly(Connection* connection, ResultNotebook* resultNotebook);

// The question before a read-only connection is made writable.
wxString WritableQuestion(const Connection& connection);
