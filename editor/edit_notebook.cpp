#include "editor/edit_notebook.h"

#include <algorithm>
#include <vector>

#include <wx/choice.h>
#include <wx/simplebook.h>
#include <wx/statusbr.h>
#include <wx/tokenzr.h>

#include "db/active_conv.h"
#include "db/connect_attempt.h"
#include "db/connection.h"
#include "db/session_like.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "ui/environment_marks.h"
#include "ui/status_fields.h"

struct EditNotebook::Tab {
    Edit* editor = nullptr;
    ResultNotebook* results = nullptr;
    // Shared between the connection's tabs with its one-session setting.
    std::shared_ptr<Connection> session;
    unsigned long serverKey = 0;
    int dbIndex = -1;
    wxString name;
    // While the session is being connected; then why it could not be.
    std::unique_ptr<ConnectAttempt> attempt;
    wxString failure;
    bool queued = false;
    wxString captionShown;
    wxString tipShown;

    ~Tab()
    {
        // The connect is cancelled before anything it would deliver to goes.
        attempt.reset();
    }
};

// The status bar's environment and transaction fields for the connection.
void ShowConnectionMarks(const Connection* connection, wxStatusBar* statusBar)
{
    const TabMark mark = TabMarkOf(connection);
    ShowStatusEnvironment(statusBar, mark.settings);
    ShowStatusTransaction(statusBar, mark.transactionOpen, mark.statements);
}


struct EditNotebook::Server {
    unsigned long key = 0;
    wxString name;
    wxString databases;
    ConnectParams params;
    std::unique_ptr<ConnectAttempt> catalogueAttempt;
    std::unique_ptr<Connection> catalogue;
    const Edit* lastShown = nullptr;
    int tabsMade = 1;
    // Result pages of closed tabs whose shared session may still deliver a
    // run's answers to them; they go with the connection.
    std::vector<ResultNotebook*> retired;

    ~Server()
    {
        catalogueAttempt.reset();
        catalogue.reset();
        for (ResultNotebook* results : retired)
            results->Destroy();
    }
};

wxBEGIN_EVENT_TABLE(EditNotebook, wxAuiNotebook)
wxEND_EVENT_TABLE()

EditNotebook::EditNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxAuiNotebook(parent, id, position, size, wxAUI_NB_TAB_SPLIT)
{
    Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &EditNotebook::OnPageChanged, this);
    // Each tab shows its connection's environment and open transaction.
    SetArtProvider(new EnvironmentTabArt([this](wxWindow* page, const wxString& caption) {
        for (size_t i = 0; i < GetPageCount(); ++i)
            if (page ? GetPage(i) == page : GetPageText(i) == caption)
                return TabMarkOf(PageConnection(static_cast<int>(i)));
        return TabMark();
    }));
    // Captions and tooltips follow what the sessions did (connected, a USE
    // run, a run queued); a handful of strings per turn of the loop.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        RefreshTabLabels();
        event.Skip();
    });
}

EditNotebook::~EditNotebook()
{
    // Each session ends its run in flight and closes before the pages go;
    // the connections' retired result pages after the sessions.
    tabs.clear();
    servers.clear();
}

void EditNotebook::SetResultBook(wxSimplebook* book)
{
    resultBook = book;
    blankResults = new ResultNotebook(book, wxID_ANY);
    book->AddPage(blankResults, wxString(), true);
    for (auto& tab : tabs) {
        tab->results = new ResultNotebook(book, wxID_ANY);
        tab->results->SetLogName(tab->name);
        book->AddPage(tab->results, tab->name, false);
    }
    ShowResultsOf(GetSelection());
}

void EditNotebook::OnPageChanged(wxAuiNotebookEvent& event)
{
    // The frame handles the change too.
    event.Skip();
    if (event.GetEventObject() != this)
        return;
    const int page = GetSelection();
    ShowResultsOf(page);
    if (page >= 0 && page < static_cast<int>(tabs.size()))
        if (Server* server = ServerByKey(tabs[page]->serverKey))
            server->lastShown = tabs[page]->editor;
    CheckShownFileSoon();
}

