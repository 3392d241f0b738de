#include "results/data_grid_table.h"

#include "db/active_conv.h"
#include "ui/palette.h"

namespace {

// The colours come from the palette (ApplyColours).
wxGridCellAttr* MakeAttr(const wxFont& font, bool readOnly)
{
    auto* attr = new wxGridCellAttr;
    if (font.IsOk())
        attr->SetFont(font);
    attr->SetReadOnly(readOnly);
    return attr;
}

}  // namespace

wxString HexText(const std::string& bytes)
{
    // No bytes give no text, not "0x"; the bytes 4F 0A give "0x4F0A".
    if (bytes.empty())
        return wxString();
    static const char digits[] = "0123456789ABCDEF";
    wxString text = "0x";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

bool BytesFromHex(const wxString& text, std::string* bytes)
{
    bytes->clear();
    if (text.empty())
        return true;
    // The prefix counts in the length, so an even total means whole pairs: "0x4" has three
    // characters and is refused, "0x" alone is accepted as no bytes.
    if (text.length() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.length() % 2 != 0)
        return false;
    auto digit = [](wxUniChar c) {
        const auto v = c.GetValue();
        if (v >= '0' && v <= '9')
            return static_cast<int>(v - '0');
        if (v >= 'a' && v <= 'f')
            return static_cast<int>(v - 'a' + 10);
        if (v >= 'A' && v <= 'F')
            return static_cast<int>(v - 'A' + 10);
        return -1;
    };
    for (std::size_t i = 2; i < text.length(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        *bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

DataGridTable::DataGridTable()
{
    wxFont bold = wxNORMAL_FONT->Bold();
    wxFont struck = *wxNORMAL_FONT;
    struck.SetStrikethrough(true);
    changedAttr = MakeAttr(bold, false);
    addedAttr = MakeAttr(wxNullFont, false);
    deletedAttr = MakeAttr(struck, true);
    nullAttr = MakeAttr(wxNullFont, false);
    readOnlyAttr = MakeAttr(wxNullFont, true);
    ApplyColours();
}

void DataGridTable::ApplyColours()
{
    const Palette& palette = CurrentPalette();
    changedAttr->SetBackgroundColour(palette.gridChangedBackground);
    addedAttr->SetBackgroundColour(palette.gridAddedBackground);
    deletedAttr->SetBackgroundColour(palette.gridDeletedBackground);
    readOnlyAttr->SetBackgroundColour(palette.gridReadOnlyBackground);
    nullAttr->SetTextColour(palette.gridNullText);
}

DataGridTable::~DataGridTable()
{
    // A grid that deletes its table for another one may keep this one's look.
    if (wxGrid* grid = GetView(); grid && cachedRow >= 0)
        grid->RefreshAttr(cachedRow, cachedCol);
    for (wxGridCellAttr* attr : {changedAttr, addedAttr, deletedAttr, nullAttr, readOnlyAttr})
        attr->DecRef();
}

void DataGridTable::SetData(std::shared_ptr<const ResultPage> rowSet, std::vector<bool> binaryColumns,
                            std::vector<bool> writableColumns, PendingEdits* pending)
{
    page = std::move(rowSet);
    binary = std::move(binaryColumns);
    writable = std::move(writableColumns);
    edits = pending;
    remapped = false;
    readOrder.clear();
    ownRows.clear();
    replaced.clear();
    cols = page ? page->cols : 0;
    binary.resize(static_cast<std::size_t>(cols), false);
    writable.resize(static_cast<std::size_t>(cols), false);
}

void DataGridTable::SyncRows()
{
    wxGrid* grid = GetView();
    if (grid && cachedRow >= 0)
        grid->RefreshAttr(cachedRow, cachedCol);
    cachedRow = cachedCol = -1;
    int now = edits ? edits->Rows() : ReadRowCount();
    if (order)
        now = static_cast<int>(order->size()) + (edits ? edits->Rows() - edits->ReadRows() : 0);
    if (now == rows)
        return;
    if (now > rows) {
        const int addedRows = now - rows;
        rows = now;
        if (grid) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, addedRows);
            grid->ProcessTableMessage(message);
        }
    } else {
        const int removed = rows - now;
        rows = now;
        if (grid) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, now, removed);
            grid->ProcessTableMessage(message);
        }
    }
}

