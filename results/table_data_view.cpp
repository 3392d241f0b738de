#include "results/table_data_view.h"

#include <algorithm>
#include <set>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/read_only_refusal.h"
#include "db/sql_quote.h"
#include "editor/edit.h"
#include "navigate/key_navigator.h"
#include "results/data_grid_table.h"
#include "results/grid_editing.h"
#include "results/grid_selection.h"
#include "results/read_only_gate.h"
#include "results/result_notebook.h"
#include "ui/connection_busy.h"
#include "ui/window_ids.h"

namespace {

// LoadEnded's error number for a read refused before it was sent (the text
// is then the program's own, in UTF-8).
constexpr int refusedHere = -1;

// The pane lists at most this many statements; Apply sends them all.
constexpr std::size_t paneStatementLimit = 2000;
// Columns are sized to the values of this many first rows.
constexpr int sizedRows = 100;

// Each column as wide as its label and the widest value of rows in the
// cells' font; growOnly keeps a column that is wider already. Measuring
// every row read would hold the first paint back by a tenth of a second per
// 1,000 rows.
void FitColumns(wxGrid* grid, const std::vector<int>& rows, bool growOnly)
{
    wxClientDC cells(grid->GetGridWindow());
    cells.SetFont(grid->GetDefaultCellFont());
    wxClientDC labels(grid->GetGridColLabelWindow());
    labels.SetFont(grid->GetLabelFont());
    const int margin = grid->FromDIP(8);
    grid->BeginBatch();
    for (int col = 0; col < grid->GetNumberCols(); ++col) {
        int width = labels.GetTextExtent(grid->GetColLabelValue(col)).x + margin;
        for (int row : rows)
            if (row >= 0 && row < grid->GetNumberRows())
                width = std::max(width, cells.GetTextExtent(grid->GetCellValue(row, col)).x + margin);
        if (!growOnly || width > grid->GetColSize(col))
            grid->SetColSize(col, width);
    }
    grid->EndBatch();
}

// A key cell as the kept selection knows it: NULL apart from every value.
KeyedSelection::KeyValue KeyCellsOf(DataGridTable* table)
{
    return [table](int row, int col) {
        const CellValue value = table->ReadValue(row, col);
        return value.null ? std::string() : "=" + value.bytes;
    };
}

// Of rows, those in view, then the first others, at most `most` in all.
std::vector<int> RowsToMeasure(wxGrid* grid, const std::vector<int>& rows, int most)
{
    int x = 0;
    int y = 0;
    grid->CalcUnscrolledPosition(0, 0, &x, &y);
    const int top = grid->YToRow(y, true);
    const int bottom = grid->YToRow(y + grid->GetGridWindow()->GetClientSize().y, true);
    std::vector<int> chosen;
    std::vector<int> others;
    for (int row : rows) {
        if (static_cast<int>(chosen.size()) >= most)
            break;
        if (row >= top && row <= bottom)
            chosen.push_back(row);
        else if (static_cast<int>(others.size()) < most)
            others.push_back(row);
    }
    for (std::size_t i = 0; i < others.size() && static_cast<int>(chosen.size()) < most; ++i)
        chosen.push_back(others[i]);
    return chosen;
}

void SizeColumnsToFirstRows(wxGrid* grid, int count)
{
    std::vector<int> rows;
    for (int row = 0; row < std::min(count, grid->GetNumberRows()); ++row)
        rows.push_back(row);
    FitColumns(grid, rows, false);
}

}  // namespace

// The filter is put in as the SQL the user typed, while the database, table and column names are
// quoted.
wxString DataSelectStatement(const wxString& db, const wxString& table, const wxString& filter,
                             const wxString& orderColumn, bool descending, long long limit)
{
    wxString sql = "SELECT * FROM " + QuoteIdentifier(db) + "." + QuoteIdentifier(table);
    wxString trimmed = filter;
    trimmed.Trim(true).Trim(false);
    // The line break ends the filter, so a filter that closes with a "--" or "#" comment cannot
    // swallow the ORDER BY and LIMIT behind it.
    if (!trimmed.empty())
        sql += " WHERE " + trimmed + "\n";
    // Without a filter a space has to separate the clause from the table name; with one, the line
    // break already does.
    if (!orderColumn.empty())
        sql += (trimmed.empty() ? " " : "") + wxString("ORDER BY ") + QuoteIdentifier(orderColumn) +
               (descending ? " DESC" : "");
    // A negative limit stands for all rows and writes no LIMIT.
    if (limit >= 0)
        sql += wxString::Format(" LIMIT %lld", limit);
    return sql;
}

