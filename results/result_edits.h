#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/connection_id.h"
#include "db/edit_apply.h"
#include "db/lifeline.h"
#include "db/table_facts.h"
#include "results/edit_session.h"
#include "results/pending_edits.h"
#include "results/result_page.h"

class Connection;
class Edit;
class GridStack;
class ResultGridPane;

// The edit state of one row set of the Result page. It lives with the run's
// results, not with the grid that shows it: the page's stack drops grids far
// from the view and makes them again, and nothing pending goes with them.
struct EditableRowSet : EditSession {
    using EditSession::EditSession;

    // The rows shown: those the run read, or after an Apply the rows as the
    // server stored them.
    std::shared_ptr<const ResultPage> page;
    // The keys of the table have been read (or the rows can be no table's).
    bool decided = false;
    // The last Apply's outcome, shown until the next change.
    wxString note;
    bool noteIsError = false;

    bool Editable() const { return decided && eligibility.editable && !Detached(); }
    // The statements Apply sends for the changes pending now.
    std::vector<EditStatement> Statements() const;
};

// The edit states of the Result page's row sets: which can be written back
// (decided from the result's columns and the keys of their table, read on
// the connection's own thread after the run), the changes pending on them,
// and Apply, which runs on that thread too.
class ResultEdits {
public:
    explicit ResultEdits(GridStack* stack);
    ~ResultEdits();
    ResultEdits(const ResultEdits&) = delete;
    ResultEdits& operator=(const ResultEdits&) = delete;

    // A new run replaces the row sets: their edits go (ask first, ConfirmDiscard).
    void Clear();
    // After a grid run on connection: takes its row sets and reads the keys
    // of the tables they come from. Returns at once.
    void ReadKeys(Connection* connection, const ResultPageArray& pages, Edit* queryLog);

    std::size_t Count() const { return rowSets.size(); }
    EditableRowSet* RowSet(std::size_t index) const;
    std::shared_ptr<EditableRowSet> SharedRowSet(std::size_t index) const;
    bool AnyPending() const;
    // True when nothing is pending or the user agrees to drop the changes.
    bool ConfirmDiscard(const wxString& caption) const;
    // Sends the changes of a row set in one transaction.
    void Apply(std::size_t index);
    // The connection the row sets were read on (0 for none), and the end of
    // what they send to it: its row sets say why and send nothing more.
    ConnectionId ConnectionOf() const { return connection; }
    void Detach();
    // Called when an Apply replaced a row set's page by the rows as stored.
    using PageReplaced = std::function<void(const ResultPage* old, std::shared_ptr<const ResultPage> now)>;
    void OnPageReplaced(PageReplaced handler) { pageReplaced = std::move(handler); }
    // A row set's edits changed: its pane (when one is made) shows them.
    void Changed(std::size_t index);
    // The pane a menu command is for: the editable one with the focus, else
    // the first editable one made; null for none.
    ResultGridPane* PaneForCommand() const;

    // What an Apply read again (made on the connection's thread).
    struct Reread;

private:
    ResultGridPane* PaneOf(std::size_t index) const;
    void KeysArrived(LiteralStyle style, bool inTransaction, std::vector<TableFacts> facts,
                     std::vector<int> factsOf);
    void ApplyEnded(std::size_t index, const EditSession::Applied& applied, const Reread& reread);

    GridStack* stack;
    ConnectionId connection = 0;
    std::vector<std::shared_ptr<EditableRowSet>> rowSets;
    PageReplaced pageReplaced;
    // Renewed by every new run: what the last one's reads deliver is dropped.
    Lifeline<ResultEdits> life{this};
};
