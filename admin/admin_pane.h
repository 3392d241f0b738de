#pragma once

#include <functional>
#include <map>

#include <wx/panel.h>

#include "db/connection_id.h"

class Connection;
class wxSimplebook;
class wxStaticText;

// One kind of administration page (the process list, the server status) for
// every connection that opened one, known by the connection's key (the same
// for all its tabs while it is open): the page shown follows the current
// tab's connection, and a connection's page closes with the connection.
class AdminPane : public wxPanel {
public:
    using PageMaker = std::function<wxWindow*(wxWindow* parent, const Connection& model, const wxString& name)>;
    // Whether the connection of that key is still open.
    using KeyAlive = std::function<bool(unsigned long key)>;

    // `what` names the pages ("process list") where none is open.
    AdminPane(wxWindow* parent, const wxString& what, PageMaker makePage, KeyAlive alive);
    ~AdminPane() override;

    // Shows the connection's page, opening it first when it has none; its
    // session is made like the model's (one of the connection's tabs).
    void Open(unsigned long key, const Connection& model, const wxString& name);
    // Shows the connection's page, or a note that it has none (0: none open).
    void Follow(unsigned long key);
    // The page shown for the connection; null when it has none.
    wxWindow* PageOf(unsigned long key) const;
    // The connection's name as its page was opened ("" for none shown).
    wxString ShownName() const { return shownName; }
    // Called when a page opens or closes, or another is shown (the frame sets
    // the pane's caption from it).
    std::function<void()> onChange;

private:
    void Close(unsigned long key);

    wxString what;
    PageMaker makePage;
    wxSimplebook* book = nullptr;
    wxStaticText* none = nullptr;
    wxString shownName;
    KeyAlive alive;
    std::map<unsigned long, std::pair<wxWindow*, wxString>> pages;
    unsigned watch = 0;
};
