#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"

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

struct ColumnFacts {
    ValueKind kind = ValueKind::Text;
    bool isUnsigned = false;
    // Text whose collation ignores case (a "_ci" collation), compared so.
    bool ignoresCase = false;
    std::string collation;  // the server's collation name, "" when unknown
    std::string table;      // the table (alias) the column comes from, "" for a computed one
    std::string orgTable;   // the table's own name
    std::string database;
};

// The facts of every column of a result.
std::vector<ColumnFacts> ColumnFactsOf(MYSQL* handle, MYSQL_RES* result);

// The kind a server type code gives, with the column's collation number
// (63 is binary) for the string types.
ValueKind KindOfType(int fieldType, unsigned int charsetNumber);

// Whether values of this kind are numbers that may be written unquoted.
bool IsNumberKind(ValueKind kind);

// The connection's character set (what SET NAMES names), "" when unknown.
std::string ConnectionCharsetName(MYSQL* handle);
// Whether the session's sql_mode holds NO_BACKSLASH_ESCAPES, as the server
// last said.
bool NoBackslashEscapes(MYSQL* handle);