// " 500 " gives 500, and an empty text or "ALL" gives -1. For "0", "-5" or "12x" the result is
// false and *limit keeps its value.
bool ParseRowLimit(const wxString& text, long long* limit)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    if (trimmed.empty() || trimmed.CmpNoCase("all") == 0) {
        *limit = -1;
        return true;
    }
    long long value = 0;
    if (!trimmed.ToLongLong(&value) || value <= 0)
        return false;
    *limit = value;
    return true;
}

wxString RowsShownText(long long shown, long long total)
{
    // A negative total means that the number of rows in the table is not known.
    if (total < 0)
        return wxString::Format("%lld rows", shown);
    return wxString::Format("%lld rows shown of %lld", shown, total);
}

wxString PendingStatementsText(const std::vector<EditStatement>& statements, const wxMBConv& conv)
{
    wxString text;
    for (std::size_t i = 0; i < statements.size() && i < paneStatementLimit; ++i) {
        const std::string& sql = statements[i].sql;
        wxString line(sql.data(), conv, sql.size());
        // wxString comes out empty when the bytes do not fit the encoding. They are then read as
        // UTF-8, so that the statement does not show as a bare semicolon.
        if (line.empty() && !sql.empty())
            line = wxString::FromUTF8(sql.data(), sql.size());
        text += line + ";\n";
    }
    // 2500 statements list 2000 and end with "-- and 500 statements more".
    if (statements.size() > paneStatementLimit)
        text += wxString::Format("-- and %zu statements more\n", statements.size() - paneStatementLimit);
    return text;
}

// Hands what the connection's thread reads to the page, which may be gone by
// the time a delivery runs.
class TableDataView::Feed : public BatchReceiver {
public:
    Feed(Connection* connection, Lifeline<TableDataView>::Ref page) : connection(connection), page(std::move(page)) {}

    void RowSetColumns(ColumnFactsList list, LiteralStyle) override { fields = std::move(list); }
    void RowSetBegins(std::vector<std::string> names) override
    {
        connection->Deliver([page = page, fields = std::move(fields), names = std::move(names)]() mutable {
            if (TableDataView* view = page.Get())
                view->RowSetBegins(std::move(fields), std::move(names));
        });
    }
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override
    {
        connection->Deliver([page = page, chunk = std::move(chunk)]() mutable {
            if (TableDataView* view = page.Get())
                view->RowsArrive(std::move(chunk));
        });
    }
    void RowSetEnds(long long) override {}
    void Status(ResultNode* node) override
    {
        NodePtr owned(node);
        if (node->kind == ResultError && errorNo == 0) {
            errorNo = node->errorNo;
            error = node->text.value_or(std::string());
        }
    }

    // 0 as long as no statement has failed.
    int errorNo = 0;
    std::string error;

private:
    Connection* connection;
    Lifeline<TableDataView>::Ref page;
    ColumnFactsList fields;
};

