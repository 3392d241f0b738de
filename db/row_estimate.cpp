#include "db/row_estimate.h"

#include <cstdlib>
#include <cstring>

#include "db/query_batch.h"
#include "db/window_thread.h"

RowEstimate EstimateRows(MYSQL* handle, const std::string& statement)
{
    CheckNotWindowThread("EstimateRows");
    RowEstimate estimate;
    BatchPtr batch(RunBatch(handle, ("EXPLAIN " + statement).c_str()));
    const ResultNode* first = batch ? batch->head : nullptr;
    if (!first || first->kind != ResultRowSet) {
        estimate.error = first ? "Error " + std::to_string(first->errorNo) + ": " + first->text.value_or("")
                               : "no answer";
        return estimate;
    }
    int typeCol = -1, tableCol = -1, rowsCol = -1;
    for (int c = 0; c < first->cols; ++c) {
        const char* name = first->Cell(static_cast<std::size_t>(c));
        if (!name)
            continue;
        if (std::strcmp(name, "select_type") == 0)
            typeCol = c;
        else if (std::strcmp(name, "table") == 0)
            tableCol = c;
        else if (std::strcmp(name, "rows") == 0)
            rowsCol = c;
    }
    if (tableCol < 0 || rowsCol < 0) {
        estimate.error = "EXPLAIN named no rows";
        return estimate;
    }
    for (int r = 1; r <= first->rows; ++r) {
        const auto cell = [&](int c) {
            return c < 0 ? nullptr : first->Cell(static_cast<std::size_t>(r) * first->cols + c);
        };
        const char* type = cell(typeCol);
        if (type && std::strcmp(type, "SIMPLE") != 0 && std::strcmp(type, "PRIMARY") != 0)
            continue;
        RowEstimate::Table table;
        table.name = cell(tableCol) ? cell(tableCol) : "";
        table.rows = cell(rowsCol) ? std::atoll(cell(rowsCol)) : 0;
        estimate.tables.push_back(std::move(table));
    }
    return estimate;
}
