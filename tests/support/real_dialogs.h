#pragma once

// Real modal dialogs in a test. The test main fails a test whose code shows a
// dialog nobody expected (and cancels it); RealDialogsAllowed lets dialogs
// show for real while it lives, for tests that drive a toolkit dialog the way
// a person does. ChooserKeys is that person for the GTK file chooser: it types
// a path into the chooser of the given title and presses Return, through the
// X server (xdotool, run as a child process and stopped by its pid).

#include <string>

#include <sys/types.h>

class wxDialog;

class RealDialogsAllowed {
public:
    RealDialogsAllowed();
    ~RealDialogsAllowed();
    RealDialogsAllowed(const RealDialogsAllowed&) = delete;
    RealDialogsAllowed& operator=(const RealDialogsAllowed&) = delete;

    static bool Active();
    // The topmost dialog shown while allowed and not closed yet, or null.
    static wxDialog* Current();
    // Kept by the test main's modal hook.
    static void Shown(wxDialog* dialog);
    static void Closed(wxDialog* dialog);
};

class ChooserKeys {
public:
    enum Field { NameField, LocationField };

    // Starts typing as soon as a chooser titled `title` shows: into its name
    // field (a save chooser) or, after Ctrl+L, its location field (an open
    // chooser). A chooser still open after limitMs is cancelled and the test
    // fails, so a chooser the keys never reached cannot hang the run.
    ChooserKeys(const std::string& title, const std::string& path, Field field, int limitMs = 30000);
    ~ChooserKeys();
    ChooserKeys(const ChooserKeys&) = delete;
    ChooserKeys& operator=(const ChooserKeys&) = delete;

private:
    void Stop();

    RealDialogsAllowed allowed;
    pid_t pid = 0;
    class Watchdog;
    Watchdog* watchdog = nullptr;
};
