#include "results/row_order_task.h"

#include <wx/event.h>

#include "results/collation_weights.h"

ColumnFacts SortFacts(const ResultPage& page, int col, std::string* notice)
{
    notice->clear();
    const std::size_t c = static_cast<std::size_t>(col);
    ColumnFacts facts = col >= 0 && c < page.columns.size() ? page.columns[c] : ColumnFacts{};
    if (facts.kind != ValueKind::Text)
        return facts;
    if (c < page.fields.size() && !page.fields[c].db.empty() && !page.fields[c].orgTable.empty() &&
        !page.fields[c].orgName.empty()) {
        const FieldFacts& field = page.fields[c];
        bool read = false;
        facts.collation = ColumnCollation({field.db, field.orgTable, field.orgName}, &read);
        if (!read)
            *notice = "Not sorted yet: the column's collation is read when the run ends";
        else if (facts.collation.empty())
            *notice = "Not sorted: the server does not name this column's collation";
        if (!notice->empty())
            return facts;
        facts.ignoresCase = facts.collation.size() > 3 &&
                            facts.collation.compare(facts.collation.size() - 3, 3, "_ci") == 0;
    }
    *notice = SortNotice(facts, page.conv ? FoldOf(*page.conv) : TextFold::Utf8);
    return facts;
}

RowOrderTask::~RowOrderTask()
{
    Join();
}

void RowOrderTask::Join()
{
    if (stop)
        *stop = true;
    if (worker.joinable())
        worker.join();
    stop.reset();
    running = false;
}

void RowOrderTask::Stop()
{
    ++generation;
    Join();
}

void RowOrderTask::Start(const ResultPage& page, const RowOrderRequest& request,
                         std::function<void(std::shared_ptr<const RowOrder>)> done)
{
    Stop();
    if (!page.cells)
        return;
    // The rows as they are now: the page's store grows on this thread while
    // the worker reads, so the worker gets a copy of its list of (immutable)
    // chunks.
    auto store = std::make_shared<const CellStore>(*page.cells);
    const int rows = store->Rows();
    std::vector<ColumnFacts> columns = page.columns;
    if (request.sortColumn >= 0 && static_cast<std::size_t>(request.sortColumn) < columns.size()) {
        std::string notice;
        columns[static_cast<std::size_t>(request.sortColumn)] = SortFacts(page, request.sortColumn, &notice);
    }
    const TextFold fold = page.conv ? FoldOf(*page.conv) : TextFold::Utf8;
    stop = std::make_shared<std::atomic<bool>>(false);
    progress = 0;
    running = true;
    const unsigned long mine = ++generation;
    worker = std::thread([this, store, rows, columns, fold, request, flag = stop, mine, done = std::move(done)] {
        std::optional<RowOrder> order = OrderRows(*store, rows, columns, fold, request, *flag, &progress);
        if (*flag)
            return;
        std::shared_ptr<const RowOrder> answer;
        if (order)
            answer = std::make_shared<const RowOrder>(std::move(*order));
        owner->CallAfter([this, mine, answer, done] {
            // Dropped when the task was started again or stopped since.
            if (mine != generation)
                return;
            if (worker.joinable())
                worker.join();
            running = false;
            stop.reset();
            done(answer);
        });
    });
}
