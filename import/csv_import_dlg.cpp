#include "import/csv_import_dlg.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/vlbox.h>

#include "import/csv_import.h"

namespace {

// Enough of the file for the preview's rows, unless they are huge: the
// preview never reads more, whatever the file holds.
constexpr std::size_t headBytes = 256 * 1024;

// In the order of the entries of the separator choice, whose selection is the index here. A plain
// char array has no terminator, so sizeof gives the number of separators.
const char separators[] = {',', ';', '\t', '|'};

const wxString notImported = "(not imported)";

// The file's first bytes, as many as the preview reads. Never waits: a pipe
// with no writer (or nothing written yet) gives what is there.
std::string ReadHead(const std::string& path)
{
    std::string head;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return head;
    head.resize(headBytes);
    std::size_t got = 0;
    while (got < headBytes) {
        const ssize_t n = ::read(fd, &head[got], headBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.resize(got);
    return head;
}

}  // namespace

// The picker's list: draws the entries in sight only.
class FileColumnList : public wxVListBox, public wxComboPopup {
public:
    FileColumnList(const std::vector<wxString>* entries, FileColumnPicker* picker)
        : entries(entries), picker(picker)
    {
    }

    bool Create(wxWindow* parent) override
    {
        if (!wxVListBox::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE))
            return false;
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            const int row = VirtualHitTest(event.GetPosition().y);
            if (row != wxNOT_FOUND && row != GetSelection())
                SetSelection(row);
        });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            const int row = VirtualHitTest(event.GetPosition().y);
            if (row != wxNOT_FOUND)
                Take(row);
        });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
                if (GetSelection() != wxNOT_FOUND)
                    Take(GetSelection());
            } else if (event.GetKeyCode() == WXK_ESCAPE) {
                Dismiss();
            } else {
                event.Skip();
            }
        });
        return true;
    }
    wxWindow* GetControl() override { return this; }
    wxString GetStringValue() const override
    {
        const int entry = picker->GetSelection();
        return entry >= 0 && entry < static_cast<int>(entries->size()) ? (*entries)[entry] : wxString();
    }
    void OnPopup() override
    {
        SetItemCount(entries->size());
        const int entry = picker->GetSelection();
        if (entry >= 0 && entry < static_cast<int>(entries->size())) {
            SetSelection(entry);
            ScrollToRow(static_cast<size_t>(entry));
        }
    }
    wxSize GetAdjustedSize(int minWidth, int, int maxHeight) override
    {
        const int rows = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(entries->size(), 1), 12));
        return wxSize(minWidth, std::min(maxHeight, rows * RowHeight() + 4));
    }

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override
    {
        dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                           : GetForegroundColour());
        dc.DrawText((*entries)[n], rect.x + FromDIP(4), rect.y + (rect.height - dc.GetCharHeight()) / 2);
    }
    wxCoord OnMeasureItem(size_t) const override { return RowHeight(); }

private:
    int RowHeight() const { return GetCharHeight() + FromDIP(6); }
    void Take(int row)
    {
        Dismiss();
        picker->Pick(row);
    }

    const std::vector<wxString>* entries;
    FileColumnPicker* picker;
};

LazyList::LazyList(wxWindow* parent, const wxSize& size, TextOf textOf)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      textOf(std::move(textOf))
{
}

wxString LazyList::OnGetItemText(long item, long column) const
{
    return textOf(item, column);
}

FileColumnPicker::FileColumnPicker(wxWindow* parent)
    : wxComboCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, parent->FromDIP(wxSize(260, -1)), wxCB_READONLY)
{
    list = new FileColumnList(&entries, this);
    SetPopupControl(list);
}

void FileColumnPicker::SetEntries(std::vector<wxString> newEntries)
{
    entries = std::move(newEntries);
    if (list->IsCreated())
        list->SetItemCount(entries.size());
    SetSelection(0);
}

void FileColumnPicker::SetSelection(int entry)
{
    selected = entry >= 0 && entry < static_cast<int>(entries.size()) ? entry : 0;
    SetText(entries.empty() ? wxString() : entries[selected]);
}

void FileColumnPicker::Pick(int entry)
{
    SetSelection(entry);
    wxCommandEvent event(wxEVT_COMBOBOX, GetId());
    event.SetEventObject(this);
    event.SetInt(selected);
    ProcessWindowEvent(event);
}

