#include "app/about_box.h"

#include <wx/msgdlg.h>

#include "ui/window_ids.h"

wxString AboutText()
{
    return wxString("Orrery\n\n") + "Written by:\tthe Orrery developers\n" +
           "Version:\t\t" ORRERY_TITLE "\n" + "homepage:\tnone yet; see README.md in the sources";
}

void ShowAboutBox()
{
    wxMessageBox(AboutText(), "About", wxOK | wxCENTRE, nullptr);
}
