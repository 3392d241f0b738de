#pragma once

#include <string>

#include <wx/string.h>

class Connection;
class ResultNotebook;
class wxStatusBar;

// Stops what the connection runs, as the user's Stop does. Stop never fails
// without a word: when the server refuses (the session runs code another
// account defined, or the stop connection is not let in), the Message page
// and status field 0 say why, the connection keeps asking while the
// statement runs, and the user is asked whether to end the session (its
// connection is closed, so the wait ends; the next run opens a new session).
// A Stop pressed again after a refusal asks that again at once.
void StopConnectionRun(Connection* connection, ResultNotebook* resultNotebook, wxStatusBar* statusBar);

// The texts of a refused stop: the Message page's line, and the question
// (why as Connection's StopRefusalText gives it).
wxString StopRefusedLine(const std::string& why);
wxString EndSessionQuestion(const std::string& why);