TableDataView::TableDataView(wxWindow* parent, Connection* connection, Edit* queryLog, const wxString& db,
                             const wxString& table)
    : wxPanel(parent, wxID_ANY), queryLog(queryLog), db(db), tableName(table),
      session(connection ? connection->Id() : 0, queryLog)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(new wxStaticText(this, wxID_ANY, "WHERE"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    filterBox = new wxTextCtrl(this, ID_DATA_FILTER, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    filterBox->SetHint("filter: a condition, as in a WHERE clause");
    bar->Add(filterBox, 1, wxALIGN_CENTER_VERTICAL);
    bar->Add(new wxStaticText(this, wxID_ANY, "Rows"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    limitBox = new wxTextCtrl(this, ID_DATA_LIMIT, "1000", wxDefaultPosition, FromDIP(wxSize(70, -1)),
                              wxTE_PROCESS_ENTER);
    limitBox->SetToolTip("How many rows are read: a number, or \"all\"");
    bar->Add(limitBox, 0, wxALIGN_CENTER_VERTICAL);
    struct PageButton {
        int id;
        const char* label;
        const char* tip;
    };
    const PageButton buttons[] = {
        {ID_DATA_REFRESH, "Refresh", "Read the rows again"},
        {ID_DATA_ADD_ROW, "Add Row", "Add a row (Insert)"},
        {ID_DATA_DELETE_ROWS, "Delete Rows", "Mark the selected rows for deletion (Delete)"},
        {ID_DATA_SET_NULL, "Set NULL", "Set the selected cells to NULL (Ctrl+Shift+N)"},
        {ID_DATA_UNDO, "Undo", "Undo the last change (Ctrl+Z)"},
        {ID_DATA_APPLY, "Apply", "Send the pending statements in one transaction (Ctrl+Enter)"},
        {ID_DATA_DISCARD, "Discard", "Drop every pending change"},
        {ID_DATA_CLOSE, "Close", "Close this page"},
    };
    for (const PageButton& wanted : buttons) {
        auto* button = new wxButton(this, wanted.id, wanted.label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        button->SetToolTip(wanted.tip);
        bar->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
        if (wanted.id == ID_DATA_APPLY)
            applyButton = button;
    }
    top->Add(bar, 0, wxEXPAND | wxALL, 2);

    reasonLine = new wxStaticText(this, wxID_ANY, wxString());
    top->Add(reasonLine, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    grid = new wxGrid(this, ID_DATA_GRID, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
    this->table = new DataGridTable;
    grid->SetTable(this->table, true, wxGrid::wxGridSelectCells);
    grid->SetRowLabelSize(FromDIP(80));
    grid->SetColLabelSize(FromDIP(25));
    grid->EnableEditing(false);
    BindSelectionKeys(grid);
    top->Add(grid, 3, wxEXPAND);

    paneNote = new wxStaticText(this, wxID_ANY, "Pending changes: none");
    top->Add(paneNote, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    pendingPane = new wxTextCtrl(this, ID_DATA_PENDING, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxTE_RICH);
    top->Add(pendingPane, 1, wxEXPAND);
    statusLine = new wxStaticText(this, wxID_ANY, wxString());
    top->Add(statusLine, 0, wxEXPAND | wxALL, 2);
    SetSizer(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Reload(); }, ID_DATA_REFRESH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddRow(); }, ID_DATA_ADD_ROW);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelectedRows(); }, ID_DATA_DELETE_ROWS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetNullInSelection(); }, ID_DATA_SET_NULL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Undo(); }, ID_DATA_UNDO);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); }, ID_DATA_APPLY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Discard(); }, ID_DATA_DISCARD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClosePage(); }, ID_DATA_CLOSE);
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Reload(); }, ID_DATA_FILTER);
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Reload(); }, ID_DATA_LIMIT);
    Bind(wxEVT_CHAR_HOOK, &TableDataView::OnCharHook, this);
    grid->Bind(wxEVT_KEY_DOWN, &TableDataView::OnGridKey, this);
    grid->Bind(wxEVT_GRID_CELL_CHANGING, &TableDataView::OnCellChanging, this);
    grid->Bind(wxEVT_GRID_CELL_CHANGED, &TableDataView::OnCellChanged, this);
    grid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &TableDataView::OnLabelClick, this);
    grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this](wxGridEvent& event) {
        if (!grid->IsInSelection(event.GetRow(), event.GetCol()))
            grid->SetGridCursor(event.GetRow(), event.GetCol());
        // The items' commands go up to the frame.
        wxMenu menu;
        AppendKeyItems(&menu);
        PopupMenu(&menu);
    });
    ApplyColours();
    EditsChanged();
}

void TableDataView::ApplyColours()
{
    ColourResultGrid(grid);
    ColourNote(reasonLine, true);
    ColourNote(paneNote, !failure.empty());
}

