#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/event.h>

#include "db/connect_params.h"
#include "db/link_facts.h"
#include "db/mysql_fwd.h"

// How a connect ended: a connected handle and its facts, or the client
// library's error text (through the active encoding).
struct ConnectOutcome {
    MYSQL* handle = nullptr;  // the receiver's from now on; null on failure
    LinkFacts facts;
    wxString error;
};

// One connect, made on a thread of its own so the window's thread never
// waits on the server. Made on the window's thread; `done` is called there
// once, with the outcome, through `deliverTo` (which must outlive the
// attempt), unless the attempt is destroyed first. `done` may destroy the
// attempt.
//
// Destroying the attempt cancels it at once: its waits on the server end, a
// handle it connected is closed on its own thread, and `done` is never
// called. The thread is joined then, or (when it is still in the system's
// name lookup, which nothing can interrupt) by FinishConnectAttempts.
class ConnectAttempt {
public:
    ConnectAttempt(wxEvtHandler& deliverTo, ConnectParams params,
                   std::function<void(ConnectOutcome&)> done);
    ~ConnectAttempt();
    ConnectAttempt(const ConnectAttempt&) = delete;
    ConnectAttempt& operator=(const ConnectAttempt&) = delete;

    struct Shared;

private:
    void Finish();

    std::shared_ptr<Shared> shared;
    std::function<void(ConnectOutcome&)> done;
};

// Joins the threads of attempts cancelled while they could not be
// interrupted; each ends within the connect timeout. At exit.
void FinishConnectAttempts();
