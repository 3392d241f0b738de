#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/mysql_fwd.h"
#include "editor/run_request.h"

class Connection;
class ResultNotebook;
class wxStatusBar;
class wxChoice;
class Edit;

// Sends one SQL text on the connection and shows every result as it arrives:
// grids (asText false) or the record transcript (asText true), messages, a
// later statement's error in red, the query log, the time, host and user, and
// the current database. The statements run on the connection's own thread;
// this returns at once, and onEnd is called on the window's thread when the
// run has ended and everything is shown. A connection that is still running
// something is not used: the user is told, and false comes back. On a
// read-only connection a text with a statement the server's read-only
// session would still run is not sent (ReadOnlyRefusal; the Message page says
// why, and false comes back); on a guarded one an UPDATE or DELETE of every
// row is sent only once the user has confirmed it, with the server's
// estimate of the rows in the question (the run then starts, or not, after
// this has returned true).
bool RunStatements(Connection* connection, wxString sql, ResultNotebook* resultNotebook,
                   wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog, bool asText,
                   RunEndHandler onEnd = {});

// The connection is free (else the user is told), and the active encoding can write every character of
// sql (the user is told which one it cannot); false for no connection.
bool StatementsCanBeSent(const Connection* connection, const wxString& sql);

// Shows the answer of a "select database()" batch in status field 3 and
// dbChoice: the reconnect advice for 2006, nothing for another error.
struct QueryBatch;
void ShowCurrentDbAnswer(const QueryBatch& batch, wxStatusBar* statusBar, wxChoice* dbChoice);

// The lines of a run's SQL as the query log gets them: lines split at "\n"
// without empty ones, blank "\r" lines of "\r\n" texts left out, a trailing
// "\r" kept.
std::vector<wxString> QueryLogLines(const wxString& sql);

// The red line of a run whose rows filled the spill file's disk.
struct StreamSummary;
wxString DiskFullText(const StreamSummary& summary);

// Status field 4: the elapsed milliseconds as "%.5f sec" of seconds.
wxString ElapsedText(long milliseconds);
// What status field 4 adds to the time for a run's warnings: ", 2 warnings",
// nothing for none.
wxString WarningCountText(unsigned long long count);
// Status field 4 while a run is in flight.
wxString ProgressText(long long rows, long milliseconds);
