#pragma once

#include <wx/string.h>

#include "connect/profile_elements.h"
#include "db/ssh_tunnel.h"

class wxXmlNode;

// A profile's SSH tunnel as the user typed it; an empty destination means a
// direct connection.
struct SshSettings {
    wxString destination;   // a host alias of ~/.ssh/config, or user@host[:port]
    wxString jumpHosts;     // comma-separated, as ProxyJump takes them
    wxString identityFile;
    bool empty() const { return destination.empty(); }
};

// The target ssh is given (texts in the system's encoding, as file names and
// command lines are).
SshTarget SshTargetOf(const SshSettings& settings);

// The profile element's attributes `ssh`, `ssh_jump` and `ssh_identity`;
// missing ones read as empty.
SshSettings ReadSshSettings(const ProfileAttributes& conf);
// Adds the attributes that are set (none without a destination), so profiles
// without a tunnel look as they always did.
void WriteSshSettings(wxXmlNode& conf, const SshSettings& settings);
