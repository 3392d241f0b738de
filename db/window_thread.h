#pragma once

// The window's thread must never wait on the server, so it must never call
// the client library while the program runs. Once it is named here, every
// entry of the connection layer that talks to the client library checks that
// it is not running on it, and a call from there ends the program with the
// name of the call (the debug build names it at start-up; tests name it
// around what they check).

// Names the calling thread as the window's thread.
void MarkWindowThread();
// No thread is checked any more.
void UnmarkWindowThread();
// Whether the calling thread is the one named.
bool OnWindowThread();

// Ends the program, naming `call`, when called on the named thread.
void CheckNotWindowThread(const char* call);

// Names the calling thread for the life of the object (tests).
class WindowThreadCheck {
public:
    WindowThreadCheck() { MarkWindowThread(); }
    ~WindowThreadCheck() { UnmarkWindowThread(); }
    WindowThreadCheck(const WindowThreadCheck&) = delete;
    WindowThreadCheck& operator=(const WindowThreadCheck&) = delete;
};
