#include "results/result_edits.h"

#include <algorithm>
#include <map>
#include <utility>

#include <wx/grid.h>
#include <wx/msgdlg.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/row_reread.h"
#include "editor/edit.h"
#include "results/data_grid_table.h"
#include "results/grid_editing.h"
#include "results/grid_stack.h"
#include "results/read_only_gate.h"
#include "results/result_grid_pane.h"

namespace {

// Cells of a page rebuilt after an Apply go into chunks of about this size.
constexpr std::size_t chunkBytes = 1 << 20;

// Writes rows of values into a new cell store.
class StoreWriter {
public:
    explicit StoreWriter(std::vector<std::string> names) : store(std::make_shared<CellStore>(std::move(names))) {}

    void Add(const std::vector<CellValue>& row)
    {
        const int cols = store->Cols();
        std::vector<const char*> values(static_cast<std::size_t>(cols), nullptr);
        std::vector<unsigned long> lengths(static_cast<std::size_t>(cols), 0);
        for (int c = 0; c < cols && c < static_cast<int>(row.size()); ++c) {
            const CellValue& value = row[static_cast<std::size_t>(c)];
            if (!value.null) {
                values[static_cast<std::size_t>(c)] = value.bytes.c_str();
                lengths[static_cast<std::size_t>(c)] = static_cast<unsigned long>(value.bytes.size());
            }
        }
        const std::size_t bytes = RowChunk::RowBytes(cols, values.data(), lengths.data());
        if (!chunk || !chunk->Fits(bytes)) {
            Flush();
            chunk = std::make_shared<RowChunk>(cols, std::max(bytes, chunkBytes));
        }
        chunk->AddRow(values.data(), lengths.data());
    }

    std::shared_ptr<CellStore> Finish()
    {
        Flush();
        return store;
    }

private:
    void Flush()
    {
        if (chunk && chunk->Rows() > 0)
            store->Append(std::move(chunk));
        chunk.reset();
    }

    std::shared_ptr<CellStore> store;
    std::shared_ptr<RowChunk> chunk;
};

std::vector<CellValue> PageRow(const ResultPage& page, int row)
{
    std::vector<CellValue> values;
    for (int c = 0; c < page.cols; ++c)
        values.push_back(PageCellValue(page, row, c));
    return values;
}

}  // namespace

std::vector<EditStatement> EditableRowSet::Statements() const
{
    if (!decided || !page)
        return {};
    return EditSession::Statements([this](int row) { return PageRow(*page, row); });
}

// The rows of a row set after an Apply, as the server stored them (made on
// the connection's thread).
struct ResultEdits::Reread {
    std::shared_ptr<const ResultPage> page;
    int unseen = 0;  // added rows not found again by their key
};

namespace {

// What the page of stored rows is made from: the row set as Apply found it
// (it may be dropped meanwhile by a new run).
struct AppliedRows {
    std::shared_ptr<const ResultPage> page;
    PendingEdits edits;
    EditTarget target;
};

// Makes the page the grid shows after an Apply from the rows read again:
// deleted rows gone, changed and added rows as the server stored them, their
// expression columns as written. When reading failed, the rows not read keep
// the values written.
void RowsAsStored(const AppliedRows& old, const EditSession::Applied& applied, ResultEdits::Reread* out)
{
    const EditTarget& target = old.target;
    const PendingEdits& edits = old.edits;
    const RereadPlan& plan = applied.plan;
    const RereadOutcome& stored = applied.reread;
    const ResultPage& oldPage = *old.page;
    std::map<int, std::size_t> planRowOf;
    for (std::size_t i = 0; i < plan.rows.size(); ++i)
        planRowOf[plan.rows[i].row] = i;
    std::vector<std::string> names;
    for (int c = 0; c < oldPage.cols; ++c) {
        const CellBytes bytes = oldPage.cells->Bytes(static_cast<std::size_t>(c));
        names.emplace_back(bytes.data ? std::string(bytes.data, bytes.size) : std::string());
    }
    StoreWriter writer(std::move(names));
    for (int row = 0; row < edits.Rows(); ++row) {
        if (edits.IsDeleted(row))
            continue;
        const bool added = edits.IsAdded(row);
        if (!added && !edits.IsChanged(row)) {
            writer.Add(PageRow(oldPage, row));
            continue;
        }
        // The values written: the row read with the edits over it.
        std::vector<CellValue> values = added ? std::vector<CellValue>(static_cast<std::size_t>(oldPage.cols), CellValue::Null())
                                              : PageRow(oldPage, row);
        for (int c = 0; c < oldPage.cols; ++c)
            if (const CellValue* value = edits.ValueOf(row, c))
                values[static_cast<std::size_t>(c)] = *value;
        const auto at = planRowOf.find(row);
        const bool found = at != planRowOf.end() && at->second < stored.rows.size() && stored.rows[at->second];
        if (found) {
            const std::vector<CellValue>& fresh = *stored.rows[at->second];
            for (std::size_t c = 0; c < target.columns.size() && c < values.size(); ++c)
                if (target.columns[c].tableColumn)
                    values[c] = fresh[c];
        } else if (stored.read) {
            // No row under its key (now): gone, or an added row a trigger keyed otherwise.
            if (added)
                ++out->unseen;
            continue;
        }
        writer.Add(values);
    }
    auto page = std::make_shared<ResultPage>(oldPage);
    auto store = writer.Finish();
    page->cells = store;
    page->rows = store->Rows();
    page->message = RowSetMessage(page->rows);
    out->page = std::move(page);
}

}  // namespace