wxString CsvPreviewCell(const std::string& field)
{
    // Converted no further than the preview shows: a character is at most
    // four bytes, and a line break of two bytes shows as one mark.
    std::size_t size = std::min(field.size(), (csvPreviewCellChars + 1) * 4);
    while (size < field.size() && size > 0 && (static_cast<unsigned char>(field[size]) & 0xC0) == 0x80)
        --size;
    wxString cell = wxString::FromUTF8(field.data(), size);
    cell.Replace("\r\n", wxString::FromUTF8("\u21b5"));
    cell.Replace("\n", wxString::FromUTF8("\u21b5"));
    cell.Replace("\r", wxString::FromUTF8("\u21b5"));
    if (cell.length() > csvPreviewCellChars || size < field.size())
        cell = cell.Left(csvPreviewCellChars) + wxString::FromUTF8("\u2026");
    return cell;
}

CsvImportDlg::CsvImportDlg(wxWindow* parent, const wxString& path, const wxString& table,
                           const std::vector<wxString>& tableColumns)
    : wxDialog(parent, wxID_ANY, "Import CSV", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      tableColumns(tableColumns), mapping(tableColumns.size(), -1)
{
    head = ReadHead(std::string(path.fn_str()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Import " + path + " into " + table), 0, wxALL, FromDIP(8));

    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    choices->Add(new wxStaticText(this, wxID_ANY, "Separator:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    separator = new wxChoice(this, wxID_ANY);
    for (const char* name : {"Comma (,)", "Semicolon (;)", "Tab", "Bar (|)"})
        separator->Append(name);
    separator->SetSelection(0);
    choices->Add(separator, 0, wxRIGHT, FromDIP(12));
    header = new wxCheckBox(this, wxID_ANY, "First row is a header");
    header->SetValue(true);
    choices->Add(header, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    choices->Add(new wxStaticText(this, wxID_ANY, "Empty field:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    empty = new wxChoice(this, wxID_ANY);
    empty->Append("Empty text");
    empty->Append("NULL");
    empty->SetSelection(0);
    choices->Add(empty, 0);
    sizer->Add(choices, 0, wxLEFT | wxRIGHT, FromDIP(8));

    preview = new LazyList(this, FromDIP(wxSize(640, 220)), [this](long row, long column) {
        const std::size_t r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
        return r < shownRows.size() && c < shownRows[r].size() ? shownRows[r][c] : wxString();
    });
    sizer->Add(preview, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    previewNote = new wxStaticText(this, wxID_ANY, wxString());
    sizer->Add(previewNote, 0, wxLEFT | wxRIGHT, FromDIP(8));

    sizer->Add(new wxStaticText(this, wxID_ANY, "Each table column takes the file column chosen:"), 0,
               wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    mappingList = new LazyList(this, FromDIP(wxSize(640, 150)), [this](long row, long column) {
        const std::size_t t = static_cast<std::size_t>(row);
        if (t >= this->tableColumns.size())
            return wxString();
        if (column == 0)
            return this->tableColumns[t];
        const int file = mapping[t];
        return file >= 0 && static_cast<std::size_t>(file) < titles.size() ? titles[file] : notImported;
    });
    mappingList->AppendColumn("Table column", wxLIST_FORMAT_LEFT, FromDIP(260));
    mappingList->AppendColumn("File column", wxLIST_FORMAT_LEFT, FromDIP(340));
    mappingList->SetItemCount(static_cast<long>(tableColumns.size()));
    sizer->Add(mappingList, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    auto* pickerRow = new wxBoxSizer(wxHORIZONTAL);
    pickerLabel = new wxStaticText(this, wxID_ANY, wxString());
    pickerRow->Add(pickerLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    picker = new FileColumnPicker(this);
    pickerRow->Add(picker, 0);
    sizer->Add(pickerRow, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));

    auto* buttons = new wxStdDialogButtonSizer;
    auto* import = new wxButton(this, wxID_OK, "Import");
    import->SetDefault();
    buttons->AddButton(import);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));

    separator->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Reparse(); });
    header->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Reparse(); });
    mappingList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { ShowPickedFor(event.GetIndex()); });
    picker->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
        if (pickedFor < 0 || static_cast<std::size_t>(pickedFor) >= mapping.size())
            return;
        mapping[pickedFor] = event.GetInt() - 1;
        mappingList->RefreshItem(pickedFor);
    });
    Reparse();
    SetSizerAndFit(sizer);
    if (!tableColumns.empty())
        mappingList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ShowPickedFor(0);
    Centre();
}

void CsvImportDlg::ShowPickedFor(long tableColumn)
{
    if (tableColumn < 0 || static_cast<std::size_t>(tableColumn) >= tableColumns.size()) {
        picker->Disable();
        return;
    }
    pickedFor = tableColumn;
    pickerLabel->SetLabel("File column for " + tableColumns[tableColumn] + ":");
    picker->SetSelection(mapping[tableColumn] + 1);
    picker->Enable();
    Layout();
}

void CsvImportDlg::Reparse()
{
    // The last line of the head may be cut short: it is left out unless the
    // head is the whole file (or that line is all there is of it).
    std::string text = head;
    if (head.size() == headBytes) {
        const std::size_t lastBreak = text.rfind('\n');
        if (lastBreak != std::string::npos)
            text.resize(lastBreak + 1);
    }
    const std::vector<CsvRecord> records = ReadCsv(text, Separator());
    std::size_t columns = 0;
    for (std::size_t i = 0; i < records.size() && i <= csvPreviewRows; ++i)
        columns = std::max(columns, records[i].fields.size());
    std::vector<std::string> names;
    if (Header() && !records.empty())
        for (const CsvField& field : records[0].fields)
            names.push_back(field.text);

    titles.clear();
    titles.reserve(columns);
    for (std::size_t c = 0; c < columns; ++c)
        titles.push_back(c < names.size() ? CsvPreviewCell(names[c]) : wxString::Format("Column %zu", c + 1));

    const std::size_t first = Header() ? 1 : 0;
    const std::size_t shownColumns = std::min(columns, csvPreviewColumns);
    shownRows.clear();
    for (std::size_t r = first; r < records.size() && r < first + csvPreviewRows; ++r) {
        std::vector<wxString> cells;
        for (std::size_t c = 0; c < records[r].fields.size() && c < shownColumns; ++c)
            cells.push_back(CsvPreviewCell(records[r].fields[c].text));
        shownRows.push_back(std::move(cells));
    }
    preview->Freeze();
    preview->DeleteAllItems();
    while (preview->GetColumnCount() > 0)
        preview->DeleteColumn(preview->GetColumnCount() - 1);
    for (std::size_t c = 0; c < shownColumns; ++c)
        preview->AppendColumn(titles[c], wxLIST_FORMAT_LEFT, FromDIP(110));
    preview->SetItemCount(static_cast<long>(shownRows.size()));
    preview->Thaw();
    preview->Refresh();
    previewNote->SetLabel(columns > shownColumns
                              ? wxString::Format("The preview shows the first %zu of the file's %zu columns.",
                                                 shownColumns, columns)
                              : wxString());

    std::vector<std::string> tableNames;
    for (const wxString& column : tableColumns)
        tableNames.push_back(column.utf8_string());
    mapping = DefaultCsvMapping(tableNames, names, Header(), columns);
    std::vector<wxString> entries;
    entries.reserve(titles.size() + 1);
    entries.push_back(notImported);
    entries.insert(entries.end(), titles.begin(), titles.end());
    picker->SetEntries(std::move(entries));
    if (pickedFor >= 0 && static_cast<std::size_t>(pickedFor) < mapping.size())
        picker->SetSelection(mapping[pickedFor] + 1);
    mappingList->Refresh();
}

char CsvImportDlg::Separator() const
{
    // With nothing selected wxWidgets returns -1, which falls back to the comma.
    const int index = separator->GetSelection();
    return index >= 0 && index < static_cast<int>(sizeof separators) ? separators[index] : ',';
}

bool CsvImportDlg::Header() const
{
    return header->GetValue();
}

bool CsvImportDlg::EmptyIsNull() const
{
    // Entry 1 is NULL, in the order the constructor appends them.
    return empty->GetSelection() == 1;
}
