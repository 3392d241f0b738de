#pragma once

#include <functional>

#include <wx/event.h>
#include <wx/timer.h>

#include "db/lifeline.h"
#include "db/mysql_fwd.h"

class AdminSession;
class Connection;
class wxChoice;
class wxStaticText;
class wxSizer;
class wxWindow;

// A page's reads of the server on its own session, every 1, 2 or 5 seconds
// or paused: one read at a time, a tick that comes while one is under way
// is not doubled (asked for meanwhile, the next read follows at once), and
// a session the server dropped is connected again for the next read.
class RefreshLoop : public wxEvtHandler {
public:
    // Runs on the session's thread: reads, sets failed when the read failed,
    // and returns what shows the read on the window's thread. `read` counts
    // the reads started, from 1.
    using Read = std::function<std::function<void()>(MYSQL* handle, unsigned long long read, bool* failed)>;

    RefreshLoop(AdminSession& session, Read read);
    ~RefreshLoop() override;

    // Connects the page's session like `model`, then reads at once and at
    // the chosen interval; the note line says when it cannot connect ("The
    // process list could not connect: ..." for `what` "process list").
    void Open(const Connection& model, wxStaticText* note, const wxString& what);
    // By the interval choice's index: 1, 2, 5 seconds, paused (the choice
    // shows it).
    void SetInterval(int choice);
    void RefreshNow();
    // Reads shown so far, and started so far.
    unsigned Refreshes() const { return refreshes; }
    unsigned long long ReadsStarted() const { return readsStarted; }

    // At every tick of the timer (benchmarks watch it).
    std::function<void()> onTick;

private:
    friend wxChoice* AddIntervalChoice(wxWindow* parent, wxSizer* bar, int id, int selected, RefreshLoop& loop);
    void StartRead();

    AdminSession& session;
    Read read;
    wxChoice* choice = nullptr;  // the page's, made by AddIntervalChoice
    wxTimer timer;
    bool reading = false;
    bool readAgain = false;
    unsigned refreshes = 0;
    unsigned long long readsStarted = 0;
    Lifeline<RefreshLoop> lifeline{this};
};

// The "Refresh:" label and its choice of 1, 2, 5 seconds or paused, added to
// a page's bar; the choice tells the loop.
wxChoice* AddIntervalChoice(wxWindow* parent, wxSizer* bar, int id, int selected, RefreshLoop& loop);
// The choice's index that pauses the loop.
constexpr int pausedInterval = 3;
