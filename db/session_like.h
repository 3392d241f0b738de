#pragma once

#include <functional>
#include <memory>

#include <wx/event.h>

#include "db/connect_attempt.h"

class Connection;

// Starts connecting another server session like the connection's: the same
// host, port, user, password, database, TLS and session settings, through
// the same SSH tunnel (shared with it, not opened again). Made on the
// window's thread; the connect runs on a thread of its own (ConnectAttempt,
// whose rules apply: destroying the attempt cancels it, `done` is called on
// the window's thread through deliverTo). The outcome's facts carry the
// shared tunnel and the settings, ready for a Connection of its own.
std::unique_ptr<ConnectAttempt> ConnectSessionLike(const Connection& model, wxEvtHandler& deliverTo,
                                                   std::function<void(ConnectOutcome&)> done);
