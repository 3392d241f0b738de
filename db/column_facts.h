#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"
#include "db/sql_quote.h"

struct st_mysql_res;
typedef struct st_mysql_res MYSQL_RES;

// What a row set's column holds, as far as the type the server gives it
// tells: how its values compare and how an export writes them.
enum class ValueKind {
    Integer,   // whole numbers, YEAR included
    Decimal,   // exact numbers written in decimal (DECIMAL)
    Float,     // FLOAT, DOUBLE
    Temporal,  // DATE, DATETIME, TIMESTAMP: fixed-width texts in time order
    Time,      // TIME, which may be negative or pass 99 hours
    Text,      // text of a character set
    Binary,    // bytes: BINARY, VARBINARY, BLOBs, BIT, geometry
};

// One column of a result as the server describes it, read once with the
// result: its names (the server's bytes), where it comes from, its type, and
// what follows from them for sorting, exporting and editing.
struct ColumnFacts {
    std::string name;      // the column's name in the result (its alias)
    std::string orgName;   // the table column it comes from, "" for an expression
    std::string table;     // the table (alias) the column comes from, "" for a computed one
    std::string orgTable;  // the table's own name
    std::string database;
    unsigned int flags = 0;        // the client library's column flags
    int type = 0;                  // the client library's type code
    unsigned int charsetNumber = 0;  // the column's collation number (63 is binary)
    ValueKind kind = ValueKind::Text;
    bool isUnsigned = false;
    // Text whose collation ignores case (a "_ci" collation), compared so.
    bool ignoresCase = false;
    std::string collation;  // the server's collation name, "" when unknown

    // The column holds bytes, not text (BINARY, VARBINARY, BLOB, BIT...).
    bool Binary() const { return kind == ValueKind::Binary; }
    // The server numbers the column's new rows (AUTO_INCREMENT).
    bool AutoIncrement() const;
    // FLOAT: its shown text is not the stored value (DOUBLE's is).
    bool SinglePrecision() const;
};

using ColumnFactsList = std::vector<ColumnFacts>;

// The facts of every column of a result.
ColumnFactsList ColumnFactsOf(MYSQL* handle, MYSQL_RES* result);

// The kind a server type code gives, with the column's collation number
// (63 is binary) for the string types.
ValueKind KindOfType(int fieldType, unsigned int charsetNumber);

// Whether values of this kind are numbers that may be written unquoted.
bool IsNumberKind(ValueKind kind);

// How the handle's session reads string literals now: its client character
// set (which follows SET NAMES: the server reports each change) and
// NO_BACKSLASH_ESCAPES (in the status of every answer), as the client library
// last heard them; no round trip. The connection's thread reads it with each
// result and after each job; the window's thread never does.
LiteralStyle SessionLiteralStyle(MYSQL* handle);