void EditNotebook::ShowResultsOf(int page)
{
    if (!resultBook)
        return;
    ResultNotebook* results = PageResults(page);
    const int index = results ? resultBook->FindPage(results) : wxNOT_FOUND;
    // ChangeSelection: the book's own page events would reach the frame's
    // handlers of the editor notebook's.
    if (index != wxNOT_FOUND && resultBook->GetSelection() != index) {
        // The book sizes its pages when it is resized: one added later has
        // its size given here.
        results->SetSize(resultBook->GetClientRect());
        resultBook->ChangeSelection(static_cast<size_t>(index));
    }
}

void EditNotebook::CheckShownFileSoon()
{
    if (Edit* editor = CurrentEditor())
        editor->CheckFileOnDiskSoon();
}

void EditNotebook::AddEditPage(MYSQL* handle, const wxString& caption)
{
    AddServer(handle ? std::make_unique<Connection>(handle) : nullptr, caption);
}

void EditNotebook::AddEditPage(MYSQL* handle, LinkFacts facts, const wxString& caption)
{
    AddServer(handle ? std::make_unique<Connection>(handle, std::move(facts)) : nullptr, caption);
}

void EditNotebook::AddServer(std::unique_ptr<Connection> connection, const wxString& caption)
{
    if (connection)
        connection->SetName(caption.utf8_string());
    auto server = std::make_unique<Server>();
    server->key = nextServerKey++;
    server->name = caption;
    if (connection)
        server->params = connection->Params();
    Server& added = *server;
    servers.push_back(std::move(server));
    std::shared_ptr<Connection> session(std::move(connection));
    InsertTab(static_cast<int>(tabs.size()), added.key, session, caption);
    if (session)
        StartCatalogueSession(added, *session);
}

void EditNotebook::StartCatalogueSession(Server& server, const Connection& model)
{
    const unsigned long key = server.key;
    server.catalogueAttempt = ConnectSessionLike(model, *this, [this, key](ConnectOutcome& outcome) {
        Server* server = ServerByKey(key);
        if (!server)
            return;
        // Without a session of its own (the server would take no more) the
        // tree reads on the connection's tabs, as they wait their turn.
        if (outcome.handle) {
            server->catalogue = std::make_unique<Connection>(outcome.handle, std::move(outcome.facts));
            outcome.handle = nullptr;
        }
        server->catalogueAttempt.reset();
    });
}

void EditNotebook::RenewCatalogueSession(int server)
{
    if (server < 0 || server >= ServerCount())
        return;
    Server& entry = *servers[server];
    Connection* model = PageConnection(PageOfServer(server));
    // A read in flight keeps its session; the tree's next Reconnect renews it.
    if (!model || (entry.catalogue && entry.catalogue->Busy()))
        return;
    entry.catalogue.reset();
    StartCatalogueSession(entry, *model);
}

int EditNotebook::InsertTab(int at, unsigned long serverKey, std::shared_ptr<Connection> session,
                            const wxString& caption)
{
    auto tab = std::make_unique<Tab>();
    tab->editor = new Edit(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxVSCROLL, true);
    tab->serverKey = serverKey;
    tab->session = std::move(session);
    tab->name = caption;
    tab->captionShown = caption;
    if (resultBook) {
        tab->results = new ResultNotebook(resultBook, wxID_ANY);
        tab->results->SetLogName(caption);
        resultBook->AddPage(tab->results, caption, false);
    }
    Edit* editor = tab->editor;
    tabs.insert(tabs.begin() + at, std::move(tab));
    // The first page of an empty notebook is selected anyway; its
    // page-changed notification comes before its server has databases.
    InsertPage(static_cast<size_t>(at), editor, caption, false);
    if (GetSelection() == at) {
        ShowResultsOf(at);
        if (Server* server = ServerByKey(serverKey))
            server->lastShown = editor;
    }
    return at;
}

