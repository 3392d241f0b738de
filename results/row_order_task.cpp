#include "results/row_order_task.h"

#include <wx/event.h>

#include "db/collation_reader.h"
#include "results/collation_weights.h"

namespace {

// Whether the converter reads the bytes 0xA0 to 0xFF as the characters of
// the same numbers (ISO 8859-1, Windows-1252), as a sort of single-byte text
// takes them; ISO 8859-2, for one, does not.
bool BytesAreLatin1(const wxMBConv& conv)
{
    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t out[2] = {};
        if (conv.ToWChar(out, 2, &in, 1) != 1 || out[0] != static_cast<wchar_t>(byte))
            return false;
    }
    return true;
}

}  // namespace

ColumnFacts SortFacts(const ResultPage& page, int col, std::string* notice)
{
    notice->clear();
    const std::size_t c = static_cast<std::size_t>(col);
    ColumnFacts facts = col >= 0 && c < page.columns.size() ? page.columns[c] : ColumnFacts{};
    if (facts.kind != ValueKind::Text)
        return facts;
    if (OrderedByList(facts.flags)) {
        *notice = "Not sorted: ENUM and SET values sort by their place in the column's list";
        return facts;
    }
    const ColumnOrigin origin = c < page.columns.size() ? ColumnOrigin{facts.database, facts.orgTable, facts.orgName}
                                                         : ColumnOrigin{};
    if (CollationFromCatalogue(origin)) {
        bool read = false;
        facts.collation = ColumnCollation(origin, &read);
        if (!read)
            *notice = "Not sorted yet: the column's collation is read when the run ends";
        else if (facts.collation.empty())
            *notice = "Not sorted: the server does not name this column's collation";
        if (!notice->empty())
            return facts;
        facts.ignoresCase = facts.collation.size() > 3 &&
                            facts.collation.compare(facts.collation.size() - 3, 3, "_ci") == 0;
    }
    TextFold fold = page.conv ? FoldOf(*page.conv) : TextFold::Utf8;
    if (fold == TextFold::Latin1 && !BytesAreLatin1(*page.conv))
        fold = TextFold::Ascii;  // bytes that are other letters
    *notice = SortNotice(facts, fold);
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
