#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "db/edit_apply.h"
#include "db/column_facts.h"
#include "db/lifeline.h"
#include "db/row_reread.h"
#include "db/row_edit_statements.h"
#include "db/table_facts.h"
#include "results/edit_session.h"
#include "results/grid_selection.h"
#include "results/pending_edits.h"
#include "results/result_page.h"

class Connection;
class DataGridTable;
class Edit;
class wxAuiNotebook;
class wxButton;
class wxGrid;
class wxGridEvent;
class wxStaticText;
class wxTextCtrl;

// The SELECT of a table's data page: the filter is a WHERE condition sent as
// typed (on a line of its own, so a comment in it ends there), the order one
// column, the limit a number of rows or -1 for all.
wxString DataSelectStatement(const wxString& db, const wxString& table, const wxString& filter,
                             const wxString& orderColumn, bool descending, long long limit);
// The row limit box: a positive number, or "all" (also empty) for -1; false
// for anything else.
bool ParseRowLimit(const wxString& text, long long* limit);
// "N rows shown of M", or "N rows" when M is not known.
wxString RowsShownText(long long shown, long long total);
// The pending statements as the pane lists them: one a line, each ended by ";".
wxString PendingStatementsText(const std::vector<EditStatement>& statements, const wxMBConv& conv);

// A page of the result notebook that shows a table's rows in a grid and lets
// the user change, add and delete rows. Nothing reaches the server before
// Apply; the statements Apply will send are listed below the grid as the
// user edits (the edits and Apply are its EditSession's). Reading and Apply
// run on the connection's own thread, under the connection's busy rule. Once
// the connection is closed the page is detached: it says so above the grid
// and sends nothing more.
class TableDataView : public wxPanel {
public:
    TableDataView(wxWindow* parent, Connection* connection, Edit* queryLog, const wxString& db,
                  const wxString& table);
    ~TableDataView() override;

    // Reads the rows again (filter, order and limit as the boxes say); asks
    // first when changes are pending. False when nothing was started.
    bool Reload();
    bool Loading() const { return loading; }
    bool Applying() const { return session.Applying(); }
    bool HasPendingEdits() const { return !session.edits.Empty(); }
    ConnectionId ConnectionOf() const { return session.ConnectionOf(); }
    // The connection is being closed: the rows stay to be read, with the
    // reason above them, and nothing more is sent.
    void Detach();
    // True when no change is pending or the user agrees to lose them.
    bool ConfirmDiscard(const wxString& caption);

    // The grid and the notes in the palette in use (after the appearance changed).
    void ApplyColours();
    void Apply();
    void Discard();
    void Undo();
    void SetNullInSelection();
    void AddRow();
    void DeleteSelectedRows();
    // Closes the page (asking first when changes are pending).
    void ClosePage();
    void SortBy(int col);
    // Sets many cells as typing into each would, the pane brought up to date
    // once at the end (a change to every row of a large page would otherwise
    // rebuild every statement for each cell).
    struct CellText {
        int row;
        int col;
        wxString text;
    };
    void SetCellTexts(const std::vector<CellText>& cells);

    wxGrid* Grid() const { return grid; }
    DataGridTable* Table() const { return table; }
    wxTextCtrl* FilterBox() const { return filterBox; }
    wxTextCtrl* LimitBox() const { return limitBox; }
    wxTextCtrl* PendingPane() const { return pendingPane; }
    wxStaticText* ReasonLabel() const { return reasonLine; }
    wxStaticText* NoteLabel() const { return paneNote; }
    wxString ReadOnlyReason() const;
    wxString StatusText() const;
    wxString PaneNote() const;
    const wxString& Db() const { return db; }
    const wxString& TableName() const { return tableName; }

    // The data pages of a notebook with changes not applied.
    static bool AnyPendingIn(wxWindow* notebook);
    // Opens a data page of db.table in the notebook, shown, reading the rows
    // the filter (a WHERE condition, "" for all) keeps.
    static TableDataView* Open(wxAuiNotebook* notebook, Connection* connection, Edit* queryLog, const wxString& db,
                               const wxString& table, const wxString& filter = wxString());

private:
    class Feed;
    friend class Feed;

    bool Start(const wxString& sql);
    void FactsArrived(LiteralStyle literalStyle, bool inTransaction, TableFacts facts);
    void RowSetBegins(ColumnFactsList fields, std::vector<std::string> names);
    void RowsArrive(std::shared_ptr<const RowChunk> chunk);
    void LoadEnded(int errorNo, const std::string& error);
    void ApplyEnded(const EditSession::Applied& applied);
    // Shows the rows read again after an Apply in place of the old ones,
    // keeping the user's place; false when they cannot be placed (an added
    // row not found by its key).
    bool ShowRereadRows(const RereadPlan& plan, const RereadOutcome& reread);
    void EditsChanged();
    void ShowNote(const wxString& text, bool error);
    void Log(const std::vector<std::string>& statements);
    std::vector<EditStatement> Statements() const;
    std::vector<int> SelectedRows() const;

    void OnGridKey(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnCellChanging(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnLabelClick(wxGridEvent& event);

    Edit* queryLog;
    wxString db;
    wxString tableName;

    wxTextCtrl* filterBox = nullptr;
    wxTextCtrl* limitBox = nullptr;
    wxStaticText* reasonLine = nullptr;
    wxGrid* grid = nullptr;
    DataGridTable* table = nullptr;
    wxStaticText* paneNote = nullptr;
    wxTextCtrl* pendingPane = nullptr;
    wxStaticText* statusLine = nullptr;
    wxButton* applyButton = nullptr;

    bool closing = false;
    bool settingCells = false;
    bool loading = false;
    long long limit = 1000;
    long long knownTotal = -1;  // the table's rows, -1 when not known
    int orderColumn = -1;
    bool descending = false;
    TableFacts facts;
    ColumnFactsList fields;
    std::shared_ptr<ResultPage> page;
    std::shared_ptr<CellStore> store;
    EditSession session;
    wxString failure;  // the last Apply's failure, shown until the next edit
    KeyedSelection keptSelection;  // while rows are read again
    Lifeline<TableDataView> life{this};
};