TableDataView::~TableDataView()
{
    closing = true;
    // An editor still open goes before the grid does.
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    // Nothing here may reach the connection or the editor notebook: with the
    // frame, they may be gone already.
}

bool TableDataView::AnyPendingIn(wxWindow* notebook)
{
    auto* book = dynamic_cast<wxAuiNotebook*>(notebook);
    if (!book)
        return false;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (auto* view = dynamic_cast<TableDataView*>(book->GetPage(i)); view && view->HasPendingEdits())
            return true;
    return false;
}

TableDataView* TableDataView::Open(wxAuiNotebook* notebook, Connection* connection, Edit* queryLog,
                                   const wxString& db, const wxString& table, const wxString& filter)
{
    auto* view = new TableDataView(notebook, connection, queryLog, db, table);
    view->filterBox->ChangeValue(filter);
    notebook->AddPage(view, db + "." + table, true);
    view->Reload();
    return view;
}

void TableDataView::Detach()
{
    if (session.Detached() && reasonLine->GetLabel() == connectionClosedText)
        return;
    session.Detach();
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    grid->EnableEditing(false);
    reasonLine->SetLabel(connectionClosedText);
    ColourNote(reasonLine, true);
    EditsChanged();
    Layout();
}

wxString TableDataView::ReadOnlyReason() const
{
    return reasonLine->GetLabel();
}

wxString TableDataView::StatusText() const
{
    return statusLine->GetLabel();
}

wxString TableDataView::PaneNote() const
{
    return paneNote->GetLabel();
}

bool TableDataView::ConfirmDiscard(const wxString& caption)
{
    if (session.edits.Empty())
        return true;
    return wxMessageBox("The changes on the data page of " + db + "." + tableName +
                            " have not been applied. Drop them?",
                        caption, wxYES_NO | wxICON_QUESTION, nullptr) == wxYES;
}

bool TableDataView::Reload()
{
    if (loading || session.Applying())
        return false;
    // Before asking about changes that could not be applied anyway.
    if (session.Detached()) {
        ShowNote(connectionClosedText, true);
        return false;
    }
    long long newLimit = 0;
    if (!ParseRowLimit(limitBox->GetValue(), &newLimit)) {
        ShowNote("The row limit is a number of rows, or \"all\".", true);
        return false;
    }
    if (!ConfirmDiscard("Refresh"))
        return false;
    limit = newLimit;
    const wxString order = orderColumn >= 0 && orderColumn < static_cast<int>(fields.size())
                               ? FromServerBytes(fields[static_cast<std::size_t>(orderColumn)].orgName.c_str())
                               : wxString();
    return Start(DataSelectStatement(db, tableName, filterBox->GetValue(), order, descending, limit));
}

