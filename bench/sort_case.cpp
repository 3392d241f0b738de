#include "bench/sort_case.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "db/query_batch.h"
#include "results/collation_weights.h"
#include "results/row_order.h"

namespace bench {

std::vector<double> TimeRowOrder(MYSQL* handle, const std::string& sql, const std::string& kind, int runs)
{
    const StreamedRowSet keeper = StreamFirstRowSet(handle, sql);
    if (!keeper.error.empty())
        std::printf("   the server said: %s\n", keeper.error.c_str());
    // The collations' orders, as a run reads them when it ends.
    std::vector<std::string> collations;
    for (const ColumnFacts& column : keeper.columns)
        collations.push_back(column.collation);
    PrepareCollationOrders(handle, collations);
    std::vector<double> seconds;
    if (!keeper.store || keeper.store->Rows() == 0)
        return seconds;
    RowOrderRequest request;
    if (kind == "sort-int")
        request.sortColumn = 0;
    else if (kind == "sort-text")
        request.sortColumn = 1;
    else if (kind == "sort-text-utf8")
        request.sortColumn = 2;
    else
        request.filter = "12345";
    // What the sort compares by, as the program learnt it from the server.
    if (request.sortColumn >= 0 && request.sortColumn < static_cast<int>(keeper.columns.size())) {
        const ColumnFacts& column = keeper.columns[request.sortColumn];
        const std::string notice = SortNotice(column, TextFold::Utf8);
        std::printf("   sorted by column %d, collation %s%s%s\n", request.sortColumn + 1,
                    column.collation.empty() ? "(none)" : column.collation.c_str(),
                    column.kind != ValueKind::Text ? ""
                    : notice.empty()             ? " (the server's weights)"
                                                 : ": ",
                    notice.c_str());
    }
    for (int run = -1; run < runs; ++run) {
        std::atomic<bool> stop{false};
        const auto start = std::chrono::steady_clock::now();
        const auto order = OrderRows(*keeper.store, keeper.store->Rows(), keeper.columns, TextFold::Utf8, request, stop);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!order)
            return {};
        std::printf("   %-4s %s of %d rows: %.3f s (%zu rows kept)\n", run < 0 ? "warm" : std::to_string(run + 1).c_str(),
                    kind.c_str(), keeper.store->Rows(), elapsed, order->size());
        std::fflush(stdout);
        if (run >= 0)
            seconds.push_back(elapsed);
    }
    return seconds;
}

}  // namespace bench
