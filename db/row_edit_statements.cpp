#include "db/row_edit_statements.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The length of the multi-byte character that starts at p in one of the sets
// whose trailing bytes may be a backslash or a quote (1 for a single byte or
// bytes that make no character: those are escaped like single bytes).
std::size_t CharacterLength(const std::string& charset, const unsigned char* p, const unsigned char* end)
{
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (left < 2 || p[0] < 0x80)
        return 1;
    auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    if (charset == "gbk") {
        if (in(p[0], 0x81, 0xFE) && (in(p[1], 0x40, 0x7E) || in(p[1], 0x80, 0xFE)))
            return 2;
    } else if (charset == "big5") {
        if (in(p[0], 0xA1, 0xF9) && (in(p[1], 0x40, 0x7E) || in(p[1], 0xA1, 0xFE)))
            return 2;
    } else if (charset == "sjis" || charset == "cp932") {
        if ((in(p[0], 0x81, 0x9F) || in(p[0], 0xE0, 0xFC)) && (in(p[1], 0x40, 0x7E) || in(p[1], 0x80, 0xFC)))
            return 2;
    } else if (charset == "gb18030") {
        if (in(p[0], 0x81, 0xFE)) {
            if (in(p[1], 0x40, 0x7E) || in(p[1], 0x80, 0xFE))
                return 2;
            if (left >= 4 && in(p[1], 0x30, 0x39) && in(p[2], 0x81, 0xFE) && in(p[3], 0x30, 0x39))
                return 4;
        }
    }
    return 1;
}

void AppendEscapedByte(char c, bool noBackslashEscapes, std::string& out)
{
    if (noBackslashEscapes) {
        // Only the quote is special: it is doubled.
        if (c == '\'')
            out += '\'';
        out += c;
        return;
    }
    switch (c) {
    case '\0':
        out += "\\0";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\x1A':
        out += "\\Z";
        break;
    case '\\':
    case '\'':
    case '"':
        out += '\\';
        out += c;
        break;
    default:
        out += c;
    }
}

std::string Comparison(const EditTarget& target, int column, const CellValue& value, const LiteralStyle& style)
{
    const EditColumn& c = target.columns[static_cast<std::size_t>(column)];
    std::string literal = ValueLiteral(c, value, style);
    // A FLOAT shows a shortened decimal that is not the stored value; cast to
    // FLOAT it rounds to the stored value again.
    if (c.singlePrecision && !value.null)
        literal = "CAST(" + literal + " AS FLOAT)";
    return QuoteNameBytes(c.name) + " <=> " + literal;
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

std::string QuoteNameBytes(const std::string& name)
{
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`')
            quoted += '`';
        quoted += c;
    }
    return quoted + "`";
}

std::string StringLiteral(const std::string& bytes, const LiteralStyle& style)
{
    std::string out = "'";
    out.reserve(bytes.size() + 2);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const std::size_t length = CharacterLength(style.charset, p, end);
        if (length > 1) {
            out.append(reinterpret_cast<const char*>(p), length);
        } else {
            AppendEscapedByte(static_cast<char>(*p), style.noBackslashEscapes, out);
        }
        p += length;
    }
    return out + "'";
}

std::string HexLiteral(const std::string& bytes)
{
    if (bytes.empty())
        return "''";
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    out.reserve(2 + bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

std::string TargetName(const EditTarget& target)
{
    return QuoteNameBytes(target.db) + "." + QuoteNameBytes(target.table);
}

std::string ValueLiteral(const EditColumn& column, const CellValue& value, const LiteralStyle& style)
{
    if (value.null)
        return "NULL";
    return column.binary ? HexLiteral(value.bytes) : StringLiteral(value.bytes, style);
}

std::string UpdateStatement(const EditTarget& target, const std::vector<CellValue>& original,
                            const ColumnValues& changes, const LiteralStyle& style)
{
    std::string sql = "UPDATE " + TargetName(target) + " SET ";
    bool first = true;
    std::vector<int> changed;
    for (const auto& [column, value] : changes) {
        if (!first)
            sql += ", ";
        first = false;
        sql += QuoteNameBytes(target.columns[static_cast<std::size_t>(column)].name) + " = " +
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
    return "DELETE FROM " + TargetName(target) + " WHERE " + RowCondition(target, original, every, style);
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
        names += QuoteNameBytes(target.columns[static_cast<std::size_t>(column)].name);
        literals += ValueLiteral(target.columns[static_cast<std::size_t>(column)], value, style);
    }
    return "INSERT INTO " + TargetName(target) + " (" + names + ") VALUES (" + literals + ")";
}

std::string RowExistsStatement(const EditTarget& target, const std::vector<CellValue>& keyRowValues,
                               const LiteralStyle& style)
{
    return "SELECT 1 FROM " + TargetName(target) + " WHERE " + RowCondition(target, keyRowValues, {}, style) +
           " LIMIT 1";
}

std::string RowsByKeyStatement(const EditTarget& target, const std::vector<std::vector<CellValue>>& keyRows,
                               const LiteralStyle& style)
{
    std::string names;
    for (const EditColumn& column : target.columns) {
        if (!column.tableColumn)
            return std::string();
        names += (names.empty() ? "" : ", ") + QuoteNameBytes(column.name);
    }
    if (keyRows.empty())
        return std::string();
    std::string sql = "SELECT " + names + " FROM " + TargetName(target) + " WHERE ";
    if (keyRows.size() == 1)
        return sql + RowCondition(target, keyRows.front(), {}, style);
    for (std::size_t i = 0; i < keyRows.size(); ++i)
        sql += (i ? " OR (" : "(") + RowCondition(target, keyRows[i], {}, style) + ")";
    return sql;
}

long long RowsMatched(const char* info, long long affected)
{
    static const char label[] = "Rows matched: ";
    if (!info)
        return affected;
    const char* at = std::strstr(info, label);
    if (!at)
        return affected;
    return std::strtoll(at + sizeof label - 1, nullptr, 10);
}
