#pragma once

#include <functional>
#include <string>

class Connection;

// Makes an open connection's session read-only, or writable again, on the
// server and in the settings its reconnects and later sessions get. Turned
// on, refusals start at once, and a session the server will not make
// read-only is cut, so nothing runs writable on it; turned off, the settings
// change once the server has made the session writable. done(error) comes on
// the window's thread, error "" when it worked. It is not turned on while a
// transaction is open (that transaction would stay writable until it ended).
void SwitchReadOnly(Connection* connection, bool readOnly, std::function<void(const std::string&)> done);
