#pragma once

class Connection;

// Whether the connection can take a command now: nothing it was given is
// still running. True for no connection (nothing runs on it).
bool ConnectionIsFree(const Connection* connection);

// Tells the user (a message box) that a statement is still running on the
// connection, for a command that was refused for it.
void TellConnectionBusy();
