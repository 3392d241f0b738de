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
#include "editor/safe_file_writer.h"

const char* const PROFILE_FILE = "./Orrery.ini";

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
    if (!wxFileExists(PROFILE_FILE))
        return wxString();
    wxXmlDocument doc;
    bool parsed = false;
    wxString parserReport;
    {
        CollectedLog log;
        parsed = doc.Load(PROFILE_FILE, "UTF-8") && doc.GetRoot();
        parserReport = log.text;
    }
    if (!parsed) {
        wxString message = wxString::Format("The profile file \"%s\" cannot be read, so no saved "
                                            "profiles are listed.",
                                            wxFileName(PROFILE_FILE).GetAbsolutePath());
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
        names.push_back(name);
    }
    AppendAll(choice, names);
    return wxString();
}

bool ProfileExists(const wxString& name)
{
    if (!wxFileExists(PROFILE_FILE))
        return false;
    wxXmlDocument doc;
    {
        wxLogNull quiet;
        if (!doc.Load(PROFILE_FILE, "UTF-8") || !doc.GetRoot())
            return false;
    }
    for (wxXmlNode* node = doc.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() == wxXML_ELEMENT_NODE && node->GetAttribute("name", wxString()) == name)
            return true;
    }
    return false;
}

void SaveProfile(wxString name, wxString host, wxString user, wxString password, wxString port,
                 wxString db)
{
    const wxString profileName = name.empty() ? host : name;

    wxXmlDocument doc;
    if (wxFileExists(PROFILE_FILE)) {
        bool parsed = false;
        {
            // The box below says it; the parser's own log message would come on top.
            wxLogNull quiet;
            parsed = doc.Load(PROFILE_FILE, "UTF-8") && doc.GetRoot();
        }
        if (!parsed) {
            TellNotSaved(wxString::Format("%s cannot be read as a profile file, so it was left "
                                          "as it is.",
                                          PROFILE_FILE));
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
    const wxString failure = WriteFileSafely(PROFILE_FILE, bytes);
    if (!failure.empty()) {
        TellNotSaved(wxString::Format("%s: %s", PROFILE_FILE, failure));
        return;
    }
    StorePassword(profileName, password);
}
