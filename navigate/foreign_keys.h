#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"
#include "db/row_edit_statements.h"
#include "db/sql_quote.h"

class CellStore;

// One foreign key as the catalogue describes it: the referencing table's
// columns, in the key's order, and the columns of the table they refer to.
// Names are the server's bytes.
struct ForeignKey {
    std::string name;
    std::string db;
    std::string table;
    std::vector<std::string> columns;
    std::string refDb;
    std::string refTable;
    std::vector<std::string> refColumns;
};

// The catalogue's statement for the keys of db.table (outgoing: its own
// keys; else the keys of every table that refer to it), in the session's
// literal style.
std::string ForeignKeysStatement(const std::string& db, const std::string& table, bool outgoing,
                                 const LiteralStyle& style);
// The keys in the rows that statement reads.
std::vector<ForeignKey> ForeignKeysOfRows(const CellStore& rows);
// Reads the keys on the connection's thread; false with the server's error.
bool ReadForeignKeys(MYSQL* handle, const std::string& db, const std::string& table, bool outgoing,
                     const LiteralStyle& style, std::vector<ForeignKey>* keys, std::string* error);

// The keys of which the column (by name) is part.
std::vector<const ForeignKey*> KeysWithColumn(const std::vector<ForeignKey>& keys, const std::string& column);

// A WHERE condition that holds for exactly the rows whose columns hold the
// values: "`a` = 'x' AND `b` = X'00'" (binary values as hexadecimal
// literals). False when a value is NULL: such a key refers to no row.
bool KeyCondition(const std::vector<std::string>& columns, const std::vector<CellValue>& values,
                  const std::vector<bool>& binary, const LiteralStyle& style, std::string* condition);

// "`db`.`table`".
std::string QualifiedName(const std::string& db, const std::string& table, const LiteralStyle& style);