void EditNotebook::ConnectTab(Tab& tab, const Connection& model)
{
    Edit* editor = tab.editor;
    tab.attempt = ConnectSessionLike(model, *this, [this, editor](ConnectOutcome& outcome) {
        const int at = PageByEditor(editor);
        if (at < 0)
            return;
        Tab& tab = *tabs[at];
        if (outcome.handle) {
            const std::string database = outcome.facts.params.database;
            tab.session = std::make_shared<Connection>(outcome.handle, std::move(outcome.facts));
            outcome.handle = nullptr;
            tab.session->NoteCurrentDatabase(database);
            // Questions about it name the connection, as they do its first tab's.
            if (const Server* server = ServerByKey(tab.serverKey))
                tab.session->SetName(server->name.utf8_string());
        } else {
            tab.failure = outcome.error;
            if (tab.results)
                tab.results->AppendError("The tab's session could not be connected: " + outcome.error + "\n");
        }
        // Last: this destroys the attempt, and with it this function.
        std::unique_ptr<ConnectAttempt> done = std::move(tab.attempt);
        RefreshTabLabels();
        if (tab.session && tabConnected)
            tabConnected(at);
    });
}

bool EditNotebook::AttachConnection(int page, MYSQL* handle, LinkFacts facts)
{
    if (!handle)
        return false;
    auto connection = std::make_shared<Connection>(handle, std::move(facts));
    if (page < 0 || page >= static_cast<int>(tabs.size()) || tabs[page]->session || tabs[page]->attempt)
        return false;
    Tab& tab = *tabs[page];
    Server* server = ServerByKey(tab.serverKey);
    if (!server)
        return false;
    tab.session = connection;
    tab.failure.clear();
    server->params = connection->Params();
    connection->SetName(server->name.utf8_string());
    // The connection's other tabs that waited with it get sessions like it
    // (or share it).
    for (int other : PagesOfServer(ServerIndexByKey(tab.serverKey))) {
        Tab& waiting = *tabs[other];
        if (other == page || waiting.session || waiting.attempt)
            continue;
        waiting.failure.clear();
        if (server->params.settings.oneSession)
            waiting.session = connection;
        else
            ConnectTab(waiting, *connection);
    }
    if (!server->catalogue && !server->catalogueAttempt)
        StartCatalogueSession(*server, *connection);
    RefreshTabLabels();
    return true;
}

int EditNotebook::AddQueryTab(int page, const wxString& text)
{
    if (page < 0 || page >= static_cast<int>(tabs.size()))
        return -1;
    const unsigned long key = tabs[page]->serverKey;
    Server* server = ServerByKey(key);
    if (!server)
        return -1;
    const std::vector<int> pages = PagesOfServer(ServerIndexByKey(key));
    const int at = pages.back() + 1;
    const wxString caption = wxString::Format("%s (%d)", server->name, ++server->tabsMade);

    // A session to copy: the tab's own, else any of the connection's.
    std::shared_ptr<Connection> model = tabs[page]->session;
    for (int other : pages)
        if (!model)
            model = tabs[other]->session;
    std::shared_ptr<Connection> shared;
    if (server->params.settings.oneSession) {
        for (int other : pages)
            if (!shared)
                shared = tabs[other]->session;
    }
    const int added = InsertTab(at, key, shared, caption);
    Tab& tab = *tabs[added];
    if (!text.empty())
        tab.editor->SetText(text);
    if (!shared && model) {
        ConnectTab(tab, *model);
    } else if (!shared) {
        tab.failure = "the connection has no session open";
    }
    RefreshTabLabels();
    return added;
}

void EditNotebook::RemoveTab(int page)
{
    // DeletePage selects a remaining page and raises page-changed (old
    // selection -1) before it returns. The entry goes first so that the
    // frame's handler finds the tabs as they remain, and keptSelection tells
    // SwitchPageDatabases which page, if any, stays selected.
    const int selected = GetSelection();
    keptSelection = selected == page || selected < 0 ? -1 : selected > page ? selected - 1 : selected;
    std::unique_ptr<Tab> tab = std::move(tabs[page]);
    tabs.erase(tabs.begin() + page);
    Server* server = ServerByKey(tab->serverKey);
    tab->attempt.reset();
    if (tab->results && resultBook) {
        const int index = resultBook->FindPage(tab->results);
        if (tab->session && tab->session.use_count() > 1 && server) {
            // The shared session may be running this tab's statements: its
            // answers still find their pages, out of sight.
            if (index != wxNOT_FOUND)
                resultBook->RemovePage(static_cast<size_t>(index));
            tab->results->Hide();
            server->retired.push_back(tab->results);
            tab->session.reset();
        } else {
            tab->session.reset();
            if (index != wxNOT_FOUND)
                resultBook->DeletePage(static_cast<size_t>(index));
        }
    }
    tab.reset();
    DeletePage(static_cast<size_t>(page));
    keptSelection = -1;
    ShowResultsOf(GetSelection());
    if (server && PagesOfServer(ServerIndexByKey(server->key)).empty())
        servers.erase(servers.begin() + ServerIndexByKey(server->key));
}