ResultEdits::ResultEdits(GridStack* stack) : stack(stack) {}

ResultEdits::~ResultEdits() = default;

void ResultEdits::Clear()
{
    rowSets.clear();
    connection = 0;
    life.Renew();
}

EditableRowSet* ResultEdits::RowSet(std::size_t index) const
{
    return index < rowSets.size() ? rowSets[index].get() : nullptr;
}

std::shared_ptr<EditableRowSet> ResultEdits::SharedRowSet(std::size_t index) const
{
    return index < rowSets.size() ? rowSets[index] : nullptr;
}

bool ResultEdits::AnyPending() const
{
    for (const auto& rowSet : rowSets)
        if (!rowSet->edits.Empty())
            return true;
    return false;
}

bool ResultEdits::ConfirmDiscard(const wxString& caption) const
{
    if (!AnyPending())
        return true;
    return wxMessageBox("The changes on the Result page have not been applied. Drop them?", caption,
                        wxYES_NO | wxICON_QUESTION, nullptr) == wxYES;
}

void ResultEdits::Detach()
{
    for (std::size_t i = 0; i < rowSets.size(); ++i) {
        EditableRowSet& rowSet = *rowSets[i];
        rowSet.Detach();
        rowSet.note = connectionClosedText;
        rowSet.noteIsError = true;
        Changed(i);
    }
    // The keys being read are no use now.
    life.Renew();
}

ResultGridPane* ResultEdits::PaneOf(std::size_t index) const
{
    wxGrid* grid = stack ? stack->GridAt(index) : nullptr;
    return grid ? dynamic_cast<ResultGridPane*>(grid->GetParent()) : nullptr;
}

void ResultEdits::Changed(std::size_t index)
{
    if (ResultGridPane* pane = PaneOf(index))
        pane->AttachEdits(this, index);
}

ResultGridPane* ResultEdits::PaneForCommand() const
{
    ResultGridPane* first = nullptr;
    wxWindow* focus = wxWindow::FindFocus();
    for (std::size_t i = 0; i < rowSets.size(); ++i) {
        ResultGridPane* pane = rowSets[i]->Editable() ? PaneOf(i) : nullptr;
        if (!pane)
            continue;
        if (focus && pane->IsDescendant(focus))
            return pane;
        if (!first)
            first = pane;
    }
    return first;
}

void ResultEdits::ReadKeys(Connection* runConnection, const ResultPageArray& pages, Edit* queryLog)
{
    Clear();
    connection = runConnection ? runConnection->Id() : 0;
    // One read of the keys for each table the row sets come from.
    std::vector<std::pair<std::string, std::string>> tables;
    std::vector<int> factsOf;
    for (const auto& page : pages) {
        if (page->kind != ResultRowSet)
            continue;
        auto rowSet = std::make_shared<EditableRowSet>(connection, queryLog);
        rowSet->page = page;
        rowSet->edits.Reset(page->rows);
        std::string db;
        std::string table;
        int which = -1;
        if (SingleBaseTable(page->columns, &db, &table) && !IsCatalogueSchema(db)) {
            const auto at = std::find(tables.begin(), tables.end(), std::make_pair(db, table));
            which = static_cast<int>(at - tables.begin());
            if (at == tables.end())
                tables.emplace_back(db, table);
        } else {
            // No table to ask about, or the server's catalogue, which is
            // never written: the columns alone say why not.
            rowSet->eligibility = DecideEditability(page->columns, TableFacts());
            LimitToReadOnly(rowSet->eligibility, rowSet->LiveConnection());
            rowSet->decided = true;
        }
        factsOf.push_back(which);
        rowSets.push_back(std::move(rowSet));
    }
    for (std::size_t i = 0; i < rowSets.size(); ++i)
        Changed(i);
    Connection* c = ConnectionWithId(connection);
    if (tables.empty() || !c)
        return;
    c->Post([c, owner = life.Get(), tables, factsOf](MYSQL* handle) {
        LiteralStyle style;
        bool inTransaction = false;
        ReadLiteralStyle(handle, &style, &inTransaction);
        std::vector<TableFacts> facts;
        for (const auto& [db, table] : tables)
            facts.push_back(ReadTableFacts(handle, db, table, style));
        c->Deliver([owner, style, inTransaction, facts = std::move(facts), factsOf]() mutable {
            if (ResultEdits* edits = owner.Get())
                edits->KeysArrived(std::move(style), inTransaction, std::move(facts), std::move(factsOf));
        });
    });
}

