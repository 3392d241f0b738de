/*
 * Carries a profile's SSH settings between the profile's XML attributes, the user's texts and the
 * byte strings ssh is given. Reading takes the attributes as UTF-8, while the target's texts go
 * through the C library's encoding.
 */
#include "connect/ssh_settings.h"

#include <wx/xml/xml.h>

namespace {

std::string Bytes(const wxString& text)
{
    const wxScopedCharBuffer buffer = text.mb_str(wxConvLibc);
    // A text the system's encoding cannot hold goes as UTF-8 rather than as
    // nothing: ssh then names what it could not find.
    if (!text.empty() && (!buffer.data() || !*buffer.data()))
        return text.utf8_string();
    return std::string(buffer.data() ? buffer.data() : "");
}

}  // namespace

SshTarget SshTargetOf(const SshSettings& settings)
{
    SshTarget target;
    // The blanks are taken off here as well, since settings read from a profile have not passed
    // through the dialog.
    target.destination = Bytes(settings.destination.Strip(wxString::both));
    target.jumpHosts = Bytes(settings.jumpHosts.Strip(wxString::both));
    target.identityFile = Bytes(settings.identityFile);
    return target;
}

SshSettings ReadSshSettings(const ProfileAttributes& conf)
{
    SshSettings settings;
    settings.destination = wxString::FromUTF8(AttributeValue(conf, "ssh"));
    settings.jumpHosts = wxString::FromUTF8(AttributeValue(conf, "ssh_jump"));
    settings.identityFile = wxString::FromUTF8(AttributeValue(conf, "ssh_identity"));
    return settings;
}

void WriteSshSettings(wxXmlNode& conf, const SshSettings& settings)
{
    // Without a destination the jump hosts and the identity file are not written either.
    // AddAttribute appends without replacing, so conf must not carry these attributes yet.
    if (settings.destination.empty())
        return;
    conf.AddAttribute("ssh", settings.destination);
    if (!settings.jumpHosts.empty())
        conf.AddAttribute("ssh_jump", settings.jumpHosts);
    if (!settings.identityFile.empty())
        conf.AddAttribute("ssh_identity", settings.identityFile);
}
