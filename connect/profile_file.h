#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

class wxChoice;

// One saved connection.
struct ConnProfile {
    ConnProfile(const wxString& name, const wxString& ip, const wxString& user, const wxString& pwd,
                const wxString& port, const wxString& db)
        : name(name), ip(ip), user(user), pwd(pwd), port(port), db(db) {}
    wxString name, ip, user, pwd, port, db;
};

using ProfileList = std::vector<std::unique_ptr<ConnProfile>>;

void LoadProfiles(wxChoice* choice, ProfileList& list);
void SaveProfile(wxString name, wxString host, wxString user, wxString password, wxString port,
                 wxString db);