bool TableDataView::Start(const wxString& sql)
{
    wxString why;
    if (!session.CanSend(&why)) {
        if (!why.empty())
            ShowNote(why, true);
        return false;
    }
    Connection* connection = session.LiveConnection();
    const wxString unwritable = UnwritableCharacter(sql, ActiveConv());
    if (!unwritable.empty()) {
        ShowNote(wxString::Format("The filter is not sent: the character %s cannot be written in the encoding %s.",
                                  unwritable, ActiveConvName()),
                 true);
        return false;
    }
    // The filter is the user's SQL: on a read-only connection only what a
    // run may send, stored code it names included (read on the connection's
    // thread, before the rows).
    const bool readOnly = IsReadOnlyConnection(connection);
    const std::string utf8 = sql.utf8_string();
    if (readOnly) {
        const std::string refusal = ReadOnlyRefusal(utf8);
        if (!refusal.empty()) {
            ShowNote(ReadOnlyRefusalMessage(refusal).Trim().Trim(false), true);
            return false;
        }
    }
    const std::string bytes = ToServerBytes(sql);
    const std::string dbBytes = ToServerBytes(db);
    const std::string tableBytes = ToServerBytes(tableName);
    // The rows come back in another order: the selection follows them by key.
    keptSelection.Hold(grid, session.eligibility.editable ? session.eligibility.target.key : std::vector<int>(), KeyCellsOf(table));
    loading = true;
    failure.clear();
    session.edits.Reset(0);
    grid->EnableEditing(false);
    connection->SetBusy(true);
    Log({bytes});
    Connection* c = connection;
    c->Post([c, page = life.Get(), bytes, dbBytes, tableBytes, readOnly, utf8](MYSQL* handle) {
        if (readOnly) {
            const std::string refusal = StoredCodeRefusal(handle, utf8);
            if (!refusal.empty()) {
                c->Deliver([c, page, refusal] {
                    c->SetBusy(false);
                    if (TableDataView* view = page.Get())
                        view->LoadEnded(refusedHere, ReadOnlyRefusalMessage(refusal).Trim().Trim(false).utf8_string());
                });
                return;
            }
        }
        LiteralStyle literalStyle;
        bool inTransaction = false;
        ReadLiteralStyle(handle, &literalStyle, &inTransaction);
        TableFacts facts = ReadTableFacts(handle, dbBytes, tableBytes, literalStyle);
        c->Deliver([page, literalStyle, inTransaction, facts = std::move(facts)]() mutable {
            if (TableDataView* view = page.Get())
                view->FactsArrived(literalStyle, inTransaction, std::move(facts));
        });
        Feed feed(c, page);
        StreamBatch(handle, bytes, feed);
        c->Deliver([c, page, errorNo = feed.errorNo, error = feed.error] {
            c->SetBusy(false);
            if (TableDataView* view = page.Get())
                view->LoadEnded(errorNo, error);
        });
    });
    return true;
}

void TableDataView::FactsArrived(LiteralStyle literalStyle, bool transaction, TableFacts tableFacts)
{
    session.style = std::move(literalStyle);
    session.inTransaction = transaction;
    facts = std::move(tableFacts);
}

void TableDataView::RowSetBegins(ColumnFactsList list, std::vector<std::string> names)
{
    fields = std::move(list);
    store = std::make_shared<CellStore>(std::move(names));
    page = std::make_shared<ResultPage>();
    page->kind = ResultRowSet;
    page->cols = store->Cols();
    page->cells = store;
    page->conv = ActiveConvShared();
    session.eligibility = DecideEditability(fields, facts);
    LimitToReadOnly(session.eligibility, session.LiveConnection());
    std::vector<bool> binary;
    for (const ColumnFacts& field : fields)
        binary.push_back(field.Binary());
    // A new table replaces the grid's: the old one's rows and columns go.
    table = new DataGridTable;
    const EditEligibility& eligibility = session.eligibility;
    table->SetData(page, binary, eligibility.editable ? eligibility.writable : std::vector<bool>(), &session.edits);
    table->OnEdited([this] {
        if (!closing && !settingCells) {
            failure.clear();
            EditsChanged();
        }
    });
    grid->SetTable(table, true, wxGrid::wxGridSelectCells);
    ColourResultGrid(grid);
    reasonLine->SetLabel(eligibility.editable
                             ? wxString()
                             : wxString(eligibility.reason.data(), *page->conv, eligibility.reason.size()));
    Layout();
}

void TableDataView::RowsArrive(std::shared_ptr<const RowChunk> chunk)
{
    if (!page)
        return;
    store->Append(std::move(chunk));
    page->rows = store->Rows();
    session.edits.Reset(page->rows);
    table->SyncRows();
    statusLine->SetLabel(wxString::Format("%d rows read...", page->rows));
}

