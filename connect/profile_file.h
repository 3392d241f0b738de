#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

#include "db/tls_settings.h"

class wxChoice;

// One saved connection.
struct ConnProfile {
    ConnProfile(const wxString& name, const wxString& ip, const wxString& user, const wxString& pwd,
                const wxString& port, const wxString& db)
        : name(name), ip(ip), user(user), pwd(pwd), port(port), db(db) {}
    wxString name, ip, user, pwd, port, db;
    // Attributes `tls` and `tls_ca`; a profile without them connects in clear.
    TlsMode tls = TlsMode::Off;
    wxString tlsCa;
};

using ProfileList = std::vector<std::unique_ptr<ConnProfile>>;

// The profile file is found by the location rule of connect/profile_path.h
// at every load and save.

// Appends every profile of the file to the list and its name to the choice,
// in file order. A missing file gives nothing; a file that cannot be parsed
// gives nothing but the XML parser's log message. Passwords missing from the
// file come from the credential store; its lookups hold the caller for about
// a second at most in all.
void LoadProfiles(wxChoice* choice, ProfileList& list);

// Adds a profile in front of the file's others (name: the given name, or the
// host when it is empty) and stores the password in the credential store.
// The TLS mode is written only when it is not Off, the CA file only in
// Verified mode, so profiles without TLS look as they always did.
// The file is replaced as a whole (temporary file and rename) and never holds
// the password. Failures are told in a "Save profile" box; an existing file
// that cannot be parsed is left as it is and nothing is saved.
void SaveProfile(wxString name, wxString host, wxString user, wxString password, wxString port,
                 wxString db, TlsMode tls = TlsMode::Off, const wxString& tlsCa = wxString());
