#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/aui/auibook.h>

#include "db/connect_params.h"
#include "db/connection_id.h"
#include "db/link_facts.h"
#include "db/mysql_fwd.h"

class ConnectAttempt;
class Connection;
class Edit;
class ResultNotebook;
class wxChoice;
class wxSimplebook;
class wxStatusBar;

// The query tabs. Every open connection (one server node of the tree, in
// the same order) has one or more tabs, kept side by side; each tab has its
// editor, its own server session (or, with the connection's one-session
// setting, the session of the connection's first tab), its own result pages
// and the database choice's selection when it was left. A connection also
// keeps its databases joined by tabs and a session of its own for the
// tree's catalogue reads.
//
// "page" below is a tab's index in the notebook; "server" a connection's
// index, which is also its node's place in the tree.
class EditNotebook : public wxAuiNotebook {
public:
    EditNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~EditNotebook() override;

    // Where the tabs' result pages live: one ResultNotebook per tab in the
    // book, the current tab's shown, and a blank one while no tab is open.
    // Without a book tabs have no result pages.
    void SetResultBook(wxSimplebook* book);

    // A new connection with its first tab, after the others. The tab takes
    // the connected handle over, with the facts read where it was connected
    // (the first form reads them on the calling thread).
    void AddEditPage(MYSQL* handle, const wxString& caption);
    void AddEditPage(MYSQL* handle, LinkFacts facts, const wxString& caption);
    // A further tab of page's connection, after that connection's last tab,
    // with `text` in its editor. Its session is connected off the window's
    // thread like page's (or is the shared one); the tab says "connecting"
    // until then. Returns the new tab's page, -1 when page names no tab.
    int AddQueryTab(int page, const wxString& text = wxString());
    // Gives a tab that has no session (one reopened from the workspace while
    // its server was being reached) the connected handle, and its
    // connection's other tabs waiting like it sessions like it; false, with
    // the handle closed, when the tab has a session already or is not there.
    bool AttachConnection(int page, MYSQL* handle, LinkFacts facts);
    // Deletes one tab with its editor, result pages and (unless shared) its
    // session. When it was its connection's last tab, the connection goes
    // too: the caller removes its tree node.
    void DeleteEditPage(int page);
    // Deletes every tab of the connection, and the connection.
    void DeleteServer(int server);

    int ServerCount() const { return static_cast<int>(servers.size()); }
    int ServerOfPage(int page) const;
    // The connection's tabs in page order.
    std::vector<int> PagesOfServer(int server) const;
    // The connection's tab shown last (its first before any was shown); -1
    // for no such connection.
    int PageOfServer(int server) const;
    // The connection that a session belongs to (a tab's or the catalogue
    // one), -1 when none.
    int ServerOfConnection(ConnectionId connection) const;
    // The session the tree reads the connection's catalogue on: its own
    // once connected, until then the connection's current tab's.
    Connection* CatalogueConnection(int server) const;
    // The connection's own catalogue session, null until it is connected.
    Connection* CatalogueSession(int server) const;
    wxString ServerName(int server) const;
    // Makes the connection's catalogue session again, like its current tab's
    // (after a Reconnect); until it is there the tree reads on that tab's.
    void RenewCatalogueSession(int server);

    void SetServerDatabases(const wxString& list, int server);
    wxString GetServerDatabases(int server) const;

    std::vector<Edit*> GetPageEditors() const;
    std::vector<MYSQL*> GetPageHandles() const;
    std::vector<int> GetPageDbIndex() const;
    // The handle of page, null when there is no such tab or session.
    MYSQL* PageHandle(int page) const;
    // The selected tab's handle; null when no tab is left.
    MYSQL* CurrentHandle() const;
    // The session of page / of the selected tab; null when none (or while
    // it connects).
    Connection* PageConnection(int page) const;
    Connection* CurrentConnection() const;
    // The tab whose session has this identity (the first of those sharing
    // it), -1 when none (it was closed).
    int PageOfConnection(ConnectionId connection) const;
    // The tab of the editor, -1 when it is none of the tabs'.
    int PageOfEditor(const Edit* editor) const;
    // Whether page's session is shared with other tabs.
    bool PageSharesSession(int page) const;
    // The tab's session is still being connected.
    bool PageConnecting(int page) const;
    // The result pages of page / the selected tab / the editor's tab (the
    // blank ones when there is no tab); null without a result book.
    ResultNotebook* PageResults(int page) const;
    ResultNotebook* CurrentResults() const;
    ResultNotebook* ResultsOfEditor(const Edit* editor) const;
    // Whether any session has a run in flight.
    bool AnyRunInFlight() const;
    // Whether any has something the user started in flight (not the
    // program's own reads).
    bool AnyUserRunInFlight() const;
    Edit* CurrentEditor() const;
    Edit* PageEditor(int page) const;

    // What a tab is, for keeping it: its caption, its connection (an
    // identity that stays while the connection is open, and the parameters
    // it was opened with) and the current database of its session.
    wxString PageCaption(int page) const { return page >= 0 && page < static_cast<int>(GetPageCount()) ? GetPageText(page) : wxString(); }
    unsigned long PageServerKey(int page) const;
    ConnectParams PageParams(int page) const;
    std::string PageDatabase(int page) const;

    // What a tab's tooltip says: its server session's id, its connection and
    // its current database.
    wxString PageTip(int page) const;
    // Sets every tab's tooltip and caption after what their sessions did.
    void RefreshTabLabels();
    // A tab's run waits for the shared session (the caption says so).
    void SetPageQueued(int page, bool queued);

    // Called with the tab's page once a new tab's session is connected.
    void OnTabConnected(std::function<void(int page)> connected) { tabConnected = std::move(connected); }

    // Has the selected page look whether its file was changed on disk, once
    // the events in hand have run (a page change, the window's activation).
    void CheckShownFileSoon();

private:
    struct Tab;
    struct Server;

    void OnPageChanged(wxAuiNotebookEvent& event);
    void AddServer(std::unique_ptr<Connection> connection, const wxString& caption);
    // Adds a tab at `at` for the server with this key.
    int InsertTab(int at, unsigned long serverKey, std::shared_ptr<Connection> session, const wxString& caption);
    void StartCatalogueSession(Server& server, const Connection& model);
    // Connects the tab's own session like the model, off the window's thread;
    // the tab says "connecting" until then.
    void ConnectTab(Tab& tab, const Connection& model);
    void ShowResultsOf(int page);
    Server* ServerByKey(unsigned long key);
    const Server* ServerByKey(unsigned long key) const;
    int ServerIndexByKey(unsigned long key) const;
    int PageByEditor(const Edit* editor) const;
    wxString CaptionOf(const Tab& tab) const;
    // Removes the tab's entry and its page; the session goes with the entry.
    void RemoveTab(int page);
    friend void SwitchPageDatabases(int oldPage, int newPage, EditNotebook* notebook,
                                    wxChoice* dbChoice, wxStatusBar* statusBar);

    std::vector<std::unique_ptr<Tab>> tabs;
    std::vector<std::unique_ptr<Server>> servers;
    wxSimplebook* resultBook = nullptr;
    ResultNotebook* blankResults = nullptr;
    std::function<void(int page)> tabConnected;
    unsigned long nextServerKey = 1;
    // While a tab is deleted: the index, among the remaining tabs, of the
    // selected tab when that tab is not the one deleted; -1 otherwise.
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
