#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/image.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "navigate/cell_format.h"
#include "navigate/grid_cell.h"

class wxButton;
class wxGrid;
class wxSimplebook;
class wxStaticText;
class wxStyledTextCtrl;

// A pane that shows one cell of a result grid as what it holds: text wrapped
// with its character count, JSON laid out and coloured (only a value that
// parses as JSON, and only as shown: the value is not changed by viewing),
// bytes as hexadecimal beside their text (sixteen of them also as a UUID), a
// PNG, JPEG or GIF picture scaled to the pane, NULL as NULL. A cell that can
// be written is edited in the pane: "Set" puts the text into the grid's
// pending changes (JSON is checked first), as leaving the pane for another
// cell does.
//
// The value is laid out on a thread of the pane's own and put into the text
// pane in slices, so a value of many megabytes never holds the window.
class CellViewer : public wxPanel {
public:
    CellViewer(wxWindow* parent, wxWindowID id);
    ~CellViewer() override;

    // Shows the cell of grid (null: nothing); the text typed into the pane
    // for the cell shown before goes to its grid first.
    void Follow(wxGrid* grid, int row, int col);
    // The same once the event being handled is done: the text pane's own
    // events would otherwise go up the window tree from inside it.
    void FollowLater(wxGrid* grid, int row, int col);
    // Shows the cell followed again (its value may have changed).
    void Refresh();

    // Puts the pane's text into the cell's pending changes: false with the
    // reason shown when the cell does not take it.
    bool SetCell();
    // The text typed is given up for the value shown before.
    void Revert();

    // Laying out the value shown has ended (always true for a small one).
    bool Ready() const { return !followPending && !working && pendingText.empty(); }
    CellShape Shape() const { return shown.shape; }
    wxString Summary() const;
    wxString Note() const;
    wxStyledTextCtrl* TextPane() const { return text; }
    // The picture as shown (not ok for a value that is none).
    const wxImage& Picture() const { return picture; }
    bool Editing() const;
    wxGrid* FollowedGrid() const { return grid.get(); }
    // The palette in use for the text pane.
    void ApplyColours();

private:
    struct Laid;
    void Start();
    void Show(std::shared_ptr<Laid> laid);
    void AppendSlice(unsigned long mine);
    void ShowNote(const wxString& line, bool error);
    void UpdateButtons();
    void StopWork();
    bool CommitTyped();

    wxStaticText* summary = nullptr;
    wxStaticText* note = nullptr;
    wxSimplebook* book = nullptr;
    wxStyledTextCtrl* text = nullptr;
    wxPanel* picturePane = nullptr;
    wxButton* setButton = nullptr;
    wxButton* revertButton = nullptr;

    wxWeakRef<wxGrid> grid;
    bool followPending = false;
    GridCellValue cell;
    bool haveCell = false;
    CellPresentation shown;
    wxImage picture;
    std::string pendingText;  // still to go into the text pane
    std::size_t pendingAt = 0;
    wxTimer sliceTimer;

    std::thread worker;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<bool>> done;  // set by the worker as it ends
    // Workers given up on, joined once they have ended (or with the pane).
    std::vector<std::thread> retired;
    std::vector<std::shared_ptr<std::atomic<bool>>> retiredDone;
    unsigned long generation = 0;
    bool working = false;
};
