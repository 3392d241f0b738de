#include "admin/server_status.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "db/query_batch.h"

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Cell(const CellStore& store, int row, int col)
{
    const CellBytes bytes = store.Bytes(static_cast<std::size_t>(row + 1) * store.Cols() + col);
    return bytes.IsNull() ? std::string() : std::string(bytes.data, bytes.size);
}

bool ReadPairs(MYSQL* handle, const char* sql, std::vector<NamedValue>& into, std::string& error)
{
    const StreamedRowSet set = StreamFirstRowSet(handle, sql);
    if (!set.store || set.store->Cols() < 2) {
        error = set.error.empty() ? std::string(sql) + " gave no rows" : set.error;
        return false;
    }
    into.reserve(static_cast<std::size_t>(set.store->Rows()));
    for (int r = 0; r < set.store->Rows(); ++r)
        into.emplace_back(Cell(*set.store, r, 0), Cell(*set.store, r, 1));
    return true;
}

// A plain decimal number: digits, at most one point, an optional sign.
bool IsNumber(const std::string& text, double* value = nullptr)
{
    if (text.empty())
        return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (digits && value)
        *value = std::strtod(text.c_str(), nullptr);
    return digits;
}

}  // namespace

ServerStatusSnapshot ReadServerStatus(MYSQL* handle)
{
    ServerStatusSnapshot snapshot;
    if (!ReadPairs(handle, "SHOW GLOBAL STATUS", snapshot.status, snapshot.error))
        return snapshot;
    snapshot.readAt = std::chrono::steady_clock::now();
    if (!ReadPairs(handle, "SHOW SESSION VARIABLES", snapshot.sessionVariables, snapshot.error) ||
        !ReadPairs(handle, "SHOW GLOBAL VARIABLES", snapshot.globalVariables, snapshot.error))
        return snapshot;
    // MariaDB's own table; a server without it marks nothing.
    const StreamedRowSet facts = StreamFirstRowSet(
        handle, "SELECT VARIABLE_NAME, VARIABLE_SCOPE, READ_ONLY FROM information_schema.SYSTEM_VARIABLES");
    if (facts.store && facts.store->Cols() >= 3)
        for (int r = 0; r < facts.store->Rows(); ++r) {
            VariableFacts fact;
            fact.scope = Cell(*facts.store, r, 1);
            fact.readOnly = Cell(*facts.store, r, 2) == "YES";
            snapshot.facts[Lower(Cell(*facts.store, r, 0))] = fact;
        }
    return snapshot;
}

std::map<std::string, double> StatusRates(const ServerStatusSnapshot& before, const ServerStatusSnapshot& after)
{
    std::map<std::string, double> rates;
    const double seconds = std::chrono::duration<double>(after.readAt - before.readAt).count();
    if (seconds <= 0 || before.status.empty())
        return rates;
    std::map<std::string, double> earlier;
    for (const NamedValue& entry : before.status) {
        double value = 0;
        if (IsNumber(entry.second, &value))
            earlier[entry.first] = value;
    }
    for (const NamedValue& entry : after.status) {
        double value = 0;
        const auto found = earlier.find(entry.first);
        if (found != earlier.end() && IsNumber(entry.second, &value))
            rates[entry.first] = (value - found->second) / seconds;
    }
    return rates;
}

std::string RateText(const std::map<std::string, double>& rates, const std::string& name)
{
    const auto found = rates.find(name);
    if (found == rates.end())
        return std::string();
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", found->second);
    std::string shown = text;
    // 12.50 reads 12.5, 3.00 reads 3.
    while (!shown.empty() && shown.back() == '0')
        shown.pop_back();
    if (!shown.empty() && shown.back() == '.')
        shown.pop_back();
    if (shown == "-0")
        shown = "0";
    return shown + "/s";
}

std::string VariableMark(const std::map<std::string, VariableFacts>& facts, const std::string& name, bool global)
{
    const auto found = facts.find(Lower(name));
    if (found == facts.end())
        return std::string();
    if (found->second.readOnly)
        return "read-only";
    if (!global && found->second.scope == "GLOBAL")
        return "global only";
    if (global && found->second.scope == "SESSION ONLY")
        return "session only";
    return std::string();
}

std::string SetVariableStatement(const std::string& name, const std::string& value, bool global,
                                 const LiteralStyle& style)
{
    std::string literal;
    if (IsNumber(value) || Lower(value) == "default")
        literal = IsNumber(value) ? value : "DEFAULT";
    else
        literal = StringLiteral(value, style);
    return std::string(global ? "SET GLOBAL " : "SET SESSION ") + QuoteIdentifierBytes(name, style.charset) + " = " + literal;
}

bool NameMatches(const std::string& name, const std::string& search)
{
    const std::string folded = Lower(search);
    return Lower(name).find(folded) != std::string::npos;
}
