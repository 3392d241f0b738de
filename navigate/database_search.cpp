#include "navigate/database_search.h"

#include <cstdlib>
#include <set>

#include "db/query_batch.h"

std::string SearchCatalogueStatement(const std::string& db, const LiteralStyle& style)
{
    const std::string schema = StringLiteral(db, style);
    return "SELECT c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE FROM information_schema.COLUMNS c"
           " JOIN information_schema.TABLES t ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME"
           " WHERE c.TABLE_SCHEMA = " + schema + " AND t.TABLE_TYPE = 'BASE TABLE'"
           " ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION";
}

std::vector<SearchTable> SearchTablesOfRows(const CellStore& rows)
{
    std::vector<SearchTable> tables;
    if (rows.Cols() < 3)
        return tables;
    auto cell = [&rows](int row, int col) {
        const CellBytes bytes = rows.Bytes(static_cast<std::size_t>(row + 1) * rows.Cols() + col);
        return bytes.IsNull() ? std::string() : std::string(bytes.data, bytes.size);
    };
    for (int row = 0; row < rows.Rows(); ++row) {
        const std::string table = cell(row, 0);
        if (tables.empty() || tables.back().name != table)
            tables.push_back(SearchTable{table, {}, {}});
        tables.back().columns.push_back(cell(row, 1));
        tables.back().types.push_back(cell(row, 2));
    }
    return tables;
}

ColumnGroup GroupOfType(const std::string& dataType)
{
    static const std::set<std::string> text = {"char", "varchar", "tinytext", "text", "mediumtext", "longtext",
                                               "enum", "set", "json"};
    static const std::set<std::string> numbers = {"tinyint", "smallint", "mediumint", "int", "bigint",
                                                  "decimal", "float", "double", "year"};
    static const std::set<std::string> dates = {"date", "datetime", "timestamp", "time"};
    static const std::set<std::string> binary = {"binary", "varbinary", "tinyblob", "blob", "mediumblob",
                                                 "longblob"};
    std::string type;
    for (char c : dataType)
        type.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (text.count(type))
        return ColumnGroup::Text;
    if (numbers.count(type))
        return ColumnGroup::Number;
    if (dates.count(type))
        return ColumnGroup::Date;
    if (binary.count(type))
        return ColumnGroup::Binary;
    return ColumnGroup::Other;
}

namespace {

bool OnlyOf(const std::string& text, const char* allowed)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::char_traits<char>::find(allowed, std::char_traits<char>::length(allowed), c))
            return false;
    return true;
}

bool IsNumber(const std::string& text)
{
    if (text.empty() || !OnlyOf(text, "0123456789.-+eE"))
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace

bool CouldMatch(ColumnGroup group, SearchMatch match, const std::string& text)
{
    switch (group) {
    case ColumnGroup::Text:
    case ColumnGroup::Binary:
        return true;
    case ColumnGroup::Number:
        if (match == SearchMatch::Pattern)
            return true;
        return match == SearchMatch::Equals ? IsNumber(text) : OnlyOf(text, "0123456789.-+eE");
    case ColumnGroup::Date:
        return match == SearchMatch::Pattern || OnlyOf(text, "0123456789-:. ");
    case ColumnGroup::Other:
        return false;
    }
    return false;
}

std::vector<std::string> SearchedColumns(const SearchTable& table, const SearchTypes& types, SearchMatch match,
                                         const std::string& text)
{
    std::vector<std::string> columns;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnGroup group = GroupOfType(i < table.types.size() ? table.types[i] : std::string());
        const bool wanted = (group == ColumnGroup::Text && types.text) ||
                            (group == ColumnGroup::Number && types.numbers) ||
                            (group == ColumnGroup::Date && types.dates) ||
                            (group == ColumnGroup::Binary && types.binary);
        if (wanted && CouldMatch(group, match, text))
            columns.push_back(table.columns[i]);
    }
    return columns;
}

std::string ColumnCondition(const std::string& column, SearchMatch match, const std::string& text,
                            const LiteralStyle& style)
{
    const std::string name = QuoteIdentifierBytes(column, style.charset);
    switch (match) {
    case SearchMatch::Equals:
        return name + " = " + StringLiteral(text, style);
    case SearchMatch::Pattern:
        return name + " REGEXP " + StringLiteral(text, style);
    case SearchMatch::Contains:
        break;
    }
    // "!" escapes LIKE's own characters: a backslash would mean something
    // else under NO_BACKSLASH_ESCAPES.
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '!')
            pattern.push_back('!');
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return name + " LIKE " + StringLiteral(pattern, style) + " ESCAPE '!'";
}

std::string TableSearchStatement(const std::string& db, const std::string& table,
                                 const std::vector<std::string>& columns, SearchMatch match, const std::string& text,
                                 const LiteralStyle& style)
{
    std::string counts;
    std::string where;
    for (const std::string& column : columns) {
        const std::string condition = ColumnCondition(column, match, text, style);
        counts += (counts.empty() ? "" : ", ") + std::string("COUNT(CASE WHEN ") + condition + " THEN 1 END)";
        where += (where.empty() ? "" : " OR ") + condition;
    }
    return "SELECT " + counts + " FROM " + QuoteIdentifierBytes(db, style.charset) + "." +
           QuoteIdentifierBytes(table, style.charset) + " WHERE " + where;
}
