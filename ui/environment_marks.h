#pragma once

// The signs of a connection's environment and open transaction on the
// windows that stand for it: its editor tabs and its server node in the
// schema tree (the status bar's are ui/status_fields.h's). The word is always
// there; the colour is a band behind it, kept readable on either appearance.

#include <functional>

#include <wx/aui/tabart.h>
#include <wx/string.h>
#include <wx/treectrl.h>

#include "db/session_settings.h"

class Connection;

// What a tab shows besides its caption.
struct TabMark {
    SessionSettings settings;
    bool transactionOpen = false;
    long statements = 0;
};
// The mark of a connection (none for null).
TabMark TabMarkOf(const Connection* connection);

// "Transaction open (3 statements)", "Transaction open" when the count is
// not known (negative); "" when none is open.
wxString TransactionText(bool open, long statements);

// Draws the toolkit's tabs, then the environment's band with its word and
// the open transaction's text after the caption. The lookup finds a page's
// mark by its window, or (to size a tab, where the toolkit gives only the
// caption) by its caption with a null window.
class EnvironmentTabArt : public wxAuiGenericTabArt {
public:
    using Lookup = std::function<TabMark(wxWindow* page, const wxString& caption)>;
    explicit EnvironmentTabArt(Lookup lookup);

    wxAuiTabArt* Clone() override;
    wxSize GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap,
                      bool active, int closeButtonState, int* xExtent) override;
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                 int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override;

    // The tab's colour behind the marks (the active or the other tabs').
    wxColour TabColour(bool active) const { return active ? m_activeColour : m_baseColour; }

private:
    int MarksWidth(wxDC& dc, const TabMark& mark) const;
    Lookup lookup;
};

// A dialog's title that names the connection it acts on, as questions name
// it: "Import CSV: the Production connection "shop"".
wxString TitleNamingConnection(const wxString& title, const Connection& connection);

// After the connection's transaction state changed: the status bar's field
// when the connection is the selected page's, and its tabs drawn again.
class wxStatusBar;
void ShowTransactionState(const Connection* connection, wxStatusBar* statusBar);

// Gives every server node of the tree its connection's environment: the word
// before its label, and the band behind it. Again after an appearance change.
void MarkServerNodes(wxTreeCtrl* tree, const std::function<const Connection*(wxTreeItemId server)>& connectionOf);
// The label without the environment's word, as the node was made.
wxString UnmarkedServerLabel(const wxString& label);