void TableDataView::LoadEnded(int errorNo, const std::string& error)
{
    loading = false;
    if (errorNo != 0) {
        keptSelection.Drop();
        // The rows of an earlier read are not shown as if they matched.
        session.eligibility = EditEligibility();
        page.reset();
        store.reset();
        fields.clear();
        session.edits.Reset(0);
        table = new DataGridTable;
        grid->SetTable(table, true, wxGrid::wxGridSelectCells);
        ColourResultGrid(grid);
        reasonLine->SetLabel(wxString());
        EditsChanged();
        ShowNote(errorNo == refusedHere ? wxString::FromUTF8(error)
                                        : ErrorMessage(errorNo, FromServerBytes(error.c_str())).Trim().Trim(false),
                 true);
        statusLine->SetLabel(wxString());
        return;
    }
    if (!page)
        return;
    session.edits.Reset(page->rows);
    table->SyncRows();
    // Unless the user chose rows of the new read already.
    if (!grid->IsSelection())
        keptSelection.PutBack(grid, session.eligibility.editable ? session.eligibility.target.key : std::vector<int>(),
                              KeyCellsOf(table));
    keptSelection.Drop();
    SizeColumnsToFirstRows(grid, sizedRows);
    grid->EnableEditing(session.eligibility.editable);
    long long total = -1;
    if (limit < 0 || page->rows < limit)
        total = page->rows;
    else if (facts.exactRows >= 0)
        total = facts.exactRows;
    knownTotal = total;
    statusLine->SetLabel(RowsShownText(page->rows, total));
    EditsChanged();
}

std::vector<EditStatement> TableDataView::Statements() const
{
    return session.Statements([this](int row) { return table->ReadRow(row); });
}

void TableDataView::EditsChanged()
{
    const std::vector<EditStatement> statements = Statements();
    const wxMBConv& conv = page && page->conv ? *page->conv : ActiveConv();
    pendingPane->ChangeValue(PendingStatementsText(statements, conv));
    wxString note = statements.empty() ? wxString("Pending changes: none")
                           : wxString::Format("Pending changes: %zu %s", statements.size(),
                                                              wxPLURAL("statement", "statements", statements.size()));
    if (session.inTransaction)
        note += " - a transaction is open on this connection: Apply runs inside it and does not commit";
    if (!failure.empty())
        note = failure;
    paneNote->SetLabel(note);
    ColourNote(paneNote, !failure.empty());
    if (applyButton)
        applyButton->Enable(!statements.empty() && !session.Detached());
    if (table)
        table->SyncRows();
    grid->ForceRefresh();
}

void TableDataView::ShowNote(const wxString& text, bool error)
{
    failure = error ? text : wxString();
    paneNote->SetLabel(text);
    ColourNote(paneNote, error);
}

void TableDataView::Log(const std::vector<std::string>& statements)
{
    LogStatements(queryLog, statements);
}

void TableDataView::Apply()
{
    if (loading || session.Applying())
        return;
    if (grid->IsCellEditControlShown())
        grid->SaveEditControlValue();
    std::vector<EditStatement> statements = Statements();
    if (statements.empty())
        return;
    const std::size_t count = statements.size();
    RereadPlan plan = session.PlanReread(statements, fields,
                                         [this](int row, int col) { return table->ReadValue(row, col); });
    wxString why;
    const bool started = session.Apply(
        std::move(statements), std::move(plan), page ? page->conv : nullptr, {},
        [this](const EditSession::Applied& applied) { ApplyEnded(applied); }, &why);
    if (!started) {
        if (!why.empty())
            ShowNote(why, true);
        return;
    }
    failure.clear();
    grid->EnableEditing(false);
    ShowNote(wxString::Format("Applying %zu %s...", count, wxPLURAL("statement", "statements", count)), false);
}