void EditNotebook::DeleteEditPage(int page)
{
    if (page < 0 || page >= static_cast<int>(GetPageCount()) || page >= static_cast<int>(tabs.size()))
        return;
    RemoveTab(page);
}

void EditNotebook::DeleteServer(int server)
{
    if (server < 0 || server >= ServerCount())
        return;
    const unsigned long key = servers[server]->key;
    // Right to left, so the pages still to go keep their indices.
    std::vector<int> pages = PagesOfServer(server);
    for (auto page = pages.rbegin(); page != pages.rend(); ++page)
        RemoveTab(*page);
    // A connection whose tabs were gone already.
    const int index = ServerIndexByKey(key);
    if (index >= 0)
        servers.erase(servers.begin() + index);
}

EditNotebook::Server* EditNotebook::ServerByKey(unsigned long key)
{
    for (auto& server : servers)
        if (server->key == key)
            return server.get();
    return nullptr;
}

const EditNotebook::Server* EditNotebook::ServerByKey(unsigned long key) const
{
    for (const auto& server : servers)
        if (server->key == key)
            return server.get();
    return nullptr;
}

int EditNotebook::ServerIndexByKey(unsigned long key) const
{
    for (std::size_t i = 0; i < servers.size(); ++i)
        if (servers[i]->key == key)
            return static_cast<int>(i);
    return -1;
}

int EditNotebook::PageByEditor(const Edit* editor) const
{
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]->editor == editor)
            return static_cast<int>(i);
    return -1;
}

int EditNotebook::ServerOfPage(int page) const
{
    return page >= 0 && page < static_cast<int>(tabs.size()) ? ServerIndexByKey(tabs[page]->serverKey) : -1;
}

std::vector<int> EditNotebook::PagesOfServer(int server) const
{
    std::vector<int> pages;
    if (server < 0 || server >= ServerCount())
        return pages;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]->serverKey == servers[server]->key)
            pages.push_back(static_cast<int>(i));
    return pages;
}

int EditNotebook::PageOfServer(int server) const
{
    const std::vector<int> pages = PagesOfServer(server);
    if (pages.empty())
        return -1;
    for (int page : pages)
        if (tabs[page]->editor == servers[server]->lastShown)
            return page;
    return pages.front();
}

int EditNotebook::ServerOfConnection(ConnectionId connection) const
{
    for (const auto& tab : tabs)
        if (tab->session && tab->session->Id() == connection)
            return ServerIndexByKey(tab->serverKey);
    for (std::size_t i = 0; i < servers.size(); ++i)
        if (servers[i]->catalogue && servers[i]->catalogue->Id() == connection)
            return static_cast<int>(i);
    return -1;
}

Connection* EditNotebook::CatalogueSession(int server) const
{
    return server >= 0 && server < ServerCount() ? servers[server]->catalogue.get() : nullptr;
}

Connection* EditNotebook::CatalogueConnection(int server) const
{
    if (Connection* own = CatalogueSession(server))
        return own;
    return PageConnection(PageOfServer(server));
}

wxString EditNotebook::ServerName(int server) const
{
    return server >= 0 && server < ServerCount() ? servers[server]->name : wxString();
}

void EditNotebook::SetServerDatabases(const wxString& list, int server)
{
    if (server >= 0 && server < ServerCount())
        servers[server]->databases = list;
}

wxString EditNotebook::GetServerDatabases(int server) const
{
    return server >= 0 && server < ServerCount() ? servers[server]->databases : wxString();
}

