#include "connect/profile_file.h"

#include <fstream>
#include <sstream>
#include <string>

#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "connect/credential_store.h"
#include "connect/long_choice.h"
#include "connect/profile_elements.h"
#include "connect/profile_path.h"
#include "connect/session_attributes.h"
#include "ui/safe_file_writer.h"

namespace {

const char* const kSaveCaption = "Save profile";

// A field longer than this marks its profile unreadable: no real host, user
// or database name comes near it, and the toolkit takes seconds to lay out a
// megabyte of text in a field or a list.
constexpr size_t kLongestField = 64 * 1024;
// Names longer than this are shown cut, with an ellipsis, in the list.
constexpr size_t kLongestShownName = 200;

bool HasOverlongField(const ProfileAttributes& attributes)
{
    for (const auto& attribute : attributes)
        if (attribute.second.size() > kLongestField)
            return true;
    return false;
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return false;
    text = bytes.str();
    return true;
}

void TellNotSaved(const wxString& reason)
{
    wxMessageBox(wxString::Format("The profile was not saved: %s", reason), kSaveCaption,
                 wxOK | wxICON_WARNING | wxCENTRE);
}

}  // namespace

wxString LoadProfiles(wxChoice* choice, ProfileList& list)
{
    const std::string file = CurrentProfileFilePath();
    if (!wxFileExists(file))
        return wxString();
    std::string text;
    ProfileElements read;
    if (!ReadWholeFile(file, text))
        read.error = "the file could not be read";
    else
        read = ParseProfileElements(text);
    if (!read.error.empty()) {
        return wxString::Format("The profile file \"%s\" cannot be read, so no saved "
                                "profiles are listed.\n\n%s",
                                wxFileName(file).GetAbsolutePath(), wxString::FromUTF8(read.error));
    }

    // Passwords are looked up only when a profile is chosen: a lookup each
    // would make opening slow, and a locked store would prompt for every one.
    wxArrayString names;
    wxArrayString unreadable;
    for (const ProfileAttributes& element : read.elements) {
        auto value = [&element](const char* name) {
            return wxString::FromUTF8(AttributeValue(element, name));
        };
        const wxString name = value("name");
        if (HasOverlongField(element)) {
            unreadable.push_back(ShownProfileName(name));
            continue;
        }
        list.push_back(std::make_unique<ConnProfile>(name, value("ip"), value("user"), value("pwd"),
                                                     value("port"), value("db")));
        list.back()->tls = TlsModeFromName(value("tls"));
        list.back()->tlsCa = value("tls_ca");
        list.back()->ssh = ReadSshSettings(element);
        list.back()->settings = ReadSessionSettings(element);
        names.push_back(ShownProfileName(name));
    }
    AppendAll(choice, names);
    if (unreadable.empty())
        return wxString();
    // Said once for all of them; the file is left as it is.
    wxString message = wxString::Format("%s in the profile file \"%s\" cannot be read: a field is "
                                        "longer than 64 KB. The other profiles are listed.",
                                        unreadable.size() == 1 ? "A profile" : "Some profiles",
                                        wxFileName(file).GetAbsolutePath());
    for (const wxString& name : unreadable)
        message << "\n\"" << name << "\"";
    return message;
}

wxString ShownProfileName(const wxString& name)
{
    if (name.length() <= kLongestShownName)
        return name;
    return name.Left(kLongestShownName) + wxString::FromUTF8("\xe2\x80\xa6");
}

bool ProfileExists(const wxString& name)
{
    const std::string file = CurrentProfileFilePath();
    if (!wxFileExists(file))
        return false;
    wxXmlDocument doc;
    {
        wxLogNull quiet;
        if (!doc.Load(file, "UTF-8") || !doc.GetRoot())
            return false;
    }
    for (wxXmlNode* node = doc.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() == wxXML_ELEMENT_NODE && node->GetAttribute("name", wxString()) == name)
            return true;
    }
    return false;
}

void SaveProfile(wxString name, wxString host, wxString user, wxString password, wxString port,
                 wxString db, TlsMode tls, const wxString& tlsCa, const SshSettings& ssh,
                 const SessionSettings& settings)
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
    WriteSshSettings(*conf, ssh);
    WriteSessionSettings(*conf, settings);
    // The user agreed to replace a profile of the same name: its element goes,
    // the new one comes first like any newly saved profile.
    wxXmlNode* root = doc.GetRoot();
    for (wxXmlNode* node = root->GetChildren(); node;) {
        wxXmlNode* next = node->GetNext();
        if (node->GetType() == wxXML_ELEMENT_NODE && node->GetAttribute("name", wxString()) == profileName) {
            root->RemoveChild(node);
            delete node;
        }
        node = next;
    }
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
        failure = WriteFileSafely(file, bytes);
    if (!failure.empty()) {
        TellNotSaved(wxString::Format("%s: %s", file, failure));
        return;
    }
    StorePassword(profileName, password);
}
