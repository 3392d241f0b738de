#pragma once

#include <functional>

#include <wx/string.h>

// Profile passwords in the desktop's Secret Service (libsecret): schema
// "Orrery", attributes service = "Orrery" and account = the profile name.
// Every request is asynchronous; answers arrive on the window's thread through
// the GLib main loop that the toolkit runs.

enum class LookupResult {
    Found,        // the store holds a password for the name
    NotFound,     // the store answered and holds none
    Unavailable,  // no store, an error, or the lookup was refused
};

// Password lookups for one window, one request at a time: a locked store
// answers only after its unlock prompt, and a second request meanwhile would
// raise a second prompt. Asking again while a request runs replaces the
// waiting one; its answer is started when the running request has answered,
// and only the latest answer is delivered. Destroying the object drops every
// answer still to come.
class PasswordLookup {
public:
    using Answer = std::function<void(LookupResult result, const wxString& password)>;

    PasswordLookup() = default;
    ~PasswordLookup();
    PasswordLookup(const PasswordLookup&) = delete;
    PasswordLookup& operator=(const PasswordLookup&) = delete;

    // Asks for the password of a profile; answer runs later, on the window's thread.
    void Start(const wxString& profileName, Answer answer);
    // Drops the answers still to come (a request already sent still runs out).
    void Cancel();
    // True from Start until its answer has been delivered or dropped.
    bool Pending() const { return waiting; }

    struct Request;

private:
    friend struct Request;
    void Send(const wxString& profileName);
    void Answered(LookupResult result, const wxString& password);

    Request* running = nullptr;  // the request the store is working on
    bool queued = false;         // a later Start waits for the running request
    wxString queuedName;
    Answer answer;
    bool waiting = false;
};

// Stores the password under a profile name, replacing any entry of that name,
// and returns at once. When the store fails or none is available the user is
// told in a "Save profile" box.
void StorePassword(const wxString& profileName, const wxString& password);

// Removes the password kept under a profile name, if any, and returns at once.
void ClearPassword(const wxString& profileName);

// Number of StorePassword calls whose answer has not arrived yet.
int PendingPasswordStores();

// For the end of the program: waits up to limitMs for the stores still
// running, then tells in one "Save profile" box which profiles' passwords
// were not stored (still running, or failed and not told yet).
void FinishPasswordStores(int limitMs = 2000);
