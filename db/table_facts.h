#pragma once

#include <string>
#include <vector>

#include "db/column_facts.h"
#include "db/mysql_fwd.h"
#include "db/row_edit_statements.h"

// One unique key of a table: its columns in order, and whether none of them
// may hold NULL.
struct TableKey {
    std::string name;
    bool primary = false;
    bool notNull = true;
    std::vector<std::string> columns;
};

// What the catalogue says of a table, as far as editing its rows needs it.
struct TableFacts {
    bool found = false;
    bool view = false;
    std::vector<TableKey> uniqueKeys;        // the primary key first
    std::vector<std::string> generated;      // generated columns, never written
    long long exactRows = -1;                // the row count where the engine keeps it exactly
    int errorNo = 0;                         // the catalogue could not be read
    std::string error;
};

// Reads the facts of `db`.`table` on the connection's thread (information_schema).
TableFacts ReadTableFacts(MYSQL* handle, const std::string& db, const std::string& table,
                          const LiteralStyle& style);

// Whether a result's rows can be written back, and how.
struct EditEligibility {
    bool editable = false;
    std::string reason;          // "Read-only: ..." when not editable (server bytes for names)
    EditTarget target;           // the table, the result's columns and the key
    std::vector<bool> writable;  // per result column
};

// The base table all the result's columns come from, when they come from
// one (under one name: a table joined to itself is two); false otherwise.
bool SingleBaseTable(const ColumnFactsList& fields, std::string* db, std::string* table);

// information_schema and performance_schema, in any case: the server's own
// catalogue, which SHOW statements read as well.
bool IsCatalogueSchema(const std::string& db);

// Decides from the result's columns and the table's facts: a result is
// editable when all its columns come from one base table and it includes
// every column of the primary key, or of a unique key whose columns are all
// NOT NULL, and the table is not the server's catalogue's. Expressions,
// generated columns and a column shown twice are never written.
EditEligibility DecideEditability(const ColumnFactsList& fields, const TableFacts& facts);
