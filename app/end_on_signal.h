#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP end the program the way Exit does, without
// asking: open dialogs are closed as their close box closes them, the windows
// go (their connections close and their threads are joined), and the
// program's end runs (tunnels ended and waited for). The signal only wakes
// the event loop, which starts the end at once, whatever has the focus; no
// window code runs in the signal's context.
// A native message box cannot be closed from outside: the end waits for its
// answer. Set up once the toolkit runs; Finish as the program ends (further
// signals are ignored from then on).
void EndOnSignals();
void FinishEndOnSignals();

// Called once when a signal starts the end, before any window goes (the
// main window rolls its open transactions back there); empty for none.
void SetBeforeSignalEnd(std::function<void()> hook);
