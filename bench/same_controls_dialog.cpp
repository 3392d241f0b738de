// The second reference for start-up: a toolkit program that shows a dialog
// with the connection dialog's controls (the banner decoded from the same
// PNG, the splitter, the group box, the labels, the choice, the six text
// fields and the four buttons, in the same sizers) and nothing else. What
// Orrery takes beyond it is the program's own cost: its profiles, its
// connection layer, its event handlers.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const unsigned char bannerPng[] = {
#include "resources/conn_banner_png.inc"
};

// Builds the whole tree of controls: the splitter holds the banner above and the panel below, and
// the panel's sizer holds the group box and the button row. Parents and sizers own what is added
// to them, so nothing is deleted here.
void AddControls(wxDialog& dialog)
{
    auto* splitter = new wxSplitterWindow(&dialog, wxID_ANY, wxDefaultPosition, dialog.GetSize(),
                                          wxNO_BORDER);
    // GetMetric gives -1 where the platform has no such value, which must not widen the banner.
    // With a width of 500 and a border of 1 the banner is scaled to 498 by 60.
    int border = wxSystemSettings::GetMetric(wxSYS_BORDER_X, &dialog);
    if (border < 0)
        border = 0;
    // The stream reads the array in place. Decoding needs the PNG handler that OnInit registers
    // first.
    wxMemoryInputStream stream(bannerPng, sizeof bannerPng);
    const wxImage banner = wxImage(stream, wxBITMAP_TYPE_PNG).Scale(dialog.GetSize().GetWidth() - 2 * border, 60);
    auto* bitmap = new wxStaticBitmap(splitter, wxID_ANY, wxBitmap(banner));

    auto* panel = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(top);
    auto* box = new wxStaticBox(panel, wxID_ANY, "  Connect to MySQL Server Instance  ");
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    top->Add(boxSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    const int itemFlags = wxALIGN_CENTER_VERTICAL | wxALL;
    auto label = [panel](const char* text) { return new wxStaticText(panel, wxID_STATIC, text); };
    auto field = [panel](long style) {
        return new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSIMPLE_BORDER | style);
    };
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    boxSizer->Add(row1, 0, wxEXPAND | wxALL, 5);
    row1->Add(label("Saved:   "), 0, itemFlags, 0);
    row1->Add(new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxSIMPLE_BORDER), 0,
              itemFlags, 5);
    // One row of two labelled fields for each pair. Only the second field of the middle row hides
    // its text.
    const char* labels[][2] = {{"Host:     ", "Port:     "}, {"User:     ", "Pwd:     "}, {"DB:       ", "Save As:"}};
    for (int i = 0; i < 3; ++i) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        boxSizer->Add(row, 0, wxEXPAND | wxALL, 5);
        row->Add(label(labels[i][0]), 0, itemFlags, 5);
        row->Add(field(0), 0, itemFlags, 5);
        row->Add(label(labels[i][1]), 0, itemFlags, 5);
        row->Add(field(i == 1 ? wxTE_PASSWORD : 0), 0, itemFlags, 5);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_RIGHT, 5);
    for (const char* text : {"SSH...", "TLS..."}) {
        auto* button = new wxButton(panel, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        // An exact-fit button is tight around its text, so its best width gets 16 pixels more; -1
        // leaves the height alone.
        button->SetMinSize(wxSize(button->GetBestSize().GetWidth() + 16, -1));
        buttons->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
    // A doubled ampersand shows as a single one, since a lone one would mark a shortcut key.
    buttons->Add(new wxButton(panel, wxID_ANY, "Save && Connect"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(panel, wxID_ANY, "Connect!"), 0, wxEXPAND | wxALL, 5);
    buttons->Add(5, 5, 0);
    // The sash position equals the banner's height, so the upper pane shows exactly the picture.
    splitter->SplitHorizontally(bitmap, panel, 60);
}

}  // namespace

// The whole program runs inside OnInit: the modal dialog has its own event loop, and returning
// false afterwards ends the program without starting the main loop.
class SameControlsApp : public wxApp {
public:
    bool OnInit() override
    {
        // The image class takes ownership of the handler. It has to be registered before
        // AddControls decodes the banner.
        wxImage::AddHandler(new wxPNGHandler);
        wxDialog dialog(nullptr, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(500, 330),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        AddControls(dialog);
        if (dialog.GetSizer())
            dialog.GetSizer()->SetSizeHints(&dialog);
        dialog.Centre(wxBOTH);
        dialog.ShowModal();
        return false;
    }
};

wxIMPLEMENT_APP(SameControlsApp);