void DataGridTable::SetView(wxGrid* grid)
{
    if (wxGrid* old = GetView(); old && old != grid && cachedRow >= 0)
        old->RefreshAttr(cachedRow, cachedCol);
    cachedRow = cachedCol = -1;
    wxGridTableBase::SetView(grid);
}

void DataGridTable::SetOrder(std::shared_ptr<const RowOrder> newOrder)
{
    order = std::move(newOrder);
    SyncRows();
    if (wxGrid* grid = GetView())
        grid->ForceRefresh();
}

void DataGridTable::SetSortMark(int col, bool ascending)
{
    sortMark = col;
    sortAscending = ascending;
    if (wxGrid* grid = GetView())
        grid->GetGridColLabelWindow()->Refresh();
}

int DataGridTable::EditRow(int row) const
{
    if (row < 0 || row >= rows)
        return -1;
    if (!order)
        return row;
    const auto shown = static_cast<int>(order->size());
    if (row < shown)
        return static_cast<int>((*order)[static_cast<std::size_t>(row)]);
    return (edits ? edits->ReadRows() : 0) + row - shown;
}

int DataGridTable::GridRow(int editRow) const
{
    if (!order)
        return editRow < rows ? editRow : -1;
    const int readRows = edits ? edits->ReadRows() : ReadRowCount();
    if (editRow >= readRows)
        return static_cast<int>(order->size()) + editRow - readRows;
    for (std::size_t i = 0; i < order->size(); ++i)
        if (static_cast<int>((*order)[i]) == editRow)
            return static_cast<int>(i);
    return -1;
}

CellValue PageCellValue(const ResultPage& page, int row, int col)
{
    if (!page.cells || row < 0 || col < 0 || col >= page.cols || row >= page.rows)
        return CellValue::Null();
    const CellBytes bytes = page.cells->Bytes(static_cast<std::size_t>(row + 1) * page.cols + col);
    return bytes.IsNull() ? CellValue::Null() : CellValue::Of(std::string(bytes.data, bytes.size));
}

int DataGridTable::ReadRowCount() const
{
    if (remapped)
        return static_cast<int>(readOrder.size());
    return page ? page->rows : 0;
}

void DataGridTable::ReplaceReadRows(const std::map<int, std::vector<CellValue>>& fresh, const std::set<int>& removed,
                                    std::vector<std::vector<CellValue>> appended)
{
    if (!remapped) {
        const int pageRows = page ? page->rows : 0;
        readOrder.resize(static_cast<std::size_t>(pageRows));
        for (int row = 0; row < pageRows; ++row)
            readOrder[static_cast<std::size_t>(row)] = row;
        remapped = true;
    }
    for (const auto& [row, values] : fresh) {
        if (row < 0 || row >= static_cast<int>(readOrder.size()))
            continue;
        const int source = readOrder[static_cast<std::size_t>(row)];
        if (source >= 0)
            replaced[source] = values;
        else
            ownRows[static_cast<std::size_t>(-1 - source)] = values;
    }
    std::vector<int> kept;
    kept.reserve(readOrder.size() + appended.size());
    for (int row = 0; row < static_cast<int>(readOrder.size()); ++row)
        if (!removed.count(row))
            kept.push_back(readOrder[static_cast<std::size_t>(row)]);
    for (std::vector<CellValue>& values : appended) {
        ownRows.push_back(std::move(values));
        kept.push_back(-static_cast<int>(ownRows.size()));
    }
    readOrder = std::move(kept);
}

