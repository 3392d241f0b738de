#pragma once

#include <functional>
#include <vector>

class Connection;

// A connection's identity: given once in the program's run and never again,
// so that what keeps it (a page, a job) cannot mistake a later connection for
// the one it belonged to, as an address can.
using ConnectionId = unsigned long long;

// Gives its connection a new identity and keeps it findable by it while it
// lives.
class ConnectionIdentity {
public:
    explicit ConnectionIdentity(Connection* connection);
    ~ConnectionIdentity();
    ConnectionIdentity(const ConnectionIdentity&) = delete;
    ConnectionIdentity& operator=(const ConnectionIdentity&) = delete;
    ConnectionId Id() const { return id; }

private:
    const ConnectionId id;
};

// The open connection with this identity; null once it is closed (or for 0).
Connection* ConnectionWithId(ConnectionId id);

// Every open connection. Asked on the window's thread, where connections are
// closed, so each stays open while the caller uses it there.
std::vector<Connection*> OpenConnections();

// Calls `closed` with a connection's identity as it closes (on the window's
// thread, inside its destruction: the watcher must not close connections
// itself, only note what to do later). Returns a number for UnwatchConnectionClose.
unsigned WatchConnectionClose(std::function<void(ConnectionId)> closed);
void UnwatchConnectionClose(unsigned watch);
