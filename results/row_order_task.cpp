#include "results/row_order_task.h"

#include <wx/event.h>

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
    const std::vector<ColumnFacts> columns = page.columns;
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