CellValue DataGridTable::ReadValue(int row, int col) const
{
    if (remapped) {
        if (row < 0 || col < 0 || col >= cols || row >= static_cast<int>(readOrder.size()))
            return CellValue::Null();
        const int source = readOrder[static_cast<std::size_t>(row)];
        const std::vector<CellValue>* values = nullptr;
        if (source < 0) {
            values = &ownRows[static_cast<std::size_t>(-1 - source)];
        } else if (const auto found = replaced.find(source); found != replaced.end()) {
            values = &found->second;
        } else {
            row = source;
        }
        if (values)
            return static_cast<std::size_t>(col) < values->size() ? (*values)[static_cast<std::size_t>(col)]
                                                                   : CellValue::Null();
    }
    if (!page || !page->cells || row < 0 || col < 0 || col >= cols || row >= page->rows)
        return CellValue::Null();
    return PageCellValue(*page, row, col);
}

std::vector<CellValue> DataGridTable::ReadRow(int row) const
{
    std::vector<CellValue> values;
    for (int col = 0; col < cols; ++col)
        values.push_back(ReadValue(row, col));
    return values;
}

CellValue DataGridTable::ShownValue(int row, int col) const
{
    if (edits)
        if (const CellValue* value = edits->ValueOf(row, col))
            return *value;
    return ReadValue(row, col);
}

wxString DataGridTable::Text(const CellValue& value, int col) const
{
    if (value.null)
        return "NULL";
    if (binary[static_cast<std::size_t>(col)])
        return HexText(value.bytes);
    if (value.bytes.empty())
        return wxString();
    // The page's converter goes before the active one, here and in ValueFromText(), so that text
    // is read and written in one encoding.
    const wxMBConv& conv = page && page->conv ? *page->conv : ActiveConv();
    const wxString text(value.bytes.data(), conv, value.bytes.size());
    // Bytes that do not convert are shown, and taken back, as hexadecimal.
    return text.empty() ? HexText(value.bytes) : text;
}

bool DataGridTable::ValueFromText(int col, const wxString& text, CellValue* value, wxString* why) const
{
    if (col < 0 || col >= cols)
        return false;
    if (binary[static_cast<std::size_t>(col)]) {
        std::string bytes;
        if (!BytesFromHex(text, &bytes)) {
            *why = "A binary value is written as 0x and pairs of hexadecimal digits.";
            return false;
        }
        *value = CellValue::Of(bytes);
        return true;
    }
    const wxMBConv& conv = page && page->conv ? *page->conv : ActiveConv();
    const wxString unwritable = UnwritableCharacter(text, conv);
    if (!unwritable.empty()) {
        *why = wxString::Format("The character %s cannot be written in the encoding %s.", unwritable,
                                ActiveConvName());
        return false;
    }
    const wxScopedCharBuffer bytes = text.mb_str(conv);
    *value = CellValue::Of(std::string(bytes.data(), bytes.length()));
    return true;
}

bool DataGridTable::Writable(int col) const
{
    return col >= 0 && col < cols && writable[static_cast<std::size_t>(col)];
}

int DataGridTable::GetNumberRows()
{
    return rows;
}

int DataGridTable::GetNumberCols()
{
    return cols;
}

bool DataGridTable::IsEmptyCell(int, int)
{
    // The grid lets long text spill over a neighbour that is empty; this keeps it inside its own
    // cell.
    return false;
}

wxString DataGridTable::GetValue(int gridRow, int col)
{
    const int row = EditRow(gridRow);
    if (row < 0 || col < 0 || col >= cols)
        return wxString();
    // An added row's column that nothing was typed into is left out of the
    // INSERT: the server gives it its default.
    if (edits && edits->IsAdded(row) && !edits->ValueOf(row, col))
        return "DEFAULT";
    const CellValue value = ShownValue(row, col);
    if (value.null || value.bytes.size() <= ResultPage::previewBytes)
        return Text(value, col);
    // A grid paints and measures what this gives: a value of many megabytes
    // shows its start (the cell viewer shows it whole, and edits it).
    const std::string start = value.bytes.substr(0, ResultPage::previewBytes);
    const wxString ellipsis = wxString::FromUTF8("\xe2\x80\xa6");
    if (!binary[static_cast<std::size_t>(col)]) {
        const wxMBConv& conv = page && page->conv ? *page->conv : ActiveConv();
        // The cut may split a character: a few bytes back it does not.
        for (std::size_t cut = start.size(); cut + 4 > start.size() && cut > 0; --cut) {
            const wxString text(start.data(), conv, cut);
            if (!text.empty())
                return text + ellipsis;
        }
    }
    return HexText(start.substr(0, start.size() / 2)) + ellipsis;
}

