#include "connect/profile_file.h"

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
#include "connect/profile_path.h"
#include "editor/safe_file_writer.h"

namespace {

const char* const kSaveCaption = "Save profile";

// Keeps what the toolkit logs meanwhile (the XML parser's report) instead of
// letting the log target show it on its own.
class CollectedLog : public wxLog {
public:
    CollectedLog() : previous(wxLog::SetActiveTarget(this)) {}
    ~CollectedLog() override { wxLog::SetActiveTarget(previous); }
    wxString text;

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        if (!text.empty())
            text << "\n";
        text << message;
    }

private:
    wxLog* previous;
};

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
    wxXmlDocument doc;
    bool parsed = false;
    wxString parserReport;
    {
        CollectedLog log;
        parsed = doc.Load(file, "UTF-8") && doc.GetRoot();
        parserReport = log.text;
    }
    if (!parsed) {
        wxString message = wxString::Format("The profile file \"%s\" cannot be read, so no saved "
                                            "profiles are listed.",
                                            wxFileName(file).GetAbsolutePath());
        if (!parserReport.empty())
            message << "\n\n" << parserReport;
        return message;
    }

    // Passwords are looked up only when a profile is chosen: a lookup each
    // would make opening slow, and a locked store would prompt for every one.
    wxArrayString names;
    for (wxXmlNode* node = doc.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString name = node->GetAttribute("name", wxString());
        list.push_back(std::make_unique<ConnProfile>(
            name, node->GetAttribute("ip", wxString()), node->GetAttribute("user", wxString()),
            node->GetAttribute("pwd", wxString()), node->GetAttribute("port", wxString()),
            node->GetAttribute("db", wxString())));
        list.back()->tls = TlsModeFromName(node->GetAttribute("tls", wxString()));
        list.back()->tlsCa = node->GetAttribute("tls_ca", wxString());
        list.back()->ssh = ReadSshSettings(*node);
        names.push_back(name);
    }
    AppendAll(choice, names);
    return wxString();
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
                 wxString db, TlsMode tls, const wxString& tlsCa, const SshSettings& ssh)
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
