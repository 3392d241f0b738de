#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>

#include "history/history_entry.h"
#include "history/history_store.h"

class wxChoice;
class wxSearchCtrl;
class wxStaticText;

// The "History" pane: the recorded runs, newest first, with a search box over
// their texts and a choice between the current connection's runs and all.
// Double-click hands an entry's text to onOpen; Enter hands it to onRun.
class HistoryPane : public wxPanel {
public:
    HistoryPane(wxWindow* parent, wxWindowID id, std::string path);

    // What the pane needs from the frame: the current connection's filter
    // (allConnections when there is none), and what to do with a text.
    std::function<HistoryFilter()> currentConnection;
    std::function<void(const wxString&)> onOpen;
    std::function<void(const wxString&)> onRun;

    // Reads the entries again (after new ones were written, on a page change).
    void Reload();
    // Shows why the history is not kept.
    void ShowProblem(const wxString& text);
    // The problem line takes the appearance's colours.
    void ApplyColours();

    wxSearchCtrl* SearchBox() const { return search; }
    wxChoice* ScopeChoice() const { return scope; }
    wxListCtrl* List() const { return list; }
    const std::vector<HistoryEntry>& Entries() const { return entries; }
    wxStaticText* ProblemLine() const { return problem; }

private:
    class EntryList : public wxListCtrl {
    public:
        EntryList(HistoryPane* pane, wxWindowID id);
        wxString OnGetItemText(long item, long column) const override;

    private:
        HistoryPane* pane;
    };

    const HistoryEntry* Selected() const;
    void OnSearchText(wxCommandEvent& event);
    void OnScope(wxCommandEvent& event);
    void OnActivated(wxListEvent& event);
    void OnCharHook(wxKeyEvent& event);

    std::string path;
    HistoryStore store;
    std::vector<HistoryEntry> entries;
    wxSearchCtrl* search = nullptr;
    wxChoice* scope = nullptr;
    EntryList* list = nullptr;
    wxStaticText* problem = nullptr;
};