bool DataGridTable::Cut(int gridRow, int col) const
{
    const int row = EditRow(gridRow);
    if (row < 0 || col < 0 || col >= cols)
        return false;
    const CellValue value = ShownValue(row, col);
    return !value.null && value.bytes.size() > ResultPage::previewBytes;
}

void DataGridTable::SetValue(int gridRow, int col, const wxString& text)
{
    CellValue value;
    wxString why;
    if (!ValueFromText(col, text, &value, &why))
        return;
    SetCellValue(gridRow, col, value);
}

bool DataGridTable::SetCellValue(int gridRow, int col, const CellValue& value)
{
    const int row = EditRow(gridRow);
    if (!edits || row < 0 || !Writable(col))
        return false;
    edits->SetCell(row, col, value, ReadValue(row, col));
    if (edited)
        edited();
    return true;
}

wxString DataGridTable::GetColLabelValue(int col)
{
    if (!page || col < 0 || col >= cols)
        return wxString();
    // A north-east arrow marks a column of a foreign key.
    const wxString name = page->Cell(static_cast<std::size_t>(col)) +
                          (IsLinkColumn(col) ? wxString::FromUTF8(" \xe2\x86\x97") : wxString());
    if (col != sortMark)
        return name;
    // Black up- and down-pointing triangles.
    return name + wxString::FromUTF8(sortAscending ? " \xe2\x96\xb2" : " \xe2\x96\xbc");
}

wxString DataGridTable::GetRowLabelValue(int gridRow)
{
    const int row = EditRow(gridRow);
    if (edits && edits->IsAdded(row))
        return edits->IsDeleted(row) ? "NEW DEL" : "NEW";
    wxString label = wxString::Format("%d", row + 1);
    if (edits && edits->IsDeleted(row))
        return label + " DEL";
    if (edits && edits->IsChanged(row))
        return label + " *";
    return label;
}

wxGridCellAttr* DataGridTable::GetAttr(int gridRow, int col, wxGridCellAttr::wxAttrKind kind)
{
    // The grid keeps what it asks for with Any until told otherwise.
    if (kind == wxGridCellAttr::Any) {
        cachedRow = gridRow;
        cachedCol = col;
    }
    const int row = EditRow(gridRow);
    wxGridCellAttr* attr = nullptr;
    if (edits && edits->IsDeleted(row))
        attr = deletedAttr;
    else if (edits && edits->ValueOf(row, col))
        attr = changedAttr;
    else if (edits && edits->IsAdded(row))
        attr = addedAttr;
    else if (!Writable(col))
        attr = readOnlyAttr;
    else if (ShownValue(row, col).null)
        attr = nullAttr;
    // A cell showing only the start of its value is not typed over: the
    // editor would write back the start alone.
    const bool cut = Writable(col) && Cut(gridRow, col);
    if (!attr && cut) {
        attr = new wxGridCellAttr;
        attr->SetReadOnly(true);
        return attr;
    }
    if (!attr)
        return nullptr;
    // A read-only column stays read-only in every row.
    if ((cut || !Writable(col)) && attr != readOnlyAttr && attr != deletedAttr) {
        wxGridCellAttr* copy = attr->Clone();
        copy->SetReadOnly(true);
        return copy;
    }
    attr->IncRef();
    return attr;
}
