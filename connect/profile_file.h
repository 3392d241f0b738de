#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

#include "connect/ssh_settings.h"
#include "db/session_settings.h"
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
    // Attributes `ssh`, `ssh_jump`, `ssh_identity`; without them, no tunnel.
    SshSettings ssh;
    // Environment, read-only and the other session settings (attributes of
    // connect/session_attributes.h); defaults without them.
    SessionSettings settings;
};

using ProfileList = std::vector<std::unique_ptr<ConnProfile>>;

// The profile file is found by the location rule of connect/profile_path.h
// at every load and save.

// Appends every profile of the file to the list and its name to the choice,
// in file order, without asking the credential store: a profile's `pwd` is
// what the file holds (older files keep passwords there), and the password of
// the others is looked up when the profile is chosen. A missing file gives
// nothing. A file that cannot be read gives nothing and the returned message,
// which names the file. A profile with a field longer than 64 KB is left out
// and named in the returned message (the file is left as it is); otherwise
// the result is empty. Names longer than a few hundred characters are listed
// cut (ShownProfileName).
wxString LoadProfiles(wxChoice* choice, ProfileList& list);

// The name as the list shows it: cut, with an ellipsis, when it is very long.
wxString ShownProfileName(const wxString& name);

// True when the profile file holds a profile of that name.
bool ProfileExists(const wxString& name);

// Adds a profile in front of the file's others (name: the given name, or the
// host when it is empty), replacing any profile of that name, and stores the
// password in the credential store under the name. The TLS mode is written
// only when it is not Off, the CA file only in Verified mode, the SSH
// attributes only for a tunnel, the session settings only where they are not
// the default, so profiles without them look as they always did. The file is
// replaced as a whole (SafeFileWriter) and never holds the password.
// Failures are told in a "Save profile" box; an existing file that cannot be
// parsed is left as it is and nothing is saved.
void SaveProfile(wxString name, wxString host, wxString user, wxString password, wxString port,
                 wxString db, TlsMode tls = TlsMode::Off, const wxString& tlsCa = wxString(),
                 const SshSettings& ssh = SshSettings(),
                 const SessionSettings& settings = SessionSettings());
