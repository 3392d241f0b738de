#pragma once

#include <wx/string.h>

class Connection;
class Edit;
class ResultNotebook;

// The statement that explains one statement: EXPLAIN FORMAT=JSON, or with
// analyze ANALYZE FORMAT=JSON, which runs it and measures what it did.
wxString ExplainSql(const wxString& statement, bool analyze);

// True when the statement is a SELECT (after blanks, comments and opening
// parentheses, or after WITH) that writes no file: running it to measure it
// changes no data. Executable comments ("/*!...*/") are code.
bool IsPlainSelect(const wxString& statement);

// Sends the explaining statement on the connection's own thread and, when the
// answer is back, shows the plan as a picture on the "Plan" page, the JSON
// on the "Text" page and errors in red on the "Message" page; the statement
// goes to the query log. False (after saying so) when the connection is busy.
bool ExplainStatement(Connection* connection, const wxString& statement, bool analyze,
                      ResultNotebook* resultNotebook, Edit* queryLog);
