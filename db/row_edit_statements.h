#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/sql_quote.h"

// The statements that write a grid's changes back to a table. Everything is
// in the server's bytes: names as the server sent them, values as they will
// be stored, so the statements shown are the statements sent.

// A value of a cell: SQL NULL, or bytes (possibly none: the empty string).
struct CellValue {
    bool null = true;
    std::string bytes;

    static CellValue Null() { return {}; }
    static CellValue Of(std::string bytes) { return CellValue{false, std::move(bytes)}; }
    bool operator==(const CellValue& other) const
    {
        return null == other.null && (null || bytes == other.bytes);
    }
    bool operator!=(const CellValue& other) const { return !(*this == other); }
};

// One column of the table as a result shows it.
struct EditColumn {
    std::string name;            // the table's column name
    bool binary = false;         // written and compared as X'' hexadecimal
    bool singlePrecision = false;  // FLOAT: compared through CAST(... AS FLOAT)
    bool tableColumn = true;     // false for an expression: never written nor compared
};

// The table the rows belong to, the result's columns (in result order) and
// which of them make up the key that finds a row.
struct EditTarget {
    std::string db;
    std::string table;
    std::vector<EditColumn> columns;
    std::vector<int> key;
};

using ColumnValues = std::vector<std::pair<int, CellValue>>;

// `db`.`table`, for a session of that character set.
std::string TargetName(const EditTarget& target, const std::string& charset);
// The value as a literal of the column (NULL, hexadecimal or a string).
std::string ValueLiteral(const EditColumn& column, const CellValue& value, const LiteralStyle& style);

// UPDATE ... SET the changed columns WHERE the key columns hold their original
// values and the changed columns still hold the values the grid showed (all
// compared with <=>, so NULL finds NULL).
std::string UpdateStatement(const EditTarget& target, const std::vector<CellValue>& original,
                            const ColumnValues& changes, const LiteralStyle& style);
// DELETE ... WHERE every column of the row still holds the value shown.
std::string DeleteStatement(const EditTarget& target, const std::vector<CellValue>& original,
                            const LiteralStyle& style);
// INSERT INTO ... (the columns given) VALUES (...); no columns: DEFAULT VALUES
// of every column ("() VALUES ()").
std::string InsertStatement(const EditTarget& target, const ColumnValues& values, const LiteralStyle& style);
// SELECT 1 FROM ... WHERE the key columns hold these values: tells a row that
// is gone from one that was changed.
std::string RowExistsStatement(const EditTarget& target, const std::vector<CellValue>& keyRowValues,
                               const LiteralStyle& style);

// SELECT every column of the target (in result order) FROM ... WHERE the key
// columns hold the values of one of these rows: reads rows again by their
// key. "" when a column is an expression (no table column to read) or no
// row is given.
std::string RowsByKeyStatement(const EditTarget& target, const std::vector<std::vector<CellValue>>& keyRows,
                               const LiteralStyle& style);

// The rows matched by an UPDATE, from the client library's info text ("Rows
// matched: 1  Changed: 0  Warnings: 0"); `affected` when there is no such text.
long long RowsMatched(const char* info, long long affected);
