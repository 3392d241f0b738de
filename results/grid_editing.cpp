#include "results/grid_editing.h"

#include <set>

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/grid.h>

#include "db/active_conv.h"
#include "editor/edit.h"
#include "results/pending_edits.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

EditKeyCommand EditKeyOf(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (modifiers == wxMOD_CONTROL && key == 'Z')
        return EditKeyCommand::Undo;
    if (modifiers == (wxMOD_CONTROL | wxMOD_SHIFT) && key == 'N')
        return EditKeyCommand::SetNull;
    if (modifiers == wxMOD_CONTROL && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER))
        return EditKeyCommand::Apply;
    if (modifiers == wxMOD_NONE && (key == WXK_INSERT || key == WXK_NUMPAD_INSERT))
        return EditKeyCommand::AddRow;
    if (modifiers == wxMOD_NONE && (key == WXK_DELETE || key == WXK_NUMPAD_DELETE))
        return EditKeyCommand::DeleteRows;
    if (modifiers == wxMOD_NONE && key == WXK_F4)
        return EditKeyCommand::PickValue;
    return EditKeyCommand::None;
}

void AskForValuePicker(wxWindow* window)
{
    wxCommandEvent ask(wxEVT_MENU, ID_GRID_PICK_VALUE);
    ask.SetEventObject(window);
    window->ProcessWindowEvent(ask);
}

std::vector<int> SelectedGridRows(wxGrid* grid)
{
    std::set<int> rows;
    for (int row : grid->GetSelectedRows())
        rows.insert(row);
    const wxGridCellCoordsArray cells = grid->GetSelectedCells();
    for (size_t i = 0; i < cells.size(); ++i)
        rows.insert(cells[i].GetRow());
    const wxGridCellCoordsArray topLeft = grid->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottomRight = grid->GetSelectionBlockBottomRight();
    for (size_t i = 0; i < topLeft.size() && i < bottomRight.size(); ++i)
        for (int row = topLeft[i].GetRow(); row <= bottomRight[i].GetRow(); ++row)
            rows.insert(row);
    if (rows.empty() && grid->GetGridCursorRow() >= 0)
        rows.insert(grid->GetGridCursorRow());
    return std::vector<int>(rows.begin(), rows.end());
}

std::vector<std::pair<int, int>> SelectedGridCells(wxGrid* grid)
{
    std::vector<std::pair<int, int>> cells;
    const wxGridCellCoordsArray topLeft = grid->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottomRight = grid->GetSelectionBlockBottomRight();
    for (size_t i = 0; i < topLeft.size() && i < bottomRight.size(); ++i)
        for (int row = topLeft[i].GetRow(); row <= bottomRight[i].GetRow(); ++row)
            for (int col = topLeft[i].GetCol(); col <= bottomRight[i].GetCol(); ++col)
                cells.emplace_back(row, col);
    if (cells.empty() && grid->GetGridCursorRow() >= 0)
        cells.emplace_back(grid->GetGridCursorRow(), grid->GetGridCursorCol());
    return cells;
}

bool CancelCellEdit(wxGrid* grid)
{
    if (!grid->IsCellEditControlShown())
        return false;
    // As the grid's own editor handler cancels: back to the value it
    // started with, so closing it changes nothing.
    wxGridCellEditor* editor = grid->GetCellEditor(grid->GetGridCursorRow(), grid->GetGridCursorCol());
    editor->Reset();
    editor->DecRef();
    grid->DisableCellEditControl();
    return true;
}

wxString ApplyFailureText(const ApplyOutcome& outcome, const std::vector<EditStatement>& statements,
                          const wxMBConv& conv)
{
    if (outcome.styleChanged)
        return "Nothing was applied: the connection reads text differently now. The statements were "
               "written again; check them and apply again.";
    wxString reason(outcome.reason.data(), conv, outcome.reason.size());
    if (reason.empty())
        reason = wxString::FromUTF8(outcome.reason.data(), outcome.reason.size());
    wxString text = "Nothing was applied: ";
    if (outcome.failed >= 0 && outcome.failed < static_cast<int>(statements.size())) {
        const EditStatement& statement = statements[static_cast<std::size_t>(outcome.failed)];
        if (statement.kind == EditKind::Insert)
            text += "the new row ";
        else
            text += wxString::Format("row %d ", statement.row + 1);
    }
    text += reason;
    if (outcome.connectionLost)
        text += ". The connection was lost; the server discards what was sent";
    return text + ".";
}

namespace {

// The colour the toolkit paints behind window: that of the nearest window
// up the chain with a colour of its own, or an AUI notebook's, whose manager
// paints its pages' background (in a shade of its own, not the theme's).
wxColour PaintedBackground(wxWindow* window)
{
    for (wxWindow* at = window; at; at = at->GetParent()) {
        if (at->UseBackgroundColour())
            return at->GetBackgroundColour();
        if (at->IsTopLevel()) {
            // A pane docked in the window shows the docking art's background.
            if (wxAuiManager* manager = wxAuiManager::GetManager(at))
                if (wxAuiDockArt* art = manager->GetArtProvider())
                    return art->GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR);
            return at->GetBackgroundColour();
        }
        if (auto* book = dynamic_cast<wxAuiNotebook*>(at))
            if (wxAuiDockArt* art = book->GetAuiManager().GetArtProvider())
                return art->GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR);
    }
    return window->GetBackgroundColour();
}

}  // namespace

void ColourNote(wxWindow* note, bool error)
{
    // Pure red reads on neither a dark nor a light background.
    const wxColour colour =
        error ? ReadableOn(CurrentPalette().messageError, PaintedBackground(note)) : wxNullColour;
    if (note->SetForegroundColour(colour))
        note->Refresh();
}

RereadPlan PlanRowReread(const EditTarget& target, const std::vector<EditStatement>& statements,
                         const PendingEdits& edits, const ColumnFactsList& fields,
                         const std::function<CellValue(int row, int col)>& readValue)
{
    RereadPlan plan;
    plan.target = target;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const EditStatement& statement = statements[i];
        RowToReread row;
        row.kind = statement.kind;
        row.row = statement.row;
        row.statement = static_cast<int>(i);
        if (statement.kind != EditKind::Delete) {
            row.values.resize(plan.target.columns.size());
            row.keyAsRead = statement.kind == EditKind::Update;
            for (int column : plan.target.key) {
                const CellValue* typed = edits.ValueOf(statement.row, column);
                if (statement.kind == EditKind::Update) {
                    row.values[static_cast<std::size_t>(column)] = typed ? *typed : readValue(statement.row, column);
                    row.keyAsRead = row.keyAsRead && !typed;
                } else if (typed && !typed->null) {
                    row.values[static_cast<std::size_t>(column)] = *typed;
                } else if (row.generatedColumn < 0 && static_cast<std::size_t>(column) < fields.size() &&
                           fields[static_cast<std::size_t>(column)].AutoIncrement()) {
                    row.generatedColumn = column;
                } else {
                    plan.complete = false;
                }
            }
        }
        plan.rows.push_back(std::move(row));
    }
    return plan;
}

void LogStatements(Edit* queryLog, const std::vector<std::string>& statements)
{
    if (!queryLog || statements.empty())
        return;
    wxString text;
    for (const std::string& sql : statements)
        text += FromServerBytes(sql.c_str()) + "\n";
    const bool readOnly = queryLog->GetReadOnly();
    queryLog->SetReadOnly(false);
    queryLog->AppendText(text);
    queryLog->SetReadOnly(readOnly);
    queryLog->ScrollToLine(queryLog->GetLineCount());
}
