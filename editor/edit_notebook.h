#pragma once

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/aui/auibook.h>

#include "db/connection_id.h"
#include "db/link_facts.h"
#include "db/mysql_fwd.h"

class Connection;
class Edit;
class wxChoice;
class wxStatusBar;

// One editor page per connection, with four arrays aligned to the pages:
// the page's editor, its connection (owned here: deleting a page ends its
// connection), its databases joined by tabs, and the database choice's
// selection when the page was left.
class EditNotebook : public wxAuiNotebook {
public:
    EditNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    // The page takes the connected handle over, with the facts read where it
    // was connected (the first form reads them on the calling thread).
    void AddEditPage(MYSQL* handle, const wxString& caption);
    void AddEditPage(MYSQL* handle, LinkFacts facts, const wxString& caption);
    ~EditNotebook() override;
    // Gives a page that has no connection (one reopened from the workspace
    // while its server was being reached) the connected handle; false, with
    // the handle closed, when the page has one already or is not there.
    bool AttachConnection(int index, MYSQL* handle, LinkFacts facts);
    void DeleteEditPage(int index);
    void SetPageDatabases(const wxString& list, bool append, int index);
    wxString GetPageDatabases(int index) const;
    wxArrayString GetAllPageDatabases() const { return pageDatabases; }
    std::vector<Edit*> GetPageEditors() const { return pageEditors; }
    std::vector<MYSQL*> GetPageHandles() const;
    std::vector<int> GetPageDbIndex() const { return pageDbIndex; }
    // The handle of page index, null when there is no such page.
    MYSQL* PageHandle(int index) const;
    // The selected page's handle and editor; null when no page is left.
    MYSQL* CurrentHandle() const;
    // The connection of page index / of the selected page; null when none.
    Connection* PageConnection(int index) const;
    Connection* CurrentConnection() const;
    // The page of the connection with this identity, -1 when none (it was
    // closed).
    int PageOfConnection(ConnectionId connection) const;
    // Whether any page's connection has a run in flight.
    bool AnyRunInFlight() const;
    // Whether any has something the user started in flight (not the
    // program's own reads).
    bool AnyUserRunInFlight() const;
    Edit* CurrentEditor() const;
    // Has the selected page look whether its file was changed on disk, once
    // the events in hand have run (a page change, the window's activation).
    void CheckShownFileSoon();

private:
    void OnPageChanged(wxAuiNotebookEvent& event);
    void AddEditPage(std::unique_ptr<Connection> connection, const wxString& caption);
    friend void SwitchPageDatabases(int oldPage, int newPage, EditNotebook* notebook,
                                    wxChoice* dbChoice, wxStatusBar* statusBar);
    std::vector<Edit*> pageEditors;
    std::vector<std::unique_ptr<Connection>> pageHandles;
    wxArrayString pageDatabases;
    std::vector<int> pageDbIndex;
    // While DeleteEditPage runs: the index, among the remaining pages, of the
    // selected page when that page is not the one deleted; -1 otherwise.
    int keptSelection = -1;

    wxDECLARE_EVENT_TABLE();
};

// Called for every page change of the notebook: remembers the database choice's
// selection for the page left and fills the choice for the new page.
void SwitchPageDatabases(int oldPage, int newPage, EditNotebook* notebook, wxChoice* dbChoice,
                         wxStatusBar* statusBar);
// Writes the connection's host, user and current database into the status bar.
void ShowConnectionStatus(const Connection* connection, wxStatusBar* statusBar);
// Writes the connection's host (HostShown) into the status bar's host field,
// which fits a text longer than its usual width ("127.0.0.1 via myhost").
void ShowHostStatus(const Connection* connection, wxStatusBar* statusBar, const wxMBConv& conv);
