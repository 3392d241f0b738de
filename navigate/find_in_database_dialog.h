#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "db/connection_id.h"
#include "db/lifeline.h"
#include "navigate/database_search.h"

class ConnectAttempt;
class Connection;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// Find in Database: looks for a text in every table of a database (or the
// tables named), one table at a time, on a server session of its own made
// like the connection's, so the connection's pages stay usable. Each table
// is read once with a WHERE on the columns that could hold the text; the
// columns that do are listed as their table is done, with their number of
// rows, and a double-click opens a data page of those rows. Modeless; Stop
// ends the statement in flight.
class FindInDatabaseDialog : public wxDialog {
public:
    FindInDatabaseDialog(wxWindow* parent, ConnectionId connection, const wxString& db);
    ~FindInDatabaseDialog() override;

    // Opens a data page of db.table with the filter (on the user's connection).
    std::function<void(ConnectionId connection, const wxString& db, const wxString& table, const wxString& filter)>
        onOpen;

    struct Hit {
        std::string table;
        std::string column;
        long long rows = 0;
        std::string condition;
    };

    wxTextCtrl* TextBox() const { return textBox; }
    wxChoice* MatchChoice() const { return matchChoice; }
    wxTextCtrl* TablesBox() const { return tablesBox; }
    wxCheckBox* TypeBox(ColumnGroup group) const;
    wxListCtrl* Results() const { return results; }
    wxStaticText* StateLine() const { return state; }
    const std::vector<Hit>& Hits() const { return hits; }
    bool Searching() const { return searching; }
    std::size_t TablesDone() const { return done; }

    // As the buttons do.
    bool Find();
    void StopSearch();
    void Open(long index);

private:
    void Connected(std::unique_ptr<Connection> connection);
    void ReadCatalogue();
    void NextTable();
    void Finish(const wxString& line);
    void ShowState(const wxString& line);

    const ConnectionId model;
    const wxString db;
    wxTextCtrl* textBox = nullptr;
    wxChoice* matchChoice = nullptr;
    wxTextCtrl* tablesBox = nullptr;
    wxCheckBox* typeBoxes[4] = {};
    wxButton* findButton = nullptr;
    wxButton* stopButton = nullptr;
    wxGauge* gauge = nullptr;
    wxStaticText* state = nullptr;
    wxListCtrl* results = nullptr;

    std::unique_ptr<ConnectAttempt> attempt;
    std::unique_ptr<Connection> session;
    bool searching = false;
    bool stopping = false;
    std::string text;
    SearchMatch match = SearchMatch::Contains;
    SearchTypes types;
    std::vector<std::string> onlyTables;
    std::vector<SearchTable> tables;
    std::size_t done = 0;
    long long started = 0;
    std::vector<Hit> hits;
    Lifeline<FindInDatabaseDialog> life{this};
};
