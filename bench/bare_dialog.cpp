// The reference for start-up: a bare toolkit program that shows one modal
// dialog of the connection dialog's size and nothing else.
#include <wx/app.h>
#include <wx/dialog.h>

class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        wxDialog dialog(nullptr, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(500, 330),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        dialog.Centre(wxBOTH);
        dialog.ShowModal();
        return false;
    }
};

wxIMPLEMENT_APP(BareApp);