bool TableDataView::ShowRereadRows(const RereadPlan& plan, const RereadOutcome& reread)
{
    if (!page || !reread.read || reread.rows.size() != plan.rows.size())
        return false;
    const int readRows = session.edits.ReadRows();
    std::map<int, std::vector<CellValue>> fresh;
    std::set<int> removed;
    std::vector<std::vector<CellValue>> appended;
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const RowToReread& row = plan.rows[i];
        const auto& values = reread.rows[i];
        if (row.kind == EditKind::Insert) {
            // Stored under another key than the one it was sent with (a
            // trigger's): only reading every row again finds it.
            if (!values)
                return false;
            appended.push_back(*values);
        } else if (row.row >= 0 && row.row < readRows) {
            if (row.kind == EditKind::Update && values)
                fresh[row.row] = *values;
            else
                removed.insert(row.row);
        }
    }
    // The user's place: the cursor's row (moved up past the rows that went),
    // the scrolled position, and the selection unless rows went.
    const int cursorRow = grid->GetGridCursorRow();
    const int cursorCol = grid->GetGridCursorCol();
    int scrollX = 0;
    int scrollY = 0;
    grid->GetViewStart(&scrollX, &scrollY);
    auto moved = [&](int row) {
        int shift = 0;
        for (int gone : removed)
            shift += gone < row ? 1 : 0;
        return row - shift;
    };
    const int inserted = static_cast<int>(appended.size());
    // The rows read again, where they are shown from now on.
    std::vector<int> shownAgain;
    for (const auto& entry : fresh)
        shownAgain.push_back(moved(entry.first));
    for (int i = 0; i < inserted; ++i)
        shownAgain.push_back(readRows - static_cast<int>(removed.size()) + i);
    table->ReplaceReadRows(fresh, removed, std::move(appended));
    session.edits.Reset(table->ReadRowCount());
    if (!removed.empty())
        grid->ClearSelection();
    table->SyncRows();
    if (knownTotal >= 0)
        knownTotal += inserted - static_cast<long long>(removed.size());
    statusLine->SetLabel(RowsShownText(table->ReadRowCount(), knownTotal));
    // Values the server stored may be wider than those typed: the columns
    // fit those in view and the first others (measuring every row of a
    // large Apply would hold the window up).
    FitColumns(grid, RowsToMeasure(grid, shownAgain, sizedRows), true);
    if (cursorRow >= 0 && table->ReadRowCount() > 0) {
        const int row = std::min(cursorRow >= readRows ? cursorRow - static_cast<int>(removed.size()) : moved(cursorRow),
                                 table->ReadRowCount() - 1);
        grid->SetGridCursor(row, std::max(cursorCol, 0));
    }
    grid->Scroll(scrollX, scrollY);
    return true;
}

void TableDataView::ApplyEnded(const EditSession::Applied& applied)
{
    const ApplyOutcome& outcome = applied.outcome;
    const std::vector<EditStatement>& statements = applied.statements;
    if (outcome.applied) {
        failure.clear();
        if (applied.inPlace && ShowRereadRows(applied.plan, applied.reread)) {
            grid->EnableEditing(session.eligibility.editable);
            EditsChanged();
        } else {
            // Rows that cannot be found by key: everything is read again.
            session.edits.Reset(table->ReadRowCount());
            Reload();
        }
        if (outcome.userTransaction)
            ShowNote("Applied inside the open transaction: nothing is committed until it is.", false);
        return;
    }
    grid->EnableEditing(session.eligibility.editable);
    const wxMBConv& conv = page && page->conv ? *page->conv : ActiveConv();
    const wxString text = ApplyFailureText(outcome, statements, conv);
    if (!outcome.styleChanged && outcome.failed >= 0 && outcome.failed < static_cast<int>(statements.size())) {
        const int row = statements[static_cast<std::size_t>(outcome.failed)].row;
        if (row >= 0 && row < grid->GetNumberRows()) {
            grid->SetGridCursor(row, 0);
            grid->MakeCellVisible(row, 0);
            grid->SelectRow(row);
        }
    }
    EditsChanged();
    ShowNote(text, true);
}

void TableDataView::Discard()
{
    if (session.edits.Empty())
        return;
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    session.edits.Reset(table->ReadRowCount());
    failure.clear();
    EditsChanged();
}

void TableDataView::Undo()
{
    if (grid->IsCellEditControlShown())
        return;
    if (session.edits.Undo()) {
        failure.clear();
        EditsChanged();
    }
}

std::vector<int> TableDataView::SelectedRows() const
{
    return SelectedGridRows(grid);
}

void TableDataView::SetNullInSelection()
{
    if (!session.eligibility.editable || session.Detached() || loading || session.Applying())
        return;
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    for (const auto& [row, col] : SelectedGridCells(grid))
        if (table->Writable(col))
            session.edits.SetCell(row, col, CellValue::Null(), table->ReadValue(row, col));
    failure.clear();
    EditsChanged();
}

