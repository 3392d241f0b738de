#include "results/export_progress.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "results/query_export.h"

const char* const ExportProgress::windowName = "exportProgress";

ExportProgress::ExportProgress(wxWindow* parent, const wxString& path, std::function<void()> onStop,
                               const wxString& title, const wxString& headline)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT, windowName),
      onStop(std::move(onStop))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* file = new wxStaticText(this, wxID_ANY,
                                  headline.empty() ? "Exporting to " + wxFileName(path).GetFullName() : headline);
    file->SetToolTip(path);
    sizer->Add(file, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // How many rows are to come is not known: the figures grow as they go.
    figures = new wxStaticText(this, wxID_ANY, "0 rows, 0 bytes, 0.0 sec");
    figures->SetMinSize(wxSize(FromDIP(260), -1));
    row->Add(figures, 1, wxALIGN_CENTER_VERTICAL);
    stopButton = new wxButton(this, wxID_STOP, "Stop");
    row->Add(stopButton, 0, wxLEFT, 12);
    sizer->Add(row, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(sizer);
    stopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AskStop(); });
    // Closing the window stops the export too; the window goes when it has ended.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        event.Veto();
        AskStop();
    });
    if (parent)
        CentreOnParent();
}

void ExportProgress::ShowFigures(long long rows, unsigned long long bytes, double seconds, const wxString& lead)
{
    const wxString text = wxString::Format("%lld rows, %s, %.1f sec", rows, ByteCountText(bytes), seconds);
    figures->SetLabel(lead.empty() ? text : lead + ", " + text);
}

void ExportProgress::AskStop()
{
    if (stopping)
        return;
    stopping = true;
    stopButton->Disable();
    stopButton->SetLabel("Stopping...");
    if (onStop)
        onStop();
}