void ResultEdits::KeysArrived(LiteralStyle style, bool inTransaction, std::vector<TableFacts> facts,
                              std::vector<int> factsOf)
{
    for (std::size_t i = 0; i < rowSets.size() && i < factsOf.size(); ++i) {
        EditableRowSet& rowSet = *rowSets[i];
        if (rowSet.decided || factsOf[i] < 0 || factsOf[i] >= static_cast<int>(facts.size()))
            continue;
        rowSet.style = style;
        rowSet.inTransaction = inTransaction;
        rowSet.eligibility = DecideEditability(rowSet.page->columns, facts[static_cast<std::size_t>(factsOf[i])]);
        LimitToReadOnly(rowSet.eligibility, rowSet.LiveConnection());
        rowSet.decided = true;
        Changed(i);
    }
}

void ResultEdits::Apply(std::size_t index)
{
    EditableRowSet* rowSet = RowSet(index);
    if (!rowSet || rowSet->Applying())
        return;
    std::vector<EditStatement> statements = rowSet->Statements();
    if (statements.empty())
        return;
    const std::shared_ptr<const ResultPage> page = rowSet->page;
    RereadPlan plan = rowSet->PlanReread(statements, page->columns,
                                         [&page](int row, int col) { return PageCellValue(*page, row, col); });
    // The worker reads a copy: the row set may be dropped meanwhile by a new run.
    auto applied = std::make_shared<const AppliedRows>(AppliedRows{page, rowSet->edits, rowSet->eligibility.target});
    auto stored = std::make_shared<Reread>();
    const std::size_t count = statements.size();
    wxString why;
    const bool started = rowSet->Apply(
        std::move(statements), std::move(plan), page->conv,
        [applied, stored](const EditSession::Applied& done) {
            if (done.outcome.applied)
                RowsAsStored(*applied, done, stored.get());
        },
        [owner = life.Get(), index, stored](const EditSession::Applied& done) {
            if (ResultEdits* edits = owner.Get())
                edits->ApplyEnded(index, done, *stored);
        },
        &why);
    if (!started) {
        if (!why.empty()) {
            rowSet->note = why;
            rowSet->noteIsError = true;
            Changed(index);
        }
        return;
    }
    rowSet->note = wxString::Format("Applying %zu %s...", count, wxPLURAL("statement", "statements", count));
    rowSet->noteIsError = false;
    Changed(index);
}

void ResultEdits::ApplyEnded(std::size_t index, const EditSession::Applied& applied, const Reread& reread)
{
    EditableRowSet* rowSet = RowSet(index);
    if (!rowSet)
        return;
    const ApplyOutcome& outcome = applied.outcome;
    const std::vector<EditStatement>& statements = applied.statements;
    if (outcome.applied) {
        if (reread.page) {
            const std::shared_ptr<const ResultPage> old = rowSet->page;
            rowSet->page = reread.page;
            if (pageReplaced)
                pageReplaced(old.get(), reread.page);
        }
        rowSet->edits.Reset(rowSet->page->rows);
        rowSet->noteIsError = false;
        rowSet->note = outcome.userTransaction
                           ? wxString("Applied inside the open transaction: nothing is committed until it is.")
                           : wxString::Format("Applied %zu %s.", statements.size(), wxPLURAL("statement", "statements", statements.size()));
        if (reread.unseen > 0)
            rowSet->note += wxString::Format(" %d new rows were not found again by their key: run the statement "
                                             "again to see them.",
                                             reread.unseen);
        if (applied.reread.errorNo != 0)
            rowSet->note += " The rows could not be read again: " + FromServerBytes(applied.reread.error.c_str()) +
                            " They show the values written.";
        if (ResultGridPane* pane = PaneOf(index))
            pane->RowsReplaced();
        Changed(index);
        return;
    }
    const wxMBConv& conv = rowSet->page && rowSet->page->conv ? *rowSet->page->conv : ActiveConv();
    rowSet->note = ApplyFailureText(outcome, statements, conv);
    rowSet->noteIsError = true;
    Changed(index);
    if (ResultGridPane* pane = PaneOf(index); pane && !outcome.styleChanged && outcome.failed >= 0 &&
                                              outcome.failed < static_cast<int>(statements.size()))
        pane->ShowEditRow(statements[static_cast<std::size_t>(outcome.failed)].row);
}
