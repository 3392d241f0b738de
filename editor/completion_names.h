#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/lifeline.h"

class Connection;

// The names keyword completion offers besides the keywords: the tables and
// views of the connection's current database, and each one's columns. They
// are read once per database on the connection's own thread, never while a
// run is in flight there, and read again after a Refresh or a change of
// database. Lives on the window's thread.
class CompletionNames {
public:
    CompletionNames() = default;

    // Starts reading when the names are missing or stale and the connection
    // is free; the answer arrives later. True when the names are current.
    bool Update(Connection* connection);

    // The keywords (space-separated) merged with the table names, in the
    // list's order; just the keywords while no names are known.
    wxString TableList(const wxString& keywords) const;
    // The columns of the table (as typed before a point, backquotes allowed),
    // "" when it is unknown.
    wxString ColumnList(const wxString& table) const;

private:
    struct Names {
        std::string database;
        unsigned generation = 0;
        std::vector<wxString> tables;                          // as offered
        std::map<wxString, std::vector<wxString>> columns;    // by lower-case plain name
    };
    std::shared_ptr<Names> names;
    bool reading = false;
    // An answer for names dropped meanwhile goes nowhere.
    Lifeline<CompletionNames> life{this};
};

// A name as completion offers it: backquoted when it is not a plain word.
wxString CompletionName(const wxString& name);
// The list Scintilla shows: names sorted, each once, one blank between.
wxString CompletionList(std::vector<wxString> names);
