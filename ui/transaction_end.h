#pragma once

// Ending a connection's open transaction: Commit and Rollback, and the
// question asked before a connection with one is closed, reconnected or left
// at Exit.

#include <functional>

#include <wx/string.h>

class Connection;
class wxStatusBar;

// Sends COMMIT (or ROLLBACK) on the connection's thread, then reads whether a
// transaction is still open. done(errorNo, error) is called on the window's
// thread once the connection's state is noted (0 and "" when the statement
// succeeded, else the error's number and "Error N: text"; a lost link is
// noted as no transaction open, since the server ended it with the
// session). Nothing is sent while the connection runs something: the user
// is told, and false comes back.
bool EndTransaction(Connection* connection, bool commit, wxStatusBar* statusBar,
                    std::function<void(int errorNo, const wxString& error)> done);

// After work of the program's own that ran the user's statements (a file
// run, an import) has been posted on the connection: reads, once it has
// ended, whether a transaction is open, and shows it. The statements it ran
// are not counted: the count is then unknown (-1).
void ReadTransactionStateAfter(Connection* connection, wxStatusBar* statusBar);

// The question, naming the connection (ConnectionInQuestions) and what is
// about to happen ("closing it", "reconnecting", "exiting").
wxString OpenTransactionQuestion(const Connection& connection, const wxString& before);

// Before the connection is closed, reconnected or left: true when it has no
// transaction open (go on now). Otherwise asks Commit, Roll back or Cancel
// and returns false: Cancel ends it there; Commit or Roll back sends the
// statement and, once it succeeded, calls `again` on the window's thread
// (the step asked for, to be taken anew). A failure is told, and nothing more
// happens: nothing is committed or rolled back without the user's answer.
// A link found lost is told too, and the step goes on: the server has ended
// the transaction with the session.
bool SettleTransactionFirst(Connection* connection, const wxString& caption, const wxString& before,
                            wxStatusBar* statusBar, std::function<void()> again);

// At an end the user did not ask for (a signal): rolls back the connection's
// open transaction, waiting for it a few seconds at most, and returns what
// the log should say ("" when none was open).
wxString RollBackForEnd(Connection* connection);
