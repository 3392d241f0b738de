#pragma once

// How an editor asks for a run: it sends a RunRequestEvent, which travels up
// its parents to the window that shows runs (the main frame), and that window
// starts it. The editor never calls the runner itself.

#include <functional>

#include <wx/event.h>

class Connection;

// How a run ended, for whoever asked for it.
struct RunOutcome {
    int results = 0;             // results that came back (pages), errors included
    int errorNo = 0;             // the failing statement's error, 0 when none failed
    wxString errorText;          // the server's text of that error
    int resultsBeforeError = 0;  // results of the statements before the failing one
    bool stopped = false;        // Stop was asked for during the run
};
using RunEndHandler = std::function<void(const RunOutcome&)>;

class RunRequestEvent : public wxCommandEvent {
public:
    RunRequestEvent(Connection* connection, const wxString& sql, bool asText, RunEndHandler onEnd);

    wxEvent* Clone() const override { return new RunRequestEvent(*this); }

    Connection* GetConnection() const { return connection; }
    const wxString& GetSql() const { return sql; }
    bool AsText() const { return asText; }
    const RunEndHandler& EndHandler() const { return onEnd; }

    // Set by the window that took the request: whether the run started.
    void SetStarted(bool value) { started = value; }
    bool Started() const { return started; }

private:
    Connection* connection;
    wxString sql;
    bool asText;
    RunEndHandler onEnd;
    bool started = false;
};

wxDECLARE_EVENT(EVT_RUN_REQUEST, RunRequestEvent);
