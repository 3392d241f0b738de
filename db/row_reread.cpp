#include "db/row_reread.h"

#include <algorithm>

#include <mysql.h>

#include "db/window_thread.h"

namespace {

// Statements sent together in one multi-statement text.
constexpr std::size_t statementsPerTrip = 500;

}  // namespace

RereadOutcome RereadRows(MYSQL* handle, const RereadPlan& plan, const std::vector<unsigned long long>& insertIds,
                         const LiteralStyle& style)
{
    CheckNotWindowThread("RereadRows");
    RereadOutcome outcome;
    std::vector<std::string> statements;
    std::vector<std::size_t> wanted;  // the plan's row of each statement
    outcome.rows.resize(plan.rows.size());
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const RowToReread& row = plan.rows[i];
        if (row.kind == EditKind::Delete)
            continue;
        std::vector<CellValue> values = row.values;
        if (row.generatedColumn >= 0) {
            const std::size_t statement = static_cast<std::size_t>(row.statement);
            const unsigned long long id = statement < insertIds.size() ? insertIds[statement] : 0;
            if (id == 0)
                continue;
            values[static_cast<std::size_t>(row.generatedColumn)] = CellValue::Of(std::to_string(id));
        }
        const std::string sql = RowByKeyStatement(plan.target, values, style);
        if (sql.empty())
            continue;
        statements.push_back(sql);
        wanted.push_back(i);
    }
    const std::size_t cols = plan.target.columns.size();
    for (std::size_t first = 0; first < statements.size(); first += statementsPerTrip) {
        const std::size_t last = std::min(statements.size(), first + statementsPerTrip);
        std::string text;
        for (std::size_t i = first; i < last; ++i) {
            text += statements[i];
            if (i + 1 < last)
                text += ";\n";
            outcome.sent.push_back(statements[i]);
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
                    if (MYSQL_ROW values = mysql_fetch_row(result)) {
                        const unsigned long* lengths = mysql_fetch_lengths(result);
                        std::vector<CellValue> row;
                        for (std::size_t c = 0; c < cols; ++c)
                            row.push_back(values[c] ? CellValue::Of(std::string(values[c], lengths[c]))
                                                    : CellValue::Null());
                        outcome.rows[wanted[at]] = std::move(row);
                    }
                }
                mysql_free_result(result);
                ++at;
            }
            if (mysql_errno(handle) != 0)
                break;
            const int next = mysql_next_result(handle);
            if (next != 0)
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