std::vector<Edit*> EditNotebook::GetPageEditors() const
{
    std::vector<Edit*> editors;
    for (const auto& tab : tabs)
        editors.push_back(tab->editor);
    return editors;
}

std::vector<MYSQL*> EditNotebook::GetPageHandles() const
{
    std::vector<MYSQL*> handles;
    for (const auto& tab : tabs)
        handles.push_back(tab->session ? tab->session->Handle() : nullptr);
    return handles;
}

std::vector<int> EditNotebook::GetPageDbIndex() const
{
    std::vector<int> indices;
    for (const auto& tab : tabs)
        indices.push_back(tab->dbIndex);
    return indices;
}

MYSQL* EditNotebook::PageHandle(int page) const
{
    Connection* connection = PageConnection(page);
    return connection ? connection->Handle() : nullptr;
}

Connection* EditNotebook::PageConnection(int page) const
{
    return page >= 0 && page < static_cast<int>(tabs.size()) ? tabs[page]->session.get() : nullptr;
}

Connection* EditNotebook::CurrentConnection() const
{
    return PageConnection(GetSelection());
}

int EditNotebook::PageOfConnection(ConnectionId connection) const
{
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]->session && tabs[i]->session->Id() == connection)
            return static_cast<int>(i);
    return -1;
}

int EditNotebook::PageOfEditor(const Edit* editor) const
{
    return PageByEditor(editor);
}

bool EditNotebook::PageSharesSession(int page) const
{
    return page >= 0 && page < static_cast<int>(tabs.size()) && tabs[page]->session &&
           tabs[page]->session.use_count() > 1;
}

bool EditNotebook::PageConnecting(int page) const
{
    return page >= 0 && page < static_cast<int>(tabs.size()) && tabs[page]->attempt != nullptr;
}

ResultNotebook* EditNotebook::PageResults(int page) const
{
    if (page >= 0 && page < static_cast<int>(tabs.size()))
        return tabs[page]->results;
    return blankResults;
}

ResultNotebook* EditNotebook::CurrentResults() const
{
    return PageResults(GetSelection());
}

ResultNotebook* EditNotebook::ResultsOfEditor(const Edit* editor) const
{
    const int page = PageByEditor(editor);
    return page >= 0 ? PageResults(page) : CurrentResults();
}

bool EditNotebook::AnyRunInFlight() const
{
    for (const auto& tab : tabs)
        if (tab->session && tab->session->Busy())
            return true;
    for (const auto& server : servers)
        if (server->catalogue && server->catalogue->Busy())
            return true;
    return false;
}

bool EditNotebook::AnyUserRunInFlight() const
{
    for (const auto& tab : tabs)
        if (tab->session && tab->session->BusyForUser())
            return true;
    return false;
}

MYSQL* EditNotebook::CurrentHandle() const
{
    return PageHandle(GetSelection());
}

Edit* EditNotebook::PageEditor(int page) const
{
    return page >= 0 && page < static_cast<int>(tabs.size()) ? tabs[page]->editor : nullptr;
}

Edit* EditNotebook::CurrentEditor() const
{
    return PageEditor(GetSelection());
}

unsigned long EditNotebook::PageServerKey(int page) const
{
    return page >= 0 && page < static_cast<int>(tabs.size()) ? tabs[page]->serverKey : 0;
}

ConnectParams EditNotebook::PageParams(int page) const
{
    const Server* server = page >= 0 && page < static_cast<int>(tabs.size()) ? ServerByKey(tabs[page]->serverKey)
                                                                            : nullptr;
    return server ? server->params : ConnectParams();
}

std::string EditNotebook::PageDatabase(int page) const
{
    const Connection* connection = PageConnection(page);
    return connection ? connection->CurrentDatabase() : std::string();
}

wxString EditNotebook::CaptionOf(const Tab& tab) const
{
    if (tab.attempt)
        return tab.name + " (connecting)";
    if (!tab.session && !tab.failure.empty())
        return tab.name + " (not connected)";
    if (tab.queued)
        return tab.name + " (queued)";
    return tab.name;
}

