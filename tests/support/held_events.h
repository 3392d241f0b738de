#pragma once

#include <mutex>
#include <vector>

#include <wx/event.h>

// Holds what is queued to it until the test hands it over (no event loop
// runs in these tests).
class HeldEvents : public wxEvtHandler {
public:
    ~HeldEvents() override
    {
        for (wxEvent* event : held)
            delete event;
    }

    void QueueEvent(wxEvent* event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        held.push_back(event);
    }

    // Handles what was queued so far; returns how many there were.
    int Deliver()
    {
        std::vector<wxEvent*> now;
        {
            std::lock_guard<std::mutex> lock(mutex);
            now.swap(held);
        }
        for (wxEvent* event : now) {
            ProcessEvent(*event);
            delete event;
        }
        return static_cast<int>(now.size());
    }

private:
    std::mutex mutex;
    std::vector<wxEvent*> held;
};
