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

KeyBytes KeyOf(const std::vector<int>& key, const std::vector<CellValue>& values)
{
    KeyBytes bytes;
    for (int column : key) {
        const CellValue& value = values[static_cast<std::size_t>(column)];
        bytes.push_back(value.null ? std::string("\x01NULL", 5) : "\x02" + value.bytes);
    }
    return bytes;
}

std::vector<Request> Requests(const RereadPlan& plan, const std::vector<unsigned long long>& insertIds,
                              const LiteralStyle& style)
{
    std::vector<Request> requests;
    Request batch;
    std::vector<std::vector<CellValue>> batchKeys;
    auto flush = [&] {
        if (batch.rows.empty())
            return;
        batch.sql = RowsByKeyStatement(plan.target, batchKeys, style);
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
            batchKeys.push_back(row.values);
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
        single.sql = RowsByKeyStatement(plan.target, {values}, style);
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
    const std::vector<Request> requests = Requests(plan, insertIds, style);
    const std::size_t cols = plan.target.columns.size();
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
                            std::vector<CellValue> row = RowValues(result, values, cols);
                            const auto found = wanted.find(KeyOf(plan.target.key, row));
                            if (found != wanted.end())
                                outcome.rows[found->second] = std::move(row);
                        }
                    } else if (MYSQL_ROW values = mysql_fetch_row(result)) {
                        outcome.rows[request.rows.front()] = RowValues(result, values, cols);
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
