#pragma once

#include "db/mysql_fwd.h"

// The client library waits for its socket (connecting, reading an answer)
// through a function of ours, so that another thread can end such a wait at
// once: a wait on a thread that holds a WaitCanceller's arm ends, as a
// timeout would, once the canceller is fired. The request in flight then
// fails with the library's "Lost connection" error.

// Routes the handle's socket waits through the cancellable wait.
void InstallCancellableWait(MYSQL* handle);

// The event a wait of the calling thread also ends on (readable once the
// armed canceller fired), -1 when no canceller is armed: for waits of our own
// that poll other descriptors.
int ArmedCancelFd();

class WaitCanceller {
public:
    WaitCanceller();
    ~WaitCanceller();
    WaitCanceller(const WaitCanceller&) = delete;
    WaitCanceller& operator=(const WaitCanceller&) = delete;

    // Ends the armed threads' waits, now and from now on (from any thread).
    void Fire();
    bool Fired() const;
    // Waits end no more (once the waits it ended are over).
    void Reset();

    // Makes the canceller end the calling thread's waits while the arm lives.
    class Arm {
    public:
        explicit Arm(const WaitCanceller& canceller);
        ~Arm();
        Arm(const Arm&) = delete;
        Arm& operator=(const Arm&) = delete;

    private:
        int previous;
    };

private:
    int eventFd;
};
