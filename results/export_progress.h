#pragma once

#include <functional>

#include <wx/dialog.h>

class wxButton;
class wxStaticText;

// A small window beside the main one while an Export Query runs: where the
// rows go, how many rows and bytes are written and for how long, and a Stop
// button. It is not modal: the main window stays usable meanwhile. It stays
// above its parent and goes away when the export ends.
class ExportProgress : public wxDialog {
public:
    // onStop is called (once) when Stop is pressed or the window is closed.
    // The headline says where the rows go ("Exporting to" and the file's
    // name unless given).
    ExportProgress(wxWindow* parent, const wxString& path, std::function<void()> onStop,
                   const wxString& title = "Export Query", const wxString& headline = wxString());

    // The figures so far, after `lead` ("3 of 16 tables") when given.
    void ShowFigures(long long rows, unsigned long long bytes, double seconds, const wxString& lead = wxString());

    wxStaticText* Figures() const { return figures; }
    wxButton* StopButton() const { return stopButton; }
    // Stop was pressed: the export is ending.
    bool Stopping() const { return stopping; }

    // The window's name, to find it.
    static const char* const windowName;

private:
    void AskStop();

    wxStaticText* figures;
    wxButton* stopButton;
    std::function<void()> onStop;
    bool stopping = false;
};
