#pragma once

#include <functional>
#include <map>

#include <wx/panel.h>

#include "db/connection_id.h"

class Connection;
class wxSimplebook;
class wxStaticText;

// One kind of administration page (the process list, the server status) for
// every connection that opened one: the page of the connection shown follows
// the current editor page's connection, and a connection's page closes with
// the connection.
class AdminPane : public wxPanel {
public:
    using PageMaker = std::function<wxWindow*(wxWindow* parent, const Connection& model, const wxString& name)>;

    // `what` names the pages ("process list") where none is open.
    AdminPane(wxWindow* parent, const wxString& what, PageMaker makePage);
    ~AdminPane() override;

    // Shows the connection's page, opening it first when it has none.
    void Open(const Connection& model, const wxString& name);
    // Shows the connection's page, or a note that it has none.
    void Follow(const Connection* model);
    // The page shown for the connection; null when it has none.
    wxWindow* PageOf(ConnectionId connection) const;
    // The connection's name as its page was opened ("" for none shown).
    wxString ShownName() const { return shownName; }
    // Called when a page opens or closes, or another is shown (the frame sets
    // the pane's caption from it).
    std::function<void()> onChange;

private:
    void Close(ConnectionId connection);

    wxString what;
    PageMaker makePage;
    wxSimplebook* book = nullptr;
    wxStaticText* none = nullptr;
    wxString shownName;
    std::map<ConnectionId, std::pair<wxWindow*, wxString>> pages;
    unsigned watch = 0;
};
