#include "db/row_reread.h"

#include <algorithm>
#include <map>

#include <mysql.h>

#include "db/window_thread.h"

namespace {

// Rows whose key is still the one they were read with are read together,
// this many to a statement, and told apart by their key's bytes (the server
// writes a column's value the same way each time). A key the user typed or
// the server generated may read back otherwise ('007' as 7): such a row has
// a statement of its own.
constexpr std::size_t rowsPerStatement = 500;
// Statements sent together in one multi-statement text.
constexpr std::size_t statementsPerTrip = 20;

struct Request {
    std::string sql;
    std::vector<std::size_t> rows;  // the plan's rows it reads
    bool byKey = false;             // several rows, matched by their key's bytes
};

using KeyBytes = std::vector<std::string>;

// The target's table columns alone (a result may show expressions beside
// them, which no table holds) and where each sits among the result's.
struct TableColumns {
    EditTarget target;
    std::vector<std::size_t> at;

    explicit TableColumns(const EditTarget& result)
    {
        target.db = result.db;
        target.table = result.table;
        std::vector<int> position(result.columns.size(), -1);
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
            if (!result.columns[c].tableColumn)
                continue;
            position[c] = static_cast<int>(target.columns.size());
            target.columns.push_back(result.columns[c]);
            at.push_back(c);
        }
        for (int column : result.key)
            target.key.push_back(position[static_cast<std::size_t>(column)]);
    }

    // A row in result order as the table's columns hold it, and back (the
    // expressions NULL).
    std::vector<CellValue> Project(const std::vector<CellValue>& values) const
    {
        std::vector<CellValue> row;
        for (std::size_t c : at)
            row.push_back(values[c]);
        return row;
    }
    std::vector<CellValue> Spread(std::vector<CellValue> values, std::size_t resultCols) const
    {
        std::vector<CellValue> row(resultCols, CellValue::Null());
        for (std::size_t c = 0; c < at.size() && c < values.size(); ++c)
            row[at[c]] = std::move(values[c]);
        return row;
    }
};

KeyBytes KeyOf(const std::vector<int>& key, const std::vector<CellValue>& values)
{
    KeyBytes bytes;
    for (int column : key) {
        const CellValue& value = values[static_cast<std::size_t>(column)];
        bytes.push_back(value.null ? std::string("\x01NULL", 5) : "\x02" + value.bytes);
    }
    return bytes;
}

std::vector<Request> Requests(const RereadPlan& plan, const TableColumns& table,
                              const std::vector<unsigned long long>& insertIds, const LiteralStyle& style)
{
    std::vector<Request> requests;
    Request batch;
    std::vector<std::vector<CellValue>> batchKeys;
    auto flush = [&] {
        if (batch.rows.empty())
            return;
        batch.sql = RowsByKeyStatement(table.target, batchKeys, style);
        batch.byKey = true;
        if (!batch.sql.empty())
            requests.push_back(std::move(batch));
        batch = Request();
        batchKeys.clear();
    };
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const RowToReread& row = plan.rows[i];
        if (row.kind == EditKind::Delete)
            continue;
        if (row.keyAsRead) {
            batch.rows.push_back(i);
            batchKeys.push_back(table.Project(row.values));
            if (batch.rows.size() == rowsPerStatement)
                flush();
            continue;
        }
        std::vector<CellValue> values = row.values;
        if (row.generatedColumn >= 0) {
            const std::size_t statement = static_cast<std::size_t>(row.statement);
            const unsigned long long id = statement < insertIds.size() ? insertIds[statement] : 0;
            if (id == 0)
                continue;
            values[static_cast<std::size_t>(row.generatedColumn)] = CellValue::Of(std::to_string(id));
        }
        Request single;
        single.sql = RowsByKeyStatement(table.target, {table.Project(values)}, style);
        single.rows = {i};
        if (!single.sql.empty())
            requests.push_back(std::move(single));
    }
    flush();
    return requests;
}

std::vector<CellValue> RowValues(MYSQL_RES* result, MYSQL_ROW values, std::size_t cols)
{
    const unsigned long* lengths = mysql_fetch_lengths(result);
    std::vector<CellValue> row;
    row.reserve(cols);
    for (std::size_t c = 0; c < cols; ++c)
        row.push_back(values[c] ? CellValue::Of(std::string(values[c], lengths[c])) : CellValue::Null());
    return row;
}

}  // namespace

RereadOutcome RereadRows(MYSQL* handle, const RereadPlan& plan, const std::vector<unsigned long long>& insertIds,
                         const LiteralStyle& style)
{
    CheckNotWindowThread("RereadRows");
    RereadOutcome outcome;
    outcome.rows.resize(plan.rows.size());
    const TableColumns table(plan.target);
    const std::vector<Request> requests = Requests(plan, table, insertIds, style);
    const std::size_t resultCols = plan.target.columns.size();
    const std::size_t cols = table.target.columns.size();
    for (std::size_t first = 0; first < requests.size(); first += statementsPerTrip) {
        const std::size_t last = std::min(requests.size(), first + statementsPerTrip);
        std::string text;
        for (std::size_t i = first; i < last; ++i) {
            text += requests[i].sql;
            if (i + 1 < last)
                text += ";\n";
            outcome.sent.push_back(requests[i].sql);
        }
        if (mysql_real_query(handle, text.data(), text.size()) != 0) {
            outcome.errorNo = static_cast<int>(mysql_errno(handle));
            outcome.error = mysql_error(handle);
            return outcome;
        }
        std::size_t at = first;
        for (;;) {
            if (MYSQL_RES* result = mysql_store_result(handle)) {
                if (at < last && mysql_num_fields(result) == cols) {
                    const Request& request = requests[at];
                    if (request.byKey) {
                        std::map<KeyBytes, std::size_t> wanted;
                        for (std::size_t row : request.rows)
                            wanted.emplace(KeyOf(plan.target.key, plan.rows[row].values), row);
                        while (MYSQL_ROW values = mysql_fetch_row(result)) {
                            std::vector<CellValue> row =
                                table.Spread(RowValues(result, values, cols), resultCols);
                            const auto found = wanted.find(KeyOf(plan.target.key, row));
                            if (found != wanted.end())
                                outcome.rows[found->second] = std::move(row);
                        }
                    } else if (MYSQL_ROW values = mysql_fetch_row(result)) {
                        outcome.rows[request.rows.front()] = table.Spread(RowValues(result, values, cols), resultCols);
                    }
                }
                mysql_free_result(result);
                ++at;
            }
            if (mysql_errno(handle) != 0 || mysql_next_result(handle) != 0)
                break;
        }
        if (mysql_errno(handle) != 0) {
            outcome.errorNo = static_cast<int>(mysql_errno(handle));
            outcome.error = mysql_error(handle);
            return outcome;
        }
    }
    outcome.read = true;
    return outcome;
}