wxString EditNotebook::PageTip(int page) const
{
    if (page < 0 || page >= static_cast<int>(tabs.size()))
        return wxString();
    const Tab& tab = *tabs[page];
    const Server* server = ServerByKey(tab.serverKey);
    const wxString name = server ? server->name : tab.name;
    if (tab.attempt)
        return "Connecting a session to " + name + "...";
    if (!tab.session)
        return name + ": not connected" + (tab.failure.empty() ? wxString() : ": " + tab.failure);
    const std::string& database = tab.session->CurrentDatabase();
    wxString tip = wxString::Format("Session %lu on %s", tab.session->ServerThreadId(), name);
    if (tab.session.use_count() > 1)
        tip += ", shared by the connection's tabs";
    tip += "\nDatabase: " + (database.empty() ? wxString("(none)") : FromServerBytes(database.c_str()));
    if (tab.queued)
        tip += "\nA run waits for the session's run in another tab.";
    return tip;
}

void EditNotebook::RefreshTabLabels()
{
    for (std::size_t i = 0; i < tabs.size() && i < GetPageCount(); ++i) {
        // Set only when they change: setting a caption lays the tabs out again.
        Tab& tab = *tabs[i];
        const wxString caption = CaptionOf(tab);
        if (tab.captionShown != caption) {
            tab.captionShown = caption;
            SetPageText(i, caption);
        }
        const wxString tip = PageTip(static_cast<int>(i));
        if (tab.tipShown != tip) {
            tab.tipShown = tip;
            SetPageToolTip(i, tip);
        }
    }
}

void EditNotebook::SetPageQueued(int page, bool queued)
{
    if (page < 0 || page >= static_cast<int>(tabs.size()) || tabs[page]->queued == queued)
        return;
    tabs[page]->queued = queued;
    RefreshTabLabels();
}

void SwitchPageDatabases(int oldPage, int newPage, EditNotebook* notebook, wxChoice* dbChoice,
                         wxStatusBar* statusBar)
{
    ShowConnectionMarks(notebook->PageConnection(newPage), statusBar);
    if (notebook->servers.empty())
        return;
    // A deletion reports the old selection as -1 even when the selected page
    // stays; its choice selection must still be kept.
    if (oldPage == -1)
        oldPage = notebook->keptSelection;
    const int pages = static_cast<int>(notebook->tabs.size());
    if (oldPage >= 0 && oldPage < pages)
        notebook->tabs[oldPage]->dbIndex = dbChoice->GetSelection();

    const wxString list = notebook->GetServerDatabases(notebook->ServerOfPage(newPage));
    if (list.empty())
        return;
    dbChoice->Clear();
    wxStringTokenizer names(list, "\t");
    while (names.HasMoreTokens())
        dbChoice->Append(names.GetNextToken());
    int remembered = newPage >= 0 && newPage < pages ? notebook->tabs[newPage]->dbIndex : -1;
    // The session's database as its last run or USE left it, which a run
    // made while the tab was not shown may have changed.
    if (newPage >= 0 && newPage < pages && notebook->tabs[newPage]->session) {
        const std::string& database = notebook->tabs[newPage]->session->CurrentDatabase();
        const int found = database.empty() ? wxNOT_FOUND : dbChoice->FindString(FromServerBytes(database.c_str()), true);
        if (found != wxNOT_FOUND)
            remembered = found;
    }
    dbChoice->SetSelection(remembered < static_cast<int>(dbChoice->GetCount()) ? remembered : wxNOT_FOUND);
    ShowStatusDatabase(statusBar, dbChoice->GetStringSelection());
}

void ShowHostStatus(const Connection* connection, wxStatusBar* statusBar, const wxMBConv& conv)
{
    ShowStatusHost(statusBar, FromServerBytes(connection->HostShown().c_str(), conv));
}

void ShowConnectionStatus(const Connection* connection, wxStatusBar* statusBar)
{
    if (!connection)
        return;
    ShowHostStatus(connection, statusBar, ActiveConv());
    ShowStatusUser(statusBar, FromServerBytes(connection->UserBytes().c_str()));
    ShowStatusDatabase(statusBar, FromServerBytes(connection->CurrentDatabase().c_str()));
    ShowConnectionMarks(connection, statusBar);
}
