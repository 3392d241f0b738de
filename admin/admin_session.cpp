#include "admin/admin_session.h"

#include "db/connect_attempt.h"
#include "db/connection.h"
#include "db/session_like.h"

AdminSession::AdminSession(wxEvtHandler& deliverTo) : deliverTo(deliverTo) {}

AdminSession::~AdminSession()
{
    // The attempt first: a connect still under way is cancelled and delivers nothing.
    attempt.reset();
    session.reset();
}

void AdminSession::Open(const Connection& modelConnection, std::function<void()> ready,
                        std::function<void(const wxString&)> failed)
{
    model = modelConnection.Id();
    attempt = ConnectSessionLike(
        modelConnection, deliverTo,
        [this, ready = std::move(ready), failed = std::move(failed)](ConnectOutcome& outcome) {
            // `done` may destroy the attempt, and with it this function's
            // captures: what is called after that is a copy.
            auto readyNow = ready;
            auto failedNow = failed;
            if (!outcome.handle) {
                const wxString why = outcome.error;
                attempt.reset();
                failedNow(why);
                return;
            }
            session = std::make_unique<Connection>(outcome.handle, std::move(outcome.facts));
            outcome.handle = nullptr;
            attempt.reset();
            readyNow();
        });
}
