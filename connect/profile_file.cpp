// Placeholder until the profile file lands.
#include "connect/profile_file.h"

void LoadProfiles(wxChoice*, ProfileList&) {}

void SaveProfile(wxString, wxString, wxString, wxString, wxString, wxString) {}
