#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/connection_id.h"
#include "db/edit_apply.h"
#include "db/column_facts.h"
#include "db/lifeline.h"
#include "db/mysql_fwd.h"
#include "db/row_reread.h"
#include "db/table_facts.h"
#include "results/pending_edits.h"

class Connection;
class Edit;
class wxMBConv;
class wxWindow;

// What a grid whose connection was closed says, above its rows and when
// asked to send anything.
extern const char* const connectionClosedText;

// The edits of one grid's rows and the way they reach the server, the same
// for a table's data page and for each row set of the Result page: the
// changes pending and the statements made of them; Apply, one transaction on
// the connection's own thread, under the connection's busy rule; the rows it
// touched read again by key; the statements in the Query Log; the Apply as
// one entry of the run history. The pages only show it.
//
// The connection is known by its identity: once it is closed (or the
// session detached from it) nothing is sent, and every request is refused
// with connectionClosedText. Window's thread only.
// What Apply asks before sending changes to a Production connection:
// "Apply 2 changes to the Production connection "shop"?".
wxString ApplyQuestion(const Connection& connection, std::size_t statements);

class EditSession {
public:
    EditSession(ConnectionId connection, Edit* queryLog);
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    PendingEdits edits;
    EditEligibility eligibility;
    // The literals the statements are written for, and whether the user's
    // transaction was open, as last read from the connection.
    LiteralStyle style;
    bool inTransaction = false;

    ConnectionId ConnectionOf() const { return connection; }
    // The connection, null once it is closed or the session was detached.
    Connection* LiveConnection() const;
    // From now on the session sends nothing (its connection is being closed).
    void Detach() { detached = true; }
    bool Detached() const { return LiveConnection() == nullptr; }
    bool Applying() const { return applying; }

    // Whether something may be sent now: false with why when the connection
    // is gone; false after the program's box when it runs something else.
    bool CanSend(wxString* why) const;

    // The statements Apply sends for the changes pending (none while the
    // rows cannot be written); readRow gives a row as it was read.
    std::vector<EditStatement> Statements(const std::function<std::vector<CellValue>(int row)>& readRow) const;
    // What an Apply of statements reads again (PlanRowReread).
    RereadPlan PlanReread(const std::vector<EditStatement>& statements, const ColumnFactsList& fields,
                          const std::function<CellValue(int row, int col)>& readValue) const;

    // How an Apply went: what was sent and what was read again after it.
    struct Applied {
        ApplyOutcome outcome;
        std::vector<EditStatement> statements;
        RereadPlan plan;
        RereadOutcome reread;
        long long milliseconds = 0;
        // Applied, and every row the plan names read again (an added one
        // found by its key): the page can show them in place of the old ones.
        bool inPlace = false;
    };
    // Runs on the connection's thread after the rows were read again (a
    // page that makes what it will show from them there).
    using WorkerStep = std::function<void(const Applied& applied)>;
    // Runs on the window's thread, while the session lives, once the Apply
    // has ended (the history entry recorded, the busy rule lifted).
    using Ended = std::function<void(const Applied& applied)>;
    // Starts an Apply of the statements: false when refused (CanSend). The
    // conversion writes the history's text (the page's encoding).
    bool Apply(std::vector<EditStatement> statements, RereadPlan plan, std::shared_ptr<const wxMBConv> conv,
               WorkerStep onWorker, Ended ended, wxString* why);

private:
    void Log(const std::vector<std::string>& statements) const;
    void ApplyEnded(const Applied& applied);

    const ConnectionId connection;
    Edit* queryLog;
    bool detached = false;
    bool applying = false;
    Lifeline<EditSession> life{this};
};

// Detaches every grid of the result notebook whose rows came from the
// connection (the data pages and the Result page's row sets): each says so
// and sends nothing more. Called as the connection is closed.
void DetachPagesOfConnection(wxWindow* resultNotebook, ConnectionId connection);
// Whether a grid of the result notebook holds changes not applied on rows of
// the connection.
bool AnyPendingOfConnection(wxWindow* resultNotebook, ConnectionId connection);
