#pragma once

#include <vector>

#include <wx/string.h>

#include "db/mysql_fwd.h"

class ResultNotebook;
class wxStatusBar;
class wxChoice;
class Edit;

// Sends one SQL text on the handle and shows every result: grids (asText false)
// or the record transcript (asText true), messages, a later statement's error in
// red, the query log, the time, host and user, and the current database.
void RunStatements(MYSQL* handle, wxString sql, ResultNotebook* resultNotebook,
                   wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog, bool asText);

// Asks "select database()" and shows the answer in status field 3 and dbChoice.
void RefreshCurrentDb(MYSQL* handle, wxStatusBar* statusBar, wxChoice* dbChoice);

// The lines of a run's SQL as the query log gets them: lines split at "\n"
// without empty ones, blank "\r" lines of "\r\n" texts left out, a trailing
// "\r" kept.
std::vector<wxString> QueryLogLines(const wxString& sql);

// Status field 4: the elapsed milliseconds as "%.5f sec" of seconds.
wxString ElapsedText(long milliseconds);
