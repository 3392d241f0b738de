#include "admin/process_grid_table.h"

#include <cstdio>

#include "db/active_conv.h"
#include "ui/palette.h"

std::string ProcessCellText(const ProcessRow& row, int column)
{
    switch (column) {
    case ColId:
        return std::to_string(row.id);
    case ColUser:
        return row.user;
    case ColHost:
        return row.host;
    case ColDatabase:
        return row.databaseNull ? "NULL" : row.database;
    case ColCommand:
        return row.command;
    case ColTime:
        return std::to_string(row.seconds);
    case ColState:
        return row.state;
    case ColProgress: {
        // The server reports 0 for every statement that keeps no count.
        if (row.progress <= 0)
            return std::string();
        char text[32];
        std::snprintf(text, sizeof text, "%.1f%%", row.progress);
        return text;
    }
    case ColStatement:
        return row.statementNull ? "NULL" : row.statement;
    default:
        return std::string();
    }
}

wxString ProcessGridTable::GetValue(int row, int col)
{
    if (row < 0 || row >= GetNumberRows())
        return wxString();
    std::string text = ProcessCellText(rows[static_cast<std::size_t>(row)], col);
    if (col == ColStatement) {
        // One line in the grid; the whole statement is in the detail pane.
        for (char& c : text)
            if (c == '\n' || c == '\r' || c == '\t')
                c = ' ';
        if (text.size() > 300)
            text.resize(300);
    }
    return FromServerBytes(text.c_str());
}

wxString ProcessGridTable::GetColLabelValue(int col)
{
    wxString label = ProcessColumnLabel(col);
    if (col == sortColumn)
        label += sortAscending ? wxString::FromUTF8(" \u25B2") : wxString::FromUTF8(" \u25BC");
    return label;
}

wxString ProcessGridTable::GetRowLabelValue(int row)
{
    return SessionMarkLabel(Mark(row));
}

SessionMark ProcessGridTable::Mark(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < marks.size() ? marks[static_cast<std::size_t>(row)]
                                                                     : SessionMark::None;
}

wxGridCellAttr* ProcessGridTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind)
{
    const SessionMark mark = Mark(row);
    if (mark == SessionMark::None)
        return wxGridTableBase::GetAttr(row, col, kind);
    auto* attr = new wxGridCellAttr;
    const Palette& palette = CurrentPalette();
    attr->SetBackgroundColour(mark == SessionMark::Replication ? palette.gridAddedBackground
                                                               : palette.gridReadOnlyBackground);
    attr->SetTextColour(palette.gridText);
    return attr;
}

std::vector<bool> ProcessGridTable::Replace(std::vector<ProcessRow> shown, std::vector<SessionMark> newMarks)
{
    std::vector<bool> changed(shown.size(), true);
    for (std::size_t r = 0; r < shown.size() && r < rows.size(); ++r) {
        bool same = Mark(static_cast<int>(r)) == (r < newMarks.size() ? newMarks[r] : SessionMark::None);
        for (int c = 0; same && c < ProcessColumnCount; ++c)
            same = ProcessCellText(shown[r], c) == ProcessCellText(rows[r], c);
        changed[r] = !same;
    }
    rows = std::move(shown);
    marks = std::move(newMarks);
    return changed;
}
