#include "db/row_edit_statements.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

std::string Comparison(const EditTarget& target, int column, const CellValue& value, const LiteralStyle& style)
{
    const EditColumn& c = target.columns[static_cast<std::size_t>(column)];
    std::string literal = ValueLiteral(c, value, style);
    // A FLOAT shows a shortened decimal that is not the stored value; cast to
    // FLOAT it rounds to the stored value again.
    if (c.singlePrecision && !value.null)
        literal = "CAST(" + literal + " AS FLOAT)";
    return QuoteIdentifierBytes(c.name, style.charset) + " <=> " + literal;
}

// The key columns, then the other columns given, each compared with its
// value in `values` (the row's, in result order).
std::string RowCondition(const EditTarget& target, const std::vector<CellValue>& values,
                         const std::vector<int>& others, const LiteralStyle& style)
{
    std::string sql;
    auto add = [&](int column) {
        if (!sql.empty())
            sql += " AND ";
        sql += Comparison(target, column, values[static_cast<std::size_t>(column)], style);
    };
    for (int column : target.key)
        add(column);
    for (int column : others)
        if (std::find(target.key.begin(), target.key.end(), column) == target.key.end())
            add(column);
    return sql;
}

}  // namespace

std::string TargetName(const EditTarget& target, const std::string& charset)
{
    return QuoteIdentifierBytes(target.db, charset) + "." + QuoteIdentifierBytes(target.table, charset);
}

std::string ValueLiteral(const EditColumn& column, const CellValue& value, const LiteralStyle& style)
{
    // NULL is decided before the column type, so any bytes left in a null value are ignored.
    if (value.null)
        return "NULL";
    return column.binary ? HexLiteral(value.bytes) : StringLiteral(value.bytes, style);
}

std::string UpdateStatement(const EditTarget& target, const std::vector<CellValue>& original,
                            const ColumnValues& changes, const LiteralStyle& style)
{
    std::string sql = "UPDATE " + TargetName(target, style.charset) + " SET ";
    bool first = true;
    std::vector<int> changed;
    for (const auto& [column, value] : changes) {
        if (!first)
            sql += ", ";
        first = false;
        sql += QuoteIdentifierBytes(target.columns[static_cast<std::size_t>(column)].name, style.charset) + " = " +
               ValueLiteral(target.columns[static_cast<std::size_t>(column)], value, style);
        changed.push_back(column);
    }
    return sql + " WHERE " + RowCondition(target, original, changed, style);
}

std::string DeleteStatement(const EditTarget& target, const std::vector<CellValue>& original,
                            const LiteralStyle& style)
{
    std::vector<int> every;
    for (int column = 0; column < static_cast<int>(target.columns.size()); ++column)
        if (target.columns[static_cast<std::size_t>(column)].tableColumn)
            every.push_back(column);
    return "DELETE FROM " + TargetName(target, style.charset) + " WHERE " + RowCondition(target, original, every, style);
}

std::string InsertStatement(const EditTarget& target, const ColumnValues& values, const LiteralStyle& style)
{
    std::string names;
    std::string literals;
    for (const auto& [column, value] : values) {
        if (!names.empty()) {
            names += ", ";
            literals += ", ";
        }
        names += QuoteIdentifierBytes(target.columns[static_cast<std::size_t>(column)].name, style.charset);
        literals += ValueLiteral(target.columns[static_cast<std::size_t>(column)], value, style);
    }
    return "INSERT INTO " + TargetName(target, style.charset) + " (" + names + ") VALUES (" + literals + ")";
}

std::string RowExistsStatement(const EditTarget& target, const std::vector<CellValue>& keyRowValues,
                               const LiteralStyle& style)
{
    return "SELECT 1 FROM " + TargetName(target, style.charset) + " WHERE " + RowCondition(target, keyRowValues, {}, style) +
           " LIMIT 1";
}

std::string RowsByKeyStatement(const EditTarget& target, const std::vector<std::vector<CellValue>>& keyRows,
                               const LiteralStyle& style)
{
    std::string names;
    for (const EditColumn& column : target.columns) {
        if (!column.tableColumn)
            return std::string();
        names += (names.empty() ? "" : ", ") + QuoteIdentifierBytes(column.name, style.charset);
    }
    if (keyRows.empty())
        return std::string();
    std::string sql = "SELECT " + names + " FROM " + TargetName(target, style.charset) + " WHERE ";
    if (keyRows.size() == 1)
        return sql + RowCondition(target, keyRows.front(), {}, style);
    for (std::size_t i = 0; i < keyRows.size(); ++i)
        sql += (i ? " OR (" : "(") + RowCondition(target, keyRows[i], {}, style) + ")";
    return sql;
}

// An UPDATE that sets a value the row already holds matches it without changing it, and the server
// by default counts only changed rows as affected. "Rows matched: 1  Changed: 0" gives 1 here, so
// such a row is not taken for a missing one.
long long RowsMatched(const char* info, long long affected)
{
    static const char label[] = "Rows matched: ";
    if (!info)
        return affected;
    const char* at = std::strstr(info, label);
    if (!at)
        return affected;
    // sizeof counts the label's closing zero byte, so 15 - 1 lands on the first digit; strtoll
    // stops at the space after the number.
    return std::strtoll(at + sizeof label - 1, nullptr, 10);
}