void TableDataView::AddRow()
{
    if (!session.eligibility.editable || session.Detached() || loading || session.Applying())
        return;
    if (grid->IsCellEditControlShown())
        grid->SaveEditControlValue();
    const int row = session.edits.AddRow();
    failure.clear();
    EditsChanged();
    // Room for the row's "DEFAULT".
    FitColumns(grid, {row}, true);
    grid->SetGridCursor(row, 0);
    grid->MakeCellVisible(row, 0);
}

void TableDataView::DeleteSelectedRows()
{
    if (!session.eligibility.editable || session.Detached() || loading || session.Applying())
        return;
    session.edits.MarkDeleted(SelectedRows());
    failure.clear();
    EditsChanged();
}

void TableDataView::SortBy(int col)
{
    if (col < 0 || col >= static_cast<int>(fields.size()) || loading || session.Applying())
        return;
    const int oldColumn = orderColumn;
    const bool oldDescending = descending;
    descending = orderColumn == col && !descending;
    orderColumn = col;
    if (!Reload()) {
        orderColumn = oldColumn;
        descending = oldDescending;
    }
}

void TableDataView::SetCellTexts(const std::vector<CellText>& cells)
{
    if (!session.eligibility.editable || session.Detached() || loading || session.Applying())
        return;
    if (grid->IsCellEditControlShown())
        grid->DisableCellEditControl();
    settingCells = true;
    for (const CellText& cell : cells)
        if (cell.row >= 0 && cell.row < table->GetNumberRows())
            table->SetValue(cell.row, cell.col, cell.text);
    settingCells = false;
    failure.clear();
    EditsChanged();
}

void TableDataView::ClosePage()
{
    if (!ConfirmDiscard("Close"))
        return;
    auto* book = dynamic_cast<wxAuiNotebook*>(GetParent());
    if (!book)
        return;
    // A read still streaming rows for this page is not worth finishing.
    if (Connection* connection = session.LiveConnection(); loading && connection)
        connection->Stop({});
    // Not from inside this page's own handler: the page goes once it returns.
    book->CallAfter([book, self = this] {
        const int index = book->GetPageIndex(self);
        if (index != wxNOT_FOUND)
            book->DeletePage(static_cast<size_t>(index));
    });
}

void TableDataView::OnCharHook(wxKeyEvent& event)
{
    // Escape belongs to the cell being edited (it cancels the edit), not to
    // the frame, which takes it for Exit.
    if (event.GetKeyCode() == WXK_ESCAPE && CancelCellEdit(grid))
        return;
    event.Skip();
}

void TableDataView::OnGridKey(wxKeyEvent& event)
{
    switch (EditKeyOf(event)) {
    case EditKeyCommand::Undo: Undo(); return;
    case EditKeyCommand::SetNull: SetNullInSelection(); return;
    case EditKeyCommand::Apply: Apply(); return;
    case EditKeyCommand::AddRow: AddRow(); return;
    case EditKeyCommand::DeleteRows: DeleteSelectedRows(); return;
    case EditKeyCommand::PickValue: AskForValuePicker(this); return;
    case EditKeyCommand::None: break;
    }
    event.Skip();
}

void TableDataView::OnCellChanging(wxGridEvent& event)
{
    if (closing)
        return;
    CellValue value;
    wxString why;
    // The parse only checks the text, and its value is thrown away. After the veto the cell keeps
    // its former value.
    if (!table->ValueFromText(event.GetCol(), event.GetString(), &value, &why)) {
        ShowNote("The value is not taken: " + why, true);
        event.Veto();
        return;
    }
    event.Skip();
}

void TableDataView::OnCellChanged(wxGridEvent& event)
{
    // The table told the page already (its OnEdited).
    event.Skip();
}

void TableDataView::OnLabelClick(wxGridEvent& event)
{
    // A click on a column label comes with row -1. It is not skipped, so the grid does not also
    // select the column; row labels keep the grid's own handling.
    if (event.GetRow() < 0 && event.GetCol() >= 0) {
        SortBy(event.GetCol());
        return;
    }
    event.Skip();
}
