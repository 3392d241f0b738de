#pragma once

// The question before an UPDATE or DELETE of every row is sent: which
// statements of a run it is for, what the server expects them to touch, and
// the box that asks.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "db/row_estimate.h"
#include "db/session_settings.h"

class Connection;

// An UPDATE or DELETE without WHERE and LIMIT that a run would send (UTF-8).
struct GuardedStatement {
    std::string keyword;
    std::string target;
    std::string text;
};

// Those of the text's statements, in order: commented-out ones, text in
// strings, a subquery's WHERE and the bodies of stored programs being
// defined are read for what they are.
std::vector<GuardedStatement> StatementsToGuard(std::string_view utf8);

// The question's text: the environment and connection, then each statement
// with its tables and the rows the server expects it to touch.
wxString GuardQuestionText(Environment environment, const wxString& connectionName,
                           const std::vector<GuardedStatement>& statements, const std::vector<RowEstimate>& estimates);

// Asks about the statements, once the server's estimates are read (EXPLAIN
// on the connection's thread, which is busy meanwhile): answered Yes, run()
// is called on the window's thread; No, declined(). The connection must be
// free.
void AskBeforeEveryRow(Connection* connection, std::vector<GuardedStatement> statements,
                       std::function<void()> run, std::function<void()> declined);
