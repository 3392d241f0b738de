#include "connect/profile_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "connect/credential_store.h"
#include "connect/profile_path.h"

namespace {

const char* const kSaveCaption = "Save profile";

// Writes the bytes to a temporary file beside the target and renames it over
// the target, so a failure at any point leaves the old file whole.
// Returns an empty text on success, else the reason.
wxString ReplaceFile(const std::string& target, const std::string& bytes)
{
    // A new file gets rw for everyone less the umask; an existing one keeps its mode.
    mode_t mode = 0666;
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed)
        mode = old.st_mode & 07777;

    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0)
        return wxString::Format("cannot create a temporary file: %s", std::strerror(errno));

    auto fail = [&](const char* what) {
        const wxString reason = wxString::Format("%s: %s", what, std::strerror(errno));
        ::close(fd);
        ::unlink(temp.c_str());
        return reason;
    };
    if (!existed) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return fail("cannot set the file's permissions");
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write");
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        return fail("cannot write");
    if (::close(fd) != 0) {
        const wxString reason = wxString::Format("cannot write: %s", std::strerror(errno));
        ::unlink(temp.c_str());
        return reason;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const wxString reason = wxString::Format("cannot replace the file: %s", std::strerror(errno));
        ::unlink(temp.c_str());
        return reason;
    }
    return wxString();
}

void TellNotSaved(const wxString& reason)
{
    wxMessageBox(wxString::Format("The profile was not saved: %s", reason), kSaveCaption,
                 wxOK | wxICON_WARNING | wxCENTRE);
}

}  // namespace

void LoadProfiles(wxChoice* choice, ProfileList& list)
{
    const std::string file = CurrentProfileFilePath();
    if (!wxFileExists(file))
        return;
    wxXmlDocument doc;
    if (!doc.Load(file, "UTF-8") || !doc.GetRoot())
        return;

    // One unanswered lookup means the store is locked or hanging; asking it
    // again for every other profile would hold the dialog that much longer.
    bool askStore = true;
    for (wxXmlNode* node = doc.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString name = node->GetAttribute("name", wxString());
        wxString pwd = node->GetAttribute("pwd", wxString());
        if (pwd.empty() && askStore) {
            if (LookupPassword(name, pwd) == LookupResult::Unavailable)
                askStore = false;
        }
        list.push_back(std::make_unique<ConnProfile>(name, node->GetAttribute("ip", wxString()),
                                                     node->GetAttribute("user", wxString()), pwd,
                                                     node->GetAttribute("port", wxString()),
                                                     node->GetAttribute("db", wxString())));
        list.back()->tls = TlsModeFromName(node->GetAttribute("tls", wxString()));
        list.back()->tlsCa = node->GetAttribute("tls_ca", wxString());
        choice->Append(name);
    }
}

void SaveProfile(wxString name, wxString host, wxString user, wxString password, wxString port,
                 wxString db, TlsMode tls, const wxString& tlsCa)
{
    const wxString profileName = name.empty() ? host : name;

    const std::string file = CurrentProfileFilePath();
    wxXmlDocument doc;
    if (wxFileExists(file)) {
        bool parsed = false;
        {
            // The box below says it; the parser's own log message would come on top.
            wxLogNull quiet;
            parsed = doc.Load(file, "UTF-8") && doc.GetRoot();
        }
        if (!parsed) {
            TellNotSaved(wxString::Format("%s cannot be read as a profile file, so it was left "
                                          "as it is.",
                                          file));
            return;
        }
    } else {
        doc.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, "xml"));
    }

    auto* conf = new wxXmlNode(wxXML_ELEMENT_NODE, "Conf");
    conf->AddAttribute("name", profileName);
    conf->AddAttribute("ip", host);
    conf->AddAttribute("user", user);
    conf->AddAttribute("pwd", wxString());
    conf->AddAttribute("port", port);
    conf->AddAttribute("db", db);
    if (tls != TlsMode::Off)
        conf->AddAttribute("tls", TlsModeName(tls));
    if (tls == TlsMode::Verified && !tlsCa.empty())
        conf->AddAttribute("tls_ca", tlsCa);
    wxXmlNode* root = doc.GetRoot();
    if (root->GetChildren())
        root->InsertChild(conf, root->GetChildren());
    else
        root->AddChild(conf);

    doc.SetVersion("1.0");
    doc.SetFileEncoding("UTF-8");
    wxMemoryOutputStream text;
    if (!doc.Save(text)) {
        TellNotSaved("the profile file could not be written.");
        return;
    }
    const wxStreamBuffer* buffer = text.GetOutputStreamBuffer();
    const std::string bytes(static_cast<const char*>(buffer->GetBufferStart()),
                            static_cast<size_t>(text.GetLength()));
    wxString failure = MakeProfileFolder(file);
    if (failure.empty())
        failure = ReplaceFile(file, bytes);
    if (!failure.empty()) {
        TellNotSaved(wxString::Format("%s: %s", file, failure));
        return;
    }
    StorePassword(profileName, password);
}
