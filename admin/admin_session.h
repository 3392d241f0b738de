#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/event.h>
#include <wx/string.h>

#include "db/connection_id.h"

class ConnectAttempt;
class Connection;

// The server session an administration page reads and acts through: another
// session like the connection it follows, so the page never waits on a tab
// or the tree, and they never wait on it. Window's thread only; the page's
// statements are posted to it as jobs.
class AdminSession {
public:
    // Results and the connect's outcome are delivered through deliverTo,
    // which must outlive the session.
    explicit AdminSession(wxEvtHandler& deliverTo);
    ~AdminSession();
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    // Starts connecting like `model`; ready() or failed(why) follows on the
    // window's thread.
    void Open(const Connection& model, std::function<void()> ready, std::function<void(const wxString&)> failed);

    // The session once connected; null before and after a failed connect.
    Connection* Get() const { return session.get(); }
    // The connection it follows.
    ConnectionId Model() const { return model; }

private:
    wxEvtHandler& deliverTo;
    ConnectionId model = 0;
    std::unique_ptr<ConnectAttempt> attempt;
    std::unique_ptr<Connection> session;
};
