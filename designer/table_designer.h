#pragma once

#include <functional>
#include <memory>

#include <wx/panel.h>

#include "db/connection_id.h"
#include "db/lifeline.h"
#include "designer/table_design.h"

class Connection;
class Edit;
class wxButton;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxNotebook;
class wxStaticText;
class wxTextCtrl;

// A result notebook page that designs one table of a connection: its
// columns, indexes, foreign keys and options in lists, and under them the
// one statement (CREATE TABLE, or one ALTER TABLE) that the edits give,
// brought up to date as the user edits. Nothing reaches the server before
// Apply, which runs the statement on the connection's own thread; a failure
// leaves the table as it was (the server runs one ALTER whole or not at
// all) and the design as edited, with the server's error. Check tries the
// change on an empty copy of the table and says how the server would make it.
class TableDesigner : public wxPanel {
public:
    // A designer for the table `db`.`table`, read from the server at once;
    // with an empty table name, a new table in `db`. `applied` is called on
    // the window's thread after a statement was applied.
    TableDesigner(wxWindow* parent, Connection* connection, Edit* queryLog, const wxString& db,
                  const wxString& table, std::function<void()> applied);
    ~TableDesigner() override;

    // The statement the edits give ("" when nothing changed), and why none
    // can be given when that is so.
    const DesignStatement& Statement() const { return statement; }
    const TableDesign& Design() const { return current; }
    bool IsNew() const { return creating; }
    bool Loading() const { return loading; }
    bool Busy() const { return loading || applying || checking; }
    // Replaces the design being edited (the lists show it) and brings the
    // statement up to date.
    void SetDesign(const TableDesign& design);

    void Apply();
    void Check();
    // Reads the table from the server again, dropping the edits.
    void Reload();
    // Closes the page, asking first when its statement was not applied.
    void ClosePage();
    bool HasUnappliedChanges() const { return !statement.sql.empty(); }
    // Whether a designer page of the notebook has changes not applied.
    static bool AnyUnappliedIn(wxWindow* notebook);

    wxGrid* ColumnsGrid() const { return columnsGrid; }
    wxGrid* IndexesGrid() const { return indexesGrid; }
    wxGrid* KeysGrid() const { return keysGrid; }
    wxTextCtrl* StatementPane() const { return statementPane; }
    wxTextCtrl* NameBox() const { return nameBox; }
    wxChoice* AlgorithmChoice() const { return algorithmChoice; }
    wxChoice* LockChoice() const { return lockChoice; }
    wxNotebook* Lists() const { return lists; }
    // The last message: an Apply's error, a check's answer, why no statement.
    wxString Message() const;
    wxString CheckAnswer() const { return checkAnswer; }

private:
    void Build();
    void ShowDesign();
    void FillColumnRow(int row);
    void ReadGrids();
    void UpdateStatement();
    void ShowMessage(const wxString& text, bool error);
    void Loaded(int errorNo, const std::string& text);
    OnlineOptions Online() const;
    Connection* LiveConnection() const;
    // The page's connection when it can take work now; null when it is
    // closed (the page then says `whenClosed`) or busy (the user is told).
    Connection* FreeConnection(const wxString& whenClosed);

    void OnCellChanged(wxGridEvent& event);
    void AddRow(wxGrid* grid);
    void RemoveRow(wxGrid* grid);
    void MoveRow(wxGrid* grid, int by);

    ConnectionId connectionId;
    LiteralStyle style;
    Edit* queryLog;
    wxString db;
    wxString tableName;
    std::function<void()> applied;

    std::unique_ptr<TableDesign> original;  // the server's table; null for a new one
    TableDesign current;
    DesignStatement statement;
    bool partsUnreadable = false;
    bool loading = false;
    bool applying = false;
    bool checking = false;
    bool filling = false;
    // A new table until its CREATE has been applied and the table read.
    bool creating;
    wxString readError;
    bool announceApplied = false;
    wxString checkAnswer;

    wxTextCtrl* nameBox = nullptr;
    wxNotebook* lists = nullptr;
    wxGrid* columnsGrid = nullptr;
    wxGrid* indexesGrid = nullptr;
    wxGrid* keysGrid = nullptr;
    wxTextCtrl* engineBox = nullptr;
    wxTextCtrl* charsetBox = nullptr;
    wxTextCtrl* collationBox = nullptr;
    wxTextCtrl* commentBox = nullptr;
    wxTextCtrl* autoIncrementBox = nullptr;
    wxTextCtrl* rowFormatBox = nullptr;
    wxTextCtrl* keptOptionsBox = nullptr;
    wxTextCtrl* statementPane = nullptr;
    wxStaticText* messageLine = nullptr;
    wxChoice* algorithmChoice = nullptr;
    wxChoice* lockChoice = nullptr;
    wxButton* checkButton = nullptr;
    wxButton* applyButton = nullptr;
    Lifeline<TableDesigner> life{this};
};

// The words of a check's answer, from what the server accepted on an empty
// copy: "instant", "in place, table stays writable", "in place, table
// locked for writes", or "copies the table (N rows)".
wxString CheckVerdictText(const std::string& accepted, long long rows);
