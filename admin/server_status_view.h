#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "admin/admin_session.h"
#include "admin/refresh_loop.h"
#include "admin/server_status.h"
#include "db/lifeline.h"

class Connection;
class TextRowsTable;
class wxChoice;
class wxGrid;
class wxNotebook;
class wxStaticText;
class wxTextCtrl;

// The server's global status with each value's change per second since the
// last read, and its session and global variables, searchable by name; a
// variable is set with SET GLOBAL or SET SESSION after its statement is shown.
// Read on a session of the page's own.
class ServerStatusView : public wxPanel {
public:
    enum Page { StatusPage, SessionPage, GlobalPage };

    ServerStatusView(wxWindow* parent, const Connection& model, const wxString& connectionName);

    ConnectionId Model() const { return session.Model(); }
    bool Ready() const { return session.Get() != nullptr; }
    unsigned Refreshes() const { return loop.Refreshes(); }
    void RefreshNow();
    // 1, 2, 5 seconds or paused, by the choice's index.
    void SetInterval(int choice);

    // Asks for the variable's new value, shows the statement that sets it
    // and sends it when the user agrees.
    void SetVariable(const std::string& name, bool global);

    // The rows shown on a page: name, value, and the change per second or
    // what keeps the variable from being set.
    const std::vector<std::vector<std::string>>& RowsOf(Page page) const;

    wxTextCtrl* SearchBox() const { return search; }
    wxNotebook* Pages() const { return pages; }
    wxStaticText* Notice() const { return notice; }

    // Where SET SESSION goes: the editor page's own session, which the user's
    // statements run on (unset: this page's session).
    std::function<void(const wxString& statement)> runInEditor;

private:
    void Apply(ServerStatusSnapshot snapshot);
    void ShowRows();
    void SetSelectedVariable();

    AdminSession session;
    RefreshLoop loop;
    wxString connectionName;
    wxChoice* intervalChoice = nullptr;
    wxTextCtrl* search = nullptr;
    wxStaticText* notice = nullptr;
    wxNotebook* pages = nullptr;
    wxGrid* grids[3] = {};
    TextRowsTable* tables[3] = {};

    ServerStatusSnapshot last;
    std::map<std::string, double> rates;
    Lifeline<ServerStatusView> lifeline{this};
};
