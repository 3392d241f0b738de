#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"

// What a dump writes of one database, read from the server before its data:
// names and definitions as the server's bytes. Read on the thread that owns
// the handle, with the database as the session's current one (definitions
// then name its objects without the database, so they load into another).

struct DumpTable {
    std::string name;
    std::string engine;
    bool view = false;
    bool sequence = false;
    // The engine keeps transactions: a consistent snapshot covers the table.
    bool transactional = true;
    // Columns in table order: all of them (a view's stand-in needs them),
    // and which the server computes (left out of the data).
    std::vector<std::string> columns;
    std::vector<bool> generated;
    std::string createText;  // SHOW CREATE TABLE / VIEW
    // A view's session when it was made (its text is in that set).
    std::string charsetClient;
    std::string collationConnection;
};

// A procedure, function, trigger or event: its text as made, with the
// settings it was made under.
struct DumpProgram {
    std::string kind;   // "PROCEDURE", "FUNCTION", "TRIGGER", "EVENT"
    std::string name;
    std::string table;  // a trigger's table
    std::string createText;
    std::string sqlMode;
    std::string timeZone;  // events
    std::string charsetClient;
    std::string collationConnection;
};

struct DumpCatalogue {
    std::string database;
    std::string charset;    // the database's defaults
    std::string collation;
    std::vector<DumpTable> tables;  // base tables and sequences, by name
    std::vector<DumpTable> views;   // in an order that creates each after the views it reads
    std::vector<DumpProgram> routines;
    std::vector<DumpProgram> triggers;
    std::vector<DumpProgram> events;
    std::string error;  // why the catalogue could not be read, "" when it was
};

// One name of the database's list, for the dump dialog: tables and views
// with their engines, before anything else is read.
struct DumpListedTable {
    std::string name;
    std::string engine;
    bool view = false;
    bool transactional = true;
};
struct DumpTableList {
    std::vector<DumpListedTable> tables;
    std::string error;
};
DumpTableList ReadDumpTableList(MYSQL* handle, const std::string& database);

struct DumpSelection {
    // Tables and views to write; empty: every one of the database.
    std::vector<std::string> tables;
    bool views = true;
    bool routines = true;
    bool triggers = true;
    bool events = true;
};

// Reads everything of the selection. Leaves the session's character set
// results as they were (utf8mb4) also after a failure.
DumpCatalogue ReadDumpCatalogue(MYSQL* handle, const std::string& database, const DumpSelection& selection);

// Orders views so that each comes after the views its text names; `reads`
// gives, for each view, the indexes of the views it reads. Views caught in a
// loop (a name in a text that is no real use of it) keep their place.
std::vector<std::size_t> ViewCreationOrder(const std::vector<std::vector<std::size_t>>& reads);
// Which of the views `text` (a view's definition) names, as quoted identifiers.
std::vector<std::size_t> ViewsNamedIn(const std::string& text, const std::vector<DumpTable>& views,
                                      std::size_t self);
