#pragma once

#include <string>
#include <vector>

#include "db/sql_quote.h"

class CellStore;

// Finding a text in every table of a database: which columns may hold it,
// and the statement that counts, for one table, the rows where each does.
// Plain functions of names and values (the server's bytes).

enum class SearchMatch { Contains, Equals, Pattern };

// What columns are searched, by the kind of their type.
enum class ColumnGroup { Text, Number, Date, Binary, Other };
struct SearchTypes {
    bool text = true;
    bool numbers = true;
    bool dates = true;
    bool binary = false;
};

struct SearchTable {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> types;  // information_schema's DATA_TYPE
};

// The base tables of db with their columns, in order.
std::string SearchCatalogueStatement(const std::string& db, const LiteralStyle& style);
std::vector<SearchTable> SearchTablesOfRows(const CellStore& rows);

ColumnGroup GroupOfType(const std::string& dataType);
// Whether a column of the group can match the text at all: a number's or a
// date's text holds only digits and a few signs, so other texts are not
// looked for there (a pattern may match anything and is).
bool CouldMatch(ColumnGroup group, SearchMatch match, const std::string& text);
// The columns of the table the search looks at.
std::vector<std::string> SearchedColumns(const SearchTable& table, const SearchTypes& types, SearchMatch match,
                                         const std::string& text);

// The condition a column's value meets: LIKE with the text's own % and _
// taken literally, =, or REGEXP (evaluated by the server).
std::string ColumnCondition(const std::string& column, SearchMatch match, const std::string& text,
                            const LiteralStyle& style);
// One statement for the table: the number of rows each column matches in,
// one row of one count per column, reading only the rows where one does.
std::string TableSearchStatement(const std::string& db, const std::string& table,
                                 const std::vector<std::string>& columns, SearchMatch match, const std::string& text,
                                 const LiteralStyle& style);
