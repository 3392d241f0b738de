#pragma once

#include <wx/string.h>

// Profile passwords in the desktop's Secret Service (libsecret): schema
// "Orrery", attributes service = "Orrery" and account = the profile name.

enum class LookupResult {
    Found,        // the store holds a password for the name
    NotFound,     // the store answered and holds none
    Unavailable,  // no store, an error, or no answer in time
};

// Looks up the password kept under a profile name. Waits at most timeoutMs
// for the store (a locked store may wait on an unlock prompt for ever); the
// toolkit's events are not run meanwhile.
LookupResult LookupPassword(const wxString& profileName, wxString& password, int timeoutMs = 1000);

// Stores the password under a profile name, replacing any entry of that name,
// and returns at once. The answer arrives through the GLib main loop; when the
// store fails or none is available the user is told in a "Save profile" box.
void StorePassword(const wxString& profileName, const wxString& password);

// Number of StorePassword calls whose answer has not arrived yet.
int PendingPasswordStores();
